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

// One hand-over parameter: its name (without the prefix) and its value.
using ParametroEntrega = std::pair<QString, QString>;

// The parameters the host hands over for a connection URL: the connection a
// self-connection of the module would use ("SERVER NAME" = the URL without
// any password, "USER NAME" for PostgreSQL when the URL names one),
// "LANGUAGE" and "DEFAULT COMPANY". No password is ever handed over: a
// self-connection takes it from the deployment settings, PGPASSWORD or
// ~/.pgpass. Throws korva::OptionError on a malformed URL.
QList<ParametroEntrega> parametrosEntrega(const QString& url, int idioma, int empresa);

// Writes the hand-over rows on `db`'s connection, numbered from 1 in list
// order, replacing hand-over rows nobody read, in one transaction. Throws
// sql::SqlError naming the parameter that failed.
void gravarEntregaSessao(sql::Database& db, const QList<ParametroEntrega>& parametros);

// Reads the hand-over rows on `db`'s connection (in n_value order, rows
// without one last), deletes them and returns them as parameter lines
// ("NAME=value"), each row one line or refused (handOverParameter()).
// Throws sql::SqlError.
QStringList lerLinhasEntregaSessao(sql::Database& db);
// The same as a parameter list text.
QString lerEntregaSessao(sql::Database& db);

} // namespace korva::data
