// The report commands against a PostgreSQL server that stops answering in the
// middle of a run (its backend stopped with SIGSTOP): the run ends with a
// clear message after the statement timeout instead of waiting for ever.
#include "cli_runner.h"
#include "report_command_test.h"

#include <support/scratch_database.h>

#include <QElapsedTimer>
#include <QProcess>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

#include <gtest/gtest.h>

#include <csignal>
#include <iterator>

namespace {

using korva::test::TestBackend;

class StoppedServer : public korva::test::ReportCommandTest {
protected:
    // Takes, in a transaction on `q`'s connection, the lock that every run's
    // first look at the companies waits on (COMMIT lets it go).
    static void lockCompanies(QSqlQuery& q)
    {
        ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
        ASSERT_TRUE(q.exec(QStringLiteral("LOCK TABLE korva_fis.empresa IN ACCESS EXCLUSIVE MODE")))
            << q.lastError().text().toStdString();
    }
    // The command's arguments for the March summary, its output a file of this test's folder.
    QStringList argumentsOf(const char* command)
    {
        QStringList args = QStringList{QString::fromLatin1(command)} + base("summary");
        if (qstrcmp(command, "data") == 0)
            args << QStringLiteral("--json");
        else if (qstrcmp(command, "render") == 0)
            args << QStringLiteral("--pdf") << arquivo("r.pdf");
        else
            args << QStringLiteral("--xlsx") << arquivo("r.xlsx");
        return args;
    }
};

TEST_P(StoppedServer, ARunWhoseServerStopsAnsweringEndsAfterTheTimeout)
{
    if (GetParam() != TestBackend::PostgreSQL)
        GTEST_SKIP() << "a server process that stops answering is a PostgreSQL fault; SQLite has none";
    struct Caso {
        const char* command;
        QStringList extra;
    };
    const Caso casos[] = {
        {"data", {"--json"}},
        {"render", {"--pdf", arquivo("r.pdf")}},
        {"export", {"--xlsx", arquivo("r.xlsx")}},
    };
    constexpr int kRuns = int(std::size(casos));
    const QString name = QStringLiteral("waits-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase admin = korva::test::openPlainConnection(suite().url(), name);
        ASSERT_TRUE(admin.isOpen()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        // Each run's first look at the companies waits on this lock: the
        // three runs wait side by side, their backends are then found,
        // stopped, and the lock let go.
        ASSERT_NO_FATAL_FAILURE(lockCompanies(q));

        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // Counted from each run's statement, the lock's wait included: long
        // enough for all three to be found waiting on a busy machine.
        env.insert(QStringLiteral("KORVA_STATEMENT_TIMEOUT"), QStringLiteral("4"));
        // The server's own statement timeout is set far off: the client
        // alone must notice a server that no longer answers.
        QStringList args = base("summary");
        args[1] = suite().url() + QStringLiteral(" options='-c statement_timeout=600s'");
        QProcess runs[kRuns];
        QElapsedTimer timer;
        timer.start();
        for (int i = 0; i < kRuns; ++i) {
            runs[i].setProcessEnvironment(env);
            runs[i].start(QStringLiteral(KORVA_REPORT_EXE),
                          QStringList{QString::fromLatin1(casos[i].command)} + args + casos[i].extra);
        }
        const auto anyFinished = [&] {
            for (QProcess& r : runs)
                if (r.waitForFinished(0))
                    return true;
            return false;
        };

        QList<qint64> backends;
        while (backends.size() < kRuns && timer.elapsed() < 60000 && !anyFinished()) {
            QSqlQuery find(admin);
            // A fresh look each time: inside a transaction the activity
            // view is otherwise read once.
            find.exec(QStringLiteral("select pg_stat_clear_snapshot()"));
            find.exec(QStringLiteral("select pid from pg_stat_activity where wait_event_type = 'Lock' "
                                     "and datname = current_database() and pid <> pg_backend_pid()"));
            backends.clear();
            while (find.next())
                backends << find.value(0).toLongLong();
            if (backends.size() < kRuns)
                QThread::msleep(50);
        }
        if (backends.size() < kRuns) {
            QSqlQuery all(admin);
            all.exec(QStringLiteral("select pid, state, wait_event_type, wait_event, left(query, 80) from pg_stat_activity"));
            QString seen;
            while (all.next())
                seen += all.value(0).toString() + QLatin1Char(' ') + all.value(1).toString() + QLatin1Char(' ')
                    + all.value(2).toString() + QLatin1Char(' ') + all.value(3).toString() + QLatin1Char(' ')
                    + all.value(4).toString() + QLatin1Char('\n');
            QString errs;
            for (QProcess& r : runs) {
                r.kill();
                r.waitForFinished();
                errs += QString::fromUtf8(r.readAllStandardError());
            }
            FAIL() << "not every run waited on the lock: " << errs.toStdString() << "\n" << seen.toStdString();
        }
        for (qint64 b : backends)
            ASSERT_EQ(::kill(pid_t(b), SIGSTOP), 0);
        ASSERT_TRUE(q.exec(QStringLiteral("COMMIT")));

        bool finished[kRuns];
        for (int i = 0; i < kRuns; ++i)
            finished[i] = runs[i].waitForFinished(90000);
        const qint64 took = timer.elapsed();
        for (qint64 b : backends) {
            ::kill(pid_t(b), SIGCONT);
            QSqlQuery end(admin);
            end.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(b));
        }
        for (int i = 0; i < kRuns; ++i) {
            SCOPED_TRACE(casos[i].command);
            QProcess& run = runs[i];
            if (!finished[i]) {
                run.kill();
                run.waitForFinished();
            }
            ASSERT_TRUE(finished[i]) << "still waiting after 90 s: " << run.readAllStandardError().toStdString();
            const QString err = QString::fromUtf8(run.readAllStandardError());
            EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("não respondeu em 4 s"))) << err.toStdString();
            // One line, ours: nothing of the driver's or the server's own.
            EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
            EXPECT_TRUE(err.startsWith(QStringLiteral("korva-report %1: ").arg(QString::fromLatin1(casos[i].command))))
                << err.toStdString();
        }
        EXPECT_GE(took, 4000);
        EXPECT_TRUE(arquivos().filter(QStringLiteral(".korva-")).isEmpty()) << arquivos().join(' ').toStdString();
        EXPECT_FALSE(arquivos().contains(QStringLiteral("r.pdf")) || arquivos().contains(QStringLiteral("r.xlsx")));
        admin.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// KORVA_STATEMENT_TIMEOUT holding anything but whole seconds from 1 to 86400
// is refused by every command before it runs a statement: exit 2, one line
// naming the variable and the range, no file written.
TEST_P(StoppedServer, ABadStatementTimeoutIsRefusedByEveryCommand)
{
    const char* const values[] = {"0", "-1", "abc", "2s", "86401", "999999999999", ""};
    for (const char* value : values) {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVA_STATEMENT_TIMEOUT"), QString::fromLatin1(value));
        for (const char* command : {"data", "render", "export"}) {
            SCOPED_TRACE(std::string(command) + " KORVA_STATEMENT_TIMEOUT=" + value);
            const korva::test::CliRun run = korva::test::korvaReport(argumentsOf(command), env);
            EXPECT_EQ(run.status, 2) << run.err.toStdString();
            EXPECT_TRUE(run.out.isEmpty());
            const QStringList lines = korva::test::linhasDeErro(run.err);
            ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
            EXPECT_TRUE(lines[0].contains(QStringLiteral("KORVA_STATEMENT_TIMEOUT=\"%1\"").arg(QLatin1String(value))))
                << lines[0].toStdString();
            EXPECT_TRUE(lines[0].contains(QStringLiteral("de 1 a 86400"))) << lines[0].toStdString();
        }
    }
    EXPECT_TRUE(arquivos().isEmpty()) << arquivos().join(' ').toStdString();
}

// The limit hit says the same from every command: the server's own
// statement_timeout ends the runs here (each waits on a lock past it).
TEST_P(StoppedServer, ALimitHitGivesTheSameMessageFromEveryCommand)
{
    if (GetParam() != TestBackend::PostgreSQL)
        GTEST_SKIP() << "SQLite has no server to wait for";
    const QString name = QStringLiteral("limit-admin-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase admin = korva::test::openPlainConnection(suite().url(), name);
        ASSERT_TRUE(admin.isOpen()) << admin.lastError().text().toStdString();
        QSqlQuery q(admin);
        ASSERT_NO_FATAL_FAILURE(lockCompanies(q));
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("KORVA_STATEMENT_TIMEOUT"), QStringLiteral("2"));
        QStringList messages;
        for (const char* command : {"data", "render", "export"}) {
            SCOPED_TRACE(command);
            const korva::test::CliRun run = korva::test::korvaReport(argumentsOf(command), env);
            EXPECT_EQ(run.status, 1) << run.err.toStdString();
            const QStringList lines = korva::test::linhasDeErro(run.err);
            ASSERT_EQ(lines.size(), 1) << run.err.toStdString();
            const QString prefix = QStringLiteral("korva-report %1: ").arg(QString::fromLatin1(command));
            ASSERT_TRUE(lines[0].startsWith(prefix)) << lines[0].toStdString();
            messages << lines[0].mid(prefix.size());
        }
        EXPECT_TRUE(q.exec(QStringLiteral("COMMIT")));
        ASSERT_EQ(messages.size(), 3);
        EXPECT_TRUE(messages[0].contains(QStringLiteral("não respondeu em 2 s"))) << messages[0].toStdString();
        EXPECT_EQ(messages[1], messages[0]);
        EXPECT_EQ(messages[2], messages[0]);
        admin.close();
    }
    QSqlDatabase::removeDatabase(name);
    EXPECT_FALSE(arquivos().contains(QStringLiteral("r.pdf")) || arquivos().contains(QStringLiteral("r.xlsx")));
}

INSTANTIATE_TEST_SUITE_P(B, StoppedServer, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace
