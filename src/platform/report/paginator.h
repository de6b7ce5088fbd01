#pragma once

// Internal to the engine: places the bands of a main report on pages.

#include "band_layout.h"
#include "block.h"
#include "report_output.h"
#include "walker.h"

#include <QRectF>

namespace korva::report {
class Report;
class ReportRun;
}

namespace korva::report::layout {

// Takes the blocks of a main report's walk and cuts them into pages: page
// header on top, page footer at the bottom, a group kept together moved whole
// to the next page when it does not fit in the rest of this one, the headers
// of the open groups that ask for it printed again on every further page.
class Paginator : public BlockSink {
public:
    Paginator(ReportRun& run, Context& ctx, const PageSink& sink);

    void block(Block&& b) override;
    void beginKeep() override { keep_.beginKeep(); }
    void endKeep() override;

    // After the walk: closes the last page (or makes one blank page when
    // nothing printed).
    void finish();
    int pages() const { return pages_; }

private:
    double bodyBottom() const { return printable_.bottom() - footerReserve_; }
    void startPage(bool continuation);
    void finishPage();
    void placeWhole(Block&& b);
    void emitSlice(const Block& b, double a, double e);
    void place(Block&& b);

    ReportRun& run_;
    Report& r_;
    Context& ctx_;
    const PageSink& sink_;
    QRectF printable_;
    double footerReserve_ = 0.0;
    Concatenator keep_;
    Page page_;
    bool pageOpen_ = false;
    bool fresh_ = false;
    double freshCapacity_ = 0.0;   // room on a page below its headers
    double cursor_ = 0.0;
    int pages_ = 0;
    size_t lastPrimitiveCount_ = 0;   // to size the next page's list
};

// Walks a main report and paginates it; `sink` gets each finished page and
// returns false to stop. Returns the number of pages made.
int runMainReport(Report& report, const PageSink& sink);

} // namespace korva::report::layout
