#pragma once

#include <QString>

// What several benchmarks need around their runs.
namespace korva::bench {

// A new, empty database named `prefixo` plus a random suffix in the
// PostgreSQL server that `conninfo` (host, port, user, dbname) names; its
// name goes to `nome`. Returns the conninfo of the new database, or an empty
// text when the server cannot be reached.
QString novaBasePostgres(const QString& conninfo, const QString& prefixo, QString* nome);

// Drops a database made by novaBasePostgres (nothing when it is gone).
void removerBasePostgres(const QString& nome);

} // namespace korva::bench
