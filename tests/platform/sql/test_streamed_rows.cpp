// PostgreSQL rows as the server makes them: a stream gives its first row
// before the server has made the last, every wait for a later row is
// followed and can be cancelled, and libpq is driven only from the thread that
// opened the connection (libpq_thread_check, preloaded by ctest, aborts the
// process on any call from another thread, in every case of this program).
#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <platform/sql/row_stream.h>
#include <platform/sql/sql_error.h>
#include <platform/sql/wait_follower.h>
#include <support/bound_database_test.h>

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlError>
#include <QSqlQuery>

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <libpq-fe.h>

#include <thread>

using namespace korva;
using korva::test::TestBackend;

namespace {

// The thread check's counters, when it is loaded.
struct ThreadCheck {
    long (*calls)() = nullptr;
    long (*offThread)() = nullptr;
    void (*setAbort)(int) = nullptr;

    ThreadCheck()
    {
        calls = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "korva_libpq_check_calls"));
        offThread = reinterpret_cast<long (*)()>(dlsym(RTLD_DEFAULT, "korva_libpq_check_off_thread"));
        setAbort = reinterpret_cast<void (*)(int)>(dlsym(RTLD_DEFAULT, "korva_libpq_check_set_abort"));
    }
    bool loaded() const { return calls && offThread && setAbort; }
};

// Counts the follower's calls and the waits it saw end; cancels once the
// stream has given `cancelAtRow` rows and a wait has lasted 300 ms.
class RowFollower : public sql::WaitFollower {
public:
    bool waiting(qint64 waitedMs) override
    {
        ++calls;
        return !(rows >= cancelAtRow && waitedMs >= 300);
    }
    void ended() override { ++ends; }
    int calls = 0;
    int ends = 0;
    int rows = 0;
    int cancelAtRow = 1 << 30;
};

class StreamedRows : public test::BoundDatabaseTest {};

// Twenty rows, one every 0.2 s of the server's time, each with the moment it
// was made; a bound parameter sends the statement with the extended protocol.
// (The server writes its rows out in 8 kB pieces: each row here fills one, so
// that it leaves the server as soon as the next one is begun.)
const char kSlowRows[] = "SELECT g, pg_sleep(0.2) AS dormiu, clock_timestamp() AS feito, repeat('x', 10000) AS largo "
                         "FROM generate_series(1, :ultima) g";

TEST_P(StreamedRows, TheFirstRowComesBeforeTheServerMakesTheLast)
{
    if (!postgres())
        GTEST_SKIP() << "SQLite steps its rows on the caller's thread";
    RowFollower follower;
    sql::FollowedWaits followed(*db_, follower);
    sql::Query q(*db_);
    q.setSql(QString::fromLatin1(kSlowRows));
    q.bindValue(QStringLiteral("ultima"), 20.0);
    sql::RowStream s(q);
    s.open();
    const QDateTime firstIn = QDateTime::currentDateTimeUtc();
    std::vector<QVariant> row;
    std::vector<QDateTime> made;
    std::vector<double> numbers;
    int followedBefore = 0;
    while (s.next(row)) {
        ++follower.rows;
        if (follower.rows == 2)
            followedBefore = follower.calls;
        numbers.push_back(row[0].toDouble());
        made.push_back(row[2].toDateTime());
    }
    ASSERT_EQ(numbers.size(), 20u);
    EXPECT_EQ(numbers.front(), 1.0);
    EXPECT_EQ(numbers.back(), 20.0);
    EXPECT_EQ(s.fields().at(0).name, QStringLiteral("G"));
    EXPECT_EQ(s.fields().at(2).type, sql::FieldType::DateTime);
    // The server made the last row about 3.8 s after the first reached us
    // (the server's clock is this machine's).
    ASSERT_TRUE(made.back().isValid());
    EXPECT_GT(firstIn.msecsTo(made.back().toUTC()), 2000)
        << "first row in at " << firstIn.toString(Qt::ISODateWithMs).toStdString() << ", last made at "
        << made.back().toUTC().toString(Qt::ISODateWithMs).toStdString();
    // The waits for the later rows were followed, each closed.
    EXPECT_GT(follower.calls, followedBefore);
    EXPECT_GE(follower.ends, 19);
    EXPECT_EQ(s.rowsRead(), 20);
}

TEST_P(StreamedRows, ACancelWhileALaterRowIsAwaitedStopsTheStatement)
{
    if (!postgres())
        GTEST_SKIP() << "SQLite's later rows: FollowedStatements";
    RowFollower follower;
    follower.cancelAtRow = 3;
    {
        sql::FollowedWaits followed(*db_, follower);
        sql::Query q(*db_);
        // Three rows at once, then one row a second for a minute (each row
        // fills one of the server's 8 kB writes).
        q.setSql(QStringLiteral("SELECT g, repeat('x', 10000) AS t, '' AS d FROM generate_series(1, 3) g UNION ALL "
                                "SELECT g, repeat('y', 10000), pg_sleep(1)::text FROM generate_series(4, 63) g "
                                "WHERE g > :desde"));
        q.bindValue(QStringLiteral("desde"), 0.0);
        QElapsedTimer clock;
        clock.start();
        sql::RowStream s(q);
        s.open();
        std::vector<QVariant> row;
        try {
            while (s.next(row))
                ++follower.rows;
            ADD_FAILURE() << "the statement was not cancelled";
        } catch (const sql::SqlError& e) {
            EXPECT_TRUE(e.isCancelled()) << e.message().toStdString();
        }
        // A row's end may wait in the server's buffer for the start of the
        // next one: the cancel comes at the wait for the fourth or fifth.
        EXPECT_GE(follower.rows, 3);
        EXPECT_LE(follower.rows, 5);
        EXPECT_LT(clock.elapsed(), 15000) << "the statement ran on after the cancel";
        EXPECT_FALSE(s.isOpen());
    }
    // Nothing of it is left on the connection: the host's driver and the
    // layer both run their next statements.
    QSqlQuery driver(host_);
    ASSERT_TRUE(driver.exec(QStringLiteral("SELECT 5"))) << driver.lastError().text().toStdString();
    ASSERT_TRUE(driver.next());
    EXPECT_EQ(driver.value(0).toInt(), 5);
    sql::Query after(*db_);
    after.setSql(QStringLiteral("SELECT count(*) AS n FROM pg_stat_activity WHERE pid = pg_backend_pid() "
                                "AND state = 'active'"));
    EXPECT_EQ(after.open().number(0, QStringLiteral("n")), 1.0);
}

TEST_P(StreamedRows, AStreamClosedBeforeItsEndLeavesTheConnectionIdle)
{
    // The server stops the rest when the stream closes early (PostgreSQL:
    // cancelled, not read to the end: a minute of rows would take a minute).
    sql::Query q(*db_);
    q.setSql(postgres() ? QStringLiteral("SELECT g, repeat('x', 10000) AS t, pg_sleep(1)::text AS d "
                                         "FROM generate_series(1, 60) g WHERE g > :desde")
                        : QStringLiteral("WITH RECURSIVE c(g) AS (SELECT 1 UNION ALL SELECT g + 1 FROM c WHERE g < 5) "
                                         "SELECT g FROM c WHERE g > :desde"));
    q.bindValue(QStringLiteral("desde"), 0.0);
    const qint64 started = QDateTime::currentMSecsSinceEpoch();
    {
        sql::RowStream s(q);
        s.open();
        std::vector<QVariant> row;
        ASSERT_TRUE(s.next(row));
        EXPECT_EQ(row[0].toDouble(), 1.0);
    }
    EXPECT_LT(QDateTime::currentMSecsSinceEpoch() - started, 20000);
    sql::Query after(*db_);
    after.setSql(QStringLiteral("SELECT 2 + 2 AS n"));
    EXPECT_EQ(after.open().number(0, QStringLiteral("n")), 4.0);
    // A stream open again from its first row.
    q.setSql(QStringLiteral("SELECT 1 AS n UNION ALL SELECT 2"));
    sql::RowStream s(q);
    s.open();
    s.open();
    std::vector<QVariant> row;
    int rows = 0;
    while (s.next(row))
        ++rows;
    EXPECT_EQ(rows, 2);
}

TEST_P(StreamedRows, ParametersTravelBoundNeverAsText)
{
    // A text that would end a literal and start a statement stays a value.
    const QString hostile = QStringLiteral("x'); DROP TABLE alvo; --");
    sql::Query make(*db_);
    make.setSql(QStringLiteral("CREATE TABLE alvo (nome VARCHAR(60), valor NUMERIC(12,4), dia DATE)"));
    make.exec();
    sql::Query insert(*db_);
    insert.setSql(QStringLiteral("INSERT INTO alvo VALUES (:nome, :valor, :dia)"));
    struct Row {
        QVariant nome, valor, dia;
    };
    const Row rows[] = {
        {hostile, 0.1 + 0.2, QDate(2024, 2, 29)},
        {QString(), QVariant(), QVariant()},   // a null text is a null
        {QStringLiteral("Çàõ ? $1 :x"), -12.5, QDate(1999, 12, 31)},
    };
    int changed = 0;
    for (const Row& r : rows) {
        insert.bindValue(QStringLiteral("nome"), r.nome);
        insert.bindValue(QStringLiteral("valor"), r.valor);
        insert.bindValue(QStringLiteral("dia"), r.dia);
        changed += insert.exec();
    }
    EXPECT_EQ(changed, 3);
    sql::Query read(*db_);
    read.setSql(QStringLiteral("SELECT nome, valor, dia FROM alvo WHERE nome = :nome OR nome IS NULL "
                               "OR nome LIKE :comeco ORDER BY valor IS NULL, valor"));
    read.bindValue(QStringLiteral("nome"), hostile);
    read.bindValue(QStringLiteral("comeco"), QStringLiteral("Ç%"));
    const sql::DataSet ds = read.open();
    ASSERT_EQ(ds.rowCount(), 3);
    EXPECT_EQ(ds.text(0, QStringLiteral("nome")), QStringLiteral("Çàõ ? $1 :x"));
    EXPECT_EQ(ds.number(0, QStringLiteral("valor")), -12.5);
    EXPECT_EQ(ds.text(1, QStringLiteral("nome")), hostile);
    EXPECT_DOUBLE_EQ(ds.number(1, QStringLiteral("valor")), 0.3);
    EXPECT_EQ(ds.date(1, QStringLiteral("dia")), QDate(2024, 2, 29));
    EXPECT_TRUE(ds.isNull(2, QStringLiteral("nome")));
    EXPECT_TRUE(ds.isNull(2, QStringLiteral("dia")));
}

INSTANTIATE_TEST_SUITE_P(B, StreamedRows, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

// The check itself: loaded, it sees this program's calls, and a call from
// another thread is caught.
TEST(LibpqThreadCheck, SeesTheCallsAndCatchesOneFromAnotherThread)
{
    const ThreadCheck check;
    if (!check.loaded()) {
        if (qEnvironmentVariableIsEmpty("LD_PRELOAD"))
            GTEST_SKIP() << "run through ctest, which preloads the libpq thread check";
        FAIL() << "LD_PRELOAD is set but the libpq thread check is not loaded: " << qgetenv("LD_PRELOAD").constData();
    }
    if (!test::backendAvailable(TestBackend::PostgreSQL))
        GTEST_SKIP() << "no PostgreSQL test cluster";
    test::ScratchDatabase scratch(TestBackend::PostgreSQL);
    PGconn* conn = PQconnectdb(test::testClusterConninfo().toUtf8().constData());
    ASSERT_EQ(PQstatus(conn), CONNECTION_OK) << PQerrorMessage(conn);
    const long before = check.calls();
    PQclear(PQexec(conn, "SELECT 1"));
    EXPECT_GT(check.calls(), before);
    EXPECT_EQ(check.offThread(), 0);
    check.setAbort(0);
    std::thread other([&] { PQconsumeInput(conn); });
    other.join();
    check.setAbort(1);
    EXPECT_EQ(check.offThread(), 1);
    PQfinish(conn);
}

} // namespace
