/*
 * Turns one band, as it prints at this moment, into a Block of drawing primitives with a height
 * and the places where a page may cut it. renderBand runs the band's handler, lets BandLayout walk
 * the items into the block, derives the height from how far printing went past the design, then
 * stretches lines and shapes and filters the break points. Regions recurse into the same walk,
 * while a subreport is laid out as a block of its own and merged in. Context carries the text
 * metrics and column lookups through all of this.
 */
#include "band_layout.h"

#include "band.h"
#include "data_pipeline.h"
#include "display_format.h"
#include "group.h"
#include "item_container.h"
#include "report.h"
#include "report_run.h"
#include "walker.h"

#include <algorithm>
#include <cmath>

namespace korva::report::layout {

namespace {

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
    // Lines and rectangles give no extent, so a page break may run through a frame, a background
    // or a vertical line.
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

// A hidden item keeps height 0 but still records its top, so that items placed relative to it find
// a position.
struct Placed {
    double top = 0.0;
    double height = 0.0;
    bool visible = false;
};

class BandLayout {
public:
    BandLayout(ReportRun& run, Context& ctx, Block& out) : run_(run), ctx_(ctx), out_(out) {}

    // Lays out the items of `c`; items of a region are shifted by `delta`.
    // Returns the lowest printed bottom and the lowest designed bottom
    // (shifted by delta) of the items.
    void layoutContainer(ItemContainer& c, double delta, bool visible, double* printedBottom, double* designBottom,
                         std::vector<size_t>* stretchers);

    // Where each item printed, in printing order (looked up only for items
    // that others are placed relative to).
    std::vector<std::pair<const ReportItem*, Placed>> placed;
    const Placed* find(const ReportItem* item) const
    {
        // Searches the items handled so far. One that comes later, or a region whose children are
        // still being laid out, is not found, and the caller falls back to the designed position.
        // The pointer may go stale once placed grows.
        for (const auto& [i, p] : placed) {
            if (i == item)
                return &p;
        }
        return nullptr;
    }

private:
    QString textOf(const TextItem& t);
    void layoutText(const TextItem& t, double top, Placed& pl);

    ReportRun& run_;
    Context& ctx_;
    Block& out_;
};

QString BandLayout::textOf(const TextItem& t)
{
    switch (t.kind()) {
    case ReportItem::Kind::Label:
        return static_cast<const Label&>(t).caption();
    case ReportItem::Kind::DBText: {
        const auto& d = static_cast<const DBText&>(t);
        const Report* r = d.report();
        const DataPipeline* p = r ? r->pipeline() : nullptr;
        if (!p)
            throw ReportError(QStringLiteral("O texto ligado ao campo \"%1\" não tem dados para imprimir.").arg(d.field()));
        if (d.firstRowOfGroupOnly() && !run_.atFirstRowOf(*d.firstRowOfGroupOnly()))
            return {};
        // The item's address is the cache key; the field name goes along so that a changed field
        // is looked up anew.
        const int col = ctx_.column(p, &d, d.field());
        const QVariant v = p->value(col);
        // Tests the raw value, not the rounded one: 0.004 under the format "0.00" is not blanked
        // and prints as a zero with two decimals.
        if (d.blankWhenZero() && isZeroOrNull(v))
            return {};
        return formatDisplay(v, d.displayFormat(), r->locale());
    }
    case ReportItem::Kind::CalcValue: {
        const auto& c = static_cast<const CalcValue&>(t);
        const std::optional<double> v = run_.calcFigure(c);
        if (!v || (c.blankWhenZero() && *v == 0.0))
            return {};
        return formatDisplay(*v, c.displayFormat(), run_.report().locale());
    }
    case ReportItem::Kind::SystemVariable: {
        const QLocale loc = run_.report().locale();
        switch (static_cast<const SystemVariable&>(t).variableKind()) {
        case SystemVariableKind::Date:
            return loc.toString(run_.now().date(), shortDateFormat(loc));
        case SystemVariableKind::Time:
            return run_.now().time().toString(QStringLiteral("HH:mm"));
        case SystemVariableKind::DateTime: {
            const QDateTime now = run_.now();
            return loc.toString(now.date(), shortDateFormat(loc)) + QLatin1Char(' ')
                + now.time().toString(QStringLiteral("HH:mm"));
        }
        case SystemVariableKind::PageNumber:
            // Becomes text at layout time, so it shows what pageNo() says at that moment.
            return QString::number(run_.pageNo());
        case SystemVariableKind::PageCaption:
            return run_.report().mainReport()->pageCaption() + QLatin1Char(' ') + QString::number(run_.pageNo());
        }
        return {};
    }
    default:
        return {};
    }
}

void BandLayout::layoutText(const TextItem& t, double top, Placed& pl)
{
    const QString text = textOf(t);
    const double lineH = ctx_.metrics.lineHeightMm(t.font());
    double width = t.width();
    if (t.autoSize())
        width = ctx_.metrics.widthMm(t.font(), text);
    // Without a designed height a text takes one line. layoutContainer applies the same rule to
    // the designed bottom, so such a text does not count as growth.
    double height = t.height() > 0 ? t.height() : lineH;

    QStringList lines;
    if (t.wordWrap() && !text.isEmpty()) {
        lines = ctx_.metrics.wrap(t.font(), text, width);
        if (t.stretch()) {
            // Stretching only adds: with 4 mm lines, a 10 mm item becomes 16 mm for four lines and
            // stays at 10 mm for two.
            height = std::max(height, lines.size() * lineH);
        } else {
            // Lines that do not fit whole are dropped: 10 mm holds two lines of 4 mm. kEps keeps a
            // height of exactly three lines from losing one to rounding, and one line stays even
            // in an item lower than that.
            const int fit = std::max(1, int(std::floor((height + kEps) / lineH)));
            while (lines.size() > fit)
                lines.removeLast();
        }
    } else if (!text.isEmpty()) {
        lines << text;
    }

    // Page numbers, captions and dates print whole, like figures.
    const bool keepWhole = t.kind() == ReportItem::Kind::SystemVariable;
    QString format;
    if (t.kind() == ReportItem::Kind::DBText)
        format = static_cast<const DBText&>(t).displayFormat();
    else if (t.kind() == ReportItem::Kind::CalcValue)
        format = static_cast<const CalcValue&>(t).displayFormat();
    if (!t.isTransparent())
        out_.prims.push_back(RectPrimitive{QRectF(t.left(), top, width, height), t.background(), Qt::black, 0.0});
    // Breaks fall between lines, never above the first: three 4 mm lines starting at 10 mm give
    // breaks at 14 and 18.
    double y = top;
    for (int i = 0; i < lines.size(); ++i) {
        // A text taller than a page may be split between its lines.
        if (i > 0)
            out_.breaks.push_back({y, true});
        out_.prims.push_back(TextPrimitive{QRectF(t.left(), y, width, lineH), lines.at(i), t.font(), t.alignment(),
                                           Qt::transparent, t.name(), format, keepWhole});
        y += lineH;
    }
    pl.height = height;
}

// Works in container order and records each item's place once it is done, so an item can only
// follow one handled before it. delta carries a region's displacement down to its children. The
// caller seeds the two bottoms, which only ever rise here; their difference tells how far the
// content grew or shrank.
void BandLayout::layoutContainer(ItemContainer& c, double delta, bool visible, double* printedBottom,
                                 double* designBottom, std::vector<size_t>* stretchers)
{
    for (const auto& itemPtr : c.items()) {
        ReportItem& item = *itemPtr;
        Placed pl;
        pl.visible = visible && item.isVisible();
        const Placed* o = item.shiftRelativeTo() ? find(item.shiftRelativeTo()) : nullptr;
        // Puts the item under the printed end of the one it follows: top 10, height 8 and gap 2
        // give 20, or 12 when that item is hidden. delta is not added because o->top already
        // includes it.
        if (o) {
            pl.top = o->top + (o->visible ? o->height : 0.0) + item.shiftGapMm();
        } else {
            pl.top = item.top() + delta;
        }
        // The designed bottom counts hidden items too, and uses the designed top even for items
        // that moved. That is what lets a band shrink when its last item is hidden.
        double designHeight = item.height();
        if (designHeight <= 0.0 && isText(item))
            designHeight = ctx_.metrics.lineHeightMm(static_cast<const TextItem&>(item).font());
        *designBottom = std::max(*designBottom, item.top() + delta + designHeight);
        if (!pl.visible) {
            // Leaving here keeps the item out of the printed bottom. The children of a hidden
            // region are neither laid out nor recorded.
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
                // A line that follows the band's width takes no height, so an item placed relative
                // to it starts from the line itself.
                pl.height = 0.0;
            } else {
                out_.prims.push_back(LinePrimitive{QLineF(l.left(), pl.top, l.left(), pl.top + l.height()), l.weightPt(), l.color()});
                // Keeps an index, not a pointer, because later push_back calls may move the
                // primitives.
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
            // An image without a picture draws nothing but still takes up its height.
            if (!i.picture().isNull())
                out_.prims.push_back(ImagePrimitive{QRectF(i.left(), pl.top, i.width(), i.height()), i.picture()});
            break;
        }
        case ReportItem::Kind::Region: {
            auto& r = static_cast<Region&>(item);
            size_t frameIndex = 0;
            // The frame goes in ahead of the children with an empty rectangle, because its height
            // is known only after they are laid out.
            if (r.hasFrame()) {
                out_.prims.push_back(RectPrimitive{QRectF(), Qt::transparent, r.frameColor(), r.frameWeightPt()});
                frameIndex = out_.prims.size() - 1;
            }
            // Children's tops are measured from the band, not from the region, so only the
            // displacement is passed on: a region designed at 20 and printed at 26 shifts them by
            // 6.
            const double innerDelta = pl.top - r.top();
            double childPrinted = pl.top;
            double childDesign = pl.top;
            // The children's stretchers are kept apart from the caller's, since they follow the
            // region's growth and not the band's.
            std::vector<size_t> inner;
            layoutContainer(r, innerDelta, true, &childPrinted, &childDesign, &inner);
            // Measures growth from the children's designed bottom, which keeps the free space
            // below them: in a 20 mm region at 0, children designed to end at 15 that print to 21
            // give 26 mm. A region never shrinks.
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
            auto& s = static_cast<SubReport&>(item);
            Block child = runChildReport(s.report(), run_, ctx_);
            // The child's real height replaces the designed one, so a longer subreport pushes down
            // the printed bottom and the items that follow it.
            pl.height = child.height;
            for (Primitive& p : child.prims) {
                translate(p, s.left(), pl.top);
                out_.prims.push_back(std::move(p));
            }
            for (const BreakPoint& b : child.breaks)
                out_.breaks.push_back({b.y + pl.top, b.soft});
            break;
        }
        }
        placed.emplace_back(&item, pl);
        *printedBottom = std::max(*printedBottom, pl.top + pl.height);
    }
}

} // namespace

int Context::column(const DataPipeline* p, const QString& field)
{
    auto& m = columns_[p];
    auto it = m.constFind(field);
    if (it != m.constEnd())
        return *it;
    // A missing field throws before the insert, so no failed lookup is cached.
    const int c = p->requireField(field);
    m.insert(field, c);
    return c;
}

int Context::column(const DataPipeline* p, const void* item, const QString& field)
{
    ItemColumn& ic = itemColumns_[item];
    // Shared storage is the quick test; comparing the text covers equal names stored apart. The
    // entry is updated only after the lookup succeeds, so a throw leaves it mismatched and the
    // next call tries again.
    if (ic.pipeline != p || !(ic.field.isSharedWith(field) || ic.field == field)) {
        ic.column = column(p, field);
        ic.pipeline = p;
        ic.field = field;
    }
    return ic.column;
}

bool renderBand(Band& band, ReportRun& run, Context& ctx, Block& out)
{
    // Runs before the visibility test and the layout, so the handler can still hide the band or
    // change its items.
    if (band.beforePrint())
        band.beforePrint()(band, run);
    if (!band.isVisible())
        return false;
    out = Block();
    out.prims.reserve(band.items().size() + 4);
    BandLayout bl(run, ctx, out);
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
        // Adds the growth to the whole design height, keeping the space below the items: a 30 mm
        // band with items designed to end at 25 that print to 33 becomes 38 mm.
        height = std::max(design, design + (printedBottom - designBottom));
        break;
    case BandHeight::GrowShrink:
        // Here a shortfall counts as well: items designed to end at 25 that print only to 10 take
        // a 30 mm band down to 15.
        height = std::max(0.0, design + (printedBottom - designBottom));
        break;
    }
    const double growth = height - design;
    // A band that shrinks leaves its lines and shapes at their designed length.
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
        // Breaks at the same height merge into one, which is hard if any of them is hard.
        std::vector<BreakPoint> valid;
        size_t next = 0;
        double lowest = -1.0;   // lowest bottom of the solids that start above the break
        for (const BreakPoint& bp : out.breaks) {
            if (bp.y <= kEps || bp.y >= height - kEps)
                continue;
            // Takes in the solids that start above this break; both lists ascend, so one pass is
            // enough. A text starting right at the break is left out. With a text from 10 to 14, a
            // break at 12 is refused and one at 14 passes.
            while (next < solid.size() && solid[next].first < bp.y - kEps)
                lowest = std::max(lowest, solid[next++].second);
            const bool ok = lowest <= bp.y + kEps;
            if (ok && (valid.empty() || valid.back().y < bp.y - kEps))
                valid.push_back(bp);
            else if (ok && !bp.soft)
                valid.back().soft = false;
        }
        out.breaks = std::move(valid);
    }
    return true;
}

} // namespace korva::report::layout
