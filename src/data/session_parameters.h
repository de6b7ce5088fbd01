#pragma once

#include "deployment_settings.h"

#include <platform/sql/database_url.h>
#include <platform/sql/param_list.h>

#include <QLocale>
#include <QString>
#include <QStringList>

namespace korva::data {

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
