/*
 * Holds what a report is made of and answers lookups on it; nothing runs here. Bands and groups
 * are created on request and owned here, while rows come from a pipeline pointer that either data
 * setter replaces. A child report climbs through the items holding it to use the locale of the
 * outermost report.
 */
#include "report.h"

#include "item_container.h"
#include "report_output.h"

namespace korva::report {

Report::Report() = default;
Report::~Report() = default;

void Report::setDataSet(const sql::DataSet* dataSet)
{
    // Made once and reused, so a pointer to it handed out earlier survives a change of data set.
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
        throw ReportError(QStringLiteral("O relatório não tem dados: não é possível ler o campo \"%1\".").arg(field));
    return pipeline_->value(field);
}

Band& Report::band(BandKind kind)
{
    if (kind == BandKind::GroupHeader || kind == BandKind::GroupFooter)
        throw ReportError(QStringLiteral("As faixas de grupo pertencem ao seu grupo (Report::addGroup)."));
    // At most one band exists per kind; asking again returns the same one.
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

QLocale Report::locale() const
{
    const Report* r = this;
    // The qualified call gives the report holding the sub-report item. SubReport's own report() is
    // the child, so using it would never climb.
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

} // namespace korva::report
