// Statements followed while they wait (WaitFollower): the follower is called
// while a statement waits for its rows, cancelling stops the statement well
// before its end with a recognisable error, and the connection runs the next
// statement as if nothing had happened.
#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <platform/sql/row_stream.h>
#include <platform/sql/sql_error.h>
#include <platform/sql/wait_follower.h>
#include <support/bound_database_test.h>

#include <QElapsedTimer>
#include <QSqlQuery>
#include <QUuid>
#include <functional>
#include <gtest/gtest.h>

using namespace korva;
using korva::test::TestBackend;

namespace {

// Records what it is told; cancels once a wait has lasted `cancelAfterMs`
// (never when negative); `during` runs inside its calls.
class Follower : public sql::WaitFollower {
public:
    explicit Follower(qint64 cancelAfterMs = -1) : cancelAfterMs_(cancelAfterMs) {}
    bool waiting(qint64 waitedMs) override
    {
        waited.push_back(waitedMs);
        if (during)
            during();
        return cancelAfterMs_ < 0 || waitedMs < cancelAfterMs_;
    }
    void ended() override { ++ends; }

    std::vector<qint64> waited;
    int ends = 0;
    std::function<void()> during;

private:
    qint64 cancelAfterMs_;
};

class FollowedStatements : public test::BoundDatabaseTest {
protected:

    // One row after about `seconds` of the server's time (PostgreSQL
    // sleeps; SQLite counts through a recursive CTE).
    QString slowRow(double seconds) const
    {
        if (postgres())
            return QStringLiteral("SELECT 7 AS n FROM pg_sleep(%1)").arg(seconds);
        return QStringLiteral("WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %1) "
                              "SELECT count(*) - count(*) + 7 AS n FROM c")
            .arg(qint64(seconds * kSqliteRowsPerSecond));
    }
    // Ten rows "x..." at once, then "y" after about `seconds`. (PostgreSQL
    // writes its rows out in 8 kB pieces: most of the ten arrive before the
    // wait, the rest with "y".)
    QString fastThenSlow(double seconds) const
    {
        if (postgres())
            return QStringLiteral("SELECT repeat('x', 2000) AS t FROM generate_series(1, 10) "
                                  "UNION ALL SELECT 'y' FROM pg_sleep(%1)")
                .arg(seconds);
        return QStringLiteral("SELECT 'x' AS t FROM (WITH RECURSIVE g(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM g "
                              "WHERE i < 10) SELECT i FROM g) UNION ALL SELECT 'y' FROM (%1)")
            .arg(slowRow(seconds));
    }
    int countAfter()
    {
        sql::Query q(*db_);
        q.setSql(QStringLiteral("SELECT 41 + 1 AS n"));
        return int(q.open().number(0, QStringLiteral("n")));
    }

    // Rows a recursive CTE counts in a second here, give or take a factor of
    // a few: a statement meant to last 30 s lasts at least several.
    static constexpr qint64 kSqliteRowsPerSecond = 4'000'000;

};

enum class Way { QueryOpen, QueryExec, StreamOpen, StreamNext };

struct CancelCase {
    Way way;
    const char* name;
};

const CancelCase kCancelCases[] = {
    {Way::QueryOpen, "Query::open, waiting for the first row"},
    {Way::QueryExec, "Query::exec"},
    {Way::StreamOpen, "RowStream::open, waiting for the first row"},
    {Way::StreamNext, "RowStream::next, waiting for the second row"},
};

TEST_P(FollowedStatements, CancelStopsTheStatementAndTheConnectionRunsTheNextOne)
{
    for (const CancelCase& c : kCancelCases) {
        SCOPED_TRACE(c.name);
        Follower follower(300);
        QElapsedTimer clock;
        clock.start();
        int rowsBefore = 0;
        try {
            sql::FollowedWaits followed(*db_, follower);
            sql::Query q(*db_);
            switch (c.way) {
            case Way::QueryOpen:
                q.setSql(slowRow(30));
                q.open();
                break;
            case Way::QueryExec:
                q.setSql(postgres() ? QStringLiteral("SELECT pg_sleep(30)")
                                    : QStringLiteral("CREATE TABLE t AS ") + slowRow(30));
                q.exec();
                break;
            case Way::StreamOpen: {
                q.setSql(slowRow(30));
                sql::RowStream s(q);
                s.open();
                break;
            }
            case Way::StreamNext: {
                q.setSql(fastThenSlow(30));
                sql::RowStream s(q);
                s.open();
                std::vector<QVariant> row;
                while (s.next(row))
                    ++rowsBefore;
                break;
            }
            }
            ADD_FAILURE() << "the statement was not cancelled";
        } catch (const sql::SqlError& e) {
            EXPECT_TRUE(e.isCancelled()) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(QStringLiteral("foi cancelada"))) << e.message().toStdString();
            // Said as it is, not as a failure of the database.
            EXPECT_FALSE(e.userMessage().contains(QStringLiteral("erro"))) << e.userMessage().toStdString();
        }
        EXPECT_LT(clock.elapsed(), 15000) << "the statement ran on after the cancel";
        ASSERT_FALSE(follower.waited.empty());
        EXPECT_GE(follower.waited.back(), 300);
        EXPECT_EQ(follower.ends, 1);
        if (c.way == Way::StreamNext) {
            EXPECT_GE(rowsBefore, 1) << "the rows before the wait were read";
            EXPECT_LE(rowsBefore, 10);
        }
        // The same connection, at once, without the follower.
        EXPECT_EQ(countAfter(), 42);
        EXPECT_FALSE(db_->inFollowedWait());
    }
}

TEST_P(FollowedStatements, AWaitNotCancelledGivesItsRowsAndIsFollowedUntilItEnds)
{
    Follower follower;
    sql::FollowedWaits followed(*db_, follower);
    sql::Query q(*db_);
    q.setSql(slowRow(1));
    QElapsedTimer clock;
    clock.start();
    const sql::DataSet rows = q.open();
    const qint64 lasted = clock.elapsed();
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.number(0, QStringLiteral("n")), 7.0);
    ASSERT_GE(follower.waited.size(), 2u);
    for (size_t i = 1; i < follower.waited.size(); ++i)
        EXPECT_GT(follower.waited[i], follower.waited[i - 1]);
    EXPECT_GE(follower.waited.front(), 100);
    // How long this wait has lasted: never more than the statement itself took
    // (however long a busy machine makes it), never a sum over the calls.
    EXPECT_LE(follower.waited.back(), lasted);
    EXPECT_EQ(follower.ends, 1);

    // The streamed rows: the fast ones unfollowed, the slow one followed.
    // Half a second is several of the follower's beats.
    follower.waited.clear();
    follower.ends = 0;
    q.setSql(fastThenSlow(0.5));
    sql::RowStream s(q);
    s.open();
    std::vector<QVariant> row;
    QStringList texts;
    while (s.next(row))
        texts << row[0].toString().left(1);
    EXPECT_EQ(texts, QStringList(10, QStringLiteral("x")) << QStringLiteral("y"));
    EXPECT_FALSE(follower.waited.empty());
    EXPECT_EQ(follower.ends, 1);
    // A statement that does not wait is not followed.
    follower.waited.clear();
    EXPECT_EQ(countAfter(), 42);
    EXPECT_TRUE(follower.waited.empty());
}

TEST_P(FollowedStatements, AStatementStartedWhileAnotherWaitsIsRefusedAndTheWaitGoesOn)
{
    Follower follower;
    int refused = 0;
    follower.during = [&] {
        if (refused > 0)
            return;
        for (int attempt = 0; attempt < 5; ++attempt) {
            try {
                sql::Query other(*db_);
                other.setSql(QStringLiteral("SELECT 1 AS n"));
                if (attempt == 0)
                    other.open();
                else if (attempt == 1)
                    other.exec();
                else if (attempt == 2)
                    sql::RowStream(other).open();
                else if (attempt == 3)
                    db_->inTransaction([] {});
                else
                    db_->close();   // the connection of the statement that waits stays
            } catch (const sql::SqlError& e) {
                EXPECT_FALSE(e.isCancelled());
                EXPECT_TRUE(e.message().contains(QStringLiteral("ocupada"))) << e.message().toStdString();
                ++refused;
            }
        }
    };
    sql::FollowedWaits followed(*db_, follower);
    sql::Query q(*db_);
    q.setSql(slowRow(0.5));
    const sql::DataSet rows = q.open();
    EXPECT_EQ(refused, 5);
    ASSERT_EQ(rows.rowCount(), 1);
    EXPECT_EQ(rows.number(0, QStringLiteral("n")), 7.0);
}

// A statement that runs and ends while a stream is open (between two of its
// rows) leaves the stream's next wait followed and cancellable. (PostgreSQL
// refuses it: the connection is busy with the stream's rows.)
TEST_P(FollowedStatements, AStreamStaysCancellableAfterAnotherStatementRanBetweenItsRows)
{
    Follower follower(300);
    sql::FollowedWaits followed(*db_, follower);
    sql::Query q(*db_);
    q.setSql(fastThenSlow(30));
    sql::RowStream s(q);
    s.open();
    std::vector<QVariant> row;
    ASSERT_TRUE(s.next(row));
    EXPECT_EQ(row[0].toString().left(1), QStringLiteral("x"));
    sql::Query other(*db_);
    other.setSql(QStringLiteral("SELECT 41 + 1 AS n"));
    if (postgres()) {
        try {
            other.open();
            ADD_FAILURE() << "a second statement ran while the stream's rows came";
        } catch (const sql::SqlError& e) {
            EXPECT_FALSE(e.isCancelled());
            EXPECT_TRUE(e.message().contains(QStringLiteral("outra instrução"))) << e.message().toStdString();
        }
    } else {
        EXPECT_EQ(other.open().number(0, QStringLiteral("n")), 42.0);
        sql::RowStream inner(other);
        inner.open();
        std::vector<QVariant> innerRow;
        while (inner.next(innerRow)) {
        }
    }
    QElapsedTimer clock;
    clock.start();
    int more = 0;
    try {
        while (s.next(row))
            ++more;
        ADD_FAILURE() << "the slow row was not cancelled";
    } catch (const sql::SqlError& e) {
        EXPECT_TRUE(e.isCancelled()) << e.message().toStdString();
    }
    EXPECT_LT(clock.elapsed(), 15000) << "the statement ran on after the cancel";
    EXPECT_LE(more, 9);
    EXPECT_GE(follower.waited.back(), 300);
    EXPECT_EQ(countAfter(), 42);
}

TEST_P(FollowedStatements, FollowersNestAndTheOneBeforeComesBack)
{
    Follower outer, inner;
    {
        sql::FollowedWaits a(*db_, outer);
        {
            sql::FollowedWaits b(*db_, inner);
            EXPECT_EQ(db_->waitFollower(), &inner);
        }
        EXPECT_EQ(db_->waitFollower(), &outer);
    }
    EXPECT_EQ(db_->waitFollower(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(B, FollowedStatements, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

// A server that stays silent past KORVA_STATEMENT_TIMEOUT is still given up
// while the statement is followed: the limit's failure, not a user's cancel, and
// the follower kept being called meanwhile.
TEST(FollowedServerWait, ASilentServerIsGivenUpWhileFollowed)
{
    if (!test::backendAvailable(TestBackend::PostgreSQL))
        GTEST_SKIP() << "no PostgreSQL test cluster";
    test::ScratchDatabase scratch(TestBackend::PostgreSQL);
    const QString name = QStringLiteral("waits-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase host = test::openPlainConnection(scratch.url(), name);
        sql::Database db(QStringLiteral("Waits_Watchdog"));
        db.bind(&host);
        qputenv("KORVA_STATEMENT_TIMEOUT", "1");
        Follower follower;
        QElapsedTimer clock;
        clock.start();
        try {
            sql::FollowedWaits followed(db, follower);
            sql::Query q(db);
            q.setSql(QStringLiteral("SELECT 1 AS n FROM pg_sleep(30)"));
            q.open();
            ADD_FAILURE() << "the silent server was not given up";
        } catch (const sql::SqlError& e) {
            EXPECT_FALSE(e.isCancelled());
            EXPECT_TRUE(e.message().contains(QStringLiteral("não respondeu em 1 s"))) << e.message().toStdString();
        }
        qunsetenv("KORVA_STATEMENT_TIMEOUT");
        EXPECT_LT(clock.elapsed(), 15000);
        EXPECT_GE(follower.waited.size(), 5u);
        EXPECT_EQ(follower.ends, 1);
        host.close();
    }
    QSqlDatabase::removeDatabase(name);
}

} // namespace
