/*
 * Sends pages to a QPrinter through one QPainter that lives for the whole job. begin() must come
 * first, as it creates the painter, but the job itself starts with the first page inside the print
 * range. Each later page in range applies its own setup and then asks for a new sheet. A refusal
 * by the printer is thrown as ReportError.
 */
#include "printer_renderer.h"

#include "report_types.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPrinter>

namespace korva::report {

namespace {
void applySetup(QPrinter& printer, const PageSetup& s)
{
    const QSizeF sz = s.pageSizeMm();
    const bool landscape = sz.width() > sz.height();
    // The size is given upright and the orientation turns it: 297 x 210 mm is passed as 210 x 297
    // with Landscape. A square page counts as portrait.
    printer.setPageSize(QPageSize(landscape ? sz.transposed() : sz, QPageSize::Millimeter, QString(), QPageSize::FuzzyMatch));
    printer.setPageOrientation(landscape ? QPageLayout::Landscape : QPageLayout::Portrait);
    printer.setFullPage(true);
    printer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
}

bool inRange(const QPrinter& p, int page)
{
    if (p.printRange() != QPrinter::PageRange || p.fromPage() <= 0)
        return true;
    // With a first page and no last one, only that page prints: from 3, to 0 gives page 3 alone.
    const int to = p.toPage() > 0 ? p.toPage() : p.fromPage();
    return page >= p.fromPage() && page <= to;
}
} // namespace

PrinterRenderer::PrinterRenderer(QPrinter& printer) : printer_(printer)
{
    // Files are written by the PDF writer (sendPages), never by Qt's engine.
    if (printer.outputFormat() == QPrinter::PdfFormat)
        throw ReportError(QStringLiteral("Um arquivo PDF é escrito pelo gerador de PDF do relatório, não pela impressora."));
}

PrinterRenderer::~PrinterRenderer()
{
    // Closes a job left open when end() was not reached, for instance after an exception.
    if (painter_ && painter_->isActive())
        painter_->end();
}

void PrinterRenderer::begin(const PageSetup& setup)
{
    applySetup(printer_, setup);
    painter_ = std::make_unique<QPainter>();
    firstPage_ = true;
}

void PrinterRenderer::renderPage(const Page& page)
{
    if (!inRange(printer_, page.number))
        return;
    if (firstPage_) {
        // The setup has to precede the painter's begin() or newPage(), which start the sheet with
        // it. Skipped pages leave firstPage_ set, so they cause no blank sheet.
        applySetup(printer_, page.setup);
        if (!painter_->begin(&printer_))
            throw ReportError(QStringLiteral("A impressora recusou o trabalho."));
        firstPage_ = false;
    } else {
        applySetup(printer_, page.setup);
        if (!printer_.newPage())
            throw ReportError(QStringLiteral("A impressora recusou uma nova página."));
    }
    // Paper offset: the painter's origin is the physical page corner (full page).
    pagePainter_.paint(*painter_, page, printer_.resolution() / 25.4);
}

void PrinterRenderer::end()
{
    // The painter is inactive if no page was in range.
    if (painter_ && painter_->isActive())
        painter_->end();
}

} // namespace korva::report
