#include "statement_waits.h"

#include "database.h"
#include "sql_error.h"
#include "wait_follower.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

#include <poll.h>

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
    if (!follower_)
        return;
    switch (backendOf(connection)) {
    case Backend::SQLite:
        sqlite_ = handleOf<sqlite3>(connection, "sqlite3*", "sqlite3*");
        break;
    case Backend::PostgreSQL:
        pg_ = handleOf<pg_conn>(connection, "PGconn*", "pg_conn*");
        break;
    case Backend::Other:
        break;
    }
    if (!sqlite_ && !pg_) {
        follower_ = nullptr;   // a driver whose waits cannot be followed
        return;
    }
    previous_ = db_.currentWait_;
    db_.currentWait_ = this;
    if (sqlite_)
        sqlite3_progress_handler(sqlite_, kSqliteStepsPerCheck, &sqliteProgress, &db_);
}

StatementWaits::~StatementWaits()
{
    if (!follower_)
        return;
    db_.currentWait_ = previous_;
    if (sqlite_ && !previous_)
        sqlite3_progress_handler(sqlite_, 0, nullptr, nullptr);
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

void StatementWaits::cancelOnServer() noexcept
{
    PGcancel* cancel = PQgetCancel(pg_);
    if (!cancel)
        return;
    char error[256];
    PQcancel(cancel, error, sizeof error);   // thread-safe: it opens a connection of its own
    PQfreeCancel(cancel);
}

void StatementWaits::run(const std::function<void()>& call)
{
    if (!follower_) {
        call();
        return;
    }
    startWait();
    if (sqlite_) {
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
        return;
    }
    // PostgreSQL: the worker alone uses the connection until it is done; the
    // cancel request is taken beforehand and sent from here.
    PGcancel* cancel = PQgetCancel(pg_);
    std::mutex mutex;
    std::condition_variable doneChanged;
    bool done = false;
    std::exception_ptr failure;
    std::thread worker([&] {
        try {
            call();
        } catch (...) {
            failure = std::current_exception();
        }
        {
            const std::lock_guard lock(mutex);
            done = true;
        }
        doneChanged.notify_all();
    });
    {
        std::unique_lock lock(mutex);
        while (!done) {
            if (cancelled_) {
                doneChanged.wait(lock, [&] { return done; });
                break;
            }
            const auto until = std::chrono::steady_clock::time_point(std::chrono::milliseconds(nextFollowMs_));
            if (doneChanged.wait_until(lock, until, [&] { return done; }))
                break;
            lock.unlock();
            if (!follow(nowMs()) && cancel) {
                char error[256];
                PQcancel(cancel, error, sizeof error);
            }
            lock.lock();
        }
    }
    worker.join();
    if (cancel)
        PQfreeCancel(cancel);
    if (followedNow_)
        endWait();
    if (cancelled_)
        throwCancelled();
    if (failure)
        std::rethrow_exception(failure);
}

void StatementWaits::awaitRow()
{
    if (sqlite_) {
        startWait();   // the progress handler follows the step
        return;
    }
    // A row already in (libpq reads ahead) costs no system call.
    if (!PQisBusy(pg_))
        return;
    startWait();
    const int socket = PQsocket(pg_);
    while (PQisBusy(pg_) && !cancelled_) {
        pollfd p{socket, POLLIN, 0};
        const qint64 now = nowMs();
        const int r = ::poll(&p, 1, int(std::max<qint64>(0, nextFollowMs_ - now)));
        // A failure is left for the driver to find and tell (the watchdog's
        // shutdown of a silent server's socket included).
        if (r < 0 && errno != EINTR)
            return;
        if (r > 0 && !PQconsumeInput(pg_))
            return;
        const qint64 then = nowMs();
        if (then >= nextFollowMs_ && !follow(then))
            cancelOnServer();
    }
}

} // namespace detail

} // namespace korva::sql
