#pragma once

#include <QList>
#include <QString>
#include <utility>

namespace korva::sql { class Database; }

namespace korva::data {

// The host's hand-over to the module: rows of korva.korva_session whose name
// is "*BDE*" + a parameter name, its value in c_value and its position in
// n_value. The host writes them on its connection before it binds the module;
// the module reads and deletes them on the same connection. Both ends live
// here.

// The prefix of the hand-over rows' names.
inline constexpr const char* kPrefixoEntrega = "*BDE*";

// Longest value of a hand-over row (characters, as the PostgreSQL suite's
// c_value column holds): a larger one is refused at once rather than carried
// into a login.
inline constexpr int kMaxValorEntrega = 4000;
// Longest name of a hand-over row (characters).
inline constexpr int kMaxNomeEntrega = 256;

// One hand-over parameter: its name (without the prefix) and its value, kept
// as a pair from the table to the parameter list.
using ParametroEntrega = std::pair<QString, QString>;

// The parameter of one hand-over row: the row's name with every "*BDE*"
// removed (case-sensitive), and its value. A parameter line is "name=value"
// ended by a line break, so a name that is empty or holds '=' or a line
// break, and a value that holds a line break, could not arrive as one
// parameter: refused (korva::OptionError naming the parameter, never the
// value: what the host handed over is wrong, not the database), as is a name
// or a value longer than the limits above.
ParametroEntrega parametroEntrega(const QString& nomeLinha, const QString& valor);

// The parameter line of one hand-over row (checked as parametroEntrega()).
QString linhaEntrega(const QString& nomeLinha, const QString& valor);

// The parameters the host hands over for a connection URL: the connection a
// self-connection of the module would use ("SERVER NAME" = the URL without
// any password, "USER NAME" for PostgreSQL when the URL names one),
// "LANGUAGE" and "DEFAULT COMPANY". No password is ever handed over: a
// self-connection takes it from the deployment settings, PGPASSWORD or
// ~/.pgpass. Throws korva::OptionError on a malformed URL.
QList<ParametroEntrega> parametrosEntrega(const QString& url, int idioma, int empresa);

// Writes the hand-over rows on `db`'s connection, numbered from 1 in list
// order, replacing hand-over rows nobody read, in one transaction. A
// parameter parametroEntrega() refuses is refused before any row is written
// (korva::OptionError); a failing statement throws sql::SqlError naming the
// parameter.
void gravarEntregaSessao(sql::Database& db, const QList<ParametroEntrega>& parametros);

// Reads the hand-over rows on `db`'s connection (in n_value order, rows
// without one last), deletes them and returns them as parameter lines
// ("NAME=value"), each row one line or refused (parametroEntrega(), the rows
// then kept). A failing statement throws sql::SqlError.
QStringList lerLinhasEntregaSessao(sql::Database& db);

} // namespace korva::data
