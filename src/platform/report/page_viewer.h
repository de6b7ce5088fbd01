#pragma once

#include "page.h"
#include "page_painter.h"
#include "page_renderer.h"
#include "page_store.h"
#include "report_output.h"

#include <QAbstractScrollArea>
#include <QColor>
#include <functional>
#include <map>
#include <optional>
#include <memory>

namespace korva::report {

// Shows the pages of a report, one page at a time, with zoom and paging. The
// viewer makes no pages and reads no data: whatever makes them (a report run,
// a report laid out, test pages) delivers them into sink(), which keeps each
// page compactly in a PageStore (serialised, past a memory bound in an
// unnamed spill file) with only the pages near the one shown unpacked, so
// that paging back needs neither the report's data nor a second layout.
// Page 1 shows as soon as it arrives and paging works among the pages
// arrived so far; the status line tells how far the pages have come.
// The scroll bars are the QAbstractScrollArea's own (verticalScrollBar(),
// horizontalScrollBar()); their singleStep is one line step.
class PageViewer : public QAbstractScrollArea {
    Q_OBJECT
public:
    enum class ZoomSetting { PageWidth, WholePage, Percentage };

    explicit PageViewer(QWidget* parent = nullptr);
    ~PageViewer() override;

    // Where pages are delivered: begin() drops the pages held and starts
    // anew, each page is stored and the view follows, end() makes the pages
    // complete. A page the store cannot keep throws ReportError from
    // renderPage() (the producer's run ends there).
    PageRenderer& sink();
    // Between the sink's begin() and end().
    bool isGenerating() const { return generating_; }
    // Every page arrived (the sink's end() came).
    bool isGenerated() const { return generated_; }
    // Drops the pages held (the spill file of the store included) and what
    // a run left half-way; the viewer is then empty.
    void releasePages();

    // Hands every page held, in order, to `sink` (begin, pages, end); the
    // pages come from the store, checked, without the report's data. Throws
    // ReportError unless isGenerated().
    int replayPages(PageRenderer& sink) const;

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

    // Prints the pages held on the printer of the output settings (its
    // print dialog and page range apply; a file always through the PDF
    // writer), `follower` told after every page; false when the dialog was
    // cancelled. Throws ReportError unless isGenerated(), PagesStopped when
    // the follower stopped it (no file is left then).
    bool print(const PageFollower& follower = {});
    // The printer, dialog and print-to-file settings print() uses (the
    // device type is not looked at: the viewer prints to a printer), given by
    // whoever shows the report; without them, a default QPrinter.
    void setOutput(const ReportOutput& o) { output_ = o; }
    // The title of a PDF file printed from the pages.
    void setTitle(const QString& title) { title_ = title; }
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
    class Sink;
    friend class Sink;
    void showPage(int page);
    const Page* fetchPage(int page);
    void keepNear(int page);
    void updateScrollBars();
    void setStatus(const QString& text);
    QSizeF pageSizeMm() const;

    bool generated_ = false;
    bool generating_ = false;
    int pageCount_ = 0;
    int current_ = 0;
    std::map<int, Page> pages_;          // unpacked: page 1, near the one shown, the newest
    std::unique_ptr<PageStore> store_;   // every page arrived
    std::unique_ptr<Sink> sink_;
    QString title_;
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
