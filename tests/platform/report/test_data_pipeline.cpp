/*
 * Checks that a report fed row by row prints what it prints from a data set held whole. The same
 * rows and the same layout go through both kinds of source, each report is drawn into a recording
 * renderer, and the recorded texts are compared page by page. A stream over a list counts restarts
 * and fetches, which shows how far ahead the engine reads and that a new generation, or a new
 * printing of a child report, begins at the first row. The database test repeats the comparison
 * with a real query, once per backend.
 */
#include "report_fixture.h"

#include <platform/report/data_pipeline.h>
#include <platform/report/item_container.h>
#include <platform/report/query_pipeline.h>
#include <platform/report/report_run.h>
#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <support/scratch_database.h>

#include <QSqlQuery>
#include <QUuid>

#include <gtest/gtest.h>

using namespace korva::report;
using namespace korva::report::test;
using korva::sql::DataSet;

namespace {

// Rows G, N, V read one at a time from a list, as a query stepped through
// would give them; counts what it is asked for.
class ListStream : public StreamPipeline {
public:
    explicit ListStream(std::vector<std::vector<QVariant>> rows) : rows_(std::move(rows)) {}
    int fieldIndex(const QString& name) const override
    {
        // The order must be that of the values in rowsOf(), since the index is a position in the
        // row. Names match in any letter case; an unknown one gives -1 from indexOf().
        static const QStringList fields{"G", "N", "V"};
        return fields.indexOf(name.toUpper());
    }
    // Both counters run on for the life of the object: restart() resets the position but not them,
    // so they add up over several generations.
    int restarts = 0;
    int fetched = 0;

protected:
    void restart() override
    {
        ++restarts;
        pos_ = 0;
    }
    bool fetch(std::vector<QVariant>& row) override
    {
        // The end of the rows is reported without counting, so `fetched` is the number of rows
        // delivered, not of calls.
        if (pos_ >= rows_.size())
            return false;
        // Copied rather than moved out, because the same rows must come again after a restart.
        row = rows_[pos_++];
        ++fetched;
        return true;
    }

private:
    std::vector<std::vector<QVariant>> rows_;
    size_t pos_ = 0;
};

std::vector<std::vector<QVariant>> rowsOf(int a, int b)
{
    std::vector<std::vector<QVariant>> rows;
    // N is the row's number from 1 and V is half of it: rowsOf(2, 1) gives (A, 1, 0.5), (A, 2,
    // 1.0), (B, 3, 1.5). The look-ahead and the expected sums below rest on this.
    for (int i = 0; i < a + b; ++i)
        rows.push_back({QVariant(i < a ? "A" : "B"), QVariant(double(i + 1)), QVariant((i + 1) * 0.5)});
    return rows;
}

// A grouped report with sums per group and overall, over any pipeline.
void buildGrouped(Report& rep, const std::function<void(Report&)>& setData)
{
    setUpReport(rep);
    setData(rep);
    rep.pageHeader().setHeightMm(10);
    rep.pageHeader().addLabel("PH", {0, 0, 50, 0}, font(8));
    Group& g = rep.addGroup("G");
    g.setKeepTogether(true);
    g.header().setHeightMm(5);
    g.header().addDBText("G", {0, 0, 50, 0}, font(8));
    rep.detail().setHeightMm(4);
    rep.detail().addDBText("N", {20, 0, 20, 0}, font(8), HAlign::Right, "#,0;-#,0");
    rep.detail().addDBText("V", {50, 0, 20, 0}, font(8), HAlign::Right, "#,0.00;-#,0.00");
    g.footer().setHeightMm(5);
    // With &g the sum covers one group; the summary's sum of the same field names no group and
    // runs over all rows.
    g.footer().addCalc("V", CalcKind::Sum, {50, 0, 20, 0}, font(8, true), HAlign::Right, "#,0.00;-#,0.00", &g);
    g.footer().addCalc("N", CalcKind::Count, {80, 0, 20, 0}, font(8), HAlign::Right, "#,0;-#,0", &g);
    rep.summary().setHeightMm(5);
    rep.summary().addCalc("V", CalcKind::Sum, {50, 0, 20, 0}, font(8, true), HAlign::Right, "#,0.00;-#,0.00");
    rep.summary().addDBText("N", {80, 0, 20, 0}, font(8), HAlign::Right);
}

TEST(StreamedRows, GiveTheSamePagesAsTheDataSetAndAreReadOnlyOneRowAhead)
{
    // 70 rows of A (kept together, 290 mm: taller than the 267 mm body, split)
    // and 45 of B (190 mm, after A's last 25 mm on page 2): two pages.
    const auto rows = rowsOf(70, 45);
    DataSet ds = makeDataSet({"G", "N", "V"}, rows);
    Report fromSet;
    buildGrouped(fromSet, [&](Report& r) { r.setDataSet(&ds); });
    ListStream stream(rows);
    Report fromStream;
    buildGrouped(fromStream, [&](Report& r) { r.setPipeline(&stream); });
    // While row N prints, at most N + 1 rows have been read.
    int worstLookAhead = 0;
    // N is also the count of rows printed so far, this one included, so the difference is the
    // look-ahead: 2 - 1 on the first row, 115 - 115 on the last. Reading the whole of group A
    // before printing it would show as 69.
    fromStream.detail().setBeforePrint([&](Band&, const ReportRun& run) {
        const int n = int(run.fieldValue("N").toDouble());
        worstLookAhead = std::max(worstLookAhead, stream.fetched - n);
    });

    RecordingRenderer a = record(fromSet);
    RecordingRenderer b = record(fromStream);
    ASSERT_EQ(a.pageCount(), 2);
    ASSERT_EQ(b.pageCount(), a.pageCount());
    for (int p = 1; p <= a.pageCount(); ++p)
        EXPECT_EQ(b.pageText(p), a.pageText(p)) << "page " << p;
    // Must be checked before the report is generated again: `fetched` is not reset, so a second
    // run would measure 115 too many.
    EXPECT_EQ(worstLookAhead, 1);
    EXPECT_EQ(stream.fetched, 115);
    // Sums by the engine: A = 0.5 * (1 + ... + 70), all = 0.5 * (1 + ... + 115);
    // the summary prints on the last row.
    EXPECT_TRUE(a.first("1.242,50"));
    EXPECT_TRUE(b.first("3.335,00"));
    EXPECT_EQ(b.texts().back().text.text, "115");

    // A second generation (a preview making its pages again) starts over.
    record(fromStream);
    EXPECT_EQ(stream.restarts, 2);
    EXPECT_EQ(stream.fetched, 230);
}

TEST(StreamedRows, AChildReportStartsItsPipelineOverEachTimeItPrints)
{
    DataSet parents = makeDataSet({"X"}, {{1.0}, {2.0}});
    ListStream children(rowsOf(2, 1));
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&parents);
    // The band has to take in the child's whole output, three details and a summary of 4 mm each,
    // so it gets no fixed height.
    rep.detail().setHeightMode(BandHeight::GrowShrink);
    rep.detail().addDBText("X", {0, 0, 10, 0}, font(8));
    SubReport& s = rep.detail().addSubReport({20, 0, 100, 0});
    s.report().setPipeline(&children);
    s.report().detail().setHeightMm(4);
    s.report().detail().addDBText("N", {0, 0, 20, 0}, font(8));
    s.report().summary().setHeightMm(4);
    s.report().summary().addCalc("V", CalcKind::Sum, {0, 0, 20, 0}, font(8), HAlign::Right, "#,0.00;-#,0.00");
    RecordingRenderer rec = record(rep);
    EXPECT_EQ(children.restarts, 2);
    EXPECT_EQ(rec.find("3").size(), 2u);
    // A sum carried over from the first parent row would print 6,00 the second time.
    EXPECT_EQ(rec.find("3,00").size(), 2u);   // 0.5 + 1 + 1.5, each time from zero
}

TEST(StreamedRows, AnEmptyStreamGivesOneBlankPageAndChecksNoField)
{
    ListStream empty({});
    Report rep;
    setUpReport(rep);
    rep.setPipeline(&empty);
    rep.detail().setHeightMm(4);
    // ListStream knows no such field, but with no row to print the name must not matter.
    rep.detail().addDBText("NOT_THERE", {0, 0, 20, 0}, font(8));
    RecordingRenderer rec = record(rep);
    EXPECT_EQ(rec.pageCount(), 1);
    EXPECT_TRUE(rec.texts().empty());
}

// A report over a query streamed from the database prints what it prints
// over the same query held whole, on both backends; dates arrive as dates.
class QueryRows : public ::testing::TestWithParam<korva::test::TestBackend> {};

TEST_P(QueryRows, StreamedFromTheDatabaseGiveTheSamePagesAsTheDataSet)
{
    if (!korva::test::backendAvailable(GetParam()))
        GTEST_SKIP() << "no PostgreSQL test cluster";
    korva::test::ScratchDatabase scratch(GetParam());
    // Qt keeps connections in one registry by name, so a fresh name keeps this one from replacing
    // another.
    const QString conn = QStringLiteral("rows-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        // The inner block ends the life of the connection, the queries and the reports before
        // removeDatabase(), which Qt wants called when nothing uses the connection any more.
        QSqlDatabase host = korva::test::openPlainConnection(scratch.url(), conn);
        QSqlQuery ddl(host);
        ASSERT_TRUE(host.transaction());
        ASSERT_TRUE(ddl.exec(QStringLiteral("CREATE TABLE r (g VARCHAR(2), n INTEGER, v NUMERIC(12,2), d TIMESTAMP)")));
        for (int i = 1; i <= 90; ++i) {
            // The day is 1 + i % 28, so it stays within 1 to 28 and is padded to two digits: row 1
            // gets 02, row 28 gets 01.
            ASSERT_TRUE(ddl.exec(QStringLiteral("INSERT INTO r VALUES ('%1', %2, %3, '2026-01-%4 00:00:00')")
                                     .arg(i <= 50 ? "A" : "B")
                                     .arg(i)
                                     .arg(i * 0.5)
                                     .arg(1 + i % 28, 2, 10, QLatin1Char('0'))));
        }
        ASSERT_TRUE(host.commit());
        korva::sql::Database db(QStringLiteral("Rows_Alias"));
        db.bind(&host);
        korva::sql::Query q(db);
        // The bound value 85 leaves out the last 5 of the 90 rows, and ordering by n keeps each
        // group's rows together.
        q.setSql(QStringLiteral("select g, n, v, d from r where n <= :ate order by n"));
        q.bindValue(QStringLiteral("ate"), 85.0);
        const DataSet whole = q.open();
        QueryPipeline streamed(q);

        auto build = [](Report& rep, const std::function<void(Report&)>& setData) {
            buildGrouped(rep, setData);
            rep.detail().addDBText("D", {110, 0, 25, 0}, font(8), HAlign::Left, "DD/MM/YYYY");
        };
        Report fromSet;
        build(fromSet, [&](Report& r) { r.setDataSet(&whole); });
        Report fromQuery;
        build(fromQuery, [&](Report& r) { r.setPipeline(&streamed); });
        RecordingRenderer a = record(fromSet);
        RecordingRenderer b = record(fromQuery);
        ASSERT_EQ(b.pageCount(), a.pageCount());
        for (int p = 1; p <= a.pageCount(); ++p)
            EXPECT_EQ(b.pageText(p), a.pageText(p)) << "page " << p;
        EXPECT_EQ(streamed.rowsRead(), 85);
        EXPECT_TRUE(b.first("02/01/2026"));
        EXPECT_TRUE(b.first("637,50"));   // group A: 0.5 * (1 + ... + 50)
        host.close();
    }
    // Stands outside the block on purpose: `host` is a handle to this connection and must be gone
    // first.
    QSqlDatabase::removeDatabase(conn);
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryRows, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
