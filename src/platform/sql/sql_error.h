#pragma once

#include <platform/error/error.h>

#include <QString>

#include <QSqlError>

namespace korva::sql {

// A failed database action. message() carries what failed and the driver's
// message and, where known, the statement's first line; never a connection
// secret.
class SqlError : public korva::Error {
public:
    explicit SqlError(const QString& message, const QString& databaseText = {})
        : korva::Error(korva::ErrorKind::Database, message), databaseText_(databaseText) {}

    // The one translation of a Qt SQL error: "<what>: <driver text>" (the
    // driver's text alone when `what` is empty), keeping the database's own
    // text for databaseText(). `what` says in Portuguese what failed; it must
    // not hold a password (name a database by DatabaseUrl::redacted()).
    static SqlError from(const QString& what, const QSqlError& error);
    // A statement its follower cancelled (WaitFollower): not a failure of
    // the database; `statement` names it (its first line).
    static SqlError cancelled(const QString& statement);
    // True for a statement cancelled by its follower.
    bool isCancelled() const { return cancelled_; }

    // The database's own error text (what the suite's error-message routine is asked about);
    // the driver's text when the database gave none. Never the statement.
    QString databaseText() const { return databaseText_.isEmpty() ? message() : databaseText_; }
    // "Ocorreu um erro no banco de dados:" and the database's own text; the
    // statement stays in message(), for the log and the technical details.
    QString userMessage() const override;

private:
    QString databaseText_;
    bool cancelled_ = false;
};

// What a user is told when SQLite's write lock held by another program
// outlasted the busy timeout: the suite is fine, only busy.
inline QString kDatabaseLockedText()
{
    return QStringLiteral("database is locked (another program is writing)");
}

// True for SQLite's "busy" and "locked" results (any extended code).
bool isDatabaseLocked(const QSqlError& e);

// The driver's text for a message: a lock is named as such.
QString driverErrorText(const QSqlError& e);

} // namespace korva::sql
