#pragma once

#include "page.h"

#include <QString>
#include <functional>
#include <memory>

class QPrinter;
class QWidget;

namespace korva::report {

class PageRenderer;
class Report;

// Where a report goes out.
enum class DeviceType { Screen, Printer, PdfFile };
QString deviceTypeName(DeviceType t);           // "Screen", "Printer", "PDFFile"
DeviceType deviceTypeFromName(const QString&);  // throws ReportError for an unknown name

// Shows the print dialog for a printer job; tests answer it without a window.
// Returns false when the user cancels. The dialog may change the printer, the
// page range (QPrinter::fromPage/toPage) and print to a file.
class PrintDialogPresenter {
public:
    virtual ~PrintDialogPresenter() = default;
    virtual bool exec(QPrinter& printer, int pageCount, bool allowPrintToFile, QWidget* parent) = 0;
    // The file the dialog offers when the user prints to a file (the
    // output's file name, set before exec; empty: the dialog's own choice).
    void proposeFileName(const QString& fileName) { proposedFileName_ = fileName; }
    QString proposedFileName() const { return proposedFileName_; }

private:
    QString proposedFileName_;
};

// Lays a report out page by page; `sink` receives each finished page and
// returns false to stop early. Returns the number of pages made. Errors raise
// ReportError (or whatever a band handler throws). A child report cannot be
// generated on its own.
using PageSink = std::function<bool(Page&&)>;
int generatePages(Report& report, const PageSink& sink);

// Lays out and renders page by page (at most one page held at a time):
// begin(), every page, end().
int renderReport(Report& report, PageRenderer& renderer);

// ---- The one route of pages
// Whatever makes pages (a report run, a report laid out, the pages a preview
// holds) is a producer: it calls begin() on the sink it is given, hands it
// every page in order, calls end(), and returns the page count. Every sink
// is a PageRenderer: the preview's page store, a printer, a PDF file.
using PageProducer = std::function<int(PageRenderer& sink)>;

// Follows pages on their way to a sink: `done` pages so far, of `total`
// (0 while not known). Returning false stops the pages (PagesStopped).
using PageFollower = std::function<bool(int done, int total)>;

// Pages stopped on the way by their follower or by whoever waits for them
// (the user cancelled): not an error to show.
class PagesStopped : public ReportError {
public:
    PagesStopped() : ReportError(QStringLiteral("O envio das páginas foi interrompido.")) {}
};

// Runs `producer` into `sink`, telling `follower` after every page (and once
// before the first, with none done). Returns the page count. An exception of
// the producer or the sink propagates, begin() without end(): a sink that
// writes a file leaves none then.
int producePages(const PageProducer& producer, PageRenderer& sink, const PageFollower& follower = {},
                 int total = 0);

// The output of a report: the device and how to reach it. The report itself
// only describes what prints and carries no output settings: whoever sends it
// out (a print window, a preview, a command) keeps its own and passes them
// (printReport() in report_output_print.h, PageViewer::setOutput()).
class ReportOutput {
public:
    DeviceType deviceType() const { return device_; }
    void setDeviceType(DeviceType d) { device_ = d; }
    // The PDF file of the PdfFile device.
    QString fileName() const { return fileName_; }
    void setFileName(const QString& f) { fileName_ = f; }
    // Printer device: show the print dialog first (page range, printer, print
    // to file when allowed).
    bool showPrintDialog() const { return showPrintDialog_; }
    void setShowPrintDialog(bool s) { showPrintDialog_ = s; }
    bool allowPrintToFile() const { return allowPrintToFile_; }
    void setAllowPrintToFile(bool a) { allowPrintToFile_ = a; }
    void setPrintDialogPresenter(std::shared_ptr<PrintDialogPresenter> p) { dialog_ = std::move(p); }
    std::shared_ptr<PrintDialogPresenter> printDialogPresenter() const { return dialog_; }
    // A printer to use instead of a default QPrinter (not owned).
    void setPrinter(QPrinter* p) { printer_ = p; }
    QPrinter* printer() const { return printer_; }

private:
    DeviceType device_ = DeviceType::Screen;
    QString fileName_;
    bool showPrintDialog_ = true;
    bool allowPrintToFile_ = true;
    std::shared_ptr<PrintDialogPresenter> dialog_;
    QPrinter* printer_ = nullptr;
};

} // namespace korva::report
