/*
 * Creates and removes throwaway databases for tests: temporary folders for SQLite, databases in
 * the cluster that KORVA_TEST_PG names for PostgreSQL. A constructor makes the storage first and
 * then sets the URL that callers connect with; the destructor takes the storage away again. On
 * PostgreSQL both steps are single statements, each sent over a short-lived connection of its own.
 * An empty KORVA_TEST_PG counts as no cluster, which rules out PostgreSQL and leaves SQLite
 * usable.
 */
#include "scratch_database.h"

#include <platform/sql/database_url.h>
#include <platform/sql/sql_error.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

namespace korva::test {

std::vector<TestBackend> allBackends()
{
    return {TestBackend::SQLite, TestBackend::PostgreSQL};
}

std::string backendName(TestBackend b)
{
    return b == TestBackend::SQLite ? "SQLite" : "PostgreSQL";
}

QString testClusterConninfo()
{
    return qEnvironmentVariable("KORVA_TEST_PG");
}

bool backendAvailable(TestBackend b)
{
    if (b == TestBackend::SQLite || !testClusterConninfo().isEmpty())
        return true;
    // FAIL() returns without a value from the function it stands in, so it needs a void lambda
    // inside this bool function.
    if (qEnvironmentVariable("KORVA_REQUIRE_PG") == QLatin1String("1")) {
        // A fatal failure: a fixture's SetUp that then skips would otherwise
        // still run the body (a skip does not count once a case has failed).
        [] { FAIL() << "KORVA_TEST_PG is not set but KORVA_REQUIRE_PG=1"; }();
        return false;
    }
    return false;
}

QSqlDatabase openPlainConnection(const QString& url, const QString& connectionName)
{
    const sql::DatabaseUrl u = sql::DatabaseUrl::parse(url);
    QSqlDatabase db = u.addConnection(connectionName);
    // A SQLite URL names a folder, so the file inside it has to be added before opening.
    if (u.backend == sql::Backend::SQLite)
        db.setDatabaseName(u.sqliteDir + QStringLiteral("/plain.sqlite"));
    if (!db.open())
        throw sql::SqlError(QStringLiteral("cannot open %1: %2").arg(u.redacted(), db.lastError().text()));
    return db;
}

namespace {
// Runs one statement in autocommit, as PostgreSQL refuses CREATE DATABASE and DROP DATABASE inside
// a transaction block. The random name keeps the connection from replacing another in Qt's
// registry. The inner block ends the query and the handle first, because removeDatabase() expects
// nobody to be using the connection.
void adminExec(const QString& statement)
{
    const QString name = QStringLiteral("korva-test-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = openPlainConnection(testClusterConninfo(), name);
        QSqlQuery q(db);
        if (!q.exec(statement))
            throw sql::SqlError(QStringLiteral("%1: %2").arg(statement, q.lastError().text()));
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}
} // namespace

namespace {
QString newPgDatabaseName()
{
    // Process 4711 gets a name like korva_t_4711_3f9a0c12be47: lower-case letters, digits and
    // underscores, so the statements can use it unquoted.
    return QStringLiteral("korva_t_%1_%2")
        .arg(QCoreApplication::applicationPid())
        .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
}

QString pgUrlFor(const QString& databaseName)
{
    sql::DatabaseUrl u = sql::DatabaseUrl::parse(testClusterConninfo());
    u.pg.insert(QStringLiteral("dbname"), databaseName);
    return u.conninfo();
}
} // namespace

ScratchDatabase::ScratchDatabase(TestBackend b, const ScratchDatabase& source) : backend_(b)
{
    // Past this check the source has the member its branch reads: dir_ for SQLite, a database name
    // for PostgreSQL.
    if (source.backend() != b)
        throw sql::SqlError(QStringLiteral("a copied database keeps its backend"));
    if (b == TestBackend::SQLite) {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid())
            throw sql::SqlError(QStringLiteral("cannot create a temporary folder"));
        const QDir from(source.dir_->path());
        // Hidden files are listed too, but subfolders are not, so the copy is flat.
        const QStringList files = from.entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
        for (const QString& file : files) {
            // QFile::copy keeps the file's permissions (the main file is its owner's only).
            if (!QFile::copy(from.filePath(file), dir_->filePath(file)))
                throw sql::SqlError(QStringLiteral("cannot copy %1 into %2").arg(from.filePath(file), dir_->path()));
        }
        url_ = QStringLiteral("sqlite:") + dir_->path();
        return;
    }
    if (testClusterConninfo().isEmpty())
        throw sql::SqlError(QStringLiteral("no PostgreSQL test cluster (KORVA_TEST_PG)"));
    pgName_ = newPgDatabaseName();
    // FILE_COPY: for a database this small, quicker than the WAL-logged copy.
    adminExec(QStringLiteral("CREATE DATABASE %1 TEMPLATE %2 STRATEGY FILE_COPY").arg(pgName_, source.pgDatabaseName()));
    url_ = pgUrlFor(pgName_);
}

ScratchDatabase::ScratchDatabase(TestBackend b) : backend_(b)
{
    if (b == TestBackend::SQLite) {
        dir_ = std::make_unique<QTemporaryDir>();
        if (!dir_->isValid())
            throw sql::SqlError(QStringLiteral("cannot create a temporary folder"));
        url_ = QStringLiteral("sqlite:") + dir_->path();
        return;
    }
    const QString cluster = testClusterConninfo();
    if (cluster.isEmpty())
        throw sql::SqlError(QStringLiteral("no PostgreSQL test cluster (KORVA_TEST_PG)"));
    pgName_ = newPgDatabaseName();
    adminExec(QStringLiteral("CREATE DATABASE %1").arg(pgName_));
    url_ = pgUrlFor(pgName_);
}

ScratchDatabase::~ScratchDatabase()
{
    // The name is empty for SQLite, whose folder goes with dir_. FORCE ends sessions still
    // connected, which would otherwise block the drop. An exception leaving a destructor would
    // terminate the test program, so a failed drop is swallowed.
    if (!pgName_.isEmpty()) {
        try {
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
        } catch (...) {
        }
    }
}

} // namespace korva::test
