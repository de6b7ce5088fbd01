#pragma once

#include <platform/sql/database_url.h>

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

namespace korva::data {

// The suite database: schemas korva, korva_pec, korva_mat, korva_fin,
// korva_ven and korva_fis with their tables and views, the session table
// korva.korva_session, dual, and the suite routines (db/README.md).
//
// SQLite: a folder holding the main file "suite.sqlite" (dual, the error
// messages, the role password's hash, the suite version) and one file per
// schema ("korva_pec.sqlite" ...), attached under the schema's name; the
// schema korva is an in-memory database attached to each connection, so its
// session rows never leave the connection. The routines are C functions
// registered on each connection.
// PostgreSQL: one database with those schemas, the routines in PL/pgSQL in
// schema korva, reached through the database's search_path.

// Version written by createSuite(); a suite without it is incomplete.
inline constexpr int kSuiteVersion = 1;

// Schemas that SQLite keeps in files of their own, in attach order.
QStringList suiteSchemaFiles();
// The main file of an SQLite suite folder.
inline constexpr char kSqliteMainFile[] = "suite.sqlite";

struct SuiteCreateOptions {
    // Password of the application role KORVA_USER; empty: none stored, and
    // habilitar_papel() refuses every password.
    QString rolePassword;
    // Called after each stage of the creation ("tables", "routines", "roles",
    // "data", "version") inside the transaction; an exception thrown here
    // aborts the creation like any failure (used to check the clean-up).
    std::function<void(const QString& stage)> afterStage;
    // Fills the new suite inside the creation's transaction, before it commits
    // (demo-db). The connection has the schemas but no routines.
    std::function<void(QSqlDatabase& db)> populate;
};

// Opens a connection to the suite under `connectionName` and prepares it
// (prepareSuiteConnection). Throws korva::OptionError for a malformed URL,
// korva::FileError for a missing SQLite folder, korva::sql::SqlError for the
// rest (schema file missing, server unreachable, suite missing or
// incomplete, routine missing), each naming what failed; never a password. The
// connection stays registered with Qt under that name; the caller closes it
// and removes it (QSqlDatabase::removeDatabase).
QSqlDatabase openSuiteConnection(const QString& url, const QString& connectionName);
// How long an SQLite statement waits for another program's write lock before
// it fails with "database is locked (another program is writing)".
inline constexpr int kSqliteBusyTimeoutMs = 10000;

// The same for a URL already parsed (built from parts: no text round trip).
QSqlDatabase openSuiteConnection(const sql::DatabaseUrl& url, const QString& connectionName,
                                 int sqliteBusyTimeoutMs = kSqliteBusyTimeoutMs);

// Prepares an open connection made elsewhere (the host's): SQLite attaches the
// schema files next to its main file and the in-memory korva schema, creates
// korva.korva_session and registers the routines; PostgreSQL checks the
// routines and sets the search_path of the session. Calling it again on a
// prepared connection changes nothing. Throws korva::sql::SqlError.
void prepareSuiteConnection(QSqlDatabase& db);

// init-db: writes the whole suite into a new database. SQLite: the folder
// must not exist or be empty; the suite is built in a hidden staging folder
// inside it and its files renamed into place, so the folder keeps its owner
// and mode (and may be a mount point); the main file, which holds the role
// password's hash, is readable by its owner only; staging folders that a
// killed run left are removed. PostgreSQL: the database must exist and hold no
// suite; everything is written in one transaction. On failure nothing that
// looks like a suite is left. Throws korva::sql::SqlError.
void createSuite(const QString& url, const SuiteCreateOptions& options = {});

// The role password from the deployment settings: the environment variable
// KORVA_ROLE_PASSWORD, else the key "role/password" of the settings file named
// by KORVA_SETTINGS (default ~/.config/korva/korva.conf); empty when neither.
// Throws SettingsError when that file cannot be read whole (DeploymentSettings).
QString rolePasswordFromSettings();

} // namespace korva::data
