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

// The waits of one statement: followed (WaitFollower) and, on PostgreSQL,
// held to the statement timeout. Internal to platform/sql.
namespace korva::sql::detail {

// Made when a statement starts, kept until it is done (a RowStream: until it
// closes), on the thread that runs the statement; nothing here starts a
// thread. Reads the statement timeout when made: a bad setting fails the
// statement before it starts (korva::OptionError).
//
// SQLite, with a follower: a progress handler on the connection, called every
// few thousand virtual-machine steps on this very thread, reads the clock and
// calls the follower when a wait has lasted another interval; cancelling makes
// the step fail (SQLITE_INTERRUPT). The handler touches nothing but this
// object. Without a follower SQLite is left alone.
//
// PostgreSQL (PgStatement drives the statement with libpq's asynchronous
// calls): awaitServer() waits on the connection's socket with poll(), a
// follower interval at most at a time, until libpq holds what it waits for.
// It is the one watch of the wait: the follower is called between polls, and
// a server silent for the statement timeout is sent a cancel request; a
// cancel request (the follower's or the limit's) the server does not answer
// within kCancelAnswerMs gets the connection given up (its socket shut down:
// libpq then fails the statement at once, and the connection is unusable).
class StatementWaits {
public:
    StatementWaits(Database& db, const QSqlDatabase& connection, const QString& statement);
    ~StatementWaits();
    StatementWaits(const StatementWaits&) = delete;
    StatementWaits& operator=(const StatementWaits&) = delete;

    // SQLite: runs `call`, the driver's preparation and execution of the
    // statement, followed. Throws SqlError::cancelled() when the follower
    // cancelled it, whatever `call` gave; else what `call` threw.
    void run(const std::function<void()>& call);

    // SQLite, around the stepping to the next row: a wait starts (a clock
    // reading) and ends.
    void beforeRow()
    {
        if (follower_)
            startWait();
    }
    void afterRow()
    {
        if (followedNow_)
            endWait();
    }

    // PostgreSQL: returns when libpq holds what it waits for (PQisBusy() is
    // false: a result, or the connection failed). A result already in costs
    // no system call and is no wait.
    void awaitServer();
    // PostgreSQL: asks the server to cancel the statement (once), and holds
    // the next waits to the cancel's answer time.
    void cancelOnServer();

    // The follower is called no more (a statement being closed: its last
    // waits, bounded by the cancel's answer time, run no outside code).
    void stopFollowing()
    {
        if (!followedNow_)
            follower_ = nullptr;
    }
    // The follower cancelled the statement.
    bool cancelled() const { return cancelled_; }
    // The statement timeout ended it (a cancel sent for it, or the server
    // given up).
    bool timedOut() const { return timedOut_; }
    // The statement timeout in force for this statement, in seconds.
    int timeoutSeconds() const { return timeoutSeconds_; }
    // Milliseconds since the statement started.
    qint64 elapsedMs() const;
    // The error of a cancelled statement.
    [[noreturn]] void throwCancelled() const;

    // SQLite's progress handler; false interrupts the statement.
    bool onSqliteProgress() noexcept;

    // How long a server has to answer a cancel request before its
    // connection is given up.
    static constexpr qint64 kCancelAnswerMs = 10000;

private:
    static int sqliteProgress(void* database);
    void startWait();
    void endWait();
    // Calls the follower now; false once the statement is cancelled.
    bool follow(qint64 now) noexcept;
    void giveUpConnection() noexcept;

    Database& db_;
    WaitFollower* follower_ = nullptr;
    StatementWaits* previous_ = nullptr;
    bool registered_ = false;    // SQLite: set as the database object's current wait
    QString statement_;
    sqlite3* sqlite_ = nullptr;
    pg_conn* pg_ = nullptr;
    int timeoutSeconds_ = 0;
    qint64 startedMs_ = 0;
    qint64 waitStartMs_ = 0;
    qint64 nextFollowMs_ = 0;
    qint64 cancelSentMs_ = -1;    // PostgreSQL: when a cancel request went out
    bool followedNow_ = false;   // the follower was called in this wait
    bool cancelled_ = false;
    bool timedOut_ = false;
};

} // namespace korva::sql::detail
