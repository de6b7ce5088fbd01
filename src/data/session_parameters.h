#pragma once

#include "deployment_settings.h"

#include <platform/sql/database_url.h>
#include <platform/sql/param_list.h>

#include <QLocale>
#include <QString>
#include <QStringList>

namespace korva::data {

// The prefix of the host's hand-over rows in korva.korva_session.
inline constexpr const char* kHandOverPrefix = "*BDE*";

// Longest value of a hand-over row (characters, as the PostgreSQL suite's
// c_value column holds): a larger one is refused at once rather than carried
// into a login.
inline constexpr int kMaxHandOverValue = 4000;
// Longest name of a hand-over row (characters).
inline constexpr int kMaxHandOverName = 256;

// One hand-over row as the parameter it becomes: the row's name with every
// "*BDE*" removed (case-sensitive), and its value, kept as a pair from the
// table to the parameter list.
struct HandOverParameter {
    QString name;
    QString value;
};

// The parameter of one hand-over row. A parameter line is "name=value" ended
// by a line break, so a name that is empty or holds '=' or a line break, and
// a value that holds a line break, could not arrive as one parameter: refused
// (sql::SqlError naming the parameter, never the value), as is a name or a
// value longer than the limits above.
HandOverParameter handOverParameter(const QString& rowName, const QString& value);

// The parameter line of one hand-over row (checked as handOverParameter()).
QString handOverLine(const QString& name, const QString& value);

// The parameter list of the data module's database before the host hands its
// own over: the driver settings of the suite plus the deployment's server,
// user and password, and "DEFAULT COMPANY" 1.
QStringList designDefaultParameters(const DeploymentSettings& settings);

// LANGUAGE as a whole number; missing or not a whole number: 1. Passed on
// without a range check.
int languageFromParameters(const sql::ParamList& params);

// "DEFAULT COMPANY" as a number written with the locale's decimal separator
// (no group separators); missing or not a number: 1.
double defaultCompanyFromParameters(const sql::ParamList& params, const QLocale& locale = QLocale());

// Where a self-connection logs in, from the parameter list:
//   "SERVER NAME"  the database URL (sqlite:DIR, a PostgreSQL URI or conninfo),
//                  the way a service name names the database;
//   "USER NAME"    the login user (PostgreSQL; replaces a user in the URL);
//   "PASSWORD"     that user's password (PostgreSQL; replaces one in the URL).
// SQLite has no logins: user and password do not apply. Throws
// korva::OptionError when the server name is missing or not a database URL
// (never naming a password).
sql::DatabaseUrl selfConnectionUrl(const sql::ParamList& params);

} // namespace korva::data
