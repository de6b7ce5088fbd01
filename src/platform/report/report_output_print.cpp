// Sending a report to its device. Kept apart from the rest of the output so
// that the engine itself needs no printer support (Qt PrintSupport brings
// Qt Widgets): the headless commands link without either.
#include "report_output_print.h"

#include "pdf_renderer.h"
#include "printer_renderer.h"
#include "report.h"
#include "report_types.h"

#include <QPrinter>
#include <memory>

namespace korva::report {

namespace {

// The pages of the range the print dialog chose, handed on to another renderer.
class PageRangeRenderer : public PageRenderer {
public:
    // A `from` of 0 or less turns the filter off, and every page passes.
    PageRangeRenderer(PageRenderer& target, int from, int to) : target_(target), from_(from), to_(to) {}
    void begin(const PageSetup& setup) override { target_.begin(setup); }
    void renderPage(const Page& page) override
    {
        // Compares the page's own number, not a count of calls: with 3 to 4, pages 3 and 4 pass
        // and keep those numbers.
        if (from_ <= 0 || (page.number >= from_ && page.number <= to_))
            target_.renderPage(page);
    }
    void end() override { target_.end(); }

private:
    PageRenderer& target_;
    int from_, to_;
};

} // namespace

// Settles the device, file name and print dialog before it runs the producer, so a cancelled
// dialog or a missing file name costs no page production.
bool sendPages(const PageProducer& producer, const ReportOutput& output, const SendOptions& options)
{
    switch (output.deviceType()) {
    case DeviceType::Screen:
        throw ReportError(QStringLiteral("Um relatório para a tela é mostrado no visualizador de páginas."));
    case DeviceType::PdfFile: {
        if (output.fileName().isEmpty())
            throw ReportError(QStringLiteral("Não foi informado o nome do arquivo PDF do relatório."));
        PdfRenderer pdf(output.fileName(), options.title);
        producePages(producer, pdf, options.follower, options.pageCount);
        return true;
    }
    case DeviceType::Printer: {
        // Holds the default printer until the function returns; a printer set on the output stays
        // with its owner.
        std::unique_ptr<QPrinter> own;
        QPrinter* printer = output.printer();
        if (!printer) {
            own = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer = own.get();
        }
        // The output's printer may be reused and still carry the range of an earlier job, so each
        // job starts from all pages.
        printer->setPrintRange(QPrinter::AllPages);
        printer->setFromTo(0, 0);
        if (!options.title.isEmpty())
            printer->setDocName(options.title);
        const std::shared_ptr<PrintDialogPresenter> dialog = output.printDialogPresenter();
        if (output.showPrintDialog() && dialog) {
            dialog->proposeFileName(output.fileName());
            if (!dialog->exec(*printer, options.pageCount, output.allowPrintToFile(), options.dialogParent))
                return false;
        }
        // Without a usable range both ends become 0, which PageRangeRenderer takes as all pages. A
        // range from 2 with no end (toPage() is 0) prints page 2 alone.
        const bool range = printer->printRange() == QPrinter::PageRange && printer->fromPage() > 0;
        const int from = range ? printer->fromPage() : 0;
        const int to = range ? (printer->toPage() > 0 ? printer->toPage() : from) : 0;
        // Printing to a file writes the same file as the PDF device.
        if (printer->outputFormat() == QPrinter::PdfFormat) {
            if (printer->outputFileName().isEmpty())
                throw ReportError(QStringLiteral("Não foi informado o nome do arquivo PDF do relatório."));
            PdfRenderer pdf(printer->outputFileName(), options.title);
            PageRangeRenderer pages(pdf, from, to);
            // The follower sits in front of the range filter, so it also counts the pages left
            // out: 10 pages with range 3 to 4 still report 10 done.
            producePages(producer, pages, options.follower, options.pageCount);
            return true;
        }
        PrinterRenderer pr(*printer);
        producePages(producer, pr, options.follower, options.pageCount);
        return true;
    }
    }
    // Reached only by a device value outside the enum, since each case returns or throws.
    return false;
}

bool printReport(Report& report, const ReportOutput& output, QWidget* dialogParent)
{
    // pageCount stays 0 because the layout runs inside the producer, after the dialog; the dialog
    // and any follower see an unknown total.
    SendOptions options;
    options.dialogParent = dialogParent;
    options.title = report.name();
    // Capturing the report by reference works because sendPages() runs the producer before it
    // returns.
    return sendPages([&report](PageRenderer& sink) { return renderReport(report, sink); }, output, options);
}

} // namespace korva::report
