/*
 * Puts a time limit on blocking calls to a PostgreSQL server. Each ServerWait claims a slot in a
 * fixed table and writes a deadline there when armed; one shared watchdog thread scans the table
 * and shuts down the socket of a wait that is past its deadline, which wakes the blocked call. The
 * slots are shared through atomics, so arming takes no lock. The first ServerWait with a slot
 * starts the thread and the last one joins it.
 */
#include "server_wait.h"

#include "database.h"

#include <QSqlDriver>
#include <QVariant>

#include <libpq-fe.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include <sys/socket.h>

namespace korva::sql {

namespace {

constexpr int kDefaultTimeout = 300;

// One watched connection. The owner sets the deadline, the watchdog sets expired, and used tells
// whether the slot is taken.
struct Slot {
    std::atomic<bool> used{false};
    std::atomic<int> fd{-1};
    std::atomic<qint64> deadlineMs{0};   // 0: not waiting
    std::atomic<bool> expired{false};
};

constexpr int kSlots = 64;
Slot waits_[kSlots];

qint64 nowMs()
{
    // The steady clock does not jump when the system time is changed, so deadlines hold.
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

// While any ServerWait exists, a watchdog thread looks at the armed waits a
// few times a second and shuts down the socket of every one past its
// deadline. It ends with the last ServerWait: the code may live in a module
// that is unloaded, and no thread of its own may outlive it.
struct Watchdog {
    std::mutex life;                 // held while the thread is started or joined
    std::mutex mutex;
    std::condition_variable wake;
    int users = 0;
    bool stop = false;
    std::thread thread;

    void run()
    {
        std::unique_lock lock(mutex);
        while (!stop) {
            // Waiting releases the mutex. A wake-up before the 250 ms are over only causes one
            // more scan; a deadline is noticed up to about that much late.
            wake.wait_for(lock, std::chrono::milliseconds(250));
            const qint64 now = nowMs();
            for (Slot& s : waits_) {
                if (!s.used.load())
                    continue;
                const qint64 deadline = s.deadlineMs.load();
                if (deadline != 0 && now > deadline && !s.expired.load()) {
                    // Set before the shutdown, so that the call it wakes already finds expired()
                    // true; it also keeps the shutdown from being repeated. The socket is shut
                    // down and not closed, as the descriptor belongs to libpq.
                    s.expired.store(true);
                    ::shutdown(s.fd.load(), SHUT_RDWR);
                }
            }
        }
    }
    void acquire()
    {
        const std::lock_guard guard(life);
        std::lock_guard lock(mutex);
        if (users++ == 0) {
            stop = false;
            thread = std::thread([this] { run(); });
        }
    }
    void release()
    {
        const std::lock_guard guard(life);
        {
            // The inner lock ends before join(), because run() needs the mutex to see stop and
            // return. life stays held, so no acquire() can start a new thread until the old one is
            // joined.
            std::lock_guard lock(mutex);
            if (--users > 0)
                return;
            stop = true;
        }
        wake.notify_all();
        thread.join();
    }
};

Watchdog& watchdog()
{
    static Watchdog w;
    return w;
}

// The libpq connection behind a QPSQL connection (its handle names the
// type "PGconn*" or "pg_conn*").
PGconn* connectionOf(const QSqlDatabase& db)
{
    if (backendOf(db) != Backend::PostgreSQL || !db.driver())
        return nullptr;
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid()
        || (qstrcmp(handle.typeName(), "PGconn*") != 0 && qstrcmp(handle.typeName(), "pg_conn*") != 0))
        return nullptr;
    // The QVariant holds the pointer itself, so constData() is the address of a PGconn* and is
    // read through once.
    return *static_cast<PGconn* const*>(handle.constData());
}

int socketOf(const QSqlDatabase& db)
{
    PGconn* conn = connectionOf(db);
    return conn ? PQsocket(conn) : -1;
}

} // namespace

void routeServerNotices(const QSqlDatabase& db)
{
    if (PGconn* conn = connectionOf(db))
        PQsetNoticeProcessor(
            conn, [](void*, const char* message) { qDebug("PostgreSQL: %s", QByteArray(message).trimmed().constData()); },
            nullptr);
}

int statementTimeoutSeconds()
{
    bool ok = false;
    const int s = qEnvironmentVariable("KORVA_STATEMENT_TIMEOUT").trimmed().toInt(&ok);
    return ok && s >= 1 && s <= 86400 ? s : kDefaultTimeout;
}

ServerWait::ServerWait(const QSqlDatabase& db)
{
    const int fd = socketOf(db);
    // No socket, as with SQLite: slot_ stays -1, and arm(), disarm() and expired() then have no
    // effect. The same holds when all slots are taken.
    if (fd < 0)
        return;
    for (int i = 0; i < kSlots; ++i) {
        bool expected = false;
        // The exchange lets just one thread claim a free slot; its old deadline and expired flag
        // are cleared before use.
        if (waits_[i].used.compare_exchange_strong(expected, true)) {
            waits_[i].deadlineMs.store(0);
            waits_[i].expired.store(false);
            waits_[i].fd.store(fd);
            slot_ = i;
            watchdog().acquire();
            return;
        }
    }
}

ServerWait::~ServerWait()
{
    if (slot_ >= 0) {
        waits_[slot_].deadlineMs.store(0);
        waits_[slot_].fd.store(-1);
        // Freed last, so that no new owner can claim the slot while it is still being cleared.
        waits_[slot_].used.store(false);
        watchdog().release();
    }
}

void ServerWait::arm()
{
    // At 1000000 ms with a limit of 300 s the deadline is 1300000. Arming again moves it forward,
    // so the limit counts for each wait and not for the whole statement.
    if (slot_ >= 0)
        waits_[slot_].deadlineMs.store(nowMs() + qint64(statementTimeoutSeconds()) * 1000);
}

void ServerWait::disarm()
{
    if (slot_ >= 0)
        waits_[slot_].deadlineMs.store(0);
}

bool ServerWait::expired() const
{
    return slot_ >= 0 && waits_[slot_].expired.load();
}

QString ServerWait::expiredMessage()
{
    return QStringLiteral("O servidor PostgreSQL não respondeu em %1 s e a consulta foi abandonada "
                          "(KORVA_STATEMENT_TIMEOUT muda esse limite).")
        .arg(statementTimeoutSeconds());
}

} // namespace korva::sql
