#pragma once

#include "band.h"
#include "data_pipeline.h"
#include "group.h"
#include "page.h"
#include "page_setup.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPrinter;
class QWidget;

namespace korva::sql { class DataSet; }

namespace korva::report {

class PageRenderer;

// Where print() sends the report.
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
};

// A banded report: page setup, a pipeline walked first to last, bands and
// groups. Bands print in this order: page header (every page), title (first
// page, once), for each row the group headers that start there, the detail
// band, the group footers that end there, the summary (once, after the last
// row), page footer (bottom of every page). A main report whose pipeline is
// empty prints one blank page. A child report (SubReport) ignores page setup,
// page header and page footer, and prints nothing when its pipeline is empty.
class Report {
public:
    Report();
    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    QString name() const { return name_; }
    void setName(const QString& n) { name_ = n; }

    PageSetup& pageSetup() { return pageSetup_; }
    const PageSetup& pageSetup() const { return pageSetup_; }

    // ---- data
    // Rows from an in-memory DataSet (not owned; must outlive every run) ...
    void setDataSet(const sql::DataSet* dataSet);
    // ... or from any pipeline (not owned).
    void setPipeline(DataPipeline* pipeline);
    DataPipeline* pipeline() const { return pipeline_; }
    // The current row's value of a field (for band handlers).
    QVariant fieldValue(const QString& field) const;

    // ---- bands (created on first use; a band never asked for does not print)
    Band& pageHeader() { return band(BandKind::PageHeader); }
    Band& title() { return band(BandKind::Title); }
    Band& detail() { return band(BandKind::Detail); }
    Band& summary() { return band(BandKind::Summary); }
    Band& pageFooter() { return band(BandKind::PageFooter); }
    Band& band(BandKind kind);               // not for group bands
    Band* findBand(BandKind kind) const;     // nullptr when absent

    Group& addGroup(const QString& breakField, const QString& name = {});
    const std::vector<std::unique_ptr<Group>>& groups() const { return groups_; }

    // Finds an item by name in every band of this report (not in sub-reports).
    ReportItem* findItem(const QString& name) const;
    template <class T> T* find(const QString& name) const { return dynamic_cast<T*>(findItem(name)); }
    // The current figure of a calculated item of this report (by name);
    // throws ReportError when there is no such item.
    double calcValue(const QString& name) const;

    // Runs once before every generation, before any band prints.
    using ReportHandler = std::function<void(Report&)>;
    void setBeforePrint(ReportHandler h) { beforePrint_ = std::move(h); }
    const ReportHandler& beforePrintHandler() const { return beforePrint_; }

    // ---- formatting
    // Separators, short date format of system variables. Default: QLocale().
    // A child report uses the locale of the report that holds it.
    QLocale locale() const;
    void setLocale(const QLocale& l) { locale_ = l; }
    // The word a PageCaption system variable prints before the number.
    QString pageCaption() const { return pageCaption_; }
    void setPageCaption(const QString& c) { pageCaption_ = c; }
    // The clock of Date/Time system variables; default: the current time when
    // the page is made. Tests pin it.
    void setClock(std::function<QDateTime()> clock) { clock_ = std::move(clock); }
    QDateTime now() const;

    // ---- output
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
    // Whether a viewer keeps every generated page (true) or makes them again
    // when it goes back to one (false).
    bool cachePages() const { return cachePages_; }
    void setCachePages(bool c) { cachePages_ = c; }

    // ---- running
    // Lays the report out page by page; `sink` receives each finished page and
    // returns false to stop early. Returns the number of pages made. Errors
    // raise ReportError (or whatever a band handler throws).
    using PageSink = std::function<bool(Page&&)>;
    int generate(const PageSink& sink);
    // Lays out and renders page by page (at most one page held at a time).
    int renderTo(PageRenderer& renderer);
    // Sends the report to its device: Printer (through the print dialog when
    // asked and a presenter is set - without one the job goes straight to the
    // printer; false when the user cancels) or PdfFile (to fileName(), written
    // whole or not at all). Screen is shown by a PageViewer, not here: it
    // raises ReportError.
    bool print(QWidget* dialogParent = nullptr);

    // While a run goes on: the absolute page number being made (from 1) and
    // whether this is a child report.
    int absolutePageNo() const { return pageNo_; }
    void setAbsolutePageNo(int n) { pageNo_ = n; }
    bool isChild() const { return parentItem_ != nullptr; }
    SubReport* parentItem() const { return parentItem_; }
    Report* mainReport();

private:
    friend class SubReport;
    QString name_;
    PageSetup pageSetup_;
    DataPipeline* pipeline_ = nullptr;
    std::unique_ptr<DataSetPipeline> ownPipeline_;
    std::vector<std::unique_ptr<Band>> bands_;
    std::vector<std::unique_ptr<Group>> groups_;
    ReportHandler beforePrint_;
    QLocale locale_;
    QString pageCaption_ = QStringLiteral("Página");
    std::function<QDateTime()> clock_;
    DeviceType device_ = DeviceType::Screen;
    QString fileName_;
    bool showPrintDialog_ = true;
    bool allowPrintToFile_ = true;
    std::shared_ptr<PrintDialogPresenter> dialog_;
    QPrinter* printer_ = nullptr;
    bool cachePages_ = true;
    int pageNo_ = 0;
    SubReport* parentItem_ = nullptr;
};

} // namespace korva::report
