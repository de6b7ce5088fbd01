#pragma once

#include "band.h"
#include "data_pipeline.h"
#include "group.h"
#include "page.h"
#include "page_setup.h"
#include "report_output.h"

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

namespace korva::sql { class DataSet; }

namespace korva::report {

class PageRenderer;

// A banded report: page setup, a pipeline walked first to last, bands and
// groups. Bands print in this order: page header (every page), title (first
// page, once), for each row the group headers that start there, the detail
// band, the group footers that end there, the summary (once, after the last
// row), page footer (bottom of every page). A main report whose pipeline is
// empty prints one blank page. A child report (SubReport) ignores page setup,
// page header and page footer, and prints nothing when its pipeline is empty.
//
// The report describes; it does not run itself. The layout stage
// (generatePages, report_output.h) walks it with a ReportRun that holds
// figures, group values and the page number. Where it goes out is the
// caller's: a ReportOutput kept beside it (printReport(), a PageViewer).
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
    // The current row's value of a field (for band handlers; the same as
    // ReportRun::fieldValue).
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
    // Whether a viewer keeps every generated page (true) or makes them again
    // when it goes back to one (false).
    bool cachePages() const { return cachePages_; }
    void setCachePages(bool c) { cachePages_ = c; }

    // Whether this is a child report (printed by a SubReport).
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
    bool cachePages_ = true;
    SubReport* parentItem_ = nullptr;
};

} // namespace korva::report
