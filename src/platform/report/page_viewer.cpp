#include "page_viewer.h"

#include "printer_renderer.h"

#include <QLineEdit>
#include <QPaintEvent>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <QScrollBar>
#include <QWheelEvent>

#include <cstdlib>

namespace korva::report {

PageViewer::PageViewer(QWidget* parent)
    : QAbstractScrollArea(parent), painter_(std::make_unique<PagePainter>())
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

void PageViewer::setReport(Report* report)
{
    if (generating_)
        throw ReportError(QStringLiteral("O relatório está sendo gerado."));
    report_ = report;
    pages_.clear();
    store_.reset();
    generated_ = false;
    pageCount_ = 0;
    current_ = 0;
    updateScrollBars();
    viewport()->update();
}

void PageViewer::releasePages()
{
    if (generating_)
        throw ReportError(QStringLiteral("O relatório está sendo gerado."));
    pages_.clear();
    store_.reset();
    generated_ = false;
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
    if (text == status_)
        return;
    status_ = text;
    emit statusTextChanged(status_);
}

bool PageViewer::generate()
{
    if (!report_)
        throw ReportError(QStringLiteral("O visualizador de páginas não tem relatório para mostrar."));
    if (generating_)
        throw ReportError(QStringLiteral("O relatório já está sendo gerado."));
    pages_.clear();
    store_.reset();
    generated_ = false;
    pageCount_ = 0;
    current_ = 0;
    viewport()->update();
    setStatus(tr("Gerando o relatório..."));
    const bool keepAll = report_->cachePages();
    if (!keepAll)
        store_ = std::make_unique<PageStore>();
    bool stopped = false;
    generating_ = true;
    try {
        const int made = generatePages(*report_, [this, keepAll, &stopped](Page&& p) {
            const int n = p.number;
            // Without a cache every page goes to the store, and only page 1,
            // the pages next to the one shown and the newest page stay unpacked.
            if (!keepAll)
                store_->append(p);
            pages_.emplace(n, std::move(p));
            pageCount_ = n;
            if (!keepAll)
                keepNear(current_);
            if (!progress_)
                return true;
            if (n == 1)
                showPage(1);
            else
                setStatus(tr("Página %1 de %2 - gerando o relatório...").arg(current_).arg(pageCount_));
            if (!progress_(n)) {
                stopped = true;
                return false;
            }
            return true;
        });
        generating_ = false;
        if (!stopped)
            pageCount_ = made;
    } catch (...) {
        generating_ = false;
        pages_.clear();
        store_.reset();
        pageCount_ = 0;
        current_ = 0;
        setStatus(QString());
        viewport()->update();
        throw;
    }
    if (stopped) {
        pages_.clear();
        store_.reset();
        pageCount_ = 0;
        current_ = 0;
        setStatus(QString());
        viewport()->update();
        return false;
    }
    generated_ = true;
    const int shown = current_ > 0 ? current_ : 1;
    if (!keepAll)
        keepNear(shown);
    current_ = 0;
    showPage(shown);
    return true;
}

const Page* PageViewer::currentPage() const
{
    auto it = pages_.find(current_);
    return it == pages_.end() ? nullptr : &it->second;
}

const Page* PageViewer::fetchPage(int page)
{
    auto it = pages_.find(page);
    if (it != pages_.end())
        return &it->second;
    if (!store_ || page < 1 || page > store_->count())
        return nullptr;
    // A page not cached: unpacked from the store, its neighbours kept.
    keepNear(page);
    return &pages_.emplace(page, store_->page(page)).first->second;
}

void PageViewer::showPage(int page)
{
    if ((!generated_ && !generating_) || pageCount_ == 0)
        return;
    page = std::clamp(page, 1, pageCount_);
    const bool changed = page != current_;
    fetchPage(page);
    current_ = page;
    updateScrollBars();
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
    return report_ ? report_->pageSetup().pageSizeMm() : QSizeF(210, 297);
}

double PageViewer::scale() const
{
    const QSizeF mm = pageSizeMm();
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
    viewport()->update();
}

void PageViewer::wheelEvent(QWheelEvent* e)
{
    const int dy = e->angleDelta().y();
    QScrollBar* v = verticalScrollBar();
    const bool down = dy < 0 && v->value() >= v->maximum() && current_ > 0 && current_ < pageCount_;
    const bool up = dy > 0 && v->value() <= v->minimum() && current_ > 1;
    if ((e->modifiers() & Qt::ControlModifier) || !(down || up)) {
        wheelRest_ = 0;
        QAbstractScrollArea::wheelEvent(e);
        return;
    }
    e->accept();
    if ((wheelRest_ < 0) != (dy < 0))
        wheelRest_ = 0;
    wheelRest_ += dy;
    if (std::abs(wheelRest_) < QWheelEvent::DefaultDeltasPerStep)
        return;
    wheelRest_ = 0;
    if (down) {
        showPage(current_ + 1);   // at its top
    } else {
        showPage(current_ - 1);
        v->setValue(v->maximum());
    }
}

bool PageViewer::print()
{
    if (!report_)
        throw ReportError(QStringLiteral("O visualizador de páginas não tem relatório para imprimir."));
    if (generating_)
        return false;   // the report is being laid out for the screen
    const ReportOutput output = output_.value_or(ReportOutput());
    std::unique_ptr<QPrinter> own;
    QPrinter* printer = output.printer();
    if (!printer) {
        own = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer = own.get();
    }
    printer->setPrintRange(QPrinter::AllPages);
    printer->setFromTo(0, 0);
    std::shared_ptr<PrintDialogPresenter> dialog = dialog_ ? dialog_ : output.printDialogPresenter();
    if (!dialog)
        dialog = std::make_shared<QtPrintDialogPresenter>();
    dialog->proposeFileName(output.fileName());
    if (output.showPrintDialog() && !dialog->exec(*printer, pageCount_, output.allowPrintToFile(), this))
        return false;
    PrinterRenderer renderer(*printer);
    if (generated_ && report_->cachePages() && int(pages_.size()) == pageCount_) {
        renderer.begin(report_->pageSetup());
        for (const auto& [n, page] : pages_)
            renderer.renderPage(page);
        renderer.end();
    } else if (generated_ && store_ && store_->count() == pageCount_) {
        // The pages shown, from the store: the report's data is not read again.
        renderer.begin(report_->pageSetup());
        for (int n = 1; n <= pageCount_; ++n)
            renderer.renderPage(store_->page(n));
        renderer.end();
    } else {
        renderReport(*report_, renderer);
    }
    return true;
}

bool QtPrintDialogPresenter::exec(QPrinter& printer, int pageCount, bool allowPrintToFile, QWidget* parent)
{
    QPrintDialog dlg(&printer, parent);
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
