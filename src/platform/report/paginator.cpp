/*
 * Turns the blocks that arrive from a walk into finished pages. Blocks outside a keep are placed
 * at once, while those inside one are gathered and placed as a single block when the outermost
 * keep ends. Placing opens pages on demand, cuts blocks at their break points and hands each
 * closed page to the sink, whose false return unwinds the walk through StopRun. The cursor and the
 * flag for a page with no body content yet steer these decisions. finish() must follow the walk,
 * since the last page stays open until then.
 */
#include "paginator.h"

#include "group.h"
#include "report.h"
#include "report_run.h"

#include <algorithm>

namespace korva::report::layout {

namespace {
// Raised through the layout when the page sink asks to stop.
struct StopRun {};

// A part kept together (the soft places between two hard ones) that is
// taller than `capacity` is split anyway: it may as well start where it is,
// so its soft places become ordinary ones. Moving it to the next page would
// only leave what printed before it (a section bar, its headings) alone on
// this page.
void releaseOversizeKeeps(Block& b, double capacity)
{
    // The breaks from first to i - 1 are the soft places of the part between start and end. The
    // loop goes one past the last break so that the tail of the block is tested too.
    double start = 0.0;
    size_t first = 0;
    for (size_t i = 0; i <= b.breaks.size(); ++i) {
        const bool atEnd = i == b.breaks.size();
        if (!atEnd && b.breaks[i].soft)
            continue;
        const double end = atEnd ? b.height : b.breaks[i].y;
        // With a capacity of 200, a height of 300, a hard break at 50 and soft ones at 120 and
        // 220, the part from 50 to 300 is too tall, so both soft breaks become ordinary ones.
        if (end - start > capacity + kEps) {
            for (size_t k = first; k < i; ++k)
                b.breaks[k].soft = false;
        }
        start = end;
        first = i + 1;
    }
}
} // namespace

Paginator::Paginator(ReportRun& run, Context& ctx, const PageSink& sink)
    : run_(run), r_(run.report()), ctx_(ctx), sink_(sink)
{
    printable_ = r_.pageSetup().printableRectMm();
    if (Band* f = r_.findBand(BandKind::PageFooter); f && f->isVisible())
        footerReserve_ = f->heightMm();
}

void Paginator::block(Block&& b)
{
    // Inside a keep nothing may reach a page yet, because only the whole group can tell whether it
    // fits.
    if (keep_.keepDepth() > 0)
        keep_.add(std::move(b));
    else
        place(std::move(b));
}

void Paginator::endKeep()
{
    keep_.endKeep();
    if (keep_.keepDepth() == 0)
        place(keep_.take());
}

void Paginator::finish()
{
    if (pageOpen_)
        finishPage();
    // place() opens a page before anything else, so a count of zero means that no block ever came.
    if (pages_ == 0) {
        // Nothing printed at all: one blank page.
        ++pages_;
        run_.setPageNo(pages_);
        Page blank;
        blank.number = pages_;
        blank.setup = r_.pageSetup();
        if (!sink_(std::move(blank)))
            throw StopRun{};
    }
}

void Paginator::startPage(bool continuation)
{
    ++pages_;
    // Set before a band is rendered, so that the headers below already see the new number.
    run_.setPageNo(pages_);
    page_ = Page();
    page_.number = pages_;
    page_.setup = r_.pageSetup();
    page_.primitives.reserve(lastPrimitiveCount_ + lastPrimitiveCount_ / 8);
    pageOpen_ = true;
    cursor_ = printable_.top();
    if (Band* h = r_.findBand(BandKind::PageHeader)) {
        Block b;
        if (renderBand(*h, run_, ctx_, b))
            placeWhole(std::move(b));
    }
    // False only for the first page; each later one follows directly on a page that place() has
    // just closed.
    if (continuation) {
        for (const ReportRun::GroupState& g : run_.groups()) {
            if (!g.open || !g.group->reprintHeaderOnNewPage())
                continue;
            Block b;
            if (renderBand(g.group->header(), run_, ctx_, b))
                placeWhole(std::move(b));
        }
    }
    // Set after the headers, which therefore do not count as body content.
    fresh_ = true;
    freshCapacity_ = bodyBottom() - cursor_;
}

void Paginator::finishPage()
{
    if (Band* f = r_.findBand(BandKind::PageFooter)) {
        Block b;
        if (renderBand(*f, run_, ctx_, b)) {
            // The footer hangs from the bottom of the printable area, however much the body left
            // free above it.
            cursor_ = printable_.bottom() - b.height;
            placeWhole(std::move(b));
        }
    }
    pageOpen_ = false;
    // Counted before the page is moved into the sink.
    lastPrimitiveCount_ = page_.primitives.size();
    if (!sink_(std::move(page_)))
        throw StopRun{};
    page_ = Page();
}

void Paginator::placeWhole(Block&& b)
{
    for (Primitive& p : b.prims) {
        translate(p, printable_.left(), cursor_);
        page_.primitives.push_back(std::move(p));
    }
    cursor_ += b.height;
}

void Paginator::emitSlice(const Block& b, double a, double e)
{
    // Maps the top of the slice to the cursor. The cursor itself stays, so the caller advances it
    // or closes the page.
    const double dy = cursor_ - a;
    const double dx = printable_.left();
    // Half-open, so that a primitive lying exactly on the cut goes to the later slice alone and
    // prints once.
    auto inSlice = [&](double y) { return y >= a - kEps && y < e - kEps; };
    for (const Primitive& p : b.prims) {
        if (const auto* t = std::get_if<TextPrimitive>(&p)) {
            if (inSlice(t->boxMm.top())) {
                TextPrimitive c = *t;
                c.boxMm.translate(dx, dy);
                page_.primitives.push_back(std::move(c));
            }
        } else if (const auto* i = std::get_if<ImagePrimitive>(&p)) {
            if (inSlice(i->rectMm.top())) {
                ImagePrimitive c = *i;
                c.rectMm.translate(dx, dy);
                page_.primitives.push_back(std::move(c));
            }
        } else if (const auto* l = std::get_if<LinePrimitive>(&p)) {
            const double y1 = std::min(l->lineMm.y1(), l->lineMm.y2());
            const double y2 = std::max(l->lineMm.y1(), l->lineMm.y2());
            // A level line has no height to clip and would fail the length test below, so it is
            // assigned by its position.
            if (y2 - y1 < kEps) {
                if (inSlice(y1)) {
                    LinePrimitive c = *l;
                    c.lineMm.translate(dx, dy);
                    page_.primitives.push_back(std::move(c));
                }
            } else {
                // An upright rule from 20 to 120 cut at 100 gives 20 to 100 in one slice and 100
                // to 120 in the next.
                const double c1 = std::max(y1, a);
                const double c2 = std::min(y2, e);
                if (c2 - c1 > kEps) {
                    LinePrimitive c = *l;
                    c.lineMm = QLineF(l->lineMm.x1() + dx, c1 + dy, l->lineMm.x2() + dx, c2 + dy);
                    page_.primitives.push_back(std::move(c));
                }
            }
        } else if (const auto* r = std::get_if<RectPrimitive>(&p)) {
            const double c1 = std::max(r->rectMm.top(), a);
            const double c2 = std::min(r->rectMm.bottom(), e);
            if (c2 - c1 > kEps) {
                RectPrimitive c = *r;
                c.rectMm = QRectF(r->rectMm.left() + dx, c1 + dy, r->rectMm.width(), c2 - c1);
                page_.primitives.push_back(std::move(c));
            }
        }
    }
}

void Paginator::place(Block&& b)
{
    if (!pageOpen_)
        startPage(false);
    // Needs freshCapacity_, which startPage() sets, so a page has to be open by now.
    if (!b.breaks.empty())
        releaseOversizeKeeps(b, freshCapacity_);
    double offset = 0.0;
    for (int guard = 0; guard < 100000; ++guard) {
        const double remaining = b.height - offset;
        const double avail = bodyBottom() - cursor_;
        if (remaining <= avail + kEps) {
            if (offset == 0.0) {
                // An empty block leaves the page fresh.
                if (b.height > 0 || !b.prims.empty())
                    fresh_ = false;
                placeWhole(std::move(b));
            } else {
                // The extra 1 mm keeps primitives on the bottom edge, which the half-open test
                // would otherwise drop.
                emitSlice(b, offset, b.height + 1.0);
                cursor_ += remaining;
                fresh_ = false;
            }
            return;
        }
        // Find the lowest break that still fits on this page; a soft one
        // (inside a group kept together) only when no other fits and the
        // part starts at the top of the page.
        double cut = -1.0;
        double softCut = -1.0;
        // Relies on the breaks being in ascending order. With offset 0, 100 mm free and ordinary
        // breaks at 40, 90 and 130, the cut ends up at 90.
        for (const BreakPoint& bp : b.breaks) {
            if (bp.y <= offset + kEps)
                continue;
            if (bp.y - offset > avail + kEps)
                break;
            if (bp.soft)
                softCut = bp.y;
            else
                cut = bp.y;
        }
        if (cut < 0.0 && fresh_)
            cut = softCut;
        if (cut < 0.0) {
            // Tries the same part again on a new page. That page is fresh, so the next pass either
            // places the part or cuts it.
            if (!fresh_) {
                finishPage();
                startPage(true);
                continue;
            }
            // At least 1 mm, so that offset advances even when the headers leave no room.
            cut = offset + std::max(avail, 1.0);   // taller than a page: cut it
        }
        emitSlice(b, offset, cut);
        offset = cut;
        finishPage();
        startPage(true);
    }
    throw ReportError(QStringLiteral("Não foi possível distribuir o relatório nas páginas."));
}

int runMainReport(Report& report, const PageSink& sink)
{
    Context ctx;
    // Runs before the run and the paginator read the report, so that they see what the handler
    // changed.
    if (report.beforePrintHandler())
        report.beforePrintHandler()(report);
    ReportRun run(report);
    Paginator pag(run, ctx, sink);
    Walker w(run, ctx, pag);
    // A stop is not an error: the count returned then includes the page at which the sink said no.
    // Other exceptions pass through.
    try {
        w.run();
        pag.finish();
    } catch (const StopRun&) {
    }
    return pag.pages();
}

} // namespace korva::report::layout
