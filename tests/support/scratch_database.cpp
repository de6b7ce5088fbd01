#include "scratch_database.h"

#include <platform/sql/database_url.h>
#include <platform/sql/sql_error.h>

#include <QCoreApplication>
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
    if (qEnvironmentVariable("KORVA_REQUIRE_PG") == QLatin1String("1")) {
        ADD_FAILURE() << "KORVA_TEST_PG is not set but KORVA_REQUIRE_PG=1";
        return false;
    }
    return false;
}

QSqlDatabase openPlainConnection(const QString& url, const QString& connectionName)
{
    const sql::DatabaseUrl u = sql::DatabaseUrl::parse(url);
    QSqlDatabase db = u.addConnection(connectionName);
    if (u.backend == sql::Backend::SQLite)
        db.setDatabaseName(u.sqliteDir + QStringLiteral("/plain.sqlite"));
    if (!db.open())
        throw sql::SqlError(QStringLiteral("cannot open %1: %2").arg(u.redacted(), db.lastError().text()));
    return db;
}

namespace {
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
    pgName_ = QStringLiteral("korva_t_%1_%2")
                  .arg(QCoreApplication::applicationPid())
                  .arg(QUuid::createUuid().toString(QUuid::Id128).left(12));
    adminExec(QStringLiteral("CREATE DATABASE %1").arg(pgName_));
    sql::DatabaseUrl u = sql::DatabaseUrl::parse(cluster);
    u.pg.insert(QStringLiteral("dbname"), pgName_);
    url_ = u.conninfo();
}

ScratchDatabase::~ScratchDatabase()
{
    if (!pgName_.isEmpty()) {
        try {
            adminExec(QStringLiteral("DROP DATABASE IF EXISTS %1 WITH (FORCE)").arg(pgName_));
        } catch (...) {
        }
    }
}

} // namespace korva::test
