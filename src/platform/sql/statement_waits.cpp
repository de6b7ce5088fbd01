#include "statement_waits.h"

#include "database.h"
#include "driver_values.h"
#include "sql_error.h"
#include "statement_timeout.h"
#include "wait_follower.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cerrno>
#include <chrono>

#include <poll.h>
#include <sys/socket.h>

namespace korva::sql {

FollowedWaits::FollowedWaits(Database& db, WaitFollower& follower) : db_(db), before_(db.follower_)
{
    db_.follower_ = &follower;
}

FollowedWaits::~FollowedWaits()
{
    db_.follower_ = before_;
}

namespace detail {

namespace {

// Virtual-machine steps between two calls of SQLite's progress handler: a
// clock reading every few microseconds of work.
constexpr int kSqliteStepsPerCheck = 1000;

qint64 nowMs()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

template <class Handle>
Handle* handleOf(const QSqlDatabase& db, const char* typeName, const char* otherName)
{
    if (!db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    if (!h.isValid() || (qstrcmp(h.typeName(), typeName) != 0 && qstrcmp(h.typeName(), otherName) != 0))
        return nullptr;
    return *static_cast<Handle* const*>(h.constData());
}

} // namespace

// The handler is set with the database object as its argument: the
// statement followed at the moment is found there, so a statement that starts
// and ends inside another one's life gives the handler back as it found it.
int StatementWaits::sqliteProgress(void* database)
{
    StatementWaits* w = static_cast<Database*>(database)->currentWait_;
    return w && !w->onSqliteProgress() ? 1 : 0;
}

StatementWaits::StatementWaits(Database& db, const QSqlDatabase& connection, const QString& statement)
    : db_(db), follower_(db.follower_), statement_(statement)
{
    timeoutSeconds_ = statementTimeoutSeconds();   // a bad setting fails the statement here
    startedMs_ = nowMs();
    switch (backendOf(connection)) {
    case Backend::SQLite:
        if (follower_)
            sqlite_ = handleOf<sqlite3>(connection, "sqlite3*", "sqlite3*");
        break;
    case Backend::PostgreSQL:
        pg_ = pgConnectionOf(connection);
        break;
    case Backend::Other:
        break;
    }
    if (!sqlite_ && !pg_) {
        follower_ = nullptr;   // a driver whose waits cannot be followed
        return;
    }
    if (sqlite_) {
        previous_ = db_.currentWait_;
        db_.currentWait_ = this;
        registered_ = true;
        sqlite3_progress_handler(sqlite_, kSqliteStepsPerCheck, &sqliteProgress, &db_);
    }
}

StatementWaits::~StatementWaits()
{
    if (!registered_)
        return;
    db_.currentWait_ = previous_;
    if (!previous_)
        sqlite3_progress_handler(sqlite_, 0, nullptr, nullptr);
}

qint64 StatementWaits::elapsedMs() const
{
    return nowMs() - startedMs_;
}

void StatementWaits::throwCancelled() const
{
    throw SqlError::cancelled(statement_);
}

void StatementWaits::startWait()
{
    waitStartMs_ = nowMs();
    nextFollowMs_ = waitStartMs_ + kFollowIntervalMs;
}

void StatementWaits::endWait()
{
    followedNow_ = false;
    follower_->ended();
}

bool StatementWaits::follow(qint64 now) noexcept
{
    if (cancelled_)
        return false;
    followedNow_ = true;
    db_.inFollower_ = true;
    bool goOn = false;
    try {
        goOn = follower_->waiting(now - waitStartMs_);
    } catch (...) {
        // A follower that fails cannot follow: the statement stops.
        goOn = false;
    }
    db_.inFollower_ = false;
    // The next call an interval after this one returned (the follower may
    // have pumped events for a while).
    nextFollowMs_ = nowMs() + kFollowIntervalMs;
    if (!goOn)
        cancelled_ = true;
    return goOn;
}

bool StatementWaits::onSqliteProgress() noexcept
{
    const qint64 now = nowMs();
    if (now < nextFollowMs_)
        return !cancelled_;
    return follow(now);
}

void StatementWaits::run(const std::function<void()>& call)
{
    if (!sqlite_) {
        call();
        return;
    }
    startWait();
    try {
        call();
    } catch (const SqlError&) {
        if (followedNow_)
            endWait();
        if (cancelled_)
            throwCancelled();
        throw;
    }
    if (followedNow_)
        endWait();
    if (cancelled_)
        throwCancelled();
}

void StatementWaits::cancelOnServer()
{
    if (!pg_ || cancelSentMs_ >= 0)
        return;
    cancelSentMs_ = nowMs();
    // A request of its own to the server (a connection of its own, made and
    // closed here); the statement then ends with an error soon after.
    if (PGcancel* cancel = PQgetCancel(pg_)) {
        char error[256];
        PQcancel(cancel, error, sizeof error);
        PQfreeCancel(cancel);
    }
}

void StatementWaits::giveUpConnection() noexcept
{
    // libpq sees the end of its connection and fails what waits on it; the
    // host's connection object stays, unusable, until it is closed.
    ::shutdown(PQsocket(pg_), SHUT_RDWR);
    PQconsumeInput(pg_);
}

void StatementWaits::awaitServer()
{
    if (!pg_ || !PQisBusy(pg_))
        return;
    startWait();
    const int socket = PQsocket(pg_);
    const qint64 limitMs = qint64(timeoutSeconds_) * 1000;
    qint64 lastInputMs = waitStartMs_;
    while (PQisBusy(pg_)) {
        qint64 now = nowMs();
        const qint64 deadline = cancelSentMs_ >= 0 ? cancelSentMs_ + kCancelAnswerMs : lastInputMs + limitMs;
        if (now >= deadline) {
            if (cancelSentMs_ < 0) {
                timedOut_ = true;   // the server said nothing for the whole limit
                cancelOnServer();
                continue;
            }
            if (!cancelled_)
                timedOut_ = true;
            giveUpConnection();   // it does not answer its cancel request either
            break;
        }
        qint64 until = deadline;
        if (follower_ && !cancelled_)
            until = std::min(until, nextFollowMs_);
        pollfd p{socket, POLLIN, 0};
        const int r = ::poll(&p, 1, int(std::clamp<qint64>(until - now, 0, 1000)));
        if (r < 0 && errno != EINTR)
            break;   // libpq finds the failure and tells it in its result
        if (r > 0) {
            if (!PQconsumeInput(pg_))
                break;   // the same: the connection failed
            lastInputMs = nowMs();
        }
        now = nowMs();
        if (follower_ && !cancelled_ && now >= nextFollowMs_ && PQisBusy(pg_) && !follow(now))
            cancelOnServer();
    }
    if (followedNow_)
        endWait();
}

} // namespace detail

} // namespace korva::sql
