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

namespace {

using korva::test::TestBackend;

class StoppedServer : public korva::test::ReportCommandTest {};

TEST_P(StoppedServer, ARunWhoseServerStopsAnsweringEndsAfterTheTimeout)
{
    if (GetParam() != TestBackend::PostgreSQL)
        GTEST_SKIP() << "a server process that stops answering is a PostgreSQL fault; SQLite has none";
    struct Case {
        const char* command;
        QStringList extra;
    };
    const Case cases[] = {
        {"data", {"--json"}},
        {"render", {"--pdf", arquivo("r.pdf")}},
        {"export", {"--xlsx", arquivo("r.xlsx")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        const QString name = QStringLiteral("waits-admin-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase admin = korva::test::openPlainConnection(suite().url(), name);
            ASSERT_TRUE(admin.isOpen()) << admin.lastError().text().toStdString();
            QSqlQuery q(admin);
            // The run's first look at the companies waits on this lock: its
            // backend is then found, stopped, and the lock let go.
            ASSERT_TRUE(q.exec(QStringLiteral("BEGIN")));
            ASSERT_TRUE(q.exec(QStringLiteral("LOCK TABLE korva_fis.empresa IN ACCESS EXCLUSIVE MODE")))
                << q.lastError().text().toStdString();

            QProcess run;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("KORVA_STATEMENT_TIMEOUT"), QStringLiteral("3"));
            run.setProcessEnvironment(env);
            QElapsedTimer timer;
            timer.start();
            // The server's own statement timeout is set far off: the client
            // alone must notice a server that no longer answers.
            QStringList args = base("summary");
            args[1] = suite().url() + QStringLiteral(" options='-c statement_timeout=600s'");
            run.start(QStringLiteral(KORVA_REPORT_EXE), QStringList{QString::fromLatin1(c.command)} + args + c.extra);

            qint64 backend = 0;
            while (backend == 0 && timer.elapsed() < 60000 && !run.waitForFinished(0)) {
                QSqlQuery find(admin);
                // A fresh look each time: inside a transaction the activity
                // view is otherwise read once.
                find.exec(QStringLiteral("select pg_stat_clear_snapshot()"));
                find.exec(QStringLiteral("select pid from pg_stat_activity where wait_event_type = 'Lock' "
                                         "and datname = current_database() and pid <> pg_backend_pid()"));
                if (find.next())
                    backend = find.value(0).toLongLong();
                else
                    QThread::msleep(50);
            }
            if (backend == 0) {
                QSqlQuery all(admin);
                all.exec(QStringLiteral("select pid, state, wait_event_type, wait_event, left(query, 80) from pg_stat_activity"));
                QString seen;
                while (all.next())
                    seen += all.value(0).toString() + QLatin1Char(' ') + all.value(1).toString() + QLatin1Char(' ')
                        + all.value(2).toString() + QLatin1Char(' ') + all.value(3).toString() + QLatin1Char(' ')
                        + all.value(4).toString() + QLatin1Char('\n');
                run.kill();
                run.waitForFinished();
                FAIL() << "the run never waited on the lock: " << run.readAllStandardError().toStdString() << "\n"
                       << seen.toStdString();
            }
            ASSERT_EQ(::kill(pid_t(backend), SIGSTOP), 0);
            ASSERT_TRUE(q.exec(QStringLiteral("COMMIT")));

            const bool finished = run.waitForFinished(90000);
            const qint64 took = timer.elapsed();
            ::kill(pid_t(backend), SIGCONT);
            QSqlQuery end(admin);
            end.exec(QStringLiteral("select pg_terminate_backend(%1)").arg(backend));
            if (!finished) {
                run.kill();
                run.waitForFinished();
            }
            ASSERT_TRUE(finished) << "still waiting after 90 s: " << run.readAllStandardError().toStdString();
            const QString err = QString::fromUtf8(run.readAllStandardError());
            EXPECT_EQ(run.exitCode(), 1) << err.toStdString();
            EXPECT_TRUE(err.contains(QStringLiteral("não respondeu em 3 s"))) << err.toStdString();
            // One line, ours: nothing of the driver's or the server's own.
            EXPECT_EQ(err.count(QLatin1Char('\n')), 1) << err.toStdString();
            EXPECT_TRUE(err.startsWith(QStringLiteral("korva-report %1: ").arg(QString::fromLatin1(c.command))))
                << err.toStdString();
            EXPECT_GE(took, 3000);
            EXPECT_TRUE(arquivos().filter(QStringLiteral(".korva-")).isEmpty()) << arquivos().join(' ').toStdString();
            EXPECT_FALSE(arquivos().contains(QStringLiteral("r.pdf")) || arquivos().contains(QStringLiteral("r.xlsx")));
            admin.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

INSTANTIATE_TEST_SUITE_P(B, StoppedServer, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace
