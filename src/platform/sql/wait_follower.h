#pragma once

#include <QtGlobal>

namespace korva::sql {

class Database;

// Follows the waits of a connection's statements: while a statement of the
// database object it is set on waits (a Query's open() or exec(), a
// RowStream's open() or next()), waiting() is called about every 100 ms, on
// the thread that runs the statement; returning false cancels the statement,
// which then fails with an SqlError whose isCancelled() is true, and the
// connection stays usable. A wait shorter than the first call is never
// followed. ended() closes every wait that was followed.
//
// While waiting() runs, the connection is in the middle of a statement: a
// statement started then on the same database object fails at once (an
// SqlError, not cancelled) and the waiting statement goes on. Whatever the
// follower lets run meanwhile (pumping events) must not close or rebind it.
class WaitFollower {
public:
    virtual ~WaitFollower() = default;
    // `waitedMs`: how long this wait has lasted.
    virtual bool waiting(qint64 waitedMs) = 0;
    virtual void ended() {}
};

// Sets a follower on a database object for the scope (the one it had before
// comes back at the end). The follower must outlive the scope.
class FollowedWaits {
public:
    FollowedWaits(Database& db, WaitFollower& follower);
    ~FollowedWaits();
    FollowedWaits(const FollowedWaits&) = delete;
    FollowedWaits& operator=(const FollowedWaits&) = delete;

private:
    Database& db_;
    WaitFollower* before_;
};

// How often a waiting statement calls its follower.
constexpr qint64 kFollowIntervalMs = 100;

} // namespace korva::sql
