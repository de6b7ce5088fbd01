// Preparing a host's connection for the Korva suite (libkorva_conexao_suite.so).
//
// A host that opens its own QSqlDatabase and hands it to the module's DBSync
// (korva/materia_prima.h) prepares it with this function first:
//  - SQLite (QSQLITE, the database name being the suite folder's
//    "suite.sqlite"): attaches the schema files next to it (korva_pec,
//    korva_mat, ...) and the in-memory korva schema with its session table,
//    and registers the suite functions on the connection;
//  - PostgreSQL (QPSQL): checks that the suite routines exist and puts the
//    suite schemas on the session's search_path.
// Calling it again on a prepared connection changes nothing. The role
// KORVA_USER is the host's business (habilitar_papel with its password).
#pragma once

#include <QString>

class QSqlDatabase;

namespace korva {

// The connection must be open. Returns true when it is ready for the module;
// otherwise false, with a one-line reason in *erro (when given) that names
// what is missing and never contains a password. Never throws.
__attribute__((visibility("default"))) bool prepararConexaoSuite(QSqlDatabase& conexao, QString* erro = nullptr) noexcept;

} // namespace korva
