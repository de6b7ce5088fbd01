// KORVA_STATEMENT_TIMEOUT: whole seconds from 1 to 86400 or unset (300); any
// other value fails the first statement with one message naming the variable
// and the range, and a limit that is hit says so in one message, whichever
// side (the server's statement_timeout, the client's watch) ended it.
#include <platform/error/error.h>
#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <platform/sql/row_stream.h>
#include <platform/sql/sql_error.h>
#include <platform/sql/statement_timeout.h>
#include <platform/sql/wait_follower.h>
#include <support/bound_database_test.h>

#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <optional>

using namespace korva;

namespace {

// Sets the variable for the scope (unset with a null value); the one before
// comes back.
class TimeoutSetting {
public:
    explicit TimeoutSetting(const char* value)
        : had_(qEnvironmentVariableIsSet("KORVA_STATEMENT_TIMEOUT")), before_(qgetenv("KORVA_STATEMENT_TIMEOUT"))
    {
        if (value)
            qputenv("KORVA_STATEMENT_TIMEOUT", value);
        else
            qunsetenv("KORVA_STATEMENT_TIMEOUT");
    }
    ~TimeoutSetting()
    {
        if (had_)
            qputenv("KORVA_STATEMENT_TIMEOUT", before_);
        else
            qunsetenv("KORVA_STATEMENT_TIMEOUT");
    }

private:
    bool had_;
    QByteArray before_;
};

TEST(StatementTimeoutSetting, WholeSecondsInTheRangeOrUnset)
{
    struct Case {
        const char* value;   // null: unset
        int seconds;
    };
    const Case good[] = {{nullptr, 300}, {"1", 1}, {"86400", 86400}, {" 30 ", 30}, {"007", 7}};
    for (const Case& c : good) {
        SCOPED_TRACE(c.value ? c.value : "(unset)");
        TimeoutSetting set(c.value);
        EXPECT_EQ(sql::statementTimeoutSeconds(), c.seconds);
        EXPECT_TRUE(sql::statementTimeoutProblem().isEmpty());
    }
    const char* const bad[] = {"0", "-1", "abc", "2s", "86401", "99999999999999999999", "", " ", "+5", "1.5", "4294967297"};
    for (const char* value : bad) {
        SCOPED_TRACE(value);
        TimeoutSetting set(value);
        try {
            sql::statementTimeoutSeconds();
            ADD_FAILURE() << "accepted";
        } catch (const korva::OptionError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("KORVA_STATEMENT_TIMEOUT=\"%1\" ").arg(QLatin1String(value))))
                << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("de 1 a 86400"))) << e.message().toStdString();
            EXPECT_EQ(e.message(), sql::statementTimeoutProblem());
        }
    }
}

class StatementTimeout : public test::BoundDatabaseTest {
protected:
    QString slow(int seconds) const
    {
        if (postgres())
            return QStringLiteral("SELECT 1 AS n FROM pg_sleep(%1)").arg(seconds);
        return QStringLiteral("SELECT 1 AS n");
    }
};

TEST_P(StatementTimeout, ABadSettingFailsTheFirstStatementOfEveryKind)
{
    enum class Kind { Open, Exec, Stream };
    const std::pair<Kind, const char*> kinds[] = {{Kind::Open, "open"}, {Kind::Exec, "exec"}, {Kind::Stream, "stream"}};
    for (const char* value : {"0", "abc", "86401", ""}) {
        for (const auto& [kind, name] : kinds) {
            SCOPED_TRACE(std::string(value) + " " + name);
            TimeoutSetting set(value);
            sql::Query q(*db_);
            q.setSql(QStringLiteral("SELECT 1 AS n"));
            try {
                if (kind == Kind::Open)
                    q.open();
                else if (kind == Kind::Exec)
                    q.exec();
                else
                    sql::RowStream(q).open();
                ADD_FAILURE() << "the statement ran";
            } catch (const korva::OptionError& e) {
                EXPECT_EQ(e.message(), sql::statementTimeoutProblem());
            }
        }
    }
    // Mended, the same connection runs the next statement.
    TimeoutSetting set("60");
    sql::Query q(*db_);
    q.setSql(QStringLiteral("SELECT 6 * 7 AS n"));
    EXPECT_EQ(q.open().number(0, QStringLiteral("n")), 42.0);
}

// Both sides end a statement at the limit: the server (its statement_timeout)
// and the client (a server silent so long is sent a cancel request; the
// host's connection here tells the server no limit). Either way the one
// message, the statement is not a user's cancel, and the connection goes on.
TEST_P(StatementTimeout, ALimitHitSaysSoInOneMessageWhicheverSideEndedIt)
{
    if (!postgres())
        GTEST_SKIP() << "SQLite runs in the process: no server to wait for";
    struct Case {
        const char* name;
        const char* serverLimit;   // SET on the host's connection
        bool followed;
        bool stream;
    };
    const Case cases[] = {
        {"the server's limit", "2s", false, false},
        {"the server's limit, a stream", "2s", false, true},
        {"the client's watch", "0", false, false},
        {"the client's watch, followed", "0", true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSqlQuery set(host_);
        ASSERT_TRUE(set.exec(QStringLiteral("SET statement_timeout = '%1'").arg(QLatin1String(c.serverLimit))))
            << set.lastError().text().toStdString();
        TimeoutSetting limit("2");
        struct Counting : sql::WaitFollower {
            bool waiting(qint64) override { return ++calls > 0; }
            int calls = 0;
        } follower;
        std::optional<sql::FollowedWaits> followed;
        if (c.followed)
            followed.emplace(*db_, follower);
        QElapsedTimer clock;
        clock.start();
        sql::Query q(*db_);
        q.setSql(slow(30));
        try {
            if (c.stream)
                sql::RowStream(q).open();
            else
                q.open();
            ADD_FAILURE() << "the statement ran to its end";
        } catch (const sql::SqlError& e) {
            EXPECT_FALSE(e.isCancelled());
            EXPECT_EQ(e.message(), sql::statementTimeoutMessage(2));
            EXPECT_EQ(e.message(), QStringLiteral("O servidor PostgreSQL não respondeu em 2 s e a consulta foi "
                                                  "abandonada (KORVA_STATEMENT_TIMEOUT muda esse limite)."));
        }
        EXPECT_GE(clock.elapsed(), 1900);
        EXPECT_LT(clock.elapsed(), 15000);
        if (c.followed) {
            EXPECT_GE(follower.calls, 10);
        }
        followed.reset();
        sql::Query after(*db_);
        after.setSql(QStringLiteral("SELECT 3 AS n"));
        EXPECT_EQ(after.open().number(0, QStringLiteral("n")), 3.0);
    }
}

// A statement stopped by somebody else (pg_cancel_backend) is neither the
// limit nor the user's cancel: the server's own words.
TEST_P(StatementTimeout, ACancelFromElsewhereIsTheServersError)
{
    if (!postgres())
        GTEST_SKIP() << "PostgreSQL only";
    TimeoutSetting limit("60");
    QSqlDatabase other = test::openPlainConnection(scratch_->url(), connName_ + QStringLiteral("-other"));
    {
        sql::Query pid(*db_);
        pid.setSql(QStringLiteral("SELECT pg_backend_pid() AS p"));
        const int backend = int(pid.open().number(0, QStringLiteral("p")));
        struct CancelOnce : sql::WaitFollower {
            bool waiting(qint64) override
            {
                if (!done) {
                    QSqlQuery q(*other);
                    q.exec(QStringLiteral("SELECT pg_cancel_backend(%1)").arg(backend));
                    done = true;
                }
                return true;
            }
            QSqlDatabase* other = nullptr;
            int backend = 0;
            bool done = false;
        } follower;
        follower.other = &other;
        follower.backend = backend;
        sql::FollowedWaits followed(*db_, follower);
        sql::Query q(*db_);
        q.setSql(slow(30));
        try {
            q.open();
            ADD_FAILURE() << "not cancelled";
        } catch (const sql::SqlError& e) {
            EXPECT_FALSE(e.isCancelled());
            EXPECT_NE(e.message(), sql::statementTimeoutMessage(60));
            EXPECT_TRUE(e.message().contains(QStringLiteral("57014"))) << e.message().toStdString();
        }
        other.close();
    }
    other = QSqlDatabase();
    QSqlDatabase::removeDatabase(connName_ + QStringLiteral("-other"));
}

INSTANTIATE_TEST_SUITE_P(B, StatementTimeout, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
