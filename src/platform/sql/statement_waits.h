#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QtGlobal>

#include <functional>

struct pg_conn;
struct sqlite3;

namespace korva::sql {
class Database;
class WaitFollower;
}

// The followed waits of one statement (WaitFollower). Internal to platform/sql.
namespace korva::sql::detail {

// Made when a statement starts, kept until it is done (a RowStream: until
// it closes). Without a follower on the database object it does nothing.
//
// SQLite: a progress handler on the connection, called every few thousand
// virtual-machine steps on this very thread, reads the clock and calls the
// follower when a wait has lasted another interval; cancelling makes the
// step fail (SQLITE_INTERRUPT). The handler touches nothing but this object.
// PostgreSQL: libpq's waits cannot call back, so run() runs the statement
// (sent, first row received) on a worker thread while this thread follows
// and, to cancel, sends the server a cancel request (PQcancel); the next
// rows, when they are not in yet, are waited for here on the socket. At no
// time do two threads use the connection.
class StatementWaits {
public:
    StatementWaits(Database& db, const QSqlDatabase& connection, const QString& statement);
    ~StatementWaits();
    StatementWaits(const StatementWaits&) = delete;
    StatementWaits& operator=(const StatementWaits&) = delete;

    bool followed() const { return follower_ != nullptr; }

    // Runs `call`, the driver's blocking preparation and execution of the
    // statement, followed. Throws SqlError::cancelled() when the follower
    // cancelled it, whatever `call` gave; else what `call` threw.
    void run(const std::function<void()>& call);

    // Around the driver's reading of the next row. Before: a wait starts
    // (SQLite: a clock reading; PostgreSQL: when the row is not in yet, it is
    // waited for here, followed). After: the wait ends.
    void beforeRow()
    {
        if (follower_)
            awaitRow();
    }
    void afterRow()
    {
        if (followedNow_)
            endWait();
    }
    bool cancelled() const { return cancelled_; }
    // The error of a cancelled statement.
    [[noreturn]] void throwCancelled() const;

    // SQLite's progress handler; false interrupts the statement.
    bool onSqliteProgress() noexcept;

private:
    static int sqliteProgress(void* database);
    void startWait();
    void awaitRow();
    void endWait();
    // Calls the follower now; false once the statement is cancelled.
    bool follow(qint64 now) noexcept;
    void cancelOnServer() noexcept;

    Database& db_;
    WaitFollower* follower_ = nullptr;
    StatementWaits* previous_ = nullptr;
    QString statement_;
    sqlite3* sqlite_ = nullptr;
    pg_conn* pg_ = nullptr;
    qint64 waitStartMs_ = 0;
    qint64 nextFollowMs_ = 0;
    bool followedNow_ = false;   // the follower was called in this wait
    bool cancelled_ = false;
};

} // namespace korva::sql::detail
