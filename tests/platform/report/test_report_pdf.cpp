/*
 * Checks printing a report to a PDF from the outside: a report is built in memory, printReport
 * writes it to a temporary folder, and command line PDF tools read the file back as text that is
 * matched with regular expressions. Two of the tests share a fixture holding a 120-row landscape
 * report, while the page caption test builds its own 101-page one. Successful runs are judged by
 * page count, text, fonts and glyph positions, failed ones by the ReportError thrown.
 */
#include "pdf_pages.h"
#include "report_fixture.h"

#include <platform/report/item_container.h>
#include <platform/report/pdf_renderer.h>
#include <platform/report/report_output_print.h>

#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korva::report;
using namespace korva::report::test;

namespace {

// GoogleTest builds a new fixture for each test, so the folder, data and report start fresh and a
// test may alter the report freely. The report is given the address of ds; ds is declared before
// rep and is therefore destroyed after it.
class PdfOutput : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir.isValid());
        std::vector<std::vector<QVariant>> rows;
        // At 4 mm a row, 120 rows take 480 mm. A 210 mm high landscape A4 page less the 18 mm of
        // header and footer holds at most 48, so the report cannot fit on two pages; changing the
        // row count or band heights can upset the expected 3.
        for (int i = 1; i <= 120; ++i)
            rows.push_back({QVariant(double(i)), QVariant(QStringLiteral("Produto %1").arg(i)), QVariant(i * 1234.5)});
        ds = makeDataSet({"N", "NOME", "VALOR"}, rows);
        setUpReport(rep);
        rep.pageSetup().setOrientation(Orientation::Landscape);
        rep.setName(QStringLiteral("Teste"));
        rep.setDataSet(&ds);
        rep.pageHeader().setHeightMm(12);
        rep.pageHeader().addLabel(QStringLiteral("Relatório Analítico"), {100, 2, 120, 0}, font(16, true));
        rep.detail().setHeightMm(4);
        rep.detail().addDBText("NOME", {0, 0, 60, 0}, font(8));
        rep.detail().addDBText("VALOR", {70, 0, 40, 0}, font(8), HAlign::Right, "#,0.00;-#,0.00");
        rep.pageFooter().setHeightMm(6);
        rep.pageFooter().addSystemVariable(SystemVariableKind::PageCaption, {200, 1, 40, 0}, font(8));
    }
    QTemporaryDir dir;
    korva::sql::DataSet ds;
    Report rep;
};

TEST_F(PdfOutput, WritesAReadableDocumentWithEmbeddedFontSubsets)
{
    const QString file = dir.filePath(QStringLiteral("report.pdf"));
    ReportOutput out;
    out.setDeviceType(DeviceType::PdfFile);
    out.setFileName(file);
    ASSERT_TRUE(printReport(rep, out));
    ASSERT_TRUE(QFile::exists(file));

    const QString info = programOutput(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+3\\n")))) << info.toStdString();
    // Landscape A4 is about 841.89 x 595.28 points, so the pattern accepts 841 or 842 with or
    // without decimals.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+84[12](\\.\\d+)? x 595(\\.\\d+)? pts"))))
        << info.toStdString();

    const QString text = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), file, QStringLiteral("-")});
    EXPECT_TRUE(text.contains(QStringLiteral("Relatório Analítico"))) << text.left(400).toStdString();
    // Row 120 holds 120 * 1234.5 = 148140, printed with a point for thousands and a comma for
    // decimals. Finding it shows that the output reaches the last row.
    EXPECT_TRUE(text.contains(QStringLiteral("148.140,00"))) << "row 120";
    EXPECT_TRUE(text.contains(QStringLiteral("Página 3")));

    // Page contents are compressed.
    QFile pdfFile(file);
    ASSERT_TRUE(pdfFile.open(QIODevice::ReadOnly));
    EXPECT_TRUE(pdfFile.readAll().contains("/FlateDecode"));

    // Only the glyphs used travel in the file: the whole document is smaller
    // than one of the font files it uses.
    const qint64 fontFile = QFileInfo(QStringLiteral("/usr/share/fonts/truetype/liberation2/LiberationSans-Regular.ttf")).size();
    // QFileInfo gives size 0 for a font that is not installed at this path, and the comparison is
    // then skipped.
    if (fontFile > 0) {
        EXPECT_LT(QFileInfo(file).size(), fontFile);
    }

    const QString fonts = programOutput(QStringLiteral("pdffonts"), {file});
    // The first two lines are the column titles and a row of dashes.
    const QStringList lines = fonts.split('\n', Qt::SkipEmptyParts).mid(2);
    ASSERT_FALSE(lines.isEmpty()) << fonts.toStdString();
    for (const QString& l : lines) {
        // Columns: name, type, encoding, emb, sub, uni, object, id.
        const QStringList cols = l.simplified().split(' ');
        ASSERT_GE(cols.size(), 7);
        // Counted from the end because a type such as "CID TrueType" splits into two words. The
        // object id also takes two, so emb is fifth from last: emb, sub, uni, object, id.
        EXPECT_EQ(cols.at(cols.size() - 5), "yes") << "not embedded: " << l.toStdString();
        EXPECT_TRUE(l.contains(QStringLiteral("Liberation")) || l.contains(QStringLiteral("Arial"))) << l.toStdString();
    }
}

TEST(PdfPageCaption, PrintsWholeFromPageOneHundredOn)
{
    // One row a page, the page caption in an 11.2 mm box of 8 pt (the
    // summary's footer): "Página 100" needs about 14.3 mm.
    korva::sql::DataSet ds = makeDataSet({"N"}, std::vector<std::vector<QVariant>>(101, {QVariant(1.0)}));
    Report rep;
    setUpReport(rep);
    rep.setDataSet(&ds);
    rep.detail().setHeightMm(250);
    rep.detail().addLabel(QStringLiteral("Corpo"), {0, 0, 20, 0}, font(8));
    rep.pageFooter().setHeightMm(5);
    rep.pageFooter().addSystemVariable(SystemVariableKind::PageCaption, {179.1, 0.8, 11.2, 0}, font(8));
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("pages.pdf"));
    ReportOutput out;
    out.setDeviceType(DeviceType::PdfFile);
    out.setFileName(file);
    ASSERT_TRUE(printReport(rep, out));
    // Every glyph of the caption lies inside its box (a text cut at the
    // box's edge still carries its glyphs, placed beyond it).
    const double boxRightPt = mmToPoints(10 + 179.1 + 11.2);
    for (int page : {99, 100, 101}) {
        const QString html = programOutput(QStringLiteral("pdftotext"), {QStringLiteral("-bbox"), QStringLiteral("-f"), QString::number(page),
                                                               QStringLiteral("-l"), QString::number(page), file,
                                                               QStringLiteral("-")});
        // Captures the right edge of the word that is exactly the page number; "Corpo", the only
        // other text added to the page, cannot match.
        const QRegularExpression word(QStringLiteral("xMax=\"([0-9.]+)\"[^>]*>%1</word>").arg(page));
        const auto m = word.match(html);
        ASSERT_TRUE(m.hasMatch()) << page << ": " << html.toStdString();
        EXPECT_LE(m.captured(1).toDouble(), boxRightPt + 0.5) << "page " << page;
        EXPECT_TRUE(html.contains(QStringLiteral(">Página</word>"))) << page;
    }
}

TEST_F(PdfOutput, AFailedRunLeavesNoFileBehind)
{
    const QString file = dir.filePath(QStringLiteral("broken.pdf"));
    // The fixture's data has only N, NOME and VALOR. This call sits outside EXPECT_THROW, so the
    // unknown field is expected to surface when printing, not here.
    rep.detail().addDBText("NO_SUCH_FIELD", {120, 0, 20, 0});
    ReportOutput out;
    out.setDeviceType(DeviceType::PdfFile);
    out.setFileName(file);
    EXPECT_THROW(printReport(rep, out), ReportError);
    EXPECT_FALSE(QFile::exists(file));

    out.setFileName(dir.filePath(QStringLiteral("missing-folder/x.pdf")));
    EXPECT_THROW(printReport(rep, out), ReportError);
    out.setDeviceType(DeviceType::Screen);
    EXPECT_THROW(printReport(rep, out), ReportError);
}

} // namespace
