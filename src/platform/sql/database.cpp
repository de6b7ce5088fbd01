/*
 * Keeps database objects findable by alias and gives queries the connection each object uses at
 * that moment. connection() is the central path: it returns the bound connection or the object's
 * own, and when there is neither it logs in through the connector. The transaction methods obtain
 * their connection there, so starting a transaction may itself cause the login.
 */
#include "database.h"
#include "sql_error.h"

#include <QHash>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace korva::sql {

namespace {
// Built on first use, so it exists whenever the first object registers. It has no lock: create,
// find and destroy the objects on one thread.
QHash<QString, Database*>& registry()
{
    static QHash<QString, Database*> r;
    return r;
}
void begin(QSqlDatabase db)
{
    if (!db.transaction())
        throw SqlError::from(QStringLiteral("Não foi possível iniciar a transação"), db.lastError());
}

void commit(QSqlDatabase db)
{
    if (!db.commit())
        throw SqlError::from(QStringLiteral("Não foi possível confirmar a transação"), db.lastError());
}

} // namespace

Backend backendOf(const QSqlDatabase& db)
{
    const QString d = db.driverName();
    if (d == QLatin1String("QSQLITE"))
        return Backend::SQLite;
    if (d == QLatin1String("QPSQL"))
        return Backend::PostgreSQL;
    return Backend::Other;
}

Database::Database(const QString& aliasName, QObject* parent)
    : QObject(parent), alias_(aliasName)
{
    registry().insert(alias_.toLower(), this);
}

Database::~Database()
{
    // close() throws during a followed wait, and an exception leaving a destructor would end the
    // program.
    try {
        close();
    } catch (...) {
    }
    auto& r = registry();
    auto it = r.find(alias_.toLower());
    // A later object may have taken the alias over; its entry must survive the destruction of the
    // earlier one.
    if (it != r.end() && it.value() == this)
        r.erase(it);
}

void Database::checkNotInWait(const QString& what) const
{
    if (inFollower_)
        throw SqlError(QStringLiteral("%1: a conexão \"%2\" está ocupada com outra consulta, que ainda não terminou.")
                           .arg(what, alias_));
}

Database* Database::find(const QString& aliasName)
{
    return registry().value(aliasName.toLower(), nullptr);
}

void Database::bind(QSqlDatabase* handle)
{
    if (inFollower_)
        checkNotInWait(QStringLiteral("Erro ao trocar a conexão do banco de dados"));
    close();
    if (!handle)
        return;
    // Only the name is kept, so the caller's handle may go away as long as the connection stays
    // registered in Qt under that name.
    boundConnectionName_ = handle->connectionName();
    state_ = State::Bound;
}

void Database::close()
{
    if (inFollower_)
        checkNotInWait(QStringLiteral("Erro ao fechar o banco de dados"));
    // A self-connection goes with the object that holds it.
    own_.reset();
    boundConnectionName_.clear();
    state_ = State::Unbound;
}

QSqlDatabase Database::connection()
{
    // Nothing that runs while a statement waits reaches its connection.
    if (inFollower_)
        checkNotInWait(QStringLiteral("Erro ao usar o banco de dados"));
    switch (state_) {
    case State::Bound: {
        // The false keeps Qt from opening a closed connection here: the host opens it, and a
        // closed one is reported as an error.
        QSqlDatabase db = QSqlDatabase::database(boundConnectionName_, false);
        if (!db.isValid() || !db.isOpen())
            throw SqlError(QStringLiteral("A conexão recebida do aplicativo principal não está aberta (%1).").arg(alias_));
        return db;
    }
    case State::SelfConnected:
        return own_->connection();
    case State::Unbound:
        break;
    }
    if (!connector_)
        throw SqlError(QStringLiteral("O banco de dados %1 não está conectado e não sabe conectar-se sozinho.").arg(alias_));
    std::unique_ptr<OwnConnection> own = connector_(params_);
    // Checked before anything is stored, so a failed login leaves the object unbound and the next
    // call tries again.
    if (!own || !own->connection().isValid() || !own->connection().isOpen())
        throw SqlError(QStringLiteral("Falha ao conectar o banco de dados %1.").arg(alias_));
    // Stored before the after-connect handler runs, so that a handler calling connection() gets
    // this login instead of starting another. If the handler throws, later calls return the
    // connection without running it again.
    own_ = std::move(own);
    state_ = State::SelfConnected;
    // A failure here leaves the login as it is (without the remaining steps)
    // and is raised to the query that caused it.
    if (afterConnect_)
        afterConnect_(*this);
    return own_->connection();
}

Backend Database::backend()
{
    return backendOf(connection());
}

void Database::beginTransaction()
{
    begin(connection());
}

void Database::commit()
{
    // Qualified because the plain name would find this member function, which takes no argument.
    sql::commit(connection());
}

void Database::rollback()
{
    QSqlDatabase db = connection();
    if (!db.rollback())
        throw SqlError::from(QStringLiteral("Não foi possível desfazer a transação"), db.lastError());
}

void Database::inTransaction(const std::function<void()>& work)
{
    sql::inTransaction(connection(), work);
}

void inTransaction(QSqlDatabase db, const std::function<void()>& work)
{
    // Outside the try, since a transaction that did not begin has nothing to roll back. The commit
    // is inside it, so a failed commit is rolled back too.
    begin(db);
    try {
        work();
        commit(db);
    } catch (...) {
        db.rollback();
        throw;
    }
}

void Database::inLockedTransaction(const QString& table, const std::function<void()>& work)
{
    QSqlDatabase db = connection();
    const Backend b = backendOf(db);
    // SQLite is started with its own statement because Qt's transaction() issues a plain BEGIN,
    // which takes no write lock until the first write. The driver's commit() and rollback() end
    // this transaction just the same.
    if (b == Backend::SQLite) {
        // BEGIN IMMEDIATE waits (busy timeout) for the write lock instead of
        // reading first and failing or writing twice later.
        QSqlQuery start(db);
        if (!start.exec(QStringLiteral("BEGIN IMMEDIATE")))
            throw SqlError::from(QStringLiteral("Não foi possível iniciar a transação"), start.lastError());
    } else {
        begin(db);
    }
    try {
        // PostgreSQL holds a table lock until the transaction ends, so it is taken after begin(),
        // and before work(), or two callers could both pass the same check before either writes.
        if (b == Backend::PostgreSQL) {
            QSqlQuery lock(db);
            if (!lock.exec(QStringLiteral("LOCK TABLE %1 IN SHARE ROW EXCLUSIVE MODE").arg(table)))
                throw SqlError::from(QStringLiteral("Não foi possível travar %1").arg(table), lock.lastError());
        }
        work();
        sql::commit(db);
    } catch (...) {
        db.rollback();
        throw;
    }
}

} // namespace korva::sql
