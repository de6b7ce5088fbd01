/*
 * Exercises the report preview window from inside its own modal loop. Execute blocks until the
 * window closes, so a test first arms a timer with a step function; the step waits for the right
 * state, presses keys and buttons, and closes the window, and the test asserts on the collected
 * results once Execute has returned. Where a run is meant to fail, no step is armed and the window
 * must close by itself. Pages come from a numbered report over an in-memory data set, whose row
 * hook can delay or throw, or from a producer of pages built by hand.
 */
#include <forms/tf_preview.h>
#include <forms/tnumedit.h>

#include <platform/report/page_viewer.h>
#include <platform/report/report.h>
#include <platform/sql/dataset.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>

#include <platform/report/report_output_print.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QClipboard>
#include <QWindow>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QPrinter>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace korva;
using namespace korva::forms;
using korva::report::PageViewer;

namespace {

// Answers the print request with false, as a user who cancels would, so a test can count requests
// without producing output.
class CancelledPrintDialog : public report::PrintDialogPresenter {
public:
    bool exec(QPrinter&, int pageCount, bool, QWidget*) override
    {
        ++calls;
        seenPageCount = pageCount;
        return false;
    }
    int calls = 0;
    // Stays -1 until the dialog is first asked for, so a missing call cannot pass for a report of
    // zero pages.
    int seenPageCount = -1;
};

// A report of `rows` numbered detail lines, 5 mm each (about 50 per page).
struct NumberedReport {
    // Declared before the report, which is given its address: members are destroyed in reverse
    // order, so the data set outlives the report that points to it.
    sql::DataSet data;
    report::Report rep;
    // Raised before the row hook runs, so the hook sees the number of the current row. It adds up
    // over several runs unless a test resets it.
    int rowsLaidOut = 0;
    // Optional hook called for each detail line laid out; left empty it is skipped. It may throw,
    // which is how a test makes the layout fail in the middle of a run.
    std::function<void()> eachRow;

    explicit NumberedReport(int rows)
    {
        data.addField(QStringLiteral("N"), sql::FieldType::Number);
        data.reserve(rows);
        for (int i = 1; i <= rows; ++i)
            data.appendRow({double(i)});
        // A4 is 297 mm high: less two margins of 10 mm and a header of 10 mm, 267 mm remain, room
        // for 53 lines of 5 mm. So 150 rows give 3 pages (53 + 53 + 44), the count the tests rely
        // on. Changing a height here changes those counts.
        rep.pageSetup().setPaperSize(report::PageSetup::kPaperA4);
        rep.pageSetup().setMargins(10.0);
        rep.setDataSet(&data);
        rep.pageHeader().setHeightMm(10);
        rep.pageHeader().addLabel(QStringLiteral("Relação numerada"), {0, 0, 80, 0},
                                  report::ReportFont{QStringLiteral("Arial"), 12, true});
        rep.detail().setHeightMm(5);
        rep.detail().addDBText(QStringLiteral("N"), {0, 0, 20, 0}, report::ReportFont{QStringLiteral("Arial"), 8});
        // The callback keeps the address of this object, so a NumberedReport must stay where it
        // was built; a copy or a moved object would still count rows in the old one.
        rep.detail().setBeforePrint([this](report::Band&) {
            ++rowsLaidOut;
            if (eachRow)
                eachRow();
        });
    }
};

// Runs `step` every few milliseconds while the window runs its modal loop,
// until it returns true (then the window is expected to close).
void driveWhileShown(TF_Preview& w, std::function<bool()> step)
{
    // The window owns the timer and is also the context of the connection, so no tick can outlive
    // it. The step itself usually captures locals of the test by reference, and they must live
    // until the modal loop ends.
    auto* timer = new QTimer(&w);
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, &w, [timer, step = std::move(step)] {
        // A step returning false is called again at the next tick, which lets a test wait for a
        // state or work through several stages. The timer is only stopped, not deleted, so a later
        // call for the same window adds a new one.
        if (step())
            timer->stop();
    });
    timer->start();
}

// Gives each test an application object with scripted messages and an error handler that records
// instead of showing. An empty errors_ after a run therefore means that no error reached the
// application's handler.
class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default locale belongs to the whole process and makes the comma the decimal
        // separator, which the pasted "2,6" depends on. TearDown sets it back to C so that later
        // tests do not inherit it.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        app_.setMessagePresenter(messages_);
        app_.setErrorHandler([this](QObject*, const ui::CaughtError& e) { errors_ << e.message; });
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    ui::ModuleApplication app_;
    std::shared_ptr<ui::ScriptedMessagePresenter> messages_ = std::make_shared<ui::ScriptedMessagePresenter>();
    QStringList errors_;
};

// The whole script runs in one tick, and each check depends on the page, scroll position and focus
// left by the lines before it, so steps cannot be reordered freely. Failures are gathered with a
// short label, and the script carries on after one.
TEST_F(Preview, OpensOnPageOneAtPageWidthAndPagesByButtonsKeysAndShortcuts)
{
    NumberedReport r(150);
    TF_Preview w;
    auto dialog = std::make_shared<CancelledPrintDialog>();
    w.ppViewer1->setPrintDialogPresenter(dialog);
    w.resize(900, 700);
    int stage = 0;
    QStringList failures;
    auto check = [&](bool ok, const QString& what) {
        if (!ok)
            failures << what;
    };
    driveWhileShown(w, [&] {
        // Ticks that come before the run is complete do nothing; the checks below need the final
        // count of 3 pages.
        if (!w.Executed)
            return false;
        TNumEdit* page = w.NumEdit1;
        QScrollBar* v = w.ppViewer1->verticalScrollBar();
        switch (stage++) {
        case 0:
            check(w.ppViewer1->pageCount() == 3, QStringLiteral("3 pages, got %1").arg(w.ppViewer1->pageCount()));
            check(w.ppViewer1->absolutePageNo() == 1, QStringLiteral("page 1 first"));
            check(w.AdrockComboBox1->currentText() == QStringLiteral("Largura da Página"), QStringLiteral("zoom item"));
            check(w.ppViewer1->zoomSetting() == PageViewer::ZoomSetting::PageWidth, QStringLiteral("page width"));
            check(page->Value() == 1, QStringLiteral("page field 1"));
            check(w.L_Status->text() == QStringLiteral("Página 1 de 3"), QStringLiteral("status: ") + w.L_Status->text());
            check(page->hasFocus(), QStringLiteral("page field focused"));
            w.SpeedButton5->click();
            check(page->Value() == 2, QStringLiteral("next page button"));
            QTest::keyClick(page, Qt::Key_End, Qt::ControlModifier);
            check(w.ppViewer1->absolutePageNo() == 3 && page->Value() == 3, QStringLiteral("Ctrl+End"));
            QTest::keyClick(page, Qt::Key_Home, Qt::ControlModifier);
            check(w.ppViewer1->absolutePageNo() == 1 && page->Value() == 1, QStringLiteral("Ctrl+Home"));
            // Type a page number and press Enter.
            page->selectAll();
            QTest::keyClick(page, Qt::Key_2);
            QTest::keyClick(page, Qt::Key_Return);
            check(w.ppViewer1->absolutePageNo() == 2, QStringLiteral("typed page 2"));
            // Page Down scrolls inside the page, then turns it.
            QTest::keyClick(page, Qt::Key_Home);
            check(v->value() == 0, QStringLiteral("Home scrolls to the top"));
            QTest::keyClick(page, Qt::Key_PageDown);
            // Page Down moves ten single steps, but no further than the end of the scroll range,
            // so the expected value is the smaller of the two. A tall window with little to scroll
            // would hit the second limit.
            check(v->value() == std::min(v->maximum(), 10 * v->singleStep()), QStringLiteral("Page Down: 10 steps"));
            QTest::keyClick(page, Qt::Key_Down);
            QTest::keyClick(page, Qt::Key_End);
            check(v->value() == v->maximum() && v->maximum() > 0, QStringLiteral("End scrolls to the bottom"));
            QTest::keyClick(page, Qt::Key_PageDown);
            check(w.ppViewer1->absolutePageNo() == 3 && v->value() == 0, QStringLiteral("Page Down at the bottom"));
            // Scrolls down again first, so that the value 0 checked after the next Page Down
            // proves a jump to the top and is not simply left over from the page turn.
            QTest::keyClick(page, Qt::Key_End);
            QTest::keyClick(page, Qt::Key_PageDown);
            check(w.ppViewer1->absolutePageNo() == 3 && v->value() == 0,
                  QStringLiteral("Page Down at the bottom of the last page stays there, at its top"));
            QTest::keyClick(page, Qt::Key_PageUp);
            check(w.ppViewer1->absolutePageNo() == 2 && v->value() == v->maximum(),
                  QStringLiteral("Page Up at the top: previous page, at its bottom"));
            // Zoom by the list; Tamanho Normal and 100% are the same.
            w.AdrockComboBox1->setCurrentText(QStringLiteral("Tamanho Normal"));
            {
                const double normal = w.ppViewer1->scale();
                // The scale of the named entry is kept and compared exactly, so both entries must
                // yield the very same factor, not merely one that looks equal.
                w.AdrockComboBox1->setCurrentText(QStringLiteral("100%"));
                check(w.ppViewer1->scale() == normal, QStringLiteral("Tamanho Normal = 100%"));
                w.AdrockComboBox1->setCurrentText(QStringLiteral("Página Inteira"));
                check(w.ppViewer1->zoomSetting() == PageViewer::ZoomSetting::WholePage, QStringLiteral("whole page"));
                w.AdrockComboBox1->setCurrentText(QStringLiteral("50%"));
                check(w.ppViewer1->zoomPercentage() == 50, QStringLiteral("50%"));
            }
            check(page->hasFocus(), QStringLiteral("the zoom list hands the focus back to the page field"));
            QTest::keyClick(&w, Qt::Key_Z, Qt::ControlModifier);
            check(w.AdrockComboBox1->hasFocus(), QStringLiteral("Ctrl+Z"));
            QTest::keyClick(&w, Qt::Key_G, Qt::ControlModifier);
            check(page->hasFocus(), QStringLiteral("Ctrl+G"));
            QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
            // One call shows that the shortcut fired once. The dialog answers false, so nothing is
            // printed and the window stays open for the remaining checks.
            check(dialog->calls == 1 && dialog->seenPageCount == 3, QStringLiteral("Ctrl+P prints through the dialog"));
            // Four-digit page numbers fit the field.
            page->selectAll();
            QTest::keyClicks(page, QStringLiteral("4454"));
            check(page->text() == QStringLiteral("4454"), QStringLiteral("four digits: ") + page->text());
            QTest::keyClick(page, Qt::Key_Return);
            // 4454 is accepted as text although the report has 3 pages; Enter then limits the
            // target to page 3.
            check(w.ppViewer1->absolutePageNo() == 3, QStringLiteral("a page past the end: the last one"));
            // Escape closes the window, which ends the modal loop and lets Execute return below.
            QTest::keyClick(page, Qt::Key_Escape);
            return true;
        }
        return true;
    });
    w.Execute(&r.rep);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("; ")).toStdString();
    // Exactly one pass through the script: 0 would mean that the checks never ran, and an empty
    // failure list alone would not reveal that.
    EXPECT_EQ(stage, 1);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QStringLiteral("; ")).toStdString();
    EXPECT_GE(messages_->beeps(), 1) << "the Enter character reaches the page field and is refused";
}

// The page field has the focus most of the time (after opening, after each
// zoom change, after Ctrl+G): Ctrl+Z typed there still reaches the window's
// zoom list. A pasted fraction is no page: the conversion message, and the
// viewer stays where it was; a whole number pasted goes to its page.
TEST_F(Preview, CtrlZFromThePageFieldAndAPastedFractionThatIsNoPage)
{
    NumberedReport r(150);
    TF_Preview w;
    w.resize(900, 700);
    QStringList failures;
    auto check = [&](bool ok, const QString& what) {
        if (!ok)
            failures << what;
    };
    bool done = false;
    driveWhileShown(w, [&] {
        // The flag is set before the script starts, so a further tick returns at once instead of
        // repeating it. It also tells the test afterwards that the script was reached.
        if (!w.Executed || done)
            return done;
        done = true;
        TNumEdit* page = w.NumEdit1;
        // The native window exists only once the widget has been shown, so it is fetched inside
        // the step. Keys sent to it go to whichever widget has the focus, and an edit field may
        // claim Ctrl+Z as its own undo before a window shortcut sees it; keys sent straight to the
        // main widget would bypass that.
        QWindow* window = w.windowHandle();
        check(page->hasFocus(), QStringLiteral("page field focused after opening"));
        // Typed where the focus is, as the window system delivers it.
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        check(w.AdrockComboBox1->hasFocus(), QStringLiteral("Ctrl+Z from the page field"));
        w.AdrockComboBox1->setCurrentText(QStringLiteral("50%"));
        check(page->hasFocus(), QStringLiteral("the zoom change hands the focus back"));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        check(w.AdrockComboBox1->hasFocus(), QStringLiteral("Ctrl+Z after a zoom change"));
        QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);
        check(page->hasFocus(), QStringLiteral("Ctrl+G"));
        QTest::keyClick(window, Qt::Key_Z, Qt::ControlModifier);
        check(w.AdrockComboBox1->hasFocus(), QStringLiteral("Ctrl+Z after Ctrl+G"));
        QTest::keyClick(window, Qt::Key_G, Qt::ControlModifier);

        w.SpeedButton5->click();
        // Page 2 is the telling place to start: dropping the comma gives 26, limited to page 3,
        // and rounding 2.6 also gives 3, so either would move the viewer. Truncating to 2 would
        // not, which is why the error message is checked as well.
        check(w.ppViewer1->absolutePageNo() == 2, QStringLiteral("on page 2"));
        QGuiApplication::clipboard()->setText(QStringLiteral("2,6"));
        page->selectAll();
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        check(page->text() == QStringLiteral("2,6"), QStringLiteral("pasted: ") + page->text());
        QTest::keyClick(window, Qt::Key_Return);
        check(w.ppViewer1->absolutePageNo() == 2, QStringLiteral("still on page 2, not on page 26 (the last)"));
        check(errors_ == QStringList{QStringLiteral("'2,6' não é um valor inteiro válido.")},
              QStringLiteral("the conversion message: ") + errors_.join(QStringLiteral("; ")));
        QGuiApplication::clipboard()->setText(QStringLiteral("3"));
        page->selectAll();
        QTest::keyClick(window, Qt::Key_V, Qt::ControlModifier);
        QTest::keyClick(window, Qt::Key_Return);
        check(w.ppViewer1->absolutePageNo() == 3, QStringLiteral("a pasted whole number goes to its page"));
        QTest::keyClick(window, Qt::Key_Escape);
        return true;
    });
    w.Execute(&r.rep);
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(done);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("; ")).toStdString();
    // The fraction accounts for the single error; the whole number pasted after it must add none.
    EXPECT_EQ(errors_.size(), 1) << errors_.join(QStringLiteral("; ")).toStdString();
}

// Runs the same test with page caching on and off; the parameter is passed to setCachePages.
class PreviewCached : public Preview, public ::testing::WithParamInterface<bool> {};

TEST_P(PreviewCached, ShowsPageOneWhileGeneratingAndEscStopsAtOnce)
{
    const int total = 200000;
    NumberedReport r(total);
    r.rep.setCachePages(GetParam());
    // Each row takes a little while, so the whole report would take seconds.
    r.eachRow = [] {
        QElapsedTimer t;
        t.start();
        // Busy waiting of 20 microseconds a row: 200000 rows need at least 4 seconds, while the
        // first three pages, about 160 rows, are ready within milliseconds. That leaves ample time
        // to act during generation.
        while (t.nsecsElapsed() < 20000) {
        }
    };
    TF_Preview w;
    w.resize(900, 700);
    int stage = 0;
    QStringList failures;
    auto check = [&](bool ok, const QString& what) {
        if (!ok)
            failures << what;
    };
    driveWhileShown(w, [&] {
        // Acts only while pages are still being made and at least three exist, so there is a next
        // page to turn to. Each stage runs in a tick of its own, and more pages can arrive between
        // them.
        if (!w.isGenerating() || w.ppViewer1->pageCount() < 3)
            return false;
        switch (stage++) {
        case 0:
            check(w.ppViewer1->absolutePageNo() == 1 && w.ppViewer1->currentPage() != nullptr,
                  QStringLiteral("page 1 shown while generating"));
            check(w.NumEdit1->Value() == 1, QStringLiteral("page field 1"));
            check(w.L_Status->text().contains(QStringLiteral("gerando")), QStringLiteral("status: ") + w.L_Status->text());
            check(!w.B_Imprime->isEnabled(), QStringLiteral("no printing meanwhile"));
            w.SpeedButton5->click();
            check(w.ppViewer1->absolutePageNo() == 2 && w.NumEdit1->Value() == 2, QStringLiteral("paging meanwhile"));
            check(w.ppViewer1->currentPage() != nullptr && w.ppViewer1->currentPage()->number == 2,
                  QStringLiteral("page 2 is there"));
            return false;
        case 1:
            w.SpeedButton6->click();   // the last page made so far
            check(w.ppViewer1->currentPage() != nullptr
                      && w.ppViewer1->currentPage()->number == w.ppViewer1->absolutePageNo(),
                  QStringLiteral("the newest page is there"));
            check(w.NumEdit1->Value() == w.ppViewer1->absolutePageNo(), QStringLiteral("page field follows"));
            return false;
        default:
            QTest::keyClick(w.NumEdit1, Qt::Key_Escape);
            return true;
        }
    });
    w.Execute(&r.rep);
    EXPECT_TRUE(failures.isEmpty()) << failures.join(QStringLiteral("; ")).toStdString();
    // Three stages were entered, so the window was closed by the Escape of the last one and not
    // earlier.
    EXPECT_GE(stage, 3);
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.isGenerating());
    EXPECT_FALSE(w.Executed);
    // A quarter is 50000 rows, at least one second of row delays; a run that went on after Escape
    // would reach all 200000.
    EXPECT_LT(r.rowsLaidOut, total / 4) << "the generation stopped when the window closed";
    EXPECT_EQ(w.ppViewer1->pageCount(), 0);
    EXPECT_TRUE(w.B_Imprime->isEnabled());
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QStringLiteral("; ")).toStdString();

    // Shown again, it generates anew.
    r.eachRow = nullptr;
    r.rowsLaidOut = 0;
    NumberedReport small(60);
    driveWhileShown(w, [&] {
        if (!w.Executed)
            return false;
        w.close();
        return true;
    });
    w.Execute(&small.rep);
    EXPECT_EQ(small.rowsLaidOut, 60);
}

INSTANTIATE_TEST_SUITE_P(Pages, PreviewCached, ::testing::Values(true, false),
                         [](const auto& info) { return info.param ? "Cached" : "NotCached"; });

// An error while the pages are made ends the run once: the window closes
// and the error reaches Execute's caller (who shows it), not the window's own
// handlers, and nothing runs the report again. Shown again, it works.
TEST_F(Preview, AnEngineErrorClosesTheWindowOnceAndReachesTheCaller)
{
    NumberedReport r(300);
    // The count is raised before the hook runs, so the error comes at row 120, on the third page,
    // when two pages are already complete. The test is for equality: a second run of the report
    // would count on from 121 without throwing, and the final check for 120 would expose it.
    r.eachRow = [&r] {
        if (r.rowsLaidOut == 120)
            throw std::runtime_error("falha no relatório");
    };
    TF_Preview w;
    int raised = 0;
    try {
        // No step is armed here. If the error did not close the window, this call would not
        // return.
        w.Execute(&r.rep);
    } catch (const std::runtime_error& e) {
        ++raised;
        EXPECT_STREQ(e.what(), "falha no relatório");
    }
    EXPECT_EQ(raised, 1);
    EXPECT_FALSE(w.isVisible()) << "closed without a user's help";
    // Focus and show events after it run nothing.
    QApplication::processEvents();
    EXPECT_EQ(r.rowsLaidOut, 120);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QStringLiteral("; ")).toStdString();
    EXPECT_FALSE(w.Executed);
    EXPECT_EQ(w.ppViewer1->pageCount(), 0);
    EXPECT_FALSE(w.isGenerating());

    // The same report and window are used again, so the failed run must leave neither in a state
    // that prevents a full layout of 300 rows.
    r.eachRow = nullptr;
    r.rowsLaidOut = 0;
    driveWhileShown(w, [&] {
        if (!w.Executed)
            return false;
        w.close();
        return true;
    });
    w.Execute(&r.rep);
    EXPECT_EQ(r.rowsLaidOut, 300);
}

} // namespace

namespace {

// Pages made by hand, as a run delivers them: no report, no database.
report::Page paginaFeita(int n, int ruido = 0)
{
    report::Page p;
    p.number = n;
    report::TextPrimitive t;
    t.boxMm = QRectF(20, 20, 170, 8);
    t.text = QStringLiteral("Página feita à mão %1").arg(n);
    t.font = report::ReportFont{QStringLiteral("DejaVu Sans"), 10};
    p.primitives.emplace_back(t);
    if (ruido > 0) {
        // Text that does not compress: a few kilobytes stored per page.
        QString r;
        // Seeding with the page number makes the text differ from page to page yet stay the same
        // on every run. The state must not be zero, since the shifts and xors below would then
        // keep it at zero.
        quint32 x = 2463534242u + quint32(n);
        for (int i = 0; i < ruido; ++i) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            // The remainder is 0 to 89, so the characters run from 0x21 '!' to 0x7A 'z':
            // printable, without spaces.
            r += QChar(0x21 + x % 90);
        }
        report::TextPrimitive u = t;
        u.boxMm = QRectF(20, 40, 170, 8);
        u.text = r;
        p.primitives.emplace_back(u);
    }
    return p;
}

// Returns a producer that follows the order begin, pages numbered from 1, end, and reports the
// total as its result. Both arguments are captured by value, so the producer can be run after this
// function has returned.
report::PageProducer paginasFeitas(int total, int ruido = 0)
{
    return [total, ruido](report::PageRenderer& sink) {
        sink.begin(report::PageSetup());
        for (int n = 1; n <= total; ++n)
            sink.renderPage(paginaFeita(n, ruido));
        sink.end();
        return total;
    };
}

// Plays a user who accepts the dialog: it redirects the printer to a PDF file and returns true so
// that printing goes ahead.
class PrintToFile : public report::PrintDialogPresenter {
public:
    explicit PrintToFile(QString file) : file_(std::move(file)) {}
    bool exec(QPrinter& printer, int, bool, QWidget*) override
    {
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(file_);
        return true;
    }

private:
    QString file_;
};

QString programOutput(const QString& program, const QStringList& args)
{
    QProcess p;
    p.start(program, args);
    // Waits at most 30 seconds. A program that cannot be started gives an empty string, so the
    // checks on its output fail instead of the test hanging.
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Fed ready-made pages, the preview needs no report and no database: it shows
// them, pages, and Ctrl+P prints exactly those pages to a file through the
// project's PDF writer.
TEST_F(Preview, FedReadyMadePagesItShowsAndPrintsThemWithoutADatabase)
{
    // The folder is deleted with this object, so it has to live until the external tools have read
    // the file.
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("feitas.pdf"));
    TF_Preview w;
    w.resize(900, 700);
    w.ppViewer1->setPrintDialogPresenter(std::make_shared<PrintToFile>(file));
    QString status;
    driveWhileShown(w, [&] {
        if (!w.Executed)
            return false;
        // Read before the jump to the last page, since the status names the current page. Printing
        // from page 7 then shows that the whole set is printed, whatever page is displayed.
        status = w.L_Status->text();
        w.SpeedButton6->click();
        QTest::keyClick(&w, Qt::Key_P, Qt::ControlModifier);
        QTest::keyClick(&w, Qt::Key_Escape);
        return true;
    });
    w.Execute(paginasFeitas(7));
    EXPECT_EQ(status, QStringLiteral("Página 1 de 7"));
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(QStringLiteral("; ")).toStdString();
    const QString info = programOutput(QStringLiteral("pdfinfo"), {file});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+7\\n")))) << info.toStdString();
    EXPECT_FALSE(info.contains(QRegularExpression(QStringLiteral("Producer:.*Qt")))) << info.toStdString();
    const QString text = programOutput(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    // pdftotext ends each page with a form feed, so 7 pages usually split into 8 pieces, the last
    // one empty. Hence at least 7 are required, and the assertion stops the test before the loop
    // could index past the end.
    const QStringList pages = text.split(QLatin1Char('\f'));
    ASSERT_GE(pages.size(), 7);
    for (int n = 1; n <= 7; ++n)
        EXPECT_TRUE(pages[n - 1].contains(QStringLiteral("Página feita à mão %1").arg(n))) << pages[n - 1].toStdString();
}

// The page store's folder fills up while the pages are made (every page
// spilled): the run ends with the message naming the folder, the window
// closes, no page was shown under another number, the folder holds nothing.
TEST_F(Preview, AFullPageFolderEndsTheRunWithItsMessageAndLeavesNothing)
{
    QTemporaryDir base;
    const QString folder = base.filePath(QStringLiteral("tmpfs"));
    ASSERT_TRUE(QDir().mkpath(folder));
    if (QProcess::execute(QStringLiteral("mount"), {QStringLiteral("-t"), QStringLiteral("tmpfs"), QStringLiteral("-o"),
                                                    QStringLiteral("size=64k"), QStringLiteral("tmpfs"), folder})
        != 0)
        GTEST_SKIP() << "mounting a small tmpfs needs root";
    // Created only after the mount has succeeded, so a skipped test unmounts nothing. Destruction
    // runs in reverse order: first the window, then the unmount, then the temporary folder that
    // contains the mount point.
    struct Unmount {
        QString folder;
        ~Unmount() { QProcess::execute(QStringLiteral("umount"), {folder}); }
    } unmount{folder};
    const QByteArray tmpBefore = qgetenv("TMPDIR");
    const QByteArray limitBefore = qgetenv("KORVA_PREVIEW_MEMORY_KB");
    // Both variables are set before the window is built, so the page store finds the small folder
    // and a memory limit of 0 whenever it reads them.
    qputenv("TMPDIR", folder.toLocal8Bit());
    qputenv("KORVA_PREVIEW_MEMORY_KB", "0");
    TF_Preview w;
    w.resize(900, 700);
    QStringList wrong;
    // Each announced page must be readable at that moment and carry the announced number; a page
    // lost when the folder filled up would be recorded here.
    QObject::connect(w.ppViewer1, &PageViewer::pageChanged, &w, [&](int n) {
        const report::Page* p = w.ppViewer1->currentPage();
        if (!p || p->number != n)
            wrong << QString::number(n);
    });
    QString message;
    try {
        // 300 pages of 3000 random characters are about 900000 characters against 64 KB of space,
        // so the folder is full long before the last page. No step closes the window; the failure
        // has to.
        w.Execute(paginasFeitas(300, 3000));
    } catch (const report::ReportError& e) {
        message = e.message();
    }
    qputenv("TMPDIR", tmpBefore);
    // A null value means that the variable did not exist before, which differs from existing but
    // empty.
    if (limitBefore.isNull())
        qunsetenv("KORVA_PREVIEW_MEMORY_KB");
    else
        qputenv("KORVA_PREVIEW_MEMORY_KB", limitBefore);
    EXPECT_EQ(message, QStringLiteral("Sem espaço para guardar as páginas da visualização em %1.")
                           .arg(QDir::toNativeSeparators(folder)));
    EXPECT_FALSE(w.isVisible());
    EXPECT_FALSE(w.Executed);
    EXPECT_TRUE(wrong.isEmpty()) << wrong.join(' ').toStdString();
    EXPECT_EQ(w.ppViewer1->pageCount(), 0);
    // Looks for hidden entries too, and does so while the small file system is still mounted;
    // after unmounting, the bare mount point would be empty in any case.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden).isEmpty());
}

} // namespace
