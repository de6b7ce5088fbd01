/*
 * Walks a report's rows once and hands the laid-out bands to a sink in printing order. Group ends
 * are found by comparing the current break values with those of the next row, so footers print
 * while the pipeline still stands on the group's last row. A child report is walked the same way
 * with its own run, and its blocks are stacked into one.
 */
#include "walker.h"

#include "band_layout.h"
#include "data_pipeline.h"
#include "group.h"
#include "item_container.h"
#include "report.h"
#include "report_run.h"

namespace korva::report::layout {

namespace {

// Goes down into regions, so nested calculated items get a figure too. Each entry points at the
// report's own item, which must outlive the run's use of it.
void collectFigures(ItemContainer& c, std::vector<ReportRun::Figure>& out)
{
    for (const auto& it : c.items()) {
        if (it->kind() == ReportItem::Kind::CalcValue)
            out.push_back({static_cast<const CalcValue*>(it.get())});
        else if (it->kind() == ReportItem::Kind::Region)
            collectFigures(*static_cast<Region*>(it.get()), out);
    }
}

class ChildSink : public BlockSink {
public:
    void block(Block&& b) override { cat.add(std::move(b)); }
    void beginKeep() override { cat.beginKeep(); }
    void endKeep() override { cat.endKeep(); }
    Concatenator cat;
};

} // namespace

void Walker::emitBand(Band* band)
{
    if (!band)
        return;
    Block b;
    if (renderBand(*band, run_, ctx_, b))
        sink_.block(std::move(b));
}

bool Walker::run()
{
    Report& r = run_.report();
    DataPipeline* p = run_.pipeline();
    const bool any = p && p->first();

    // Collected even when there are no rows, so that calcFigure() still finds the items instead of
    // throwing.
    auto& figures = run_.figures();
    figures.clear();
    for (BandKind k : {BandKind::PageHeader, BandKind::Title, BandKind::Detail, BandKind::Summary, BandKind::PageFooter}) {
        if (Band* b = r.findBand(k))
            collectFigures(*b, figures);
    }
    auto& groups = run_.groups();
    groups.clear();
    for (const auto& g : r.groups()) {
        collectFigures(g->header(), figures);
        collectFigures(g->footer(), figures);
        groups.push_back({g.get(), any ? ctx_.column(p, g->breakField()) : -1, QVariant(), false, false});
    }
    if (!any)
        return false;
    for (ReportRun::Figure& f : figures) {
        if (f.item->calcKind() == CalcKind::Formula)
            continue;   // made from other figures, reads no field
        f.column = ctx_.column(p, f.item->field());
        if (!f.item->conditionField().isEmpty())
            f.conditionColumn = ctx_.column(p, f.item->conditionField());
    }

    // Nothing is accumulated yet, so sums and counts in the title are still empty.
    emitBand(r.findBand(BandKind::Title));

    // Opens the groups from `level` inwards on the current row.
    auto openFrom = [&](size_t level) {
        for (size_t k = level; k < groups.size(); ++k) {
            ReportRun::GroupState& g = groups[k];
            g.value = p->value(g.column);
            g.atFirstRow = true;
            g.open = true;
            // The bracket opens before the header, so that the header stays with its rows; outer
            // groups open first and close last.
            if (g.group->keepTogether())
                sink_.beginKeep();
            emitBand(&g.group->header());
        }
    };
    openFrom(0);

    Band* detail = r.findBand(BandKind::Detail);
    for (;;) {
        // Added before the detail band prints, so a running total there includes the row being
        // printed.
        for (ReportRun::Figure& f : figures) {
            if (f.column < 0)
                continue;
            if (f.conditionColumn >= 0 && p->value(f.conditionColumn) != f.item->conditionValue())
                continue;
            f.accumulate(p->value(f.column));
        }
        emitBand(detail);
        for (ReportRun::GroupState& g : groups)
            g.atFirstRow = false;

        // Which groups end after this row: all at the end, else from the
        // outermost group whose break value changes in the next row.
        const bool last = !p->hasNext();
        // Break values (1, 7) followed by (2, 7) give endFrom 0: the inner group ends with the
        // outer one although its own value repeats.
        size_t endFrom = groups.size();
        if (last) {
            endFrom = 0;
        } else {
            for (size_t k = 0; k < groups.size(); ++k) {
                if (p->nextValue(groups[k].column) != groups[k].value) {
                    endFrom = k;
                    break;
                }
            }
        }
        // Innermost first: with three groups and endFrom 1, this visits 2, then 1. When no group
        // ends, endFrom equals the size and the loop does nothing.
        for (size_t k = groups.size(); k-- > endFrom;) {
            ReportRun::GroupState& g = groups[k];
            emitBand(&g.group->footer());
            g.open = false;
            // Reset only after the footer has printed the totals.
            for (ReportRun::Figure& f : figures) {
                if (f.item->resetGroup() == g.group)
                    f.reset();
            }
            if (g.group->keepTogether())
                sink_.endKeep();
        }
        if (last)
            break;
        p->next();
        if (endFrom < groups.size())
            openFrom(endFrom);
    }
    // The summary prints on the last row.
    emitBand(r.findBand(BandKind::Summary));
    return true;
}

Block runChildReport(Report& report, const ReportRun& parent, Context& ctx)
{
    // Must run before the ReportRun is built, because its constructor takes the pipeline pointer
    // from the report; a pipeline set by the handler would otherwise be missed.
    if (report.beforePrintHandler())
        report.beforePrintHandler()(report);
    ReportRun run(report, &parent);
    ChildSink sink;
    Walker w(run, ctx, sink);
    if (!w.run())
        return Block();
    return sink.cat.take();
}

} // namespace korva::report::layout
