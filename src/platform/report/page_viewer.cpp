/*
 * Shows a report's pages in a scroll area while they are still being generated, and keeps them for
 * paging and printing. The nested Sink takes each new page, puts it into the compressed store and
 * then into pages_, a small cache of unpacked pages. Page changes go through showPage(), which
 * loads the page into the cache, makes it current and updates scroll bars, status and signal;
 * paintEvent() draws only what the cache holds. replayPages() sends the stored pages to another
 * renderer, which is how print() works without laying out the report again.
 */
#include "page_viewer.h"

#include "report_output_print.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace korva::report {

// Feeds a generation run into the viewer: begin() empties it and opens a new store, renderPage()
// adds pages, and end() marks the set complete, which replayPages() and print() require.
class PageViewer::Sink : public PageRenderer {
public:
    explicit Sink(PageViewer& v) : v_(v) {}
    void begin(const PageSetup&) override
    {
        // Must come first: it also clears generating_ and drops the store, both set just below.
        v_.releasePages();
        v_.store_ = std::make_unique<PageStore>();
        v_.generating_ = true;
        v_.setStatus(PageViewer::tr("Gerando o relatório..."));
    }
    void renderPage(const Page& page) override
    {
        // releasePages() during a run clears this flag and the store, so a page arriving
        // afterwards is refused before the store is touched.
        if (!v_.generating_)
            throw ReportError(QStringLiteral("Uma página chegou ao visualizador fora de uma geração."));
        // Checked when it is kept: a page that cannot be kept ends the run.
        v_.store_->append(page);
        const int n = page.number;
        // Set before keepNear(), which spares the page with this number. With page 1 shown, the
        // arrival of page 5 leaves 1, 2 and 5 unpacked and drops 4.
        v_.pageCount_ = n;
        v_.pages_.insert_or_assign(n, page);
        v_.keepNear(v_.current_);
        // The first page is shown at once; later ones change only the status, so the reader stays
        // on the chosen page.
        if (n == 1)
            v_.showPage(1);
        else
            v_.setStatus(PageViewer::tr("Página %1 de %2 - gerando o relatório...").arg(v_.current_).arg(n));
    }
    void end() override
    {
        v_.generating_ = false;
        v_.generated_ = true;
        // current_ is still 0 after a run without pages; showPage() then returns at once and the
        // status is set below.
        const int shown = v_.current_ > 0 ? v_.current_ : 1;
        v_.keepNear(shown);
        v_.showPage(shown);   // the status without "gerando"; no page change
        if (v_.pageCount_ == 0)
            v_.setStatus(PageViewer::tr("O relatório não tem páginas."));
    }

private:
    PageViewer& v_;
};

PageViewer::PageViewer(QWidget* parent)
    : QAbstractScrollArea(parent), sink_(std::make_unique<Sink>(*this)), painter_(std::make_unique<PagePainter>())
{
    background_ = palette().color(QPalette::Dark);
    pageColor_ = palette().color(QPalette::Base);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    setFocusPolicy(Qt::StrongFocus);
}

PageViewer::~PageViewer() = default;

PageRenderer& PageViewer::sink()
{
    return *sink_;
}

void PageViewer::releasePages()
{
    pages_.clear();
    store_.reset();
    generated_ = false;
    generating_ = false;
    pageCount_ = 0;
    current_ = 0;
    updateScrollBars();
    viewport()->update();
}

void PageViewer::keepNear(int page)
{
    // Unpacked: page 1, the pages next to `page` and the newest page.
    for (auto it = pages_.begin(); it != pages_.end();) {
        const int k = it->first;
        if (k != 1 && k != pageCount_ && std::abs(k - page) > 1)
            it = pages_.erase(it);
        else
            ++it;
    }
}

void PageViewer::setStatus(const QString& text)
{
    // Setting the same text again emits no signal.
    if (text == status_)
        return;
    status_ = text;
    emit statusTextChanged(status_);
}

// Reads from the store, not the cache, which holds only a few pages. A page that cannot be read
// back throws, and sink.end() is then not reached.
int PageViewer::replayPages(PageRenderer& sink) const
{
    if (!generated_ || !store_ || store_->count() != pageCount_)
        throw ReportError(QStringLiteral("O visualizador não tem todas as páginas do relatório."));
    // A report without pages still gets begin() and end(), with a default sheet.
    sink.begin(pageCount_ > 0 ? store_->page(1).setup : PageSetup());
    for (int n = 1; n <= pageCount_; ++n)
        sink.renderPage(store_->page(n));   // its number and checksum checked
    sink.end();
    return pageCount_;
}

const Page* PageViewer::currentPage() const
{
    auto it = pages_.find(current_);
    return it == pages_.end() ? nullptr : &it->second;
}

// The pointer leads into the cache and holds only until keepNear() or releasePages() drops that
// entry. Null means that there is no such page.
const Page* PageViewer::fetchPage(int page)
{
    auto it = pages_.find(page);
    if (it != pages_.end())
        return &it->second;
    if (!store_ || page < 1 || page > store_->count())
        return nullptr;
    // The store gives page `page` or throws: never another page.
    // A page not cached: unpacked from the store, its neighbours kept.
    keepNear(page);
    return &pages_.emplace(page, store_->page(page)).first->second;
}

void PageViewer::showPage(int page)
{
    if ((!generated_ && !generating_) || pageCount_ == 0)
        return;
    // Paging past either end stays there: nextPage() on page 10 of 10 asks for 11, gets 10 and
    // counts as no change.
    page = std::clamp(page, 1, pageCount_);
    const bool changed = page != current_;
    try {
        fetchPage(page);
    } catch (const ReportError& e) {
        // A page that does not come back as itself is not shown at all
        // (paging runs from the wheel too, where nothing may throw).
        setStatus(e.message());
        return;
    }
    // Comes before updateScrollBars(), which takes the sheet size from the current page.
    current_ = page;
    updateScrollBars();
    // Showing the same page again, as end() does, leaves the reader's scroll position alone.
    if (changed)
        verticalScrollBar()->setValue(0);
    viewport()->update();
    if (generating_)
        setStatus(tr("Página %1 de %2 - gerando o relatório...").arg(current_).arg(pageCount_));
    else
        setStatus(tr("Página %1 de %2").arg(current_).arg(pageCount_));
    if (changed)
        emit pageChanged(current_);
}

void PageViewer::firstPage() { showPage(1); }
void PageViewer::priorPage() { showPage(current_ - 1); }
void PageViewer::nextPage() { showPage(current_ + 1); }
void PageViewer::lastPage() { showPage(pageCount_); }
void PageViewer::gotoPage(int page) { showPage(page); }

void PageViewer::setZoomSetting(ZoomSetting z)
{
    zoom_ = z;
    updateScrollBars();
    viewport()->update();
}

void PageViewer::setZoomPercentage(int percent)
{
    percent_ = std::clamp(percent, 1, 1000);
    zoom_ = ZoomSetting::Percentage;
    updateScrollBars();
    viewport()->update();
}

QSizeF PageViewer::pageSizeMm() const
{
    if (const Page* p = currentPage())
        return p->sizeMm();
    // Without a page a default sheet stands in, so that scale() has a size to divide by.
    return PageSetup().pageSizeMm();
}

// Pixels per millimetre for the current zoom. With 600 x 600 px free, a portrait A4 sheet gets
// 2.86 by page width and 2.02 as a whole page; 100 percent at 96 dpi gives 3.78.
double PageViewer::scale() const
{
    const QSizeF mm = pageSizeMm();
    // At least 10 px, so a tiny window cannot make the scale zero or negative.
    const double availW = std::max(10, viewport()->width() - 2 * deadSpace_);
    const double availH = std::max(10, viewport()->height() - 2 * deadSpace_);
    switch (zoom_) {
    case ZoomSetting::PageWidth:
        return availW / mm.width();
    case ZoomSetting::WholePage:
        return std::min(availW / mm.width(), availH / mm.height());
    case ZoomSetting::Percentage:
        return percent_ / 100.0 * logicalDpiX() / 25.4;
    }
    return 1.0;
}

void PageViewer::updateScrollBars()
{
    const QSizeF mm = pageSizeMm();
    const double s = scale();
    const int contentW = int(mm.width() * s) + 2 * deadSpace_;
    const int contentH = int(mm.height() * s) + 2 * deadSpace_;
    const QSize vp = viewport()->size();
    horizontalScrollBar()->setPageStep(vp.width());
    verticalScrollBar()->setPageStep(vp.height());
    // Content 1,000 px wide in a window of 800 scrolls from 0 to 200; content that fits gets the
    // range 0 to 0, which paintEvent() takes as the sign to centre the page.
    horizontalScrollBar()->setRange(0, std::max(0, contentW - vp.width()));
    verticalScrollBar()->setRange(0, std::max(0, contentH - vp.height()));
}

void PageViewer::paintEvent(QPaintEvent*)
{
    QPainter p(viewport());
    p.fillRect(viewport()->rect(), background_);
    const Page* page = currentPage();
    if (!page)
        return;
    const double s = scale();
    const QSizeF sz = page->sizeMm() * s;
    double x = deadSpace_ - horizontalScrollBar()->value();
    if (horizontalScrollBar()->maximum() == 0)
        x = std::max(double(deadSpace_), (viewport()->width() - sz.width()) / 2.0);
    const double y = deadSpace_ - verticalScrollBar()->value();
    p.translate(x, y);
    // The paper is filled here in the palette's colour, so paint() is called without its own white
    // fill.
    p.fillRect(QRectF(QPointF(0, 0), sz), pageColor_);
    painter_->paint(p, *page, s);
}

void PageViewer::resizeEvent(QResizeEvent* e)
{
    QAbstractScrollArea::resizeEvent(e);
    updateScrollBars();
}

void PageViewer::scrollContentsBy(int, int)
{
    // paintEvent() reads the scroll bars itself, so a repaint is enough to move the page.
    viewport()->update();
}

// Scrolls within the page and turns it once the wheel goes on past the top or bottom edge. When
// the whole page fits, both edges are reached at once and the wheel turns pages directly.
void PageViewer::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    QScrollBar* v = verticalScrollBar();
    const bool down = dy < 0 && v->value() >= v->maximum() && current_ > 0 && current_ < pageCount_;
    const bool up = dy > 0 && v->value() <= v->minimum() && current_ > 1;
    // Ordinary scrolling forgets the collected movement, so a page turn needs a full step made at
    // the edge.
    if ((e->modifiers() & Qt::ControlModifier) || !(down || up)) {
        wheelRest_ = 0;
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    e->accept();
    // Movement collected in one direction does not count for the other.
    if ((wheelRest_ < 0) != (dy < 0))
        wheelRest_ = 0;
    wheelRest_ += dy;
    // Fine-grained wheels send parts of a step (120): deltas of 50 turn the page at the third, and
    // the surplus of 30 is dropped.
    if (std::abs(wheelRest_) < QWheelEvent::DefaultDeltasPerStep)
        return;
    wheelRest_ = 0;
    if (down) {
        showPage(current_ + 1);   // at its top
    } else {
        showPage(current_ - 1);
        // Going back lands at the foot of the previous page. It must follow showPage(), which
        // scrolls to the top and sets the new range.
        v->setValue(v->maximum());
    }
}

bool PageViewer::print(const PageFollower& follower)
{
    if (!generated_)
        throw ReportError(QStringLiteral("O relatório ainda não tem todas as páginas para imprimir."));
    SendOptions options;
    options.dialogParent = this;
    options.pageCount = pageCount_;
    options.follower = follower;
    options.title = title_;
    // A copy, so that choosing the printer and a dialog here leaves output_ as it was set.
    ReportOutput output = output_.value_or(ReportOutput());
    output.setDeviceType(DeviceType::Printer);
    // The viewer's own presenter wins over the output's; Qt's dialog is used when neither is set.
    if (dialog_)
        output.setPrintDialogPresenter(dialog_);
    else if (!output.printDialogPresenter())
        output.setPrintDialogPresenter(std::make_shared<QtPrintDialogPresenter>());
    return sendPages([this](PageRenderer& sink) { return replayPages(sink); }, output, options);
}

bool QtPrintDialogPresenter::exec(QPrinter& printer, int pageCount, bool allowPrintToFile, QWidget* parent)
{
    QPrintDialog dlg(&printer, parent);
    // With no page count known, the range stays open up to 9999.
    dlg.setMinMax(1, pageCount > 0 ? pageCount : 9999);
    QAbstractPrintDialog::PrintDialogOptions opts = QAbstractPrintDialog::PrintPageRange
        | QAbstractPrintDialog::PrintShowPageSize;
    if (allowPrintToFile)
        opts |= QAbstractPrintDialog::PrintToFile;
    dlg.setOptions(opts);
    // Printing to a file proposes the report's own file name rather than the
    // document name in the current folder.
    if (allowPrintToFile && !proposedFileName().isEmpty())
        if (auto* name = dlg.findChild<QLineEdit*>(QStringLiteral("filename")))
            name->setText(proposedFileName());
    return dlg.exec() == QDialog::Accepted;
}

} // namespace korva::report
