// korva-report under hostile or unlucky conditions: what it prints of a
// connection, how long it waits for a server, and what demo-db says.
#include "cli_runner.h"

#include <support/scratch_database.h>

#include <data/suite_database.h>
#include <platform/sql/database_url.h>

#include <QDir>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

using korva::test::CliRun;
using korva::test::korvaReport;
using korva::test::TestBackend;

const QStringList kDataArgs = {"--style", "summary", "--company", "1", "--from", "2026-03-01", "--to", "2026-03-31", "--json"};

// Each text holds the secret after the user name; whatever the command
// answers, the secret is not in it.
TEST(CliSecrets, NoHostileDbTextIsEchoed)
{
    const char* texts[] = {
        "postgresql://korvaadm:hunter2xyz@127.0.0.1:99999/korva_demo",
        "postgresql://korvaadm:hunter2xyz@127.0.0.1:1/korva_demo?connect_timeout=2",
        "postgres1://korvaadm:hunter2xyz@127.0.0.1/korva_demo",
        "jdbc:postgresql://127.0.0.1/korva_demo?user=korvaadm&password=hunter2xyz",
        "host=127.0.0.1 port=1 passwd=hunter2xyz dbname=korva",
        "host=127.0.0.1 port=1 dbname=korva sslmode=disable sslpassword=hunter2xyz connect_timeout=2",
        "host=127.0.0.1 port=1 dbname=korva password='hunter2xyz",
        "korvaadm:hunter2xyz@127.0.0.1/korva_demo",
    };
    for (const char* t : texts) {
        for (const QStringList& args : {QStringList{"init-db", "--db", QString::fromUtf8(t)},
                                        QStringList{"data", QStringLiteral("--db=") + QString::fromUtf8(t)} + kDataArgs}) {
            SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
            const CliRun r = korvaReport(args);
            EXPECT_NE(r.status, 0);
            EXPECT_NE(r.status, -1);
            EXPECT_FALSE(r.err.contains(QStringLiteral("hunter"))) << r.err.toStdString();
            EXPECT_FALSE(r.outText().contains(QStringLiteral("hunter"))) << r.outText().toStdString();
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
    }
}

TEST(CliConnectTimeout, AServerThatNeverAnswersEndsTheRunWithAClearMessage)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&a), len), 0);
    ASSERT_EQ(::listen(fd, 8), 0); // accepted by the kernel, never answered
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len), 0);
    const QString url = QStringLiteral("host=127.0.0.1 port=%1 dbname=korva connect_timeout=2").arg(ntohs(a.sin_port));
    for (const QStringList& args : {QStringList{"init-db", "--db", url}, QStringList{"data", "--db", url} + kDataArgs}) {
        SCOPED_TRACE(args.first().toStdString());
        QElapsedTimer timer;
        timer.start();
        const CliRun r = korvaReport(args);
        EXPECT_LT(timer.elapsed(), 60000);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("o servidor não respondeu em 2 s"))) << r.err.toStdString();
    }
    ::close(fd);
}

class DemoDbNoise : public ::testing::TestWithParam<TestBackend> {};

void adminExec(const QString& statement)
{
    const QString name = QStringLiteral("noise-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = korva::test::openPlainConnection(korva::test::testClusterConninfo(), name);
        QSqlQuery q(db);
        EXPECT_TRUE(q.exec(statement)) << statement.toStdString() << ": " << q.lastError().text().toStdString();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// demo-db as the documented non-superuser owner on PostgreSQL (and on SQLite)
// says only its own lines, and leaves statistics on every suite table.
TEST_P(DemoDbNoise, DemoDbAsAPlainOwnerPrintsNoWarnings)
{
    if (!korva::test::backendAvailable(GetParam()))
        GTEST_SKIP() << "no PostgreSQL test cluster";
    QTemporaryDir tmp;
    QString url = QStringLiteral("sqlite:") + QDir(tmp.path()).filePath(QStringLiteral("demo"));
    const QString suffix = QUuid::createUuid().toString(QUuid::Id128).left(10);
    const QString owner = QStringLiteral("korva_dono_") + suffix;
    const QString dbName = QStringLiteral("korva_ruido_") + suffix;
    if (GetParam() == TestBackend::PostgreSQL) {
        adminExec(QStringLiteral("CREATE ROLE %1 LOGIN NOSUPERUSER CREATEROLE").arg(owner));
        adminExec(QStringLiteral("CREATE DATABASE %1 OWNER %2").arg(dbName, owner));
        korva::sql::DatabaseUrl u = korva::sql::DatabaseUrl::parse(korva::test::testClusterConninfo());
        u.pg.insert(QStringLiteral("user"), owner);
        u.pg.insert(QStringLiteral("dbname"), dbName);
        url = u.conninfo();
    }
    const CliRun r = korvaReport({"demo-db", "--db", url, "--lines", "40"});
    EXPECT_EQ(r.status, 0) << r.err.toStdString();
    EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();

    const QString name = QStringLiteral("noise-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = korva::data::openSuiteConnection(url, name);
        QSqlQuery q(db);
        if (GetParam() == TestBackend::PostgreSQL) {
            ASSERT_TRUE(q.exec(QStringLiteral(
                "SELECT count(*) FROM pg_class c JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE c.relkind = 'r' AND n.nspname LIKE 'korva%' AND c.reltuples < 0")));
        } else {
            ASSERT_TRUE(q.exec(QStringLiteral("SELECT CASE WHEN count(*) > 0 THEN 0 ELSE 1 END FROM korva_pec.sqlite_stat1 WHERE tbl = 'ordem_compra_gado'")));
        }
        ASSERT_TRUE(q.next());
        EXPECT_EQ(q.value(0).toInt(), 0) << "suite tables without statistics";
        q = QSqlQuery();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    if (GetParam() == TestBackend::PostgreSQL) {
        adminExec(QStringLiteral("DROP DATABASE %1").arg(dbName));
        adminExec(QStringLiteral("DROP ROLE %1").arg(owner));
    }
}

INSTANTIATE_TEST_SUITE_P(B, DemoDbNoise, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace
