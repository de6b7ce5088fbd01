#include "report_fixture.h"

#include <platform/report/item_container.h>
#include <platform/report/page_viewer.h>
#include <platform/report/printer_renderer.h>
#include <platform/report/report_run.h>
#include <platform/report/report_output_print.h>

#include <QApplication>
#include <QDialog>
#include <QFile>
#include <QLineEdit>
#include <QPrinter>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <gtest/gtest.h>

using namespace korva::report;
using namespace korva::report::test;

namespace {

// Answers the print dialog without a window: prints to a PDF file, pages
// `from`..`to` (0 = all), or cancels.
class FakePrintDialog : public PrintDialogPresenter {
public:
    bool exec(QPrinter& printer, int pageCount, bool allowPrintToFile, QWidget*) override
    {
        ++calls;
        seenPageCount = pageCount;
        seenAllowToFile = allowPrintToFile;
        if (cancel)
            return false;
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file);
        if (from > 0) {
            printer.setPrintRange(QPrinter::PageRange);
            printer.setFromTo(from, to);
        }
        return true;
    }
    QString file;
    int from = 0;
    int to = 0;
    bool cancel = false;
    int calls = 0;
    int seenPageCount = -1;
    bool seenAllowToFile = false;
};

class Viewer : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::vector<std::vector<QVariant>> rows;
        for (int i = 1; i <= 150; ++i)
            rows.push_back({double(i)});
        ds = makeDataSet({"N"}, rows);
        setUpReport(rep);
        rep.setDataSet(&ds);
        rep.pageHeader().setHeightMm(10);
        rep.pageHeader().addLabel("Header", {0, 0, 50, 0}, font(12, true));
        rep.pageHeader().setBeforePrint([this](Band&) { ++headerRuns; });
        rep.detail().setHeightMm(5);
        rep.detail().addDBText("N", {0, 0, 20, 0}, font(8));
        viewer.resize(800, 600);
        viewer.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&viewer));
    }
    korva::sql::DataSet ds;
    Report rep;
    PageViewer viewer;
    int headerRuns = 0;
};

TEST_F(Viewer, GeneratesOnlyWhenAskedAndPagesWithSignals)
{
    QSignalSpy pages(&viewer, &PageViewer::pageChanged);
    QSignalSpy status(&viewer, &PageViewer::statusTextChanged);
    EXPECT_FALSE(viewer.isGenerated());
    EXPECT_EQ(viewer.pageCount(), 0);
    EXPECT_EQ(headerRuns, 0);

    renderReport(rep, viewer.sink());
    ASSERT_EQ(viewer.pageCount(), 3);   // 267 mm body / 5 mm = 53 rows a page
    EXPECT_EQ(headerRuns, 3);
    ASSERT_EQ(pages.count(), 1);
    EXPECT_EQ(pages.takeFirst().at(0).toInt(), 1);
    ASSERT_GE(status.count(), 1);
    EXPECT_TRUE(viewer.statusText().contains("1")) << viewer.statusText().toStdString();

    struct Step {
        std::function<void()> act;
        int page;
        bool signal;
    };
    const std::vector<Step> steps = {
        {[&] { viewer.nextPage(); }, 2, true},   {[&] { viewer.lastPage(); }, 3, true},
        {[&] { viewer.nextPage(); }, 3, false},  {[&] { viewer.priorPage(); }, 2, true},
        {[&] { viewer.firstPage(); }, 1, true},  {[&] { viewer.priorPage(); }, 1, false},
        {[&] { viewer.gotoPage(99); }, 3, true}, {[&] { viewer.gotoPage(0); }, 1, true},
    };
    for (size_t i = 0; i < steps.size(); ++i) {
        pages.clear();
        steps[i].act();
        EXPECT_EQ(viewer.absolutePageNo(), steps[i].page) << "step " << i;
        EXPECT_EQ(pages.count(), steps[i].signal ? 1 : 0) << "step " << i;
        if (steps[i].signal && !pages.isEmpty()) {
            EXPECT_EQ(pages.first().at(0).toInt(), steps[i].page);
        }
        ASSERT_TRUE(viewer.currentPage());
        EXPECT_EQ(viewer.currentPage()->number, steps[i].page);
    }
    // Cached pages: paging did not make the report again.
    EXPECT_EQ(headerRuns, 3);
}

TEST_F(Viewer, ZoomSettingsAndScrollBars)
{
    renderReport(rep, viewer.sink());
    const int vpW = viewer.viewport()->width();
    const int vpH = viewer.viewport()->height();

    viewer.setZoomSetting(PageViewer::ZoomSetting::PageWidth);
    EXPECT_NEAR(viewer.scale(), (vpW - 60) / 210.0, 1e-9);
    EXPECT_EQ(viewer.horizontalScrollBar()->maximum(), 0);
    EXPECT_GT(viewer.verticalScrollBar()->maximum(), 0);
    EXPECT_EQ(viewer.verticalScrollBar()->maximum(), int(297 * viewer.scale()) + 60 - viewer.viewport()->height());

    viewer.setZoomSetting(PageViewer::ZoomSetting::WholePage);
    EXPECT_NEAR(viewer.scale(), std::min((vpW - 60) / 210.0, (viewer.viewport()->height() - 60) / 297.0), 1e-9);
    EXPECT_EQ(viewer.verticalScrollBar()->maximum(), 0);

    viewer.setZoomPercentage(100);
    const double at100 = viewer.scale();
    EXPECT_NEAR(at100, viewer.logicalDpiX() / 25.4, 1e-9);
    viewer.setZoomPercentage(150);
    EXPECT_NEAR(viewer.scale(), 1.5 * at100, 1e-9);
    EXPECT_EQ(viewer.zoomSetting(), PageViewer::ZoomSetting::Percentage);
    EXPECT_GT(viewer.horizontalScrollBar()->maximum(), 0);

    // The host scrolls by line steps; the page stays put otherwise.
    QScrollBar* v = viewer.verticalScrollBar();
    v->setValue(0);
    v->setValue(v->value() + 10 * v->singleStep());
    EXPECT_EQ(v->value(), 10 * v->singleStep());
    viewer.nextPage();
    EXPECT_EQ(v->value(), 0);   // a new page shows its top
    (void)vpH;

    // Something is painted: the page is lighter than the background.
    viewer.setZoomSetting(PageViewer::ZoomSetting::WholePage);
    const QImage shot = viewer.viewport()->grab().toImage();
    const QPoint centre(shot.width() / 2, shot.height() / 2);
    EXPECT_NE(shot.pixelColor(centre), shot.pixelColor(2, 2));
}

// A report that does not cache its pages (a long one over streamed rows) is
// laid out once: paging back and forth unpacks the pages kept, its data and
// its band handlers are not run again, and the pages are those first made.
TEST_F(Viewer, PagesNotCachedAreKeptAndNotMadeAgain)
{
    rep.setCachePages(false);
    RecordingRenderer first;
    renderReport(rep, first);
    headerRuns = 0;
    renderReport(rep, viewer.sink());
    EXPECT_EQ(headerRuns, 3);
    for (int page : {3, 1, 2, 3, 1}) {
        viewer.gotoPage(page);
        ASSERT_TRUE(viewer.currentPage());
        EXPECT_EQ(viewer.currentPage()->number, page);
        RecordingRenderer shown;
        shown.begin(rep.pageSetup());
        shown.renderPage(*viewer.currentPage());
        EXPECT_EQ(shown.pageText(page), first.pageText(page)) << page;
    }
    EXPECT_EQ(headerRuns, 3);
    // Released, nothing is shown any more.
    viewer.releasePages();
    EXPECT_EQ(viewer.pageCount(), 0);
    EXPECT_FALSE(viewer.currentPage());
}

// Printing a report that does not cache its pages prints the pages kept.
TEST_F(Viewer, PagesNotCachedPrintFromThePagesKept)
{
    rep.setCachePages(false);
    renderReport(rep, viewer.sink());
    QTemporaryDir dir;
    auto dialog = std::make_shared<FakePrintDialog>();
    dialog->file = dir.filePath("kept.pdf");
    viewer.setPrintDialogPresenter(dialog);
    ASSERT_TRUE(viewer.print());
    EXPECT_EQ(headerRuns, 3);
    QProcess text;
    text.start("pdftotext", {"-f", "3", "-l", "3", dialog->file, "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    const QString page3 = QString::fromUtf8(text.readAllStandardOutput());
    EXPECT_TRUE(page3.contains("150")) << page3.toStdString();
    EXPECT_TRUE(page3.contains("Header")) << page3.toStdString();
}

TEST_F(Viewer, PrintsThroughTheDialogWithAPageRange)
{
    QTemporaryDir dir;
    auto dialog = std::make_shared<FakePrintDialog>();
    dialog->file = dir.filePath("printed.pdf");
    dialog->from = 2;
    dialog->to = 3;
    viewer.setPrintDialogPresenter(dialog);
    renderReport(rep, viewer.sink());
    ASSERT_TRUE(viewer.print());
    EXPECT_EQ(dialog->seenPageCount, 3);
    EXPECT_TRUE(dialog->seenAllowToFile);
    QProcess info;
    info.start("pdfinfo", {dialog->file});
    ASSERT_TRUE(info.waitForFinished(30000));
    EXPECT_TRUE(QString::fromUtf8(info.readAllStandardOutput()).contains(QRegularExpression("Pages:\\s+2\\n")));

    dialog->cancel = true;
    dialog->file = dir.filePath("cancelled.pdf");
    EXPECT_FALSE(viewer.print());
    EXPECT_FALSE(QFile::exists(dialog->file));

    // A print of the report's own (device Printer) goes through the same dialog.
    dialog->cancel = false;
    dialog->from = 0;
    dialog->file = dir.filePath("direct.pdf");
    ReportOutput out;
    out.setPrintDialogPresenter(dialog);
    out.setDeviceType(DeviceType::Printer);
    ASSERT_TRUE(printReport(rep, out));
    EXPECT_TRUE(QFile::exists(dialog->file));
}

// Sends a real wheel turn (notches of 120; negative: towards the user, down
// the page) to the viewer's page area.
void turnWheel(PageViewer& viewer, int delta)
{
    const QPointF at = QPointF(viewer.viewport()->rect().center());
    QWheelEvent e(at, viewer.viewport()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewer.viewport(), &e);
}

// The wheel scrolls down a page; turned on at its bottom it goes to the top of
// the next page, turned back at the top of a page to the bottom of the
// previous one; the first and last pages are the ends.
TEST_F(Viewer, TheWheelGoesOnToTheNextPageAtTheBottomOfAPage)
{
    renderReport(rep, viewer.sink());
    ASSERT_EQ(viewer.pageCount(), 3);
    QScrollBar* v = viewer.verticalScrollBar();
    ASSERT_GT(v->maximum(), 0) << "page width: the page is taller than the view";
    QSignalSpy pages(&viewer, &PageViewer::pageChanged);

    turnWheel(viewer, -120);
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    EXPECT_GT(v->value(), 0) << "within the page the wheel scrolls";
    v->setValue(v->maximum());
    turnWheel(viewer, -120);
    EXPECT_EQ(viewer.absolutePageNo(), 2);
    EXPECT_EQ(v->value(), 0) << "the next page from its top";
    EXPECT_EQ(pages.count(), 1);

    // Back up: at the top of page 2, the bottom of page 1.
    turnWheel(viewer, 120);
    EXPECT_EQ(viewer.absolutePageNo(), 1);
    EXPECT_EQ(v->value(), v->maximum());

    // A fine wheel pages only when its turns make a whole step.
    viewer.lastPage();
    v->setValue(0);
    viewer.priorPage();
    v->setValue(v->maximum());
    turnWheel(viewer, -60);
    EXPECT_EQ(viewer.absolutePageNo(), 2);
    turnWheel(viewer, -60);
    EXPECT_EQ(viewer.absolutePageNo(), 3);

    // The bottom of the last page is the end.
    v->setValue(v->maximum());
    turnWheel(viewer, -120);
    EXPECT_EQ(viewer.absolutePageNo(), 3);
    EXPECT_EQ(v->value(), v->maximum());

    // A whole page in view: every notch is a page.
    viewer.setZoomSetting(PageViewer::ZoomSetting::WholePage);
    ASSERT_EQ(v->maximum(), 0);
    turnWheel(viewer, 120);
    EXPECT_EQ(viewer.absolutePageNo(), 2);
    turnWheel(viewer, 120);
    turnWheel(viewer, 120);
    EXPECT_EQ(viewer.absolutePageNo(), 1);
}

// The standard print dialog offers the output's file name when printing to
// a file, not the document's name in the current folder.
TEST_F(Viewer, ThePrintDialogOffersTheOutputsFileName)
{
    QTemporaryDir dir;
    const QString proposed = dir.filePath(QStringLiteral("Compras março - Empresa 1.pdf"));
    ReportOutput output;
    output.setFileName(proposed);
    viewer.setOutput(output);
    rep.setName(QStringLiteral("RB_Teste"));
    renderReport(rep, viewer.sink());
    QString offered;
    QTimer::singleShot(0, [&] {
        QTimer* timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [&, timer] {
            auto* dlg = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            if (!dlg)
                return;
            timer->stop();
            timer->deleteLater();
            if (auto* name = dlg->findChild<QLineEdit*>(QStringLiteral("filename")))
                offered = name->text();
            dlg->reject();
        });
        timer->start();
    });
    EXPECT_FALSE(viewer.print()) << "cancelled";
    EXPECT_EQ(offered, proposed);
}

// The viewer prints only when it holds every page: none yet, or a run that
// stopped half-way, is refused rather than printed as a whole report.
TEST_F(Viewer, PrintsOnlyWhenItHoldsEveryPage)
{
    QTemporaryDir dir;
    auto dialog = std::make_shared<FakePrintDialog>();
    dialog->file = dir.filePath("half.pdf");
    viewer.setPrintDialogPresenter(dialog);
    EXPECT_THROW(viewer.print(), ReportError) << "no pages";
    struct Failing : std::runtime_error {
        Failing() : std::runtime_error("band failed") {}
    };
    rep.detail().setBeforePrint(Band::BeforePrint([](Band&, const ReportRun& run) {
        if (run.fieldValue("N").toInt() == 60)
            throw Failing();
    }));
    EXPECT_THROW(renderReport(rep, viewer.sink()), Failing);
    EXPECT_EQ(viewer.pageCount(), 1) << "the page made before the error";
    EXPECT_FALSE(viewer.isGenerated());
    EXPECT_THROW(viewer.print(), ReportError);
    EXPECT_EQ(dialog->calls, 0);
    EXPECT_FALSE(QFile::exists(dialog->file));
}

} // namespace

namespace {

// A printer set to write a PDF file is never painted on by Qt's engine: the
// printer device refuses it, and sendPages gives the file to the PDF writer.
TEST(PagesToAPdfPrinter, GoThroughThePdfWriterNeverQtsEngine)
{
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("qt.pdf"));
    EXPECT_THROW(PrinterRenderer refused(printer), ReportError);
    EXPECT_FALSE(QFile::exists(dir.filePath("qt.pdf")));

    Page page;
    page.number = 1;
    TextPrimitive t;
    t.boxMm = QRectF(20, 20, 100, 8);
    t.text = QStringLiteral("Uma página");
    t.font = ReportFont{QStringLiteral("DejaVu Sans"), 10};
    page.primitives.emplace_back(t);
    ReportOutput out;
    out.setDeviceType(DeviceType::Printer);
    out.setShowPrintDialog(false);
    out.setPrinter(&printer);
    SendOptions options;
    ASSERT_TRUE(sendPages(
        [&page](PageRenderer& sink) {
            sink.begin(page.setup);
            sink.renderPage(page);
            sink.end();
            return 1;
        },
        out, options));
    QProcess info;
    info.start("pdfinfo", {dir.filePath("qt.pdf")});
    ASSERT_TRUE(info.waitForFinished(30000));
    const QString text = QString::fromUtf8(info.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QRegularExpression("Pages:\\s+1\\n"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QRegularExpression("Producer:.*Qt"))) << text.toStdString();
}

} // namespace
