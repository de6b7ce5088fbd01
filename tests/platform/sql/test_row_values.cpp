// The values a RowStream and Query::open hand over: dates as the wall-clock
// reading the database holds, whatever the process's time zone and its summer
// time; numbers exactly as the driver's own conversion gives them.
#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <platform/sql/row_stream.h>
#include <support/bound_database_test.h>

#include <QSqlQuery>
#include <QUuid>
#include <cmath>
#include <ctime>
#include <gtest/gtest.h>

using namespace korva;
using korva::test::TestBackend;

namespace {

// The process's time zone for the length of a scope (TZ, read again by the C
// library's tzset() that every local-time conversion calls).
class TimeZoneScope {
public:
    explicit TimeZoneScope(const char* zone) : had_(qEnvironmentVariableIsSet("TZ")), old_(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (had_)
            qputenv("TZ", old_);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool had_;
    QByteArray old_;
};

class RowValues : public test::BoundDatabaseTest {
protected:
    void exec(const QString& sql)
    {
        QSqlQuery q(host_);
        ASSERT_TRUE(q.exec(sql)) << sql.toStdString();
    }
    // Every row of `sql` as a RowStream reads it.
    std::vector<std::vector<QVariant>> streamed(const QString& sql)
    {
        sql::Query q(*db_);
        q.setSql(sql);
        sql::RowStream stream(q);
        stream.open();
        std::vector<std::vector<QVariant>> rows;
        std::vector<QVariant> row;
        while (stream.next(row))
            rows.push_back(row);
        return rows;
    }
    sql::DataSet held(const QString& sql)
    {
        sql::Query q(*db_);
        q.setSql(sql);
        return q.open();
    }

};

struct DateCase {
    const char* zone;
    const char* written;   // "YYYY-MM-DD HH:MM:SS" as stored
    const char* why;
};

// Midnights and hours that summer time skips or repeats, the last second of a
// year, in zones with summer time in the demo period and in UTC.
const DateCase kDateCases[] = {
    {"America/Sao_Paulo", "2018-11-04 00:00:00", "midnight skipped: clocks went to 01:00"},
    {"America/Sao_Paulo", "2018-11-03 23:59:59", "the second before the skipped midnight"},
    {"America/Sao_Paulo", "2019-02-16 23:30:00", "half hour lived twice"},
    {"America/Sao_Paulo", "2019-02-17 00:00:00", "midnight after the repeated hour"},
    {"Europe/Lisbon", "2024-03-31 01:30:00", "hour skipped"},
    {"Europe/Lisbon", "2024-10-27 01:30:00", "hour lived twice"},
    {"Europe/Lisbon", "2024-12-31 23:59:59", "last second of the year"},
    {"UTC", "2026-01-01 00:00:00", "first second of the year"},
};

TEST_P(RowValues, DatesReadAsWrittenWhateverTheZoneAndItsSummerTime)
{
    exec(QStringLiteral("CREATE TABLE d (n INTEGER, momento TIMESTAMP, dia DATE)"));
    int n = 0;
    for (const DateCase& c : kDateCases) {
        const QString w = QString::fromLatin1(c.written);
        exec(QStringLiteral("INSERT INTO d VALUES (%1, '%2', '%3')").arg(n++).arg(w, w.left(10)));
    }
    const QString select = QStringLiteral("SELECT momento, dia FROM d ORDER BY n");
    n = 0;
    for (const DateCase& c : kDateCases) {
        SCOPED_TRACE(std::string(c.zone) + " " + c.written + ": " + c.why);
        TimeZoneScope zone(c.zone);
        const QDate expectedDay = QDate::fromString(QString::fromLatin1(c.written).left(10), Qt::ISODate);
        ASSERT_TRUE(expectedDay.isValid());
        const auto rows = streamed(select);
        const sql::DataSet ds = held(select);
        ASSERT_EQ(rows.size(), std::size(kDateCases));
        ASSERT_EQ(ds.rowCount(), int(std::size(kDateCases)));
        for (int way = 0; way < 2; ++way) {
            SCOPED_TRACE(way == 0 ? "streamed" : "held");
            const QVariant v = way == 0 ? rows[size_t(n)][0] : ds.value(n, 0);
            const QDateTime dt = sql::DataSet::toDateTime(v);
            ASSERT_TRUE(dt.isValid()) << v.typeName();
            EXPECT_EQ(dt.date(), expectedDay);
            EXPECT_EQ(dt.time().toString(QStringLiteral("HH:mm:ss")), QString::fromLatin1(c.written).mid(11));
            // The text the JSON carries.
            EXPECT_EQ(v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")),
                      QString::fromLatin1(c.written).replace(QLatin1Char(' '), QLatin1Char('T')));
        }
        for (int way = 0; way < 2; ++way) {
            SCOPED_TRACE(way == 0 ? "streamed" : "held");
            const QVariant v = way == 0 ? rows[size_t(n)][1] : ds.value(n, 1);
            const QDateTime dt = sql::DataSet::toDateTime(v);
            ASSERT_TRUE(dt.isValid());
            EXPECT_EQ(dt.date(), expectedDay);
            EXPECT_EQ(dt.time(), QTime(0, 0));
        }
        ++n;
    }
}

TEST_P(RowValues, NumbersAndTextsAsTheDriverGivesThem)
{
    exec(QStringLiteral("CREATE TABLE v (n INTEGER, real_ DOUBLE PRECISION, inteiro BIGINT, decimal_ NUMERIC(20,3), "
                        "texto VARCHAR(40))"));
    struct Case {
        const char* real;
        const char* inteiro;
        const char* decimal;
        const char* texto;
        double expectedReal;
        double expectedInteiro;
        double expectedDecimal;
    };
    const Case cases[] = {
        {"-0.5", "-1", "-0.5", "'Razão'", -0.5, -1.0, -0.5},
        {"12.345", "0", "12.345", "'O''Brien'", 12.345, 0.0, 12.345},
        {"1e300", "9007199254740993", "123456789012345.678", "''", 1e300, 9007199254740992.0, 123456789012345.678},
        {"-1234567.891", "-9007199254740993", "0.001", "' a '", -1234567.891, -9007199254740992.0, 0.001},
        {"NULL", "NULL", "NULL", "NULL", NAN, NAN, NAN},
    };
    int n = 0;
    for (const Case& c : cases)
        exec(QStringLiteral("INSERT INTO v VALUES (%1, %2, %3, %4, %5)")
                 .arg(n++)
                 .arg(QLatin1String(c.real), QLatin1String(c.inteiro), QLatin1String(c.decimal),
                      QString::fromUtf8(c.texto)));
    const QString select = QStringLiteral("SELECT real_, inteiro, decimal_, texto, real_ * 2 AS dobro FROM v ORDER BY n");
    const auto rows = streamed(select);
    const sql::DataSet ds = held(select);
    ASSERT_EQ(rows.size(), std::size(cases));
    // The driver's own reading, the one the rows always matched.
    QSqlQuery driver(host_);
    driver.setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    ASSERT_TRUE(driver.exec(select));
    for (n = 0; n < int(std::size(cases)); ++n) {
        const Case& c = cases[n];
        SCOPED_TRACE(std::string("row ") + c.real + " " + c.inteiro + " " + c.decimal);
        ASSERT_TRUE(driver.next());
        const double expected[] = {c.expectedReal, c.expectedInteiro, c.expectedDecimal};
        for (int col = 0; col < 3; ++col) {
            const QVariant& v = rows[size_t(n)][size_t(col)];
            EXPECT_EQ(v, ds.value(n, col)) << "column " << col;
            if (std::isnan(expected[col])) {
                EXPECT_TRUE(v.isNull()) << "column " << col;
                continue;
            }
            ASSERT_EQ(v.typeId(), QMetaType::Double) << "column " << col;
            EXPECT_EQ(v.toDouble(), expected[col]) << "column " << col;
            EXPECT_EQ(v.toDouble(), driver.value(col).toDouble()) << "column " << col;
        }
        const QVariant& texto = rows[size_t(n)][3];
        EXPECT_EQ(texto, driver.value(3).isNull() ? QVariant() : QVariant(driver.value(3).toString()));
        if (!texto.isNull()) {
            EXPECT_EQ(texto.typeId(), QMetaType::QString);
        }
        EXPECT_EQ(rows[size_t(n)][4], ds.value(n, 4));
    }
}

TEST_P(RowValues, AnEmptyResultAndAStreamOpenedAgain)
{
    exec(QStringLiteral("CREATE TABLE e (n INTEGER)"));
    EXPECT_TRUE(streamed(QStringLiteral("SELECT n FROM e")).empty());
    exec(QStringLiteral("INSERT INTO e VALUES (1)"));
    exec(QStringLiteral("INSERT INTO e VALUES (2)"));
    sql::Query q(*db_);
    q.setSql(QStringLiteral("SELECT n FROM e ORDER BY n"));
    sql::RowStream stream(q);
    std::vector<QVariant> row;
    stream.open();
    ASSERT_TRUE(stream.next(row));
    EXPECT_EQ(row[0], QVariant(1.0));
    stream.open();   // from the first row again, the first left unread
    ASSERT_TRUE(stream.next(row));
    EXPECT_EQ(row[0], QVariant(1.0));
    ASSERT_TRUE(stream.next(row));
    EXPECT_EQ(row[0], QVariant(2.0));
    EXPECT_FALSE(stream.next(row));
    EXPECT_FALSE(stream.next(row));
    EXPECT_EQ(stream.rowsRead(), 2);
}

INSTANTIATE_TEST_SUITE_P(Backends, RowValues, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
