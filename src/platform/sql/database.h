#pragma once

#include "param_list.h"

#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <functional>
#include <memory>

namespace korva::sql {

class WaitFollower;
namespace detail {
class StatementWaits;
}

enum class Backend { SQLite, PostgreSQL, Other };

Backend backendOf(const QSqlDatabase& db);

// The one transaction helper: runs `work` inside one transaction on `db`,
// commits when it returns, rolls back and rethrows when it throws (a failed
// rollback is not reported over the first failure). Throws SqlError when the
// transaction cannot begin or commit.
void inTransaction(QSqlDatabase db, const std::function<void()>& work);

// A connection that a self-login opened (a suite session), handed to the
// database object that asked for it: it stays open while the object keeps it,
// and destroying it closes the connection and removes it from Qt.
class OwnConnection {
public:
    virtual ~OwnConnection() = default;
    virtual QSqlDatabase& connection() = 0;
};

// A named database object that every query reaches through its alias.
//
// States:
//  - Unbound: no connection yet; the next query makes it log in by itself
//    through the connector, then runs the after-connect handler.
//  - Bound: uses a connection that somebody else (the host) opened; closing
//    only unbinds, never closes the host's connection.
//  - SelfConnected: its own connection, opened with the parameter list.
class Database : public QObject {
    Q_OBJECT
public:
    enum class State { Unbound, Bound, SelfConnected };

    // Opens a connection for a self-connection from the parameter list and
    // hands it over; it must be open. Throws (SqlError, korva::OptionError
    // for a parameter that names no database) when it cannot.
    using Connector = std::function<std::unique_ptr<OwnConnection>(const ParamList& params)>;
    using AfterConnect = std::function<void(Database&)>;

    // Registers the object under `aliasName` (case-insensitive; a later object
    // with the same alias takes the alias over).
    explicit Database(const QString& aliasName, QObject* parent = nullptr);
    ~Database() override;

    Database(const Database&) = delete;
    Database& operator=(const Database&) = delete;

    QString aliasName() const { return alias_; }
    State state() const { return state_; }

    ParamList& params() { return params_; }
    const ParamList& params() const { return params_; }

    void setConnector(Connector connector) { connector_ = std::move(connector); }
    void setAfterConnect(AfterConnect handler) { afterConnect_ = std::move(handler); }

    // Binds to a connection opened elsewhere (null: unbind). Never runs the
    // after-connect handler. A self-connection is closed first.
    void bind(QSqlDatabase* handle);
    // Bound: only unbinds. Self-connected: closes its own connection.
    void close();

    // The connection queries use now; logs in by itself when unbound.
    // Throws SqlError when that login fails.
    QSqlDatabase connection();
    Backend backend();

    // Transactions on the current connection; throw SqlError on failure.
    void beginTransaction();
    void commit();
    void rollback();
    // inTransaction() on the current connection.
    void inTransaction(const std::function<void()>& work);
    // The same, with the write lock on `table` taken first: another writer
    // doing the same waits until this transaction ends, so that a "check,
    // then write" inside `work` happens once however many run at a time.
    // SQLite takes the database's write lock (BEGIN IMMEDIATE); PostgreSQL
    // locks the table in a mode that one transaction at a time may hold
    // (readers go on). `table` is a name from the code, never outside input.
    void inLockedTransaction(const QString& table, const std::function<void()>& work);

    // The database object registered under an alias (null if none).
    static Database* find(const QString& aliasName);

    // The follower of this object's statement waits (FollowedWaits), or null.
    WaitFollower* waitFollower() const { return follower_; }
    // True while the follower runs in the middle of a statement: the
    // connection is busy and no other statement may start on it;
    // connection(), bind() and close() throw SqlError meanwhile.
    bool inFollowedWait() const { return inFollower_; }
    // Throws SqlError (naming `what`) while inFollowedWait().
    void checkNotInWait(const QString& what) const;

private:
    friend class FollowedWaits;
    friend class detail::StatementWaits;

    QString alias_;
    State state_ = State::Unbound;
    ParamList params_;
    Connector connector_;
    AfterConnect afterConnect_;
    QString boundConnectionName_;
    std::unique_ptr<OwnConnection> own_;
    WaitFollower* follower_ = nullptr;
    bool inFollower_ = false;
    detail::StatementWaits* currentWait_ = nullptr;   // the statement whose waits are followed now
};

} // namespace korva::sql
