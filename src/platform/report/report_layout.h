#pragma once

// Internal to the engine: the layout stage that turns a report definition and
// its pipelines into pages of primitives.

#include "page.h"
#include "report.h"
#include "text_metrics.h"

#include <QHash>
#include <functional>
#include <vector>

namespace korva::report::layout {

// A place where a block may be split across pages. Soft places are used only
// when the block does not fit even on an empty page (inside a group kept
// together).
struct BreakPoint {
    double y = 0.0;
    bool soft = false;
};

// A strip of laid-out content: x in mm from the printable area's left edge,
// y in mm from the strip's top.
struct Block {
    double height = 0.0;
    std::vector<Primitive> prims;
    std::vector<BreakPoint> breaks;   // ascending y, 0 < y < height
};

// Stacks blocks vertically, leaving a break point between them.
class Concatenator {
public:
    void beginKeep();
    void endKeep();
    int keepDepth() const { return keepDepth_; }
    void add(Block&& b);
    Block take();
    bool isEmpty() const { return out_.height <= 0.0 && out_.prims.empty(); }

private:
    Block out_;
    bool hasContent_ = false;
    int keepDepth_ = 0;
    bool keepStartPending_ = false;
};

// Run-wide helpers shared by every report and band of one generation.
class Context {
public:
    TextMetrics metrics;
    // Column of a field in a pipeline, cached; throws ReportError when absent.
    int column(const DataPipeline* p, const QString& field);
    // The same, cached for an item (the field is checked on every call).
    int column(const DataPipeline* p, const void* item, const QString& field);

private:
    struct ItemColumn {
        const DataPipeline* pipeline = nullptr;
        QString field;
        int column = -1;
    };
    QHash<const DataPipeline*, QHash<QString, int>> columns_;
    QHash<const void*, ItemColumn> itemColumns_;
};

// Lays out one band as it prints now (runs its before-print handler first).
// Returns false when the band is hidden.
bool renderBand(Band& band, Context& ctx, Block& out);

// Walks a child report and stacks its bands into one block (empty when its
// pipeline has no rows).
Block runChildReport(Report& report, Context& ctx);

// Walks a main report and paginates it; `sink` gets each finished page and
// returns false to stop. Returns the number of pages made.
int runMainReport(Report& report, const Report::PageSink& sink);

} // namespace korva::report::layout
