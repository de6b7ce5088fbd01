// korva-report under hostile or unlucky conditions: what it prints of a
// connection, how long it waits for a server, and what demo-db says.
#include "cli_runner.h"

#include <support/fixture_materia_prima.h>

#include <support/scratch_database.h>

#include <data/suite_database.h>
#include <platform/sql/database_url.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QUuid>

#include <iterator>
#include <tuple>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A settings file that is not a regular file (a FIFO nobody writes to, an
// endless device) ends init-db at once with one line, instead of a wait.
TEST(CliSettings, ASpecialFileAsSettingsIsRefusedAtOnce)
{
    QTemporaryDir tmp;
    const QString fifo = QDir(tmp.path()).filePath(QStringLiteral("korva.conf"));
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString& settings : {fifo, QStringLiteral("/dev/zero"), QStringLiteral("/dev/urandom")}) {
        SCOPED_TRACE(settings.toStdString());
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVA_SETTINGS"), settings);
        env.remove(QStringLiteral("KORVA_ROLE_PASSWORD"));
        const CliRun r = korvaReport({"init-db", "--db", QStringLiteral("sqlite:") + QDir(tmp.path()).filePath(QStringLiteral("nova"))}, env);
        EXPECT_EQ(r.status, 1) << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QStringLiteral("não é um arquivo comum"))) << r.err.toStdString();
        EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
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
    // The two commands wait side by side.
    const QStringList commands[] = {{"init-db", "--db", url}, QStringList{"data", "--db", url} + kDataArgs};
    QProcess runs[std::size(commands)];
    QElapsedTimer timer;
    timer.start();
    for (size_t i = 0; i < std::size(commands); ++i)
        runs[i].start(QStringLiteral(KORVA_REPORT_EXE), commands[i]);
    for (size_t i = 0; i < std::size(commands); ++i) {
        SCOPED_TRACE(commands[i].first().toStdString());
        EXPECT_TRUE(runs[i].waitForFinished(60000));
        EXPECT_LT(timer.elapsed(), 60000);
        const QString err = QString::fromUtf8(runs[i].readAllStandardError());
        EXPECT_EQ(runs[i].exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(runs[i].exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("o servidor não respondeu em 2 s"))) << err.toStdString();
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

// ---- commands on a suite holding the report's fixture, on both backends

class CliOnSuite : public korva::test::MateriaPrimaSuiteTest {};

// Output that cannot be written is a failed run, never truncated JSON with status 0.
TEST_P(CliOnSuite, DataJsonThatCannotBeWrittenExitsWithOne)
{
    for (const QString& style : {QStringLiteral("summary"), QStringLiteral("analytic")}) {
        SCOPED_TRACE(style.toStdString());
        QProcess p;
        p.setStandardOutputFile(QStringLiteral("/dev/full"));
        p.start(QStringLiteral(KORVA_REPORT_EXE), {"data", "--db", suite().url(), "--style", style, "--company", "1",
                                                   "--from", "2026-03-01", "--to", "2026-03-31", "--json"});
        ASSERT_TRUE(p.waitForFinished(120000));
        const QString err = QString::fromUtf8(p.readAllStandardError());
        EXPECT_EQ(p.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(p.exitCode(), 1) << err.toStdString();
        EXPECT_TRUE(err.contains(QStringLiteral("não foi possível escrever"))) << err.toStdString();
        EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
    }
    // --help goes to the same output and is checked the same way.
    QProcess h;
    h.setStandardOutputFile(QStringLiteral("/dev/full"));
    h.start(QStringLiteral(KORVA_REPORT_EXE), {"data", "--help"});
    ASSERT_TRUE(h.waitForFinished(60000));
    EXPECT_EQ(h.exitCode(), 1);
}

// A folder that cannot take the PDF fails at once: the database named here
// does not exist either, and it is the folder the message is about.
TEST_P(CliOnSuite, RenderFailsOnTheOutputFolderBeforeTouchingTheDatabase)
{
    QTemporaryDir tmp;
    const QString missingDb = QStringLiteral("sqlite:") + QDir(tmp.path()).filePath(QStringLiteral("sem-base"));
    struct Case {
        const char* name;
        QString pdf;
    };
    const Case cases[] = {
        {"missing folder", QDir(tmp.path()).filePath(QStringLiteral("nao-existe/r.pdf"))},
        {"folder that takes no files", QStringLiteral("/proc/korva-relatorio.pdf")},
        {"a file where the folder should be", QDir(tmp.path()).filePath(QStringLiteral("arquivo/r.pdf"))},
    };
    {
        QFile f(QDir(tmp.path()).filePath(QStringLiteral("arquivo")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const auto& [db, command, option, file] :
             {std::tuple{missingDb, "render", "--pdf", c.pdf}, std::tuple{suite().url(), "render", "--pdf", c.pdf},
              std::tuple{missingDb, "export", "--xlsx", c.pdf}}) {
            SCOPED_TRACE(command);
            const CliRun r = korvaReport({command, "--db", db, "--style", "analytic", "--company", "1", "--from",
                                          "2026-03-01", "--to", "2026-03-31", option, file});
            EXPECT_EQ(r.status, 1) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(file)) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("SQLite"))) << r.err.toStdString();
            EXPECT_TRUE(QDir(tmp.path()).entryList({QStringLiteral(".*")}, QDir::Files | QDir::Hidden).isEmpty());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(B, CliOnSuite, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

// ---- the same arguments everywhere

TEST(CliArguments, HelpForEveryCommandExitsWithZero)
{
    for (const char* command : {"init-db", "demo-db", "data", "render", "export"}) {
        for (const char* help : {"--help", "-h"}) {
            SCOPED_TRACE(std::string(command) + " " + help);
            const CliRun r = korvaReport({QString::fromLatin1(command), QString::fromLatin1(help)});
            EXPECT_EQ(r.status, 0) << r.err.toStdString();
            EXPECT_TRUE(r.outText().startsWith(QStringLiteral("uso: korva-report ") + QString::fromLatin1(command)))
                << r.outText().toStdString();
            EXPECT_TRUE(r.err.isEmpty()) << r.err.toStdString();
        }
    }
}

TEST(CliArguments, AnUnparsableDbIsABadArgumentInEveryCommand)
{
    const QStringList report = {"--style", "summary", "--company", "1", "--from", "2026-03-01", "--to", "2026-03-31"};
    const std::vector<std::pair<const char*, QStringList>> commands = {
        {"init-db", {}},
        {"demo-db", {"--lines", "10"}},
        {"data", report + QStringList{"--json"}},
        {"render", report + QStringList{"--pdf", "/tmp/nunca-escrito.pdf"}},
        {"export", report + QStringList{"--xlsx", "/tmp/nunca-escrita.xlsx"}},
    };
    for (const auto& [command, rest] : commands) {
        for (const char* db : {"postgresql://u:hunter2xyz@h:99999/k", "mysql://h/k", "host=h passwd=hunter2xyz",
                               "sem-esquema", "sqlite:"}) {
            SCOPED_TRACE(std::string(command) + " " + db);
            const CliRun r = korvaReport(QStringList{QString::fromLatin1(command), "--db", QString::fromUtf8(db)} + rest);
            EXPECT_EQ(r.status, 2) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QStringLiteral("--db"))) << r.err.toStdString();
            EXPECT_FALSE(r.err.contains(QStringLiteral("hunter"))) << r.err.toStdString();
            EXPECT_EQ(r.err.count(QLatin1Char('\n')), 1) << r.err.toStdString();
        }
    }
}

// Codes, dates and their messages are the same in data and render.
TEST(CliArguments, ReportCommandsShareLimitsAndMessages)
{
    QTemporaryDir tmp;
    const QString db = QStringLiteral("sqlite:") + QDir(tmp.path()).filePath(QStringLiteral("base"));
    ASSERT_EQ(korvaReport({"init-db", "--db", db}).status, 0);
    struct Case {
        QStringList args;
        int status;
        const char* message;
    };
    const QStringList period = {"--from", "2026-03-01", "--to", "2026-03-31"};
    const Case cases[] = {
        {QStringList{"--style", "analytic", "--company", "2147483648"} + period, 2, "entre 0 e 2147483647"},
        {QStringList{"--style", "analytic", "--company", "1e3"} + period, 2, "entre 0 e 2147483647"},
        {QStringList{"--style", "analytic", "--company", "1", "--from", "2026-02-30", "--to", "2026-03-31"}, 2, "AAAA-MM-DD"},
        {QStringList{"--style", "analytic", "--company", "1", "--from", "01/03/2026", "--to", "2026-03-31"}, 2, "AAAA-MM-DD"},
        {QStringList{"--style", "analytic", "--company", "1", "--from", "2026-03-02", "--to", "2026-03-01"}, 2,
         "Data Inicial não pode ser maior que a Data Final!"},
        {QStringList{"--style", "summary", "--company", "1", "--city", "3"} + period, 2, "--city vale só para --style analytic"},
    };
    for (const Case& c : cases) {
        QStringList seen;
        for (const QStringList& command : {QStringList{"data", "--db", db, "--json"},
                                           QStringList{"render", "--db", db, "--pdf", QDir(tmp.path()).filePath("r.pdf")}}) {
            SCOPED_TRACE((command + c.args).join(QLatin1Char(' ')).toStdString());
            const CliRun r = korvaReport(command + c.args);
            EXPECT_EQ(r.status, c.status) << r.err.toStdString();
            EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.message))) << r.err.toStdString();
            seen << r.err.section(QStringLiteral(": "), 1).section(QStringLiteral(" (uso:"), 0, 0);
        }
        EXPECT_EQ(seen.first(), seen.last());
    }
    // A large code that passes the limits is printed as typed.
    const CliRun big = korvaReport(QStringList{"render", "--db", db, "--style", "analytic", "--company", "1000000000",
                                               "--pdf", QDir(tmp.path()).filePath("r.pdf")} + period);
    EXPECT_EQ(big.status, 1) << big.err.toStdString();
    EXPECT_TRUE(big.err.contains(QStringLiteral("a empresa 1000000000 não existe"))) << big.err.toStdString();
}

} // namespace
