#include "report.h"

#include "item_container.h"
#include "page_renderer.h"
#include "pdf_renderer.h"
#include "printer_renderer.h"
#include "report_layout.h"

#include <QPrinter>

namespace korva::report {

QString deviceTypeName(DeviceType t)
{
    switch (t) {
    case DeviceType::Screen:
        return QStringLiteral("Screen");
    case DeviceType::Printer:
        return QStringLiteral("Printer");
    case DeviceType::PdfFile:
        return QStringLiteral("PDFFile");
    }
    return {};
}

DeviceType deviceTypeFromName(const QString& name)
{
    for (DeviceType t : {DeviceType::Screen, DeviceType::Printer, DeviceType::PdfFile}) {
        if (deviceTypeName(t).compare(name, Qt::CaseInsensitive) == 0)
            return t;
    }
    throw ReportError(QStringLiteral("Unknown output device \"%1\" (Screen, Printer or PDFFile).").arg(name));
}

Report::Report() = default;
Report::~Report() = default;

void Report::setDataSet(const sql::DataSet* dataSet)
{
    if (!ownPipeline_)
        ownPipeline_ = std::make_unique<DataSetPipeline>();
    ownPipeline_->setDataSet(dataSet);
    pipeline_ = ownPipeline_.get();
}

void Report::setPipeline(DataPipeline* pipeline)
{
    pipeline_ = pipeline;
}

QVariant Report::fieldValue(const QString& field) const
{
    if (!pipeline_)
        throw ReportError(QStringLiteral("The report has no data: cannot read field \"%1\".").arg(field));
    return pipeline_->value(field);
}

Band& Report::band(BandKind kind)
{
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter)
        throw ReportError(QStringLiteral("Group bands belong to their group (Report::addGroup)."));
    if (Band* b = findBand(kind))
        return *b;
    bands_.push_back(std::make_unique<Band>(this, kind));
    return *bands_.back();
}

Band* Report::findBand(BandKind kind) const
{
    for (const auto& b : bands_) {
        if (b->kind() == kind)
            return b.get();
    }
    return nullptr;
}

Group& Report::addGroup(const QString& breakField, const QString& name)
{
    groups_.push_back(std::make_unique<Group>(this, breakField));
    groups_.back()->setName(name);
    return *groups_.back();
}

ReportItem* Report::findItem(const QString& name) const
{
    for (const auto& b : bands_) {
        if (ReportItem* i = b->findItem(name))
            return i;
    }
    for (const auto& g : groups_) {
        if (ReportItem* i = g->header().findItem(name))
            return i;
        if (ReportItem* i = g->footer().findItem(name))
            return i;
    }
    return nullptr;
}

double Report::calcValue(const QString& name) const
{
    auto* c = find<CalcValue>(name);
    if (!c)
        throw ReportError(QStringLiteral("The report has no calculated value \"%1\".").arg(name));
    return c->value();
}

QLocale Report::locale() const
{
    const Report* r = this;
    while (r->parentItem_ && r->parentItem_->ReportItem::report())
        r = r->parentItem_->ReportItem::report();
    return r->locale_;
}

QDateTime Report::now() const
{
    return clock_ ? clock_() : QDateTime::currentDateTime();
}

Report* Report::mainReport()
{
    Report* r = this;
    while (r->parentItem_ && r->parentItem_->ReportItem::report())
        r = r->parentItem_->ReportItem::report();
    return r;
}

int Report::generate(const PageSink& sink)
{
    if (isChild())
        throw ReportError(QStringLiteral("A child report prints inside the band that holds it."));
    return layout::runMainReport(*this, sink);
}

int Report::renderTo(PageRenderer& renderer)
{
    renderer.begin(pageSetup_);
    const int pages = generate([&renderer](Page&& p) {
        renderer.renderPage(p);
        return true;
    });
    renderer.end();
    return pages;
}

bool Report::print(QWidget* dialogParent)
{
    switch (device_) {
    case DeviceType::Screen:
        throw ReportError(QStringLiteral("A report for the screen is shown in a page viewer."));
    case DeviceType::PdfFile: {
        if (fileName_.isEmpty())
            throw ReportError(QStringLiteral("No PDF file name was given for the report."));
        PdfRenderer pdf(fileName_, name_);
        renderTo(pdf);
        return true;
    }
    case DeviceType::Printer: {
        std::unique_ptr<QPrinter> own;
        QPrinter* printer = printer_;
        if (!printer) {
            own = std::make_unique<QPrinter>(QPrinter::HighResolution);
            printer = own.get();
        }
        printer->setPrintRange(QPrinter::AllPages);
        printer->setFromTo(0, 0);
        if (!name_.isEmpty())
            printer->setDocName(name_);
        if (showPrintDialog_ && dialog_) {
            if (!dialog_->exec(*printer, 0, allowPrintToFile_, dialogParent))
                return false;
        }
        PrinterRenderer pr(*printer);
        renderTo(pr);
        return true;
    }
    }
    return false;
}

} // namespace korva::report
