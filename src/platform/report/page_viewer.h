#pragma once

#include "page.h"
#include "page_painter.h"
#include "page_store.h"
#include "report.h"
#include "report_output.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <functional>
#include <map>
#include <optional>
#include <memory>

namespace korva::report {

// Shows the generated pages of a report, one page at a time, with zoom and
// paging. Nothing is generated on construction or on setReport(): the owner
// calls generate() when it wants the pages (the preview window does it when
// its page field first gets the focus). Reports that cache their pages are
// kept whole as display lists; the others (long reports over streamed rows)
// are kept compactly in a PageStore (serialised, past a memory bound in a
// temporary file) with only the pages near the one shown unpacked, so that
// paging back needs neither the report's data nor a second layout. The pages
// go with the viewer, with setReport() and with releasePages().
// The scroll bars are the QAbstractScrollArea's own (verticalScrollBar(),
// horizontalScrollBar()); their singleStep is one line step.
class PageViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit PageViewer(QWidget* parent = nullptr);
    ~PageViewer() override;

    void setReport(Report* report);     // not owned; clears the pages shown
    Report* report() const { return report_; }

    // Lays the report out (all pages when cached; else counts them, keeping
    // the first) and shows page 1. Errors propagate (ReportError or what a
    // band handler raised); the viewer is then empty. Returns false when the
    // progress handler stopped it (the viewer is then empty too).
    bool generate();
    bool isGenerated() const { return generated_; }
    // Drops the pages made (the temporary file of the store included); the
    // viewer is then empty.
    void releasePages();

    // Called after each page that generate() lays out, with the number of
    // pages made so far; returning false stops the generation. Page 1 is
    // shown as soon as it is made and paging works among the pages made so
    // far, so a handler that lets the event loop run keeps the window alive
    // during a long report. Meanwhile the viewer neither prints nor generates
    // again (print() returns false, generate() throws).
    using ProgressHandler = std::function<bool(int pagesMade)>;
    void setProgressHandler(ProgressHandler handler) { progress_ = std::move(handler); }
    bool isGenerating() const { return generating_; }

    int pageCount() const { return pageCount_; }
    int absolutePageNo() const { return current_; }   // 0 when nothing is shown
    const Page* currentPage() const;

    // Zoom.
    ZoomSetting zoomSetting() const { return zoom_; }
    void setZoomSetting(ZoomSetting z);
    int zoomPercentage() const { return percent_; }
    void setZoomPercentage(int percent);   // also switches to ZoomSetting::Percentage
    double scale() const;                  // screen pixels per mm as shown now

    // Paging; the page number stays within the report's pages.
    void firstPage();
    void priorPage();
    void nextPage();
    void lastPage();
    void gotoPage(int page);

    // Prints the report on the printer of the output settings (its print
    // dialog and page range apply); false when the dialog was cancelled.
    bool print();
    // The printer, dialog and print-to-file settings print() uses (the
    // device type is not looked at: the viewer prints to a printer), given by
    // whoever shows the report; without them, a default QPrinter.
    void setOutput(const ReportOutput& o) { output_ = o; }
    void setPrintDialogPresenter(std::shared_ptr<PrintDialogPresenter> p) { dialog_ = std::move(p); }

    // Colours and margins of the display.
    void setBackgroundColor(const QColor& c) { background_ = c; viewport()->update(); }
    void setPageColor(const QColor& c) { pageColor_ = c; viewport()->update(); }
    void setDeadSpace(int pixels) { deadSpace_ = pixels; updateScrollBars(); }

    QString statusText() const { return status_; }

signals:
    void pageChanged(int absolutePageNo);
    void statusTextChanged(const QString& text);

protected:
    void paintEvent(QPaintEvent* e) override;
    void resizeEvent(QResizeEvent* e) override;
    void scrollContentsBy(int dx, int dy) override;
    // The wheel scrolls the page; turned on at the bottom of a page it goes
    // on to the top of the next one, at the top of a page back to the bottom
    // of the previous one. With Ctrl it does what the scroll area does.
    void wheelEvent(QWheelEvent* e) override;

private:
    void showPage(int page);
    const Page* fetchPage(int page);
    void keepNear(int page);
    void updateScrollBars();
    void setStatus(const QString& text);
    QSizeF pageSizeMm() const;

    Report* report_ = nullptr;
    bool generated_ = false;
    bool generating_ = false;
    ProgressHandler progress_;
    int pageCount_ = 0;
    int current_ = 0;
    std::map<int, Page> pages_;
    std::unique_ptr<PageStore> store_;   // every page made, when the report does not cache them
    ZoomSetting zoom_ = ZoomSetting::PageWidth;
    int percent_ = 100;
    QColor background_;
    QColor pageColor_;
    int deadSpace_ = 30;
    int wheelRest_ = 0;   // wheel turns not yet a whole step (fine-grained wheels, touchpads)
    QString status_;
    std::optional<ReportOutput> output_;
    std::shared_ptr<PrintDialogPresenter> dialog_;
    std::unique_ptr<PagePainter> painter_;
};

// The standard print dialog (QPrintDialog) as a presenter.
class QtPrintDialogPresenter : public PrintDialogPresenter {
public:
    bool exec(QPrinter& printer, int pageCount, bool allowPrintToFile, QWidget* parent) override;
};

} // namespace korva::report
