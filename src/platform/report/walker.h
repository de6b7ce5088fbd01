#pragma once

// Internal to the engine: walks the rows of a report and hands its bands,
// laid out, to a sink.

#include "block.h"

namespace korva::report {
class Band;
class Report;
class ReportRun;
}

namespace korva::report::layout {

class Context;

// Receives the laid-out bands of a walk; a group kept together is bracketed
// by beginKeep() and endKeep().
class BlockSink {
public:
    virtual ~BlockSink() = default;
    virtual void block(Block&& b) = 0;
    virtual void beginKeep() = 0;
    virtual void endKeep() = 0;
};

class Walker {
public:
    // `run` is the run state of `run.report()`; the walker resets it.
    Walker(ReportRun& run, Context& ctx, BlockSink& sink) : run_(run), ctx_(ctx), sink_(sink) {}

    // Title, for every row the group headers that start there, the detail
    // band and the group footers that end there, then the summary. Returns
    // false when the pipeline had no rows (nothing was printed).
    bool run();

private:
    void emitBand(Band* band);

    ReportRun& run_;
    Context& ctx_;
    BlockSink& sink_;
};

// Walks a child report (a new run below `parent`) and stacks its bands into
// one block (empty when its pipeline has no rows).
Block runChildReport(Report& report, const ReportRun& parent, Context& ctx);

} // namespace korva::report::layout
