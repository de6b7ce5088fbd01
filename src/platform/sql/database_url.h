#pragma once

#include "database.h"

#include <QMap>
#include <QSqlDatabase>
#include <QSqlError>
#include <QString>

namespace korva::sql {

// Seconds a PostgreSQL login may take before it is given up, unless the URL
// sets connect_timeout itself.
inline constexpr int kDefaultConnectTimeoutSeconds = 10;

// A database URL names the backend:
//   sqlite:DIR                      a folder holding one SQLite file per schema
//   postgresql://user@host:port/db  a PostgreSQL URI (query options allowed)
//   host=... port=... dbname=...    a PostgreSQL conninfo (libpq's grammar)
// Passwords are taken from PGPASSWORD / ~/.pgpass where not given. No message
// ever quotes a URL: errors name the position or the key that is wrong, and
// the URL itself reaches a message only through redactDatabaseUrl().
struct DatabaseUrl {
    Backend backend = Backend::Other;
    QString sqliteDir;             // SQLite
    QMap<QString, QString> pg;     // PostgreSQL conninfo keys (host, port, dbname, user, password, ...)

    // Throws korva::OptionError on a malformed URL (naming the position or key,
    // never a value): a URL is an option the user gave, not a database failure.
    static DatabaseUrl parse(const QString& url);
    // What a message may show of this URL: the backend, the folder or the
    // server, port, database and user; never a secret or another option.
    QString redacted() const;
    // A conninfo text for PostgreSQL (with the password, for libpq only):
    // every value single-quoted with \ and ' escaped, as libpq reads it.
    QString conninfo() const;
    // The connect timeout in seconds this URL asks for (the default when none).
    int connectTimeoutSeconds() const;

    // Adds a connection with the driver and the connection settings; does not
    // open it. PostgreSQL gets the default connect timeout unless the URL has one.
    // Throws SqlError when Qt lacks the driver, korva::OptionError for an
    // option value the driver cannot take (a ';').
    QSqlDatabase addConnection(const QString& connectionName) const;

    // The message for a login that failed: where (redacted) and why, the
    // driver's text with every secret of this URL masked; a timeout is named
    // as such.
    QString connectFailure(const QSqlError& error) const;
};

// The one way a database URL reaches a message or a log line. Any text given
// as a URL (well-formed or not) becomes what redacted() shows of it; a text
// that cannot be parsed shows only its kind, never a part of it.
QString redactDatabaseUrl(const QString& urlText);

// `message` with every secret of the URL `urlText` (password, userinfo of a
// URI, any value of a secret key) replaced by "***": the last guard before a
// text that may quote a connection is printed.
QString maskConnectionSecrets(const QString& message, const QString& urlText);

// True for a key whose value is a secret: password, passwd, pwd, sslpassword
// and any key of libpq shown as a password field.
bool isSecretConnectionKey(const QString& key);

// A value in libpq's conninfo quoting: '...' with \ and ' backslash-escaped.
QString quoteConninfoValue(const QString& value);

} // namespace korva::sql
