#pragma once

#include <QSqlDatabase>
#include <QString>

#include <memory>

namespace korva::sql {

// Seconds a PostgreSQL server may stay silent while a statement runs or its
// rows are read before the wait is given up: KORVA_STATEMENT_TIMEOUT when it
// holds a whole number of seconds from 1 to 86400, else 300. The server is
// told the same limit (statement_timeout), and TCP keepalives watch the
// line; but a server that stops answering altogether (a stopped or hung
// backend) is only noticed here, on the client.
int statementTimeoutSeconds();

// Watches one wait for a PostgreSQL server: while armed, a wait longer than
// statementTimeoutSeconds() makes a watchdog thread shut the connection's
// socket down, so the blocked call returns with an error and expired() is
// true. The thread runs only while a ServerWait exists (none outlives an
// unloaded module). SQLite connections are not watched. Cheap enough to arm
// for every row read.
class ServerWait {
public:
    explicit ServerWait(const QSqlDatabase& db);
    ~ServerWait();
    ServerWait(const ServerWait&) = delete;
    ServerWait& operator=(const ServerWait&) = delete;

    void arm();
    void disarm();
    // The wait was given up (the connection is then unusable).
    bool expired() const;
    // The message for a statement given up.
    static QString expiredMessage();

private:
    int slot_ = -1;
};

// The server's notices and warnings on this connection go to the debug log
// (shown with KORVA_VERBOSE=1) instead of straight to stderr.
void routeServerNotices(const QSqlDatabase& db);

// Arms a ServerWait for the scope.
class ServerWaitScope {
public:
    explicit ServerWaitScope(ServerWait& wait) : wait_(wait) { wait_.arm(); }
    ~ServerWaitScope() { wait_.disarm(); }
    ServerWaitScope(const ServerWaitScope&) = delete;
    ServerWaitScope& operator=(const ServerWaitScope&) = delete;

private:
    ServerWait& wait_;
};

} // namespace korva::sql
