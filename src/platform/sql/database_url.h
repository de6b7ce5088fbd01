#pragma once

#include "database.h"

#include <QMap>
#include <QSqlDatabase>
#include <QString>

namespace korva::sql {

// A database URL names the backend:
//   sqlite:DIR                      a folder holding one SQLite file per schema
//   postgresql://user@host:port/db  a PostgreSQL URI (query options allowed)
//   host=... port=... dbname=...    a PostgreSQL conninfo
// Passwords are taken from PGPASSWORD / ~/.pgpass where not given; a URL that
// carries one is never printed with it (see redacted()).
struct DatabaseUrl {
    Backend backend = Backend::Other;
    QString sqliteDir;             // SQLite
    QMap<QString, QString> pg;     // PostgreSQL conninfo keys (host, port, dbname, user, password, ...)

    // Throws SqlError on a malformed URL (message names what is wrong).
    static DatabaseUrl parse(const QString& url);
    // The URL without any password, fit for messages and logs.
    QString redacted() const;
    // A conninfo text for PostgreSQL (with the password, for libpq only).
    QString conninfo() const;

    // Adds a connection with the driver and the connection settings; does not open it.
    QSqlDatabase addConnection(const QString& connectionName) const;
};

} // namespace korva::sql
