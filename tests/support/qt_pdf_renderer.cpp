/*
 * Writes report pages to a PDF file through Qt's QPdfWriter, with one QPainter kept active across
 * all the pages. The calls go begin(), renderPage() for each page, then end(). begin() opens the
 * output and prepares the writer, but the painter starts only with the first page, because the
 * sheet size must be known by then. The painter draws on the writer and the writer sends its bytes
 * to the file, so they are closed in that order, and the file is committed last. Destroying the
 * renderer before end() cancels the output instead.
 */
#include "qt_pdf_renderer.h"

#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <platform/file/output_file.h>

namespace korva::report {

namespace {
// Turns a page setup into a Qt layout whose full sheet has the measured size. Qt describes a sheet
// by its upright size plus an orientation, so a wide page is turned upright first: 297 x 210 mm
// becomes 210 x 297 with Landscape, which Qt lays out as 297 x 210 again.
QPageLayout layoutFor(const PageSetup& s)
{
    // The page size goes in as it lies, so the sheet is exactly what the
    // layout used; margins are part of the page content.
    const QSizeF sz = s.pageSizeMm();
    // A square page counts as portrait, where no swap is needed.
    const bool landscape = sz.width() > sz.height();
    // ExactMatch keeps Qt from replacing the size by a standard one that is merely close, which
    // would make the sheet differ from the one the layout was computed for.
    const QPageSize ps(landscape ? sz.transposed() : sz, QPageSize::Millimeter, QString(), QPageSize::ExactMatch);
    // With zero margins the painter's origin is the corner of the sheet; any other margin would
    // shift the content, which already includes its own.
    return QPageLayout(ps, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}
} // namespace

// Keeps the name and title only; the file is not opened until begin(), so a bad path shows up
// there.
QtPdfRenderer::QtPdfRenderer(QString fileName, QString title) : fileName_(std::move(fileName)), title_(std::move(title)) {}

// Covers a renderer dropped halfway, for instance by an exception between begin() and end(). After
// a completed end() all three pointers are null and nothing is left to do here.
QtPdfRenderer::~QtPdfRenderer()
{
    // Cancelled before the painter is ended, because ending it still makes Qt write the closing
    // parts of the PDF to this device.
    if (file_)
        file_->cancelWriting();
    // The painter exists from begin() on but is active only once a page was started; ending an
    // inactive painter makes Qt print a warning.
    if (painter_ && painter_->isActive())
        painter_->end();
    // From here the order is that of use: the painter holds the writer and the writer holds a
    // plain pointer to the file, so each goes before what it depends on.
    painter_.reset();
    writer_.reset();
    file_.reset();
}

// Throws ReportError if the file can't be opened. On a new renderer writer_ is then still null, so
// a later renderPage() throws and end() does nothing.
void QtPdfRenderer::begin(const PageSetup& setup)
{
    file_ = std::make_unique<file::OutputFile>(fileName_);
    if (!file_->open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName_, file_->errorString()));
    writer_ = std::make_unique<QPdfWriter>(file_.get());
    // The resolution fixes how many device units make an inch, and renderPage() derives its scale
    // from the same constant; the two must stay equal or the content no longer fits the sheet.
    writer_->setResolution(kResolution);
    writer_->setCreator(QStringLiteral("Korva"));
    if (!title_.isEmpty())
        writer_->setTitle(title_);
    // Each page sets its own layout again, so this one shapes the sheet only when end() comes
    // without any page drawn.
    writer_->setPageLayout(layoutFor(setup));
    // Created but not started: starting it on the writer opens the first sheet at once, with
    // whatever layout is set at that moment.
    painter_ = std::make_unique<QPainter>();
    firstPage_ = true;
}

// Draws one page on a sheet of its own size, so portrait and landscape pages can follow each other
// in one file.
void QtPdfRenderer::renderPage(const Page& page)
{
    // The writer is null before begin() and again after end(), so both kinds of misplaced call end
    // here with an error.
    if (!writer_)
        throw ReportError(QStringLiteral("O arquivo PDF não foi aberto."));
    // Starting the painter already opens the first sheet, so newPage() is left out here; calling
    // it too would put an empty page at the front.
    if (firstPage_) {
        writer_->setPageLayout(layoutFor(page.setup));
        if (!painter_->begin(writer_.get()))
            throw ReportError(QStringLiteral("Não foi possível desenhar no arquivo PDF \"%1\".").arg(fileName_));
        // Cleared only after the painter has really started, since end() relies on this flag to
        // know whether it still has to start it.
        firstPage_ = false;
    } else {
        // The layout must be set before newPage(), as the sheet takes its size when it is opened.
        writer_->setPageLayout(layoutFor(page.setup));
        writer_->newPage();
    }
    // Page coordinates are in millimetres, and this factor gives device units per millimetre: a
    // resolution of 1200 would give 1200 / 25.4, about 47.24.
    pagePainter_.paint(*painter_, page, kResolution / 25.4);
}

// Finishes the PDF and puts the file in place, or throws ReportError if that fails. Without a
// begin(), or when called a second time, it returns without doing anything.
void QtPdfRenderer::end()
{
    if (!writer_)
        return;
    // The empty sheet gets the size passed to begin(), the only layout set so far.
    if (firstPage_) {
        // No page at all: still a valid document of one empty page.
        painter_->begin(writer_.get());
    }
    // Ending the painter makes Qt write the rest of the document, so it has to come before the
    // commit, while the writer and the file still exist.
    painter_->end();
    painter_.reset();
    // Gone before the commit, so nothing holds the device any more. It also marks the renderer as
    // closed, even when the commit below fails.
    writer_.reset();
    if (!file_->commit()) {
        // The message is copied first, because the next line destroys the object that supplies it.
        const QString err = file_->errorString();
        file_.reset();
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName_, err));
    }
    // A null file tells the destructor that there is nothing left to cancel.
    file_.reset();
}

} // namespace korva::report
