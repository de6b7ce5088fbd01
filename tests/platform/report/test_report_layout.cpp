/*
 * Builds small reports in memory, lays them out through a recording renderer and compares the
 * texts, rectangles, lines and images it captured with positions worked out by hand in
 * millimetres. A typical test fills a data set, configures bands, groups and items on a report,
 * calls record(), then looks items up by text, page or item name. Data sets and handler variables
 * are held by pointer or reference, so they have to stay alive until the run ends. Expected
 * strings use a decimal comma and a thousands point, which come from the locale of the shared
 * setup. The page arithmetic assumes a 297 mm page with 10 mm margins, less the page header and
 * footer heights.
 */
#include "report_fixture.h"

#include <platform/report/display_format.h>
#include <platform/report/item_container.h>
#include <platform/report/report_run.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace korva::report;
using namespace korva::report::test;
using korva::sql::DataSet;

namespace {

// Expected tops are page coordinates, so a band at the start of the body begins here plus the page
// header height. The bottom margin is 10 mm as well: without a footer the body ends at 297 - 10 =
// 287.
constexpr double kTop = 10.0;   // top margin of setUpReport
// Millimetre tolerance for positions that are sums of several heights. It is far below the
// smallest row height used here (3.7 mm), so a row placed one step off still fails.
constexpr double kTol = 0.01;

// Keeps the recorded order, so the prints of one item can be compared group by group with a
// literal list. A print that was suppressed shows up as a shorter list, not as an empty entry.
QStringList itemTexts(const std::vector<RecordingRenderer::FoundText>& v)
{
    QStringList l;
    for (const auto& x : v)
        l << x.text.text;
    return l;
}

// Rows "A"x`a` and "B"x`b` with a running number N and value V = N.
DataSet groupedRows(int a, int b)
{
    // The number runs on across the group change, so each N is unique and a row can be found by
    // its text alone. With a = 60 and b = 10, group B holds 61 to 70.
    std::vector<std::vector<QVariant>> rows;
    for (int i = 0; i < a + b; ++i)
        rows.push_back({QVariant(i < a ? "A" : "B"), QVariant(double(i + 1)), QVariant(double(i + 1))});
    return makeDataSet({"G", "N", "V"}, rows);
}

// A report with a 10 mm page header ("PH") and a 10 mm page footer, a group
// on G ("Head <G>" / "Foot <G>", 5 mm each) and a 4 mm detail printing N.
struct GroupedReport {
    // The pointer is stored, so the data set must outlive this object; the tests declare it first.
    // The header and footer heights set here leave a body of 20 to 277 mm, or 257 mm, and the row
    // counts in the tests follow from that.
    explicit GroupedReport(const DataSet* ds)
    {
        setUpReport(rep);
        rep.setDataSet(ds);
        rep.pageHeader().setHeightMm(10);
        rep.pageHeader().addLabel("PH", {0, 0, 50, 0}, font(8));
        rep.pageFooter().setHeightMm(10);
        rep.pageFooter().addLabel("PF", {0, 0, 50, 0}, font(8));
        group = &rep.addGroup("G");
        group->header().setHeightMm(5);
        group->header().addDBText("G", {0, 0, 50, 0}, font(8), HAlign::Left, {}, "head");
        group->footer().setHeightMm(5);
        group->footer().addLabel("Foot", {0, 0, 20, 0}, font(8));
        rep.detail().setHeightMm(4);
        // The format has no decimals, so row 61 prints as "61" and can be looked up with
        // QString::number. From 1000 on a separator would appear and that lookup would no longer
        // match.
        rep.detail().addDBText("N", {20, 0, 20, 0}, font(8), HAlign::Right, "#,0;-#,0");
    }
    Report rep;
    // Points into rep, so it is valid only as long as this object stays where it was built. Tests
    // use it to change group options before they record.
    Group* group = nullptr;
};

// One run of the parameterised test: the option and the page on which the header of group B has to
// land.
struct KeepCase {
    bool keepTogether;
    int pageOfSecondHeader;
};

class KeepTogether : public ::testing::TestWithParam<KeepCase> {};

// Group B needs 5 + 10 * 4 + 5 = 50 mm. Kept together, it leaves the 7 mm at the foot of page 1
// empty; otherwise its header uses 270 to 275 and the 2 mm that remain are too low for a 4 mm row.
TEST_P(KeepTogether, AGroupThatDoesNotFitMovesWholeToTheNextPage)
{
    // Body: 20 .. 277 mm. Group A: 5 + 60*4 + 5 = 250 mm, ends at 270; group
    // B (50 mm) does not fit in the 7 mm left.
    DataSet ds = groupedRows(60, 10);
    GroupedReport g(&ds);
    g.group->setKeepTogether(GetParam().keepTogether);
    RecordingRenderer rec = record(g.rep);
    ASSERT_EQ(rec.pageCount(), 2);
    auto heads = rec.find("B");
    // Exactly one match matters in the false case too: the group then spans both pages, so a
    // second "B" on page 2 would mean that headers are reprinted without being asked for.
    ASSERT_EQ(heads.size(), 1u);
    EXPECT_EQ(heads[0].page, GetParam().pageOfSecondHeader);
    // Every row of group B is on page 2 either way or together with its header.
    for (int n = 61; n <= 70; ++n)
        EXPECT_EQ(rec.first(QString::number(n))->page, 2) << n;
    if (GetParam().keepTogether) {
        EXPECT_NEAR(heads[0].text.boxMm.top(), kTop + 10, kTol);  // right under the page header
    }
}

// Both settings give two pages, so the page count cannot tell them apart; the page of the second
// header can.
INSTANTIATE_TEST_SUITE_P(Cases, KeepTogether, ::testing::Values(KeepCase{true, 2}, KeepCase{false, 1}));

TEST(GroupHeader, IsReprintedOnEveryPageTheGroupRunsOnto)
{
    // The page count must be the same for both settings. With reprinting, pages 1 and 2 take (257
    // - 5) / 4 = 63 rows each and leave 4; without it page 2 takes 257 / 4 = 64 and leaves 3.
    // Either remainder fits on page 3 with the footer.
    DataSet ds = groupedRows(130, 0);   // 5 + 520 + 5 mm: three pages
    for (bool reprint : {true, false}) {
        GroupedReport g(&ds);
        g.group->setReprintHeaderOnNewPage(reprint);
        RecordingRenderer rec = record(g.rep);
        ASSERT_EQ(rec.pageCount(), 3);
        for (int page = 1; page <= 3; ++page) {
            auto heads = rec.find("A", page);
            // Page 1 carries the header whatever the option says, because the group starts there.
            // The option decides about the continuation pages only.
            if (page == 1 || reprint) {
                ASSERT_EQ(heads.size(), 1u) << "page " << page;
                EXPECT_NEAR(heads[0].text.boxMm.top(), kTop + 10, kTol);
            } else {
                EXPECT_TRUE(heads.empty()) << "page " << page;
            }
            // The page header does not depend on the group option, so it is expected once on each
            // page in both runs.
            EXPECT_EQ(rec.find("PH", page).size(), 1u);
        }
        // The first row of page 2 comes right below the reprinted header.
        const auto texts = rec.texts(2);
        // Takes the first text that is neither page header nor group header. This relies on the
        // recorder keeping print order, with the body ahead of the page footer; otherwise "PF"
        // would be found instead of a row.
        auto firstRow = std::find_if(texts.begin(), texts.end(), [](const auto& t) {
            return t.text.text != "PH" && t.text.text != "A";
        });
        ASSERT_NE(firstRow, texts.end());
        // Reprinting costs the rows 5 mm: the first one sits at 25 with the header above it and at
        // 20 without.
        EXPECT_NEAR(firstRow->text.boxMm.top(), kTop + 10 + (reprint ? 5 : 0), kTol);
    }
}

TEST(Calculations, SumsRestartAtEachBreakAndTheSummaryHoldsTheGrandTotal)
{
    // P has a null in each group so that the two ways of averaging differ. Group A gives (10 + 20
    // + 0) / 3 = 10 with nulls as zero and 30 / 2 = 15 without them; group B gives 15 and 30.
    DataSet ds = makeDataSet({"G", "V", "P"}, {{"A", 1.0, 10.0}, {"A", 2.0, 20.0}, {"A", 3.0, QVariant()},
                                               {"B", 10.0, QVariant()}, {"B", 20.5, 30.0}});
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    Group& g = rep.addGroup("G");
    rep.detail().setHeightMm(4);
    rep.detail().addDBText("V", {0, 0, 20, 0}, font(8), HAlign::Right, "#,0.00;-#,0.00");
    g.footer().setHeightMm(5);
    // The group passed here is the scope of the sum: it restarts when that group does. The last
    // argument names the item, which is how the handler and byItem() reach it later.
    g.footer().addCalc("V", CalcKind::Sum, {30, 0, 20, 0}, font(8, true), HAlign::Right, "#,0.00;-#,0.00", &g, "sum");
    CalcValue& avg = g.footer().addCalc("P", CalcKind::Average, {60, 0, 20, 0}, font(8), HAlign::Right,
                                        "#,0.00;-#,0.00", &g, "avg");
    avg.setNullAsZero(true);
    CalcValue& avgSkip = g.footer().addCalc("P", CalcKind::Average, {90, 0, 20, 0}, font(8), HAlign::Right,
                                            "#,0.00;-#,0.00", &g, "avgSkip");
    avgSkip.setNullAsZero(false);
    Label& twice = g.footer().addLabel({}, {120, 0, 20, 0}, font(8), HAlign::Right, "twice");
    // Runs when the footer is about to print, after the last row of the group has been added. The
    // fields must still show the closing group at that moment: the caption pairs 12,00 with "A",
    // although it was the first row of B that ended the group.
    g.footer().setBeforePrint([&](Band&, const ReportRun& run) {
        twice.setCaption(formatDisplay(run.calcValue("sum") * 2, "#,0.00;-#,0.00", rep.locale()) + " "
                         + run.fieldValue("G").toString());
    });
    rep.summary().setHeightMm(5);
    // A null group gives the figure the scope of the whole report, so the group breaks do not
    // reset it: 6 + 30.5 = 36.5.
    rep.summary().addCalc("V", CalcKind::Sum, {30, 0, 20, 0}, font(8, true), HAlign::Right, "#,0.00;-#,0.00",
                          nullptr, "grand");
    // No null handling is set on this average, so it pins the default. The expected 12,00 is 60 /
    // 5, which counts the two null rows as zero; skipping them would give 20,00.
    rep.summary().addCalc("P", CalcKind::Average, {60, 0, 20, 0}, font(8), HAlign::Right, "#,0.00;-#,0.00");
    // Starts at a value the sum cannot produce, so a handler that is not called makes the final
    // comparison fail.
    double grandWhenPrinted = -1.0;
    rep.summary().setBeforePrint([&](Band&, const ReportRun& run) { grandWhenPrinted = run.calcValue("grand"); });

    RecordingRenderer rec = record(rep);
    const QString page = rec.pageText(1);
    // In this text, items on the same height share a line from left to right and each band starts
    // a new one. The comparison therefore covers the order of bands and items as well as the
    // figures.
    EXPECT_EQ(page,
              "1,00\n2,00\n3,00\n6,00 10,00 15,00 12,00 A\n"
              "10,00\n20,50\n30,50 15,00 30,00 61,00 B\n"
              "36,50 12,00")
        << page.toStdString();
    EXPECT_DOUBLE_EQ(grandWhenPrinted, 36.5);
    // Each figure is traceable to its item and format.
    auto sums = rec.byItem("sum");
    ASSERT_EQ(sums.size(), 2u);
    EXPECT_EQ(sums[1].text.text, "30,50");
    EXPECT_EQ(sums[1].text.displayFormat, "#,0.00;-#,0.00");
    EXPECT_TRUE(sums[1].text.font.bold);
    EXPECT_EQ(sums[1].text.align, HAlign::Right);
}

// Figures as SQL makes them: a sum over no value prints nothing, a sum counts
// only the rows of its condition, a formula reads other figures (hidden ones
// too) when it prints.
TEST(Calculations, EmptySumsConditionsAndFormulasOverHiddenFigures)
{
    // Group A has no V at all and group B has two values and a null, so the same items meet both
    // cases. Q has a zero and a null on the "x" rows of B, which separates a sum that is zero from
    // a sum without values.
    DataSet ds = makeDataSet({"G", "T", "V", "Q"}, {{"A", "x", QVariant(), 2.0},
                                                    {"A", "y", QVariant(), 3.0},
                                                    {"B", "x", 1.5, 0.0},
                                                    {"B", "y", 2.0, 4.0},
                                                    {"B", "x", QVariant(), QVariant()}});
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    Group& g = rep.addGroup("G");
    rep.detail().setHeightMm(4);
    g.footer().setHeightMm(5);
    const QString f2 = "#,0.00;-#,0.00";
    CalcValue& v = g.footer().addCalc("V", CalcKind::Sum, {0, 0, 20, 0}, font(8), HAlign::Right, f2, &g, "v");
    v.setEmptyWhenNoValue(true);
    // Same sum as "v" without the empty option: a group with no values prints 0,00 here. The pair
    // shows that the option changes what is printed for such a group, not the figures of other
    // groups.
    g.footer().addCalc("V", CalcKind::Sum, {25, 0, 20, 0}, font(8), HAlign::Right, f2, &g, "zero");
    CalcValue& qx = g.footer().addCalc("Q", CalcKind::Sum, {50, 0, 20, 0}, font(8), HAlign::Right, f2, &g, "qx");
    // Only rows whose T is "x" are added. In group B this leaves out the 4.0 of the "y" row, so
    // the sum is 0 and not 4.
    qx.setCondition("T", "x");
    qx.setEmptyWhenNoValue(true);
    // An invisible item still accumulates, because the formula reads it; only its printing is
    // suppressed.
    qx.setVisible(false);
    CalcValue& ratio = g.footer().addCalc({}, CalcKind::Formula, {75, 0, 20, 0}, font(8), HAlign::Right, f2, &g, "ratio");
    // Evaluated when the footer prints, when the figures it reads are complete. It captures
    // references to items of the band, so those items must not be removed or moved before the run
    // is over.
    ratio.setFormula([&](const ReportRun& run) -> std::optional<double> {
        const auto a = run.calcFigure(v);
        const auto b = run.calcFigure(qx);
        // A figure without a value makes the ratio valueless too, so nothing is printed. This has
        // to come before the division, since dereferencing an empty optional is undefined
        // behaviour.
        if (!a || !b)
            return std::nullopt;
        // A zero divisor is a real value, unlike a missing one, and yields 0. Group B takes this
        // path with 3.5 over 0 and prints 0,00.
        return *b == 0 ? 0.0 : *a / *b;
    });
    double zeroWhenPrinted = -1;
    // Each footer overwrites the variable, so the check after the run sees the figure of the last
    // group, B.
    g.footer().setBeforePrint([&](Band&, const ReportRun& run) { zeroWhenPrinted = run.calcValue("v"); });

    RecordingRenderer rec = record(rep);
    // A: V empty on every row -> v prints nothing (and reads 0), zero prints 0,00;
    //    qx counts the "x" row only (2), the ratio has no value.
    // B: v = 3,50; qx = 0 + empty = 0 (one value) -> ratio 0.
    EXPECT_EQ(itemTexts(rec.byItem("v")), (QStringList{"3,50"}));
    // Both groups print this item, while "v" prints once; the lists differ in length because a
    // suppressed print leaves no text behind.
    EXPECT_EQ(itemTexts(rec.byItem("zero")), (QStringList{"0,00", "3,50"}));
    EXPECT_TRUE(rec.byItem("qx").empty());
    EXPECT_EQ(itemTexts(rec.byItem("ratio")), (QStringList{"0,00"}));
    EXPECT_DOUBLE_EQ(zeroWhenPrinted, 3.5);
}

// Sums do not depend on the order of their rows: 0.1 ten times and 1e16 with
// small figures around it add up as their exact sum would.
TEST(Calculations, SumsAreCompensated)
{
    // At 1e16 neighbouring doubles are 2 apart, so plain addition drops each 0.1, or their whole
    // sum, and ends at 0. With the large value last, it also exceeds the running sum, a case in
    // which a correction that assumes the running sum is the larger operand loses the small part.
    for (const bool bigFirst : {true, false}) {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 0; i < 10; ++i)
            rows.push_back({0.1});
        rows.insert(bigFirst ? rows.begin() : rows.end(), {1e16});
        // Cancels the large value and leaves the ten small ones, so the result shows directly what
        // was lost on the way.
        rows.push_back({-1e16});
        DataSet ds = makeDataSet({"V"}, rows);
        Report rep;
        setUpReport(rep);
        rep.setDataSet(&ds);
        rep.summary().setHeightMm(5);
        rep.summary().addCalc("V", CalcKind::Sum, {0, 0, 40, 0}, font(8), HAlign::Right, "#,0.000000;-#,0.000000",
                              nullptr, "sum");
        double sum = -1;
        // Reads the raw figure, not its printed text, so rounding by the display format cannot
        // hide an error.
        rep.summary().setBeforePrint([&](Band&, const ReportRun& run) { sum = run.calcValue("sum"); });
        record(rep);
        EXPECT_DOUBLE_EQ(sum, 1.0) << bigFirst;
    }
}

// A main report of one row whose band holds region r1 (framed, a sub-report
// of `subRows` rows) and region r3 placed 4 mm below r1's printed end.
struct RegionReport {
    // Items are placed in band coordinates even when a region owns them: the sub-report at 6 lies
    // 1 mm below the region's top at 5, and the label at 21 lies 1 mm inside r3, which starts at
    // 20.
    RegionReport(const DataSet* main, const DataSet* sub)
    {
        setUpReport(rep);
        rep.setDataSet(main);
        Band& d = rep.detail();
        d.setHeightMm(40);
        d.setHeightMode(BandHeight::Grow);
        r1 = &d.addRegion({0, 5, 190, 10}, "r1");
        r1->setFrame(true);
        // Height 0 leaves the whole extent to the child's content. The region keeps its designed
        // 10 mm and adds that extent, so 9 mm stay free below the child.
        SubReport& s = r1->addSubReport({0, 6, 190, 0}, "sub");
        Report& c = s.report();
        c.setDataSet(sub);
        c.title().setHeightMm(6);
        c.title().addLabel("Sub title", {1, 0, 50, 0}, font(8));
        c.detail().setHeightMm(4);
        c.detail().addDBText("N", {1, 0, 20, 0}, font(8), HAlign::Right, "#,0;-#,0");
        c.summary().setHeightMm(5);
        c.summary().addCalc("N", CalcKind::Sum, {1, 0, 20, 0}, font(8, true), HAlign::Right, "#,0;-#,0");
        // Grid lines that run with every row.
        c.detail().addVLine(0.5, 0, 4);
        r3 = &d.addRegion({0, 20, 190, 10}, "r3");
        r3->setFrame(true);
        // Replaces the designed gap of 5 mm (15 to 20) by 4 mm below wherever r1 ends in print.
        // The designed top of r3 still matters, since the growth of the band is measured from the
        // designed bottom at 30.
        r3->setShiftRelativeTo(r1, 4.0);
        r3->addLabel("Compras", {2, 21, 40, 0}, font(10, true));
        // The summary follows the detail band directly, so the position of "After" reveals how
        // high the band became.
        rep.summary().setHeightMm(5);
        rep.summary().addLabel("After", {0, 0, 40, 0}, font(8));
    }
    Report rep;
    Region* r1 = nullptr;
    Region* r3 = nullptr;
};

DataSet numbers(int n)
{
    // Starts at 1, so the text of a row equals its position, and the sum over the rows is n * (n +
    // 1) / 2.
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= n; ++i)
        rows.push_back({double(i)});
    return makeDataSet({"N"}, rows);
}

TEST(SubReport, StretchesItsRegionAndBandAndPushesTheRegionBelow)
{
    DataSet one = makeDataSet({"X"}, {{1.0}});
    // Two sizes show that the growth follows the rows. For 3 rows the child is 6 + 12 + 5 = 23 mm
    // high, r1 ends at 48, r3 starts at 52 and the band ends at 72.
    for (int n : {3, 10}) {
        DataSet sub = numbers(n);
        RegionReport r(&one, &sub);
        RecordingRenderer rec = record(r.rep);
        ASSERT_EQ(rec.pageCount(), 1);
        const double h = 6 + 4.0 * n + 5;                 // title + rows + summary
        const double r1Bottom = kTop + 5 + 10 + h;        // region grows by the child's height
        // Rectangles come in the order the regions were added, so index 0 is r1 and index 1 is r3.
        auto frames = rec.rects(1);
        ASSERT_EQ(frames.size(), 2u);
        EXPECT_NEAR(frames[0].rectMm.top(), kTop + 5, kTol);
        EXPECT_NEAR(frames[0].rectMm.bottom(), r1Bottom, kTol);
        EXPECT_GT(frames[0].penWeightPt, 0.0);
        EXPECT_NEAR(frames[1].rectMm.top(), r1Bottom + 4, kTol);
        EXPECT_NEAR(rec.first("Compras")->text.boxMm.top(), r1Bottom + 4 + 1, kTol);
        EXPECT_NEAR(rec.first("Sub title")->text.boxMm.top(), kTop + 6, kTol);
        EXPECT_NEAR(rec.first("1")->text.boxMm.top(), kTop + 6 + 6, kTol);
        // The band grew by as much as its lowest item moved: 40 + (r3 bottom - 30).
        const double bandBottom = kTop + 40 + ((r1Bottom - kTop) + 4 + 10 - 30);
        EXPECT_NEAR(rec.first("After")->text.boxMm.top(), bandBottom, kTol);
        // The sum is 6 for three rows and 55 for ten, above the last row number in both cases, so
        // this lookup cannot hit a detail row.
        ASSERT_TRUE(rec.first(QString::number(n * (n + 1) / 2)));
        EXPECT_TRUE(rec.first(QString::number(n * (n + 1) / 2))->text.font.bold);
    }
}

TEST(Region, AHiddenRegionPrintsNothingAndTheRegionBelowMovesUp)
{
    DataSet one = makeDataSet({"X"}, {{1.0}});
    DataSet sub = numbers(5);
    RegionReport r(&one, &sub);
    r.rep.detail().setHeightMode(BandHeight::GrowShrink);
    // Hides the region while the report is running, so the layout has to consult visibility after
    // the handler and not before it.
    r.rep.detail().setBeforePrint([&](Band&) { r.r1->setVisible(false); });
    RecordingRenderer rec = record(r.rep);
    EXPECT_FALSE(rec.first("Sub title"));
    EXPECT_FALSE(rec.first("1"));
    auto frames = rec.rects(1);
    ASSERT_EQ(frames.size(), 1u);
    EXPECT_NEAR(frames[0].rectMm.top(), kTop + 5 + 4, kTol);   // hidden r1 ends at its top
    EXPECT_NEAR(rec.first("Compras")->text.boxMm.top(), kTop + 5 + 4 + 1, kTol);
    // The grid lines belong to the child's detail band, so they must vanish along with the region
    // that holds the sub-report.
    EXPECT_TRUE(rec.lines(1).empty());
}

TEST(SubReport, AnEmptyChildReportPrintsNothingAtAll)
{
    DataSet one = makeDataSet({"X"}, {{1.0}});
    // The field exists but there are no rows. The child's title and summary are suppressed along
    // with the rows, while both frames of the main band remain.
    DataSet none = makeDataSet({"N"}, {});
    RegionReport r(&one, &none);
    RecordingRenderer rec = record(r.rep);
    EXPECT_EQ(textsOf(rec, 1), QStringList({"Compras", "After"}));
    auto frames = rec.rects(1);
    ASSERT_EQ(frames.size(), 2u);
    // With nothing to hold, r1 stays at its designed height: growing mode does not shrink it. It
    // ends at 25, and r3 starts 4 mm below that.
    EXPECT_NEAR(frames[0].rectMm.height(), 10, kTol);
    EXPECT_NEAR(rec.first("Compras")->text.boxMm.top(), kTop + 15 + 4 + 1, kTol);
}

TEST(SubReport, ContinuesOnTheNextPageUnderThePageHeaderWithoutItsTitle)
{
    DataSet one = makeDataSet({"X"}, {{1.0}});
    DataSet sub = numbers(100);   // 6 + 400 + 5 mm
    RegionReport r(&one, &sub);
    r.rep.pageHeader().setHeightMm(12);
    r.rep.pageHeader().addLabel("PH", {0, 0, 40, 0}, font(8));
    RecordingRenderer rec = record(r.rep);
    ASSERT_EQ(rec.pageCount(), 2);
    EXPECT_EQ(rec.find("Sub title").size(), 1u);
    // Rows that continue on page 2 do not bring the child's title with them, so row 64 can start
    // right under the page header.
    EXPECT_EQ(rec.first("Sub title")->page, 1);
    // Page 1 body: 22 .. 287; rows start at 22 + 6 + 6 = 34, 4 mm each: 63 rows.
    EXPECT_EQ(rec.first("63")->page, 1);
    auto cont = rec.first("64");
    ASSERT_TRUE(cont);
    EXPECT_EQ(cont->page, 2);
    EXPECT_NEAR(cont->text.boxMm.top(), kTop + 12, kTol);
    EXPECT_EQ(rec.first("PH", 2)->text.boxMm.top(), kTop);
    // The frame is drawn on each page around the part that lies there.
    auto f1 = rec.rects(1);
    auto f2 = rec.rects(2);
    ASSERT_FALSE(f1.empty());
    ASSERT_FALSE(f2.empty());
    // The part on page 1 ends with its last row at 286, not at the end of the body at 287. The
    // designed space below the child is left for the page where the region ends.
    EXPECT_NEAR(f1[0].rectMm.bottom(), kTop + 12 + 6 + 6 + 63 * 4, kTol);
    EXPECT_NEAR(f2[0].rectMm.top(), kTop + 12, kTol);
    // Each row's grid line stays with its row.
    EXPECT_EQ(rec.lines(1).size() + rec.lines(2).size(), 100u);
    ASSERT_TRUE(rec.first("5.050")) << rec.pageText(2).toStdString();
    EXPECT_EQ(rec.first("5.050")->page, 2);
}

TEST(SubReport, AGroupKeptTogetherInsideAChildReportMovesToTheNextPage)
{
    // 40 rows of sex "F" then 30 of "M", 4 mm each, in a child report whose
    // band starts at 22 mm: F (5 + 160 + 5) ends at 192; M needs 130 mm.
    DataSet one = makeDataSet({"X"}, {{1.0}});
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= 70; ++i)
        rows.push_back({QVariant(i <= 40 ? "F" : "M"), QVariant(double(i))});
    DataSet sub = makeDataSet({"SEXO", "N"}, rows);
    // Without keeping, M starts at 192 on page 1 and its rows run over to page 2. Kept, it needs
    // 130 mm where 95 are left, so it moves although the band around it has already begun on page
    // 1.
    for (bool keep : {true, false}) {
        Report rep;
        setUpReport(rep);
        rep.setDataSet(&one);
        rep.pageHeader().setHeightMm(12);
        rep.pageHeader().addLabel("PH", {0, 0, 40, 0}, font(8));
        rep.detail().setHeightMode(BandHeight::GrowShrink);
        SubReport& s = rep.detail().addSubReport({0, 0, 190, 0});
        Report& c = s.report();
        c.setDataSet(&sub);
        Group& g = c.addGroup("SEXO");
        g.setKeepTogether(keep);
        g.header().setHeightMm(5);
        g.header().addDBText("SEXO", {0, 0, 20, 0}, font(8, true));
        c.detail().setHeightMm(4);
        c.detail().addDBText("N", {30, 0, 20, 0}, font(8), HAlign::Right);
        g.footer().setHeightMm(5);
        g.footer().addCalc("N", CalcKind::Sum, {30, 0, 20, 0}, font(8, true), HAlign::Right, "#,0;-#,0", &g);
        RecordingRenderer rec = record(rep);
        ASSERT_EQ(rec.pageCount(), 2) << keep;
        auto m = rec.first("M");
        ASSERT_TRUE(m);
        EXPECT_EQ(m->page, keep ? 2 : 1) << keep;
        if (keep) {
            EXPECT_NEAR(m->text.boxMm.top(), kTop + 12, kTol);
        }
        // Group F ends at 192 and is the same in both runs: the option must not disturb a group
        // that fits where it starts.
        EXPECT_EQ(rec.first("820")->page, 1);     // sum of 1..40 stays with its group
        EXPECT_EQ(rec.first("1.665")->page, 2);   // sum of 41..70
    }
}

TEST(KeepTogether, AGroupTallerThanAPageStartsWhereItIsInsteadOfLeavingItsHeadingsAlone)
{
    // A child report with a 10 mm title (a section's headings) and one group
    // kept together of 5 + 70 * 4 + 5 = 290 mm: more than the 265 mm body of
    // any page (22 .. 287), so it is split wherever it starts.
    DataSet one = makeDataSet({"X"}, {{1.0}});
    std::vector<std::vector<QVariant>> rows;
    for (int i = 1; i <= 70; ++i)
        rows.push_back({QVariant("F"), QVariant(double(i))});
    DataSet sub = makeDataSet({"SEXO", "N"}, rows);
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&one);
    rep.pageHeader().setHeightMm(12);
    rep.pageHeader().addLabel("PH", {0, 0, 40, 0}, font(8));
    // Pushes the child down to 52 mm, so the group would start at 62 with 225 mm left. The page is
    // then partly used, and moving the group looks possible even though it would not help.
    rep.title().setHeightMm(30);
    rep.title().addLabel("Before", {0, 0, 40, 0}, font(8));
    rep.detail().setHeightMode(BandHeight::GrowShrink);
    SubReport& s = rep.detail().addSubReport({0, 0, 190, 0});
    Report& c = s.report();
    c.setDataSet(&sub);
    c.title().setHeightMm(10);
    c.title().addLabel("Headings", {0, 0, 40, 0}, font(8, true));
    Group& g = c.addGroup("SEXO");
    g.setKeepTogether(true);
    g.header().setHeightMm(5);
    g.header().addDBText("SEXO", {0, 0, 20, 0}, font(8, true));
    c.detail().setHeightMm(4);
    c.detail().addDBText("N", {30, 0, 20, 0}, font(8), HAlign::Right);
    g.footer().setHeightMm(5);
    g.footer().addCalc("N", CalcKind::Sum, {30, 0, 20, 0}, font(8, true), HAlign::Right, "#,0;-#,0", &g);

    RecordingRenderer rec = record(rep);
    ASSERT_EQ(rec.pageCount(), 2) << rec.pageText(1).toStdString();
    // Headings at 52, the group right below them on the same page: 62 .. 287
    // holds the header and 55 rows.
    ASSERT_TRUE(rec.first("Headings"));
    EXPECT_EQ(rec.first("Headings")->page, 1);
    auto head = rec.first("F");
    ASSERT_TRUE(head);
    EXPECT_EQ(head->page, 1);
    EXPECT_NEAR(head->text.boxMm.top(), kTop + 12 + 30 + 10, kTol);
    // The header ends at 67 and 287 - 67 = 220 mm hold exactly 55 rows. Row 55 therefore ends on
    // the limit, which also shows that a row touching the edge still fits.
    EXPECT_EQ(rec.first("55")->page, 1);
    auto cont = rec.first("56");
    ASSERT_TRUE(cont);
    EXPECT_EQ(cont->page, 2);
    EXPECT_NEAR(cont->text.boxMm.top(), kTop + 12, kTol);
    EXPECT_EQ(rec.first("2.485")->page, 2);   // the group's sum of 1..70

    // A group that fits on a fresh page still moves there whole.
    DataSet fits = makeDataSet({"SEXO", "N"}, std::vector<std::vector<QVariant>>(rows.begin(), rows.begin() + 60));
    // The same report is recorded again with other data, so a run must leave no state behind in
    // the groups or sums. The group now fits into the 265 mm of a fresh page but not into the 225
    // mm left here.
    c.setDataSet(&fits);   // 5 + 240 + 5 = 250 mm
    RecordingRenderer moved = record(rep);
    ASSERT_EQ(moved.pageCount(), 2);
    EXPECT_EQ(moved.first("F")->page, 2);
    EXPECT_NEAR(moved.first("F")->text.boxMm.top(), kTop + 12, kTol);
}

TEST(WordWrap, ATextTallerThanAPageIsSplitBetweenItsLines)
{
    QStringList words;
    for (int i = 0; i < 900; ++i)
        words << QStringLiteral("palavra%1").arg(i);
    // One row holds the entire text, so the page break has to fall inside a single item and cannot
    // be put between rows.
    DataSet ds = makeDataSet({"D"}, {{words.join(' ')}});
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    rep.detail().setHeightMode(BandHeight::Grow);
    rep.detail().setHeightMm(4);
    DBText& memo = rep.detail().addDBText("D", {0, 0, 190, 0}, font(10));
    memo.setWordWrap(true);
    // Lets the item grow with its wrapped lines; the band mode above lets the band follow. Both
    // are needed for the text to go past the designed 4 mm.
    memo.setStretch(true);
    RecordingRenderer rec = record(rep);
    ASSERT_GE(rec.pageCount(), 2);
    QStringList printed;
    for (int p = 1; p <= rec.pageCount(); ++p) {
        for (const auto& t : rec.texts(p)) {
            EXPECT_LE(t.text.boxMm.bottom(), 297 - 10 + kTol) << "page " << p;
            printed << t.text.text;
        }
    }
    // Wrapping replaces the space at each break, so joining the lines with spaces has to give back
    // the source. A line lost or repeated at a page break would show here.
    EXPECT_EQ(printed.join(' '), words.join(' '));
    EXPECT_NEAR(rec.texts(2).front().text.boxMm.top(), kTop, kTol);
}

TEST(WordWrap, AWrappedTextGrowsItsBand)
{
    const QString longText = QStringLiteral(
        "Lançamento contábil sem conta de contrapartida definida para a espécie de documento informada na nota");
    DataSet ds = makeDataSet({"D", "K"}, {{longText, "first"}, {"short", "second"}});
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    Band& d = rep.detail();
    d.setHeightMm(3.7);
    d.setHeightMode(BandHeight::Grow);
    d.addDBText("K", {0, 0, 20, 0}, font(8));
    DBText& memo = d.addDBText("D", {30, 0, 40, 0}, font(8));
    memo.setWordWrap(true);
    memo.setStretch(true);
    RecordingRenderer rec = record(rep);
    const auto texts = rec.texts(1);
    std::vector<TextPrimitive> lines;
    for (const auto& t : texts) {
        // Column 30 plus the left margin of 10 gives 40, which is exact in a double. The second
        // row prints in the same column and is told apart by its text.
        if (t.text.boxMm.left() == 40.0 && t.text.text != "short")
            lines.push_back(t.text);
    }
    // Has to stay ahead of the line height, which reads the first two entries.
    ASSERT_GE(lines.size(), 3u);
    QStringList words;
    // Measured from the output instead of assumed, since the line height depends on the font
    // metrics of the machine.
    const double lineH = lines[1].boxMm.top() - lines[0].boxMm.top();
    EXPECT_GT(lineH, 2.5);
    for (const auto& l : lines) {
        words << l.text;
        EXPECT_LE(l.boxMm.width(), 40.0 + kTol);
    }
    EXPECT_EQ(words.join(' '), longText);
    // The band grows by as much as the text outgrew its one designed line.
    EXPECT_NEAR(rec.first("second")->text.boxMm.top(), kTop + 3.7 + (lines.size() - 1) * lineH, kTol);
}

TEST(DataBoundText, BlankWhenZeroAndFirstRowOfGroupOnly)
{
    // Each group starts with a row whose Q is blank, once a zero and once a null, so the group
    // name has to print on a row that shows no figure.
    DataSet ds = makeDataSet({"S", "Q"}, {{"F", 0.0}, {"F", 5.0}, {"M", QVariant()}, {"M", 0.0}, {"M", 1234.0}});
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    Group& g = rep.addGroup("S");
    rep.detail().setHeightMm(4);
    rep.detail().addDBText("S", {0, 0, 10, 0}, font(6)).setFirstRowOfGroupOnly(&g);
    rep.detail().addDBText("Q", {20, 0, 20, 0}, font(6), HAlign::Right, "#,0;-#,0").setBlankWhenZero(true);
    g.footer().setHeightMm(4);
    g.footer().addCalc("Q", CalcKind::Sum, {20, 0, 20, 0}, font(6, true), HAlign::Right, "#,0;-#,0", &g);
    RecordingRenderer rec = record(rep);
    // The second M row holds a zero and is not the first of its group, so it leaves no line in the
    // text. Each repeated number is a row followed by its group sum.
    EXPECT_EQ(rec.pageText(1), "F\n5\n5\nM\n1.234\n1.234") << rec.pageText(1).toStdString();
    // Empty texts leave no primitive behind.
    for (const auto& t : rec.texts(1))
        EXPECT_FALSE(t.text.text.isEmpty());
}

TEST(SystemVariables, PageNumberCaptionDateAndTimeOnEveryPage)
{
    DataSet ds = numbers(150);
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    rep.setPageCaption(QStringLiteral("Página"));
    rep.detail().setHeightMm(5);
    rep.detail().addDBText("N", {0, 0, 20, 0}, font(8));
    Band& f = rep.pageFooter();
    f.setHeightMm(5);
    f.addSystemVariable(SystemVariableKind::PageNumber, {100, 1, 10, 0}, font(10), HAlign::Right);
    f.addSystemVariable(SystemVariableKind::PageCaption, {120, 1, 30, 0}, font(8));
    f.addSystemVariable(SystemVariableKind::Date, {150, 1, 20, 0}, font(8));
    f.addSystemVariable(SystemVariableKind::Time, {175, 1, 10, 0}, font(8));
    RecordingRenderer rec = record(rep);
    // Rows split 54, 54 and 42, so row 55 opens page 2.
    ASSERT_EQ(rec.pageCount(), 3);   // 272 mm body / 5 mm: 54 rows a page
    for (int p = 1; p <= 3; ++p) {
        // The page number sits in the footer at the page bottom.
        auto footerNum = rec.find(QString::number(p), p);
        ASSERT_FALSE(footerNum.empty());
        // On page 1 the row with N = 1 prints the same text as the page number. The last match is
        // the footer's, because the footer is recorded after the rows.
        const auto& pn = footerNum.back();
        EXPECT_NEAR(pn.text.boxMm.top(), 297 - 10 - 5 + 1, kTol);
        EXPECT_EQ(pn.text.align, HAlign::Right);
        EXPECT_TRUE(rec.first(QStringLiteral("Página %1").arg(p), p)) << p;
        // Date and time are compared with constants, so the report has to take its moment from the
        // shared setup and not from the system clock.
        EXPECT_TRUE(rec.first("07/03/2026", p));
        EXPECT_TRUE(rec.first("14:05", p));
    }
    EXPECT_EQ(rec.first("55")->page, 2);
}

TEST(BandOrder, TitleOnceAfterThePageHeaderSummaryAfterTheLastRowFooterAtTheBottom)
{
    DataSet ds = numbers(120);
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    rep.pageHeader().setHeightMm(8);
    rep.pageHeader().addLabel("PH", {0, 0, 40, 0});
    rep.title().setHeightMm(6);
    rep.title().addLabel("Title", {0, 0, 40, 0});
    rep.detail().setHeightMm(5);
    rep.detail().addDBText("N", {0, 0, 20, 0});
    rep.summary().setHeightMm(6);
    rep.summary().addLabel("Summary", {0, 0, 40, 0});
    rep.pageFooter().setHeightMm(7);
    rep.pageFooter().addLabel("PF", {0, 2, 40, 0});
    RecordingRenderer rec = record(rep);
    ASSERT_EQ(rec.pageCount(), 3);   // (270 - 8 - 6) / 5 = 51 rows, then 52, 52 ...
    EXPECT_EQ(rec.find("Title").size(), 1u);
    EXPECT_NEAR(rec.first("Title")->text.boxMm.top(), kTop + 8, kTol);
    EXPECT_NEAR(rec.first("1")->text.boxMm.top(), kTop + 14, kTol);
    // Page 1 holds one row less than page 2 would, because the title takes 6 mm there: 256 / 5
    // gives 51 rows and 262 / 5 gives 52.
    EXPECT_EQ(rec.first("52")->page, 2);
    EXPECT_NEAR(rec.first("52")->text.boxMm.top(), kTop + 8, kTol);
    auto summary = rec.first("Summary");
    ASSERT_TRUE(summary);
    EXPECT_EQ(summary->page, 3);
    // Measured from the last row: the summary follows the data directly and is not pushed to the
    // foot of the page, where the page footer goes.
    EXPECT_NEAR(summary->text.boxMm.top(), rec.first("120")->text.boxMm.top() + 5, kTol);
    for (int p = 1; p <= 3; ++p) {
        EXPECT_NEAR(rec.first("PH", p)->text.boxMm.top(), kTop, kTol);
        EXPECT_NEAR(rec.first("PF", p)->text.boxMm.top(), 297 - 10 - 7 + 2, kTol);
    }
}

TEST(EmptyReport, AMainReportWithoutRowsGivesOneBlankPage)
{
    DataSet none = makeDataSet({"N"}, {});
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&none);
    rep.pageHeader().setHeightMm(10);
    rep.pageHeader().addLabel("PH", {0, 0, 40, 0});
    rep.detail().setHeightMm(4);
    rep.detail().addDBText("N", {0, 0, 20, 0});
    rep.summary().setHeightMm(4);
    rep.summary().addLabel("Total", {0, 0, 20, 0});
    RecordingRenderer rec = record(rep);
    ASSERT_EQ(rec.pageCount(), 1);
    // The page exists but carries not even its header, so an empty result is blank paper and not a
    // frame without data. The renderer still sees a complete begin and end.
    EXPECT_TRUE(rec.pages()[0].primitives.empty());
    EXPECT_TRUE(rec.begun());
    EXPECT_TRUE(rec.ended());
}

TEST(BeforePrint, HandlersSetCaptionsPicturesAndVisibilityFromTheCurrentRow)
{
    DataSet ds = makeDataSet({"N", "SHOW"}, {{1.0, "S"}, {2.0, "N"}, {3.0, "S"}});
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    rep.detail().setHeightMm(10);
    Label& l = rep.detail().addLabel({}, {0, 0, 40, 0}, font(8), HAlign::Left, "lbl");
    ImageItem& img = rep.detail().addImage({50, 1, 48.2, 8}, {}, "logo");
    QImage picture(20, 10, QImage::Format_RGB32);
    picture.fill(Qt::red);
    // Runs for each row before the band is laid out. It sets visibility, caption and picture on
    // every call, in both directions, so that nothing set for one row carries over to the next;
    // without the clearing branch a picture would depend on what ran before.
    rep.detail().setBeforePrint([&](Band& band) {
        const int n = int(rep.fieldValue("N").toDouble());
        band.setVisible(rep.fieldValue("SHOW").toString() == "S");
        l.setCaption(QStringLiteral("row %1").arg(n));
        if (n == 3)
            img.setPicture(picture);
        else
            img.clearPicture();
    });
    RecordingRenderer rec = record(rep);
    EXPECT_EQ(textsOf(rec, 1), QStringList({"row 1", "row 3"}));
    EXPECT_NEAR(rec.first("row 3")->text.boxMm.top(), kTop + 10, kTol);   // the hidden row took no room
    auto images = rec.images(1);
    ASSERT_EQ(images.size(), 1u);
    // The picture is 20 x 10 pixels but fills a box of 48.2 x 8 mm, so its proportions are not
    // kept.
    EXPECT_EQ(images[0].rectMm, QRectF(60, kTop + 10 + 1, 48.2, 8));     // stretched to its box
}

TEST(Items, FilledLabelsShapesLinesAndAutoSize)
{
    DataSet ds = makeDataSet({"U"}, {{"maria"}});
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    Band& b = rep.detail();
    b.setHeightMm(10);
    // Left edge 176 plus the margin gives the 186 checked below.
    Label& code = b.addLabel("ABT010", {186.0 - 10, 1, 10.6, 3.7}, font(8, true));
    code.setBackground(QColor(192, 192, 192));
    b.addRect({0, 0.8, 150, 5.8}, Qt::black);
    b.addLabel("Abate", {2.6, 1.8, 40, 0}, ReportFont{"Arial", 10, true, false, Qt::white});
    // The third value is a length, not an end position: the line runs from 10.3 to 160.3 on the
    // page. The last one is the weight in points.
    b.addHLine(0.3, 9, 150, 0.75);
    DBText& user = b.addDBText("U", {70, 7, 0, 0}, font(8));
    // The item is designed with no width, so without auto-size it would have no box to speak of.
    // The bounds checked later are wide because the text width depends on the installed font.
    user.setAutoSize(true);
    RecordingRenderer rec = record(rep);
    auto rects = rec.rects(1);
    // The background of a label is recorded as a rectangle of its own, ahead of the shape because
    // the label was added first.
    ASSERT_EQ(rects.size(), 2u);
    EXPECT_EQ(rects[0].fill, QColor(192, 192, 192));                       // the label's box, under its text
    EXPECT_EQ(rects[0].rectMm, QRectF(186.0, kTop + 1, 10.6, 3.7));
    EXPECT_EQ(rects[1].fill, QColor(Qt::black));
    auto abate = rec.first("Abate");
    ASSERT_TRUE(abate);
    EXPECT_EQ(abate->text.font.color, QColor(Qt::white));
    EXPECT_TRUE(abate->text.font.bold);
    auto lines = rec.lines(1);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].lineMm, QLineF(10.3, kTop + 9, 160.3, kTop + 9));
    EXPECT_DOUBLE_EQ(lines[0].weightPt, 0.75);
    auto u = rec.first("maria");
    ASSERT_TRUE(u);
    EXPECT_GT(u->text.boxMm.width(), 5.0);    // as wide as its text at 8 pt
    EXPECT_LT(u->text.boxMm.width(), 12.0);
}

TEST(Streaming, GenerationStopsWhenTheSinkAsksAndKeepsNoPages)
{
    DataSet ds = numbers(1000);
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    rep.detail().setHeightMm(5);
    rep.detail().addDBText("N", {0, 0, 20, 0});
    int seen = 0;
    // The sink returns true to go on. It refuses at page 2, which still counts as made because it
    // was delivered, so both counters end at 2, although 1000 rows at 55 a page would need 19.
    const int made = generatePages(rep, [&](Page&& p) {
        EXPECT_EQ(p.number, ++seen);
        return p.number < 2;
    });
    EXPECT_EQ(made, 2);
    EXPECT_EQ(seen, 2);
}

TEST(Errors, AFieldTheDataDoesNotHaveIsNamed)
{
    DataSet ds = numbers(1);
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    rep.detail().setHeightMm(5);
    // Adding the item does not look the field up: this line is outside the try block, and the
    // error is expected once the report runs against its data.
    rep.detail().addDBText("MISSING", {0, 0, 20, 0});
    try {
        record(rep);
        FAIL() << "no error";
    } catch (const ReportError& e) {
        EXPECT_TRUE(e.message().contains("MISSING")) << e.what();
    }
}

TEST(PageSetupTest, LandscapeA4AndPrintableArea)
{
    PageSetup s;
    s.setPaperSize(9);
    // Swaps the sides of the paper chosen before, so the width is 297 and the printable width is
    // 297 - 2 * 6.35 = 284.3.
    s.setOrientation(Orientation::Landscape);
    s.setMargins(6.35);
    EXPECT_EQ(s.pageSizeMm(), QSizeF(297, 210));
    EXPECT_NEAR(s.printableWidthMm(), 284.3, 1e-9);
    // An unsupported size code is rejected with an error instead of falling back to a default
    // paper. Unknown device names are treated the same way below.
    EXPECT_THROW(s.setPaperSize(8), ReportError);
    EXPECT_EQ(deviceTypeFromName("PDFFile"), DeviceType::PdfFile);
    EXPECT_EQ(deviceTypeName(DeviceType::Screen), "Screen");
    EXPECT_THROW(deviceTypeFromName("Fax"), ReportError);
}

} // namespace
