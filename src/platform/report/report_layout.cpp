/*
 * Turns a report into pages in one pass. The walker steps through the rows, emits bands in print
 * order and keeps figures and group state current; a visible band becomes a block of primitives
 * measured from its own top, handed to a sink. For the main report the sink paginates, splitting
 * blocks at their break points and printing page headers and footers; for a child report it joins
 * the blocks into one, which the parent band absorbs. A context shared by the whole run caches
 * column lookups. A run writes into the report: figures, group values, current row.
 */
#include "report_layout.h"

#include "display_format.h"
#include "group.h"
#include "item_container.h"

#include <algorithm>
#include <cmath>

namespace korva::report::layout {

namespace {

// Tolerance in mm, so that rounding in summed heights neither drops a line that just fits nor
// pushes a band to the next page.
constexpr double kEps = 1e-6;

// Raised through the layout when the page sink asks to stop.
struct StopRun {};

void translate(Primitive& p, double dx, double dy)
{
    std::visit(
        [dx, dy](auto& v) {
            using T = std::decay_t<decltype(v)>;
            if constexpr (std::is_same_v<T, TextPrimitive>)
                v.boxMm.translate(dx, dy);
            else if constexpr (std::is_same_v<T, LinePrimitive>)
                v.lineMm.translate(dx, dy);
            else
                v.rectMm.translate(dx, dy);
        },
        p);
}

// Vertical extent of a primitive that cannot be cut (texts and images).
bool solidExtent(const Primitive& p, double* top, double* bottom)
{
    if (const auto* t = std::get_if<TextPrimitive>(&p)) {
        *top = t->boxMm.top();
        *bottom = t->boxMm.bottom();
        return true;
    }
    if (const auto* i = std::get_if<ImagePrimitive>(&p)) {
        *top = i->rectMm.top();
        *bottom = i->rectMm.bottom();
        return true;
    }
    // Lines and rectangles can be clipped at a page edge, so they never block a break; the outputs
    // stay unset.
    return false;
}

bool isText(const ReportItem& i)
{
    switch (i.kind()) {
    case ReportItem::Kind::Label:
    case ReportItem::Kind::DBText:
    case ReportItem::Kind::CalcValue:
    case ReportItem::Kind::SystemVariable:
        return true;
    default:
        return false;
    }
}

bool isZeroOrNull(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return true;
    switch (v.typeId()) {
    // Texts, dates and booleans have no zero: a text field holding "0" still prints with
    // blankWhenZero on.
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::Bool:
        return false;
    default:
        return v.toDouble() == 0.0;
    }
}

// ---------------------------------------------------------------- bands

struct Placed {
    double top = 0.0;
    double height = 0.0;
    bool visible = false;
};

class BandLayout {
public:
    BandLayout(Context& ctx, Block& out) : ctx_(ctx), out_(out) {}

    // Lays out the items of `c`; items of a region are shifted by `delta`.
    // Returns the lowest printed bottom and the lowest designed bottom
    // (shifted by delta) of the items.
    void layoutContainer(const ItemContainer& c, double delta, bool visible, double* printedBottom,
                         double* designBottom, std::vector<size_t>* stretchers);

    // Where each item printed, in printing order (looked up only for items
    // that others are placed relative to).
    std::vector<std::pair<const ReportItem*, Placed>> placed;
    // The pointer goes into `placed` and dies when the vector grows, so use it before placing more
    // items.
    const Placed* find(const ReportItem* item) const
    {
        for (const auto& [i, p] : placed) {
            if (i == item)
                return &p;
        }
        return nullptr;
    }

private:
    QString textOf(const TextItem& t);
    void layoutText(const TextItem& t, double top, Placed& pl);

    Context& ctx_;
    Block& out_;
};

QString BandLayout::textOf(const TextItem& t)
{
    if (t.kind() != ReportItem::Kind::DBText)
        return t.currentText();
    const auto& d = static_cast<const DBText&>(t);
    const Report* r = d.report();
    const DataPipeline* p = r ? r->pipeline() : nullptr;
    if (!p)
        throw ReportError(QStringLiteral("The data-bound text \"%1\" has no data to print from.").arg(d.field()));
    if (d.firstRowOfGroupOnly() && !d.firstRowOfGroupOnly()->atFirstRow())
        return {};
    const int col = ctx_.column(p, &d, d.field());
    const QVariant v = p->value(col);
    if (d.blankWhenZero() && isZeroOrNull(v))
        return {};
    return formatDisplay(v, d.displayFormat(), r->locale());
}

void BandLayout::layoutText(const TextItem& t, double top, Placed& pl)
{
    const QString text = textOf(t);
    const double lineH = ctx_.metrics.lineHeightMm(t.font());
    double width = t.width();
    if (t.autoSize())
        width = ctx_.metrics.widthMm(t.font(), text);
    double height = t.height() > 0 ? t.height() : lineH;

    QStringList lines;
    if (t.wordWrap() && !text.isEmpty()) {
        lines = ctx_.metrics.wrap(t.font(), text, width);
        if (t.stretch()) {
            // Grows but never shrinks: three 4 mm lines turn a 10 mm box into 12 mm, one line
            // leaves it at 10.
            height = std::max(height, lines.size() * lineH);
        } else {
            // Only whole lines that fit are kept, but at least one: with 4 mm lines a 10 mm box
            // holds 2, a 3 mm box still prints 1.
            const int fit = std::max(1, int(std::floor((height + kEps) / lineH)));
            while (lines.size() > fit)
                lines.removeLast();
        }
    } else if (!text.isEmpty()) {
        lines << text;
    }

    QString format;
    if (t.kind() == ReportItem::Kind::DBText)
        format = static_cast<const DBText&>(t).displayFormat();
    else if (t.kind() == ReportItem::Kind::CalcValue)
        format = static_cast<const CalcValue&>(t).displayFormat();
    if (!t.isTransparent())
        out_.prims.push_back(RectPrimitive{QRectF(t.left(), top, width, height), t.background(), Qt::black, 0.0});
    double y = top;
    // One primitive per line, so a page cut can fall between them: three 4 mm lines from y = 5
    // give soft breaks at 9 and 13.
    for (int i = 0; i < lines.size(); ++i) {
        // A text taller than a page may be split between its lines.
        if (i > 0)
            out_.breaks.push_back({y, true});
        out_.prims.push_back(TextPrimitive{QRectF(t.left(), y, width, lineH), lines.at(i), t.font(), t.alignment(),
                                           Qt::transparent, t.name(), format});
        y += lineH;
    }
    pl.height = height;
}

void BandLayout::layoutContainer(const ItemContainer& c, double delta, bool visible, double* printedBottom,
                                 double* designBottom, std::vector<size_t>* stretchers)
{
    for (const auto& itemPtr : c.items()) {
        const ReportItem& item = *itemPtr;
        Placed pl;
        pl.visible = visible && item.isVisible();
        // A target not laid out yet, or inside a hidden region, is not found; this item then
        // prints at its designed top.
        const Placed* o = item.shiftRelativeTo() ? find(item.shiftRelativeTo()) : nullptr;
        if (o) {
            // With `other` printed at 10, 12 mm high, and a gap of 2, this item starts at 24; with
            // it hidden, at 12.
            pl.top = o->top + (o->visible ? o->height : 0.0) + item.shiftGapMm();
        } else {
            pl.top = item.top() + delta;
        }
        // Hidden items count too, at their designed place. That lets a band that may shrink close
        // up the room of a hidden item at its bottom.
        double designHeight = item.height();
        if (designHeight <= 0.0 && isText(item))
            designHeight = ctx_.metrics.lineHeightMm(static_cast<const TextItem&>(item).font());
        *designBottom = std::max(*designBottom, item.top() + delta + designHeight);
        if (!pl.visible) {
            placed.emplace_back(&item, pl);
            continue;
        }
        pl.height = item.height();

        switch (item.kind()) {
        case ReportItem::Kind::Label:
        case ReportItem::Kind::DBText:
        case ReportItem::Kind::CalcValue:
        case ReportItem::Kind::SystemVariable:
            layoutText(static_cast<const TextItem&>(item), pl.top, pl);
            break;
        case ReportItem::Kind::Line: {
            const auto& l = static_cast<const LineItem&>(item);
            if (l.orientation() == LineItem::Orientation::Horizontal) {
                out_.prims.push_back(LinePrimitive{QLineF(l.left(), pl.top, l.left() + l.width(), pl.top), l.weightPt(), l.color()});
                pl.height = 0.0;
            } else {
                out_.prims.push_back(LinePrimitive{QLineF(l.left(), pl.top, l.left(), pl.top + l.height()), l.weightPt(), l.color()});
                // Kept as an index, since `prims` may reallocate while items are added; the growth
                // is known only after the whole container.
                if (l.stretchWithBand())
                    stretchers->push_back(out_.prims.size() - 1);
            }
            break;
        }
        case ReportItem::Kind::Shape: {
            const auto& s = static_cast<const ShapeItem&>(item);
            out_.prims.push_back(RectPrimitive{QRectF(s.left(), pl.top, s.width(), s.height()), s.fill(), s.penColor(), s.penWeightPt()});
            if (s.stretchWithBand())
                stretchers->push_back(out_.prims.size() - 1);
            break;
        }
        case ReportItem::Kind::Image: {
            const auto& i = static_cast<const ImageItem&>(item);
            if (!i.picture().isNull())
                out_.prims.push_back(ImagePrimitive{QRectF(i.left(), pl.top, i.width(), i.height()), i.picture()});
            break;
        }
        case ReportItem::Kind::Region: {
            const auto& r = static_cast<const Region&>(item);
            size_t frameIndex = 0;
            if (r.hasFrame()) {
                // A placeholder that puts the frame ahead of the children in drawing order; its
                // rectangle is set below, once the height is known.
                out_.prims.push_back(RectPrimitive{QRectF(), Qt::transparent, r.frameColor(), r.frameWeightPt()});
                frameIndex = out_.prims.size() - 1;
            }
            // Children are designed in band coordinates, so they move only as far as the region
            // did: designed at 30, printed at 36, gives 6.
            const double innerDelta = pl.top - r.top();
            double childPrinted = pl.top;
            double childDesign = pl.top;
            // The region's own list: these lines and shapes follow the region's growth, not the
            // band's.
            std::vector<size_t> inner;
            layoutContainer(r, innerDelta, true, &childPrinted, &childDesign, &inner);
            // Children designed down to 20 and printed down to 26 give 6, so a stretching 15 mm
            // region becomes 21. Children ending higher than designed do not shrink it.
            const double growth = std::max(0.0, childPrinted - childDesign);
            pl.height = r.height() + (r.stretch() ? growth : 0.0);
            for (size_t idx : inner) {
                if (auto* line = std::get_if<LinePrimitive>(&out_.prims[idx]))
                    line->lineMm.setP2(line->lineMm.p2() + QPointF(0, pl.height - r.height()));
                else if (auto* rect = std::get_if<RectPrimitive>(&out_.prims[idx]))
                    rect->rectMm.setHeight(rect->rectMm.height() + pl.height - r.height());
            }
            if (r.hasFrame())
                std::get<RectPrimitive>(out_.prims[frameIndex]).rectMm = QRectF(r.left(), pl.top, r.width(), pl.height);
            break;
        }
        case ReportItem::Kind::SubReport: {
            // The run writes to the child's figures and groups, hence the non-const report.
            // SubReport::report() is the child, not the report holding this item.
            auto& s = const_cast<SubReport&>(static_cast<const SubReport&>(item));
            Block child = runChildReport(s.report(), ctx_);
            pl.height = child.height;
            for (Primitive& p : child.prims) {
                translate(p, s.left(), pl.top);
                out_.prims.push_back(std::move(p));
            }
            // Passed up so that a long sub-report can split across pages; renderBand drops those
            // that would cut a text or picture beside it.
            for (const BreakPoint& b : child.breaks)
                out_.breaks.push_back({b.y + pl.top, b.soft});
            break;
        }
        }
        // Added last, so a child relative to its own region does not find it. Children count
        // towards the band's bottom only through their region's height.
        placed.emplace_back(&item, pl);
        *printedBottom = std::max(*printedBottom, pl.top + pl.height);
    }
}

// ---------------------------------------------------------------- walking

class BlockSink {
public:
    virtual ~BlockSink() = default;
    virtual void block(Block&& b) = 0;
    virtual void beginKeep() = 0;
    virtual void endKeep() = 0;
};

class ChildSink : public BlockSink {
public:
    void block(Block&& b) override { cat.add(std::move(b)); }
    void beginKeep() override { cat.beginKeep(); }
    void endKeep() override { cat.endKeep(); }
    Concatenator cat;
};

// Walks the rows of a report and hands its bands, laid out, to a sink.
class Walker {
public:
    Walker(Report& r, Context& ctx, BlockSink& sink) : r_(r), ctx_(ctx), sink_(sink) {}

    // Returns false when the pipeline had no rows (nothing was printed).
    bool run();
    const std::vector<Group*>& openGroups() const { return open_; }

private:
    void emitBand(Band* band);
    void collectCalcs(const ItemContainer& c);

    Report& r_;
    Context& ctx_;
    BlockSink& sink_;
    std::vector<Group*> open_;
    struct Calc {
        CalcValue* item;
        int column;
    };
    std::vector<Calc> calcs_;
};

// Goes down into regions but not into sub-reports, whose figures follow their own report's rows.
void Walker::collectCalcs(const ItemContainer& c)
{
    for (const auto& it : c.items()) {
        if (it->kind() == ReportItem::Kind::CalcValue) {
            auto* calc = static_cast<CalcValue*>(it.get());
            calcs_.push_back({calc, -1});
        } else if (it->kind() == ReportItem::Kind::Region) {
            collectCalcs(*static_cast<const Region*>(it.get()));
        }
    }
}

void Walker::emitBand(Band* band)
{
    if (!band)
        return;
    // The band is laid out before the sink chooses its page, so its handler has already run when a
    // page break it causes prints footer and header.
    Block b;
    if (renderBand(*band, ctx_, b))
        sink_.block(std::move(b));
}

bool Walker::run()
{
    DataPipeline* p = r_.pipeline();
    const int n = p ? p->rowCount() : 0;

    calcs_.clear();
    for (BandKind k : {BandKind::PageHeader, BandKind::Title, BandKind::Detail, BandKind::Summary, BandKind::PageFooter}) {
        if (Band* b = r_.findBand(k))
            collectCalcs(*b);
    }
    std::vector<Group*> groups;
    std::vector<int> breakColumns;
    for (const auto& g : r_.groups()) {
        groups.push_back(g.get());
        collectCalcs(g->header());
        collectCalcs(g->footer());
        g->setAtFirstRow(false);
        g->setCurrentValue({});
    }
    for (Calc& c : calcs_) {
        c.item->reset();
        if (n > 0)
            c.column = ctx_.column(p, c.item->field());
    }
    for (Group* g : groups)
        breakColumns.push_back(n > 0 ? ctx_.column(p, g->breakField()) : -1);

    open_.clear();
    if (n == 0)
        return false;

    // The title reads the first row, but no row is accumulated yet, so figures in it are freshly
    // reset.
    p->setCurrentRow(0);
    emitBand(r_.findBand(BandKind::Title));

    auto openFrom = [&](size_t level, int row) {
        for (size_t k = level; k < groups.size(); ++k) {
            Group* g = groups[k];
            g->setCurrentValue(p->value(row, breakColumns[k]));
            g->setAtFirstRow(true);
            // Before the header, so that the header is part of the kept block.
            if (g->keepTogether())
                sink_.beginKeep();
            emitBand(&g->header());
            // Listed only after its header went out: if that header itself starts a new page, the
            // page must not print it twice.
            open_.push_back(g);
        }
    };
    openFrom(0, 0);

    Band* detail = r_.findBand(BandKind::Detail);
    for (int row = 0; row < n; ++row) {
        p->setCurrentRow(row);
        // Before the detail band, so a figure printed there includes its own row.
        for (Calc& c : calcs_)
            c.item->accumulate(p->value(row, c.column));
        emitBand(detail);
        for (Group* g : groups)
            g->setAtFirstRow(false);

        // Which groups end after this row: all at the end, else from the
        // outermost group whose break value changes.
        size_t endFrom = groups.size();
        if (row == n - 1) {
            endFrom = 0;
        } else {
            for (size_t k = 0; k < groups.size(); ++k) {
                // The next row is compared with the value the group opened with. A change in an
                // outer group ends the inner ones too, even if their own value stays the same.
                if (p->value(row + 1, breakColumns[k]) != groups[k]->currentValue()) {
                    endFrom = k;
                    break;
                }
            }
        }
        // Innermost first: with three groups and endFrom 1, k runs 2, 1; with endFrom 3 nothing
        // closes. The current row is still the group's last, so footers read that one.
        for (size_t k = groups.size(); k-- > endFrom;) {
            Group* g = groups[k];
            // Outside a kept block, a footer that starts a new page still finds its group open and
            // gets the header reprinted if asked for.
            emitBand(&g->footer());
            open_.pop_back();
            for (Calc& c : calcs_) {
                if (c.item->resetGroup() == g)
                    c.item->reset();
            }
            // After pop_back: a kept block that moves to a new page brings its own header, and a
            // reprint would double it.
            if (g->keepTogether())
                sink_.endKeep();
        }
        if (row < n - 1 && endFrom < groups.size()) {
            // The new groups' headers must read the row they open for.
            p->setCurrentRow(row + 1);
            openFrom(endFrom, row + 1);
        }
    }
    p->setCurrentRow(n - 1);
    emitBand(r_.findBand(BandKind::Summary));
    return true;
}

// ---------------------------------------------------------------- pages

class Paginator : public BlockSink {
public:
    Paginator(Report& r, Context& ctx, const Report::PageSink& sink) : r_(r), ctx_(ctx), sink_(sink)
    {
        const PageSetup& s = r.pageSetup();
        printable_ = s.printableRectMm();
        // The footer's room is its designed height, taken once for all pages; later changes by its
        // handler do not move the body's limit.
        if (Band* f = r.findBand(BandKind::PageFooter); f && f->isVisible())
            footerReserve_ = f->heightMm();
    }

    void setWalker(const Walker* w) { walker_ = w; }

    void block(Block&& b) override
    {
        // Bands of a kept group pile up until the outermost one ends, then go out as one block.
        if (keep_.keepDepth() > 0)
            keep_.add(std::move(b));
        else
            place(std::move(b));
    }
    void beginKeep() override { keep_.beginKeep(); }
    void endKeep() override
    {
        keep_.endKeep();
        if (keep_.keepDepth() == 0)
            place(keep_.take());
    }

    void finish()
    {
        if (pageOpen_)
            finishPage();
        if (pages_ == 0) {
            // Nothing printed at all: one blank page.
            ++pages_;
            r_.setAbsolutePageNo(pages_);
            Page blank;
            blank.number = pages_;
            blank.setup = r_.pageSetup();
            if (!sink_(std::move(blank)))
                throw StopRun{};
        }
    }
    int pages() const { return pages_; }

private:
    double bodyBottom() const { return printable_.bottom() - footerReserve_; }

    void startPage(bool continuation)
    {
        ++pages_;
        r_.setAbsolutePageNo(pages_);
        page_ = Page();
        page_.number = pages_;
        page_.setup = r_.pageSetup();
        pageOpen_ = true;
        cursor_ = printable_.top();
        if (Band* h = r_.findBand(BandKind::PageHeader)) {
            Block b;
            if (renderBand(*h, ctx_, b))
                placeWhole(std::move(b));
        }
        // Group headers come back only on pages that continue the flow, not on the first. They
        // read the current row.
        if (continuation && walker_) {
            for (Group* g : walker_->openGroups()) {
                if (!g->reprintHeaderOnNewPage())
                    continue;
                Block b;
                if (renderBand(g->header(), ctx_, b))
                    placeWhole(std::move(b));
            }
        }
        // Headers do not count as content: a part that does not fit a fresh page gains nothing
        // from another one and has to be cut.
        fresh_ = true;
    }

    void finishPage()
    {
        if (Band* f = r_.findBand(BandKind::PageFooter)) {
            Block b;
            if (renderBand(*f, ctx_, b)) {
                cursor_ = printable_.bottom() - b.height;
                placeWhole(std::move(b));
            }
        }
        pageOpen_ = false;
        // Thrown rather than returned, because the call comes from deep inside the row walk;
        // runMainReport catches it.
        if (!sink_(std::move(page_)))
            throw StopRun{};
        page_ = Page();
    }

    void placeWhole(Block&& b)
    {
        for (Primitive& p : b.prims) {
            translate(p, printable_.left(), cursor_);
            page_.primitives.push_back(std::move(p));
        }
        cursor_ += b.height;
    }

    // Copies the part from `a` to `e` to the cursor, which the caller moves. Texts and images go
    // whole to the slice holding their top; lines and rectangles are clipped to each slice they
    // cross, so a line from 10 to 50 cut at 30 prints as 10 to 30 and 30 to 50.
    void emitSlice(const Block& b, double a, double e)
    {
        const double dy = cursor_ - a;
        const double dx = printable_.left();
        // Half-open, with both ends shifted alike, so a text starting right at a cut lands on the
        // next page only.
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
                if (y2 - y1 < kEps) {
                    if (inSlice(y1)) {
                        LinePrimitive c = *l;
                        c.lineMm.translate(dx, dy);
                        page_.primitives.push_back(std::move(c));
                    }
                } else {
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

    void place(Block&& b)
    {
        if (!pageOpen_)
            startPage(false);
        double offset = 0.0;
        // Each pass places the rest, cuts a part or changes page; the bound turns endless paging
        // into an error.
        for (int guard = 0; guard < 100000; ++guard) {
            const double remaining = b.height - offset;
            const double avail = bodyBottom() - cursor_;
            if (remaining <= avail + kEps) {
                if (offset == 0.0) {
                    if (b.height > 0 || !b.prims.empty())
                        fresh_ = false;
                    placeWhole(std::move(b));
                } else {
                    // The end reaches 1 mm past the block, because a slice excludes its end and a
                    // line on the bottom edge would be lost.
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
            // Sorted by y, so the search can stop at the first break out of reach. With 100 mm
            // left, hard breaks at 40 and 120 and a soft one at 90, the cut is 40.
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
                // Try again with a whole page before cutting; on a fresh page this would repeat
                // without gain.
                if (!fresh_) {
                    finishPage();
                    startPage(true);
                    continue;
                }
                // At least 1 mm is taken, so the loop advances even when headers and footer leave
                // no room.
                cut = offset + std::max(avail, 1.0);   // taller than a page: cut it
            }
            emitSlice(b, offset, cut);
            offset = cut;
            finishPage();
            startPage(true);
        }
        throw ReportError(QStringLiteral("The report could not be laid out on its pages."));
    }

    Report& r_;
    Context& ctx_;
    const Report::PageSink& sink_;
    const Walker* walker_ = nullptr;
    QRectF printable_;
    double footerReserve_ = 0.0;
    Concatenator keep_;
    Page page_;
    bool pageOpen_ = false;
    bool fresh_ = false;
    double cursor_ = 0.0;
    int pages_ = 0;
};

} // namespace

// ---------------------------------------------------------------- public

void Concatenator::beginKeep()
{
    // Only the outermost begin marks a start: the break before a kept group is hard, while one
    // before a group nested in it stays soft.
    if (keepDepth_++ == 0)
        keepStartPending_ = true;
}

void Concatenator::endKeep()
{
    if (keepDepth_ > 0)
        --keepDepth_;
}

void Concatenator::add(Block&& b)
{
    const bool insideKeep = keepDepth_ > 0;
    // A 20 mm title followed by a kept group with bands of 10, 5 and 5 mm gives a hard break at 20
    // and soft ones at 30 and 35.
    const bool boundarySoft = insideKeep && !keepStartPending_;
    keepStartPending_ = false;
    const double base = out_.height;
    // Pushed before the block's own breaks, which lie below it, so the list stays sorted as
    // Paginator::place() needs.
    if (hasContent_ && base > kEps)
        out_.breaks.push_back({base, boundarySoft});
    for (const BreakPoint& bp : b.breaks)
        out_.breaks.push_back({bp.y + base, bp.soft || insideKeep});
    for (Primitive& p : b.prims) {
        translate(p, 0.0, base);
        out_.prims.push_back(std::move(p));
    }
    out_.height += b.height;
    hasContent_ = true;
}

Block Concatenator::take()
{
    Block b = std::move(out_);
    out_ = Block();
    hasContent_ = false;
    keepStartPending_ = false;
    return b;
}

int Context::column(const DataPipeline* p, const QString& field)
{
    auto& m = columns_[p];
    auto it = m.constFind(field);
    if (it != m.constEnd())
        return *it;
    const int c = p->requireField(field);
    m.insert(field, c);
    return c;
}

int Context::column(const DataPipeline* p, const void* item, const QString& field)
{
    // One entry per item saves the lookup by name on every row. Pipeline and field are compared
    // each time, because either may have changed since.
    ItemColumn& ic = itemColumns_[item];
    if (ic.pipeline != p || ic.field != field) {
        ic.column = column(p, field);
        ic.pipeline = p;
        ic.field = field;
    }
    return ic.column;
}

bool renderBand(Band& band, Context& ctx, Block& out)
{
    // Runs before the visibility check, so the handler can show or hide the band.
    if (band.beforePrint())
        band.beforePrint()(band);
    if (!band.isVisible())
        return false;
    out = Block();
    out.prims.reserve(band.items().size() + 4);
    BandLayout bl(ctx, out);
    bl.placed.reserve(band.items().size());
    double printedBottom = 0.0;
    double designBottom = 0.0;
    std::vector<size_t> stretchers;
    bl.layoutContainer(band, 0.0, true, &printedBottom, &designBottom, &stretchers);
    const double design = band.heightMm();
    double height = design;
    switch (band.heightMode()) {
    case BandHeight::Fixed:
        break;
    case BandHeight::Grow:
        // The blank space below the lowest item is kept: a 20 mm band designed down to 15 and
        // printed down to 23 becomes 28.
        height = std::max(design, design + (printedBottom - designBottom));
        break;
    case BandHeight::GrowShrink:
        // Printed down to 9 instead of 15, the same band shrinks to 14; it stops at 0.
        height = std::max(0.0, design + (printedBottom - designBottom));
        break;
    }
    const double growth = height - design;
    if (growth > kEps) {
        for (size_t idx : stretchers) {
            if (auto* line = std::get_if<LinePrimitive>(&out.prims[idx]))
                line->lineMm.setP2(line->lineMm.p2() + QPointF(0, growth));
            else if (auto* rect = std::get_if<RectPrimitive>(&out.prims[idx]))
                rect->rectMm.setHeight(rect->rectMm.height() + growth);
        }
    }
    out.height = height;

    // Keep only the break points that cut no text or picture.
    if (!out.breaks.empty()) {
        std::sort(out.breaks.begin(), out.breaks.end(), [](const BreakPoint& a, const BreakPoint& b) { return a.y < b.y; });
        std::vector<std::pair<double, double>> solid;
        for (const Primitive& p : out.prims) {
            double top = 0.0;
            double bottom = 0.0;
            if (solidExtent(p, &top, &bottom))
                solid.emplace_back(top, bottom);
        }
        std::sort(solid.begin(), solid.end());
        std::vector<BreakPoint> valid;
        size_t next = 0;
        double lowest = -1.0;   // lowest bottom of the solids that start above the break
        for (const BreakPoint& bp : out.breaks) {
            // A break at the band's own edge is not needed: Concatenator puts one between bands.
            if (bp.y <= kEps || bp.y >= height - kEps)
                continue;
            while (next < solid.size() && solid[next].first < bp.y - kEps)
                lowest = std::max(lowest, solid[next++].second);
            // With a text line from 0 to 4 beside a picture from 0 to 6, a break at 4 is dropped,
            // because the picture ends below it.
            const bool ok = lowest <= bp.y + kEps;
            // Breaks at the same height merge into one, which is hard if any of them is.
            if (ok && (valid.empty() || valid.back().y < bp.y - kEps))
                valid.push_back(bp);
            else if (ok && !bp.soft)
                valid.back().soft = false;
        }
        out.breaks = std::move(valid);
    }
    return true;
}

Block runChildReport(Report& report, Context& ctx)
{
    // Runs each time the sub-report prints, before its pipeline is read, so it can choose the rows
    // that suit the parent's current row.
    if (report.beforePrintHandler())
        report.beforePrintHandler()(report);
    ChildSink sink;
    Walker w(report, ctx, sink);
    if (!w.run())
        return Block();
    return sink.cat.take();
}

int runMainReport(Report& report, const Report::PageSink& sink)
{
    Context ctx;
    report.setAbsolutePageNo(0);
    // Must come before the paginator is built, whose constructor reads the page setup and the
    // footer.
    if (report.beforePrintHandler())
        report.beforePrintHandler()(report);
    Paginator pag(report, ctx, sink);
    Walker w(report, ctx, pag);
    // The walker takes its sink at construction, so the paginator can learn of the walker only
    // here; it needs it to reprint group headers.
    pag.setWalker(&w);
    try {
        w.run();
        pag.finish();
    } catch (const StopRun&) {
    }
    return pag.pages();
}

} // namespace korva::report::layout
