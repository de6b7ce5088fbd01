/*
 * Creates report items, keeps them in the container that owns them and finds them by name. The add
 * methods build an item through add(), set its rectangle and the properties of its kind, and
 * return a reference for further settings. Regions are containers as well, so a search by name
 * goes down into them, while the search for the owning band climbs through the parents.
 */
#include "item_container.h"

#include "band.h"
#include "report.h"

namespace korva::report {

ItemContainer::~ItemContainer() = default;

// The item must not be null. Its parent is set before the move, which leaves the local pointer
// empty.
void ItemContainer::adopt(std::unique_ptr<ReportItem> item)
{
    item->parent_ = this;
    items_.push_back(std::move(item));
}

// Searches depth first in the order items were added, testing a region's own name before its
// contents. With duplicate names the first one met wins; the report inside a SubReport is not
// searched.
ReportItem* ItemContainer::findItem(const QString& name) const
{
    for (const auto& it : items_) {
        if (it->name() == name)
            return it.get();
        if (it->kind() == ReportItem::Kind::Region) {
            if (ReportItem* inner = static_cast<Region*>(it.get())->findItem(name))
                return inner;
        }
    }
    return nullptr;
}

namespace {
template <class T>
void setupText(T& t, const QRectF& rect, const ReportFont& font, HAlign align)
{
    t.setRect(rect);
    t.setFont(font);
    t.setAlignment(align);
}
} // namespace

Label& ItemContainer::addLabel(const QString& caption, const QRectF& rect, const ReportFont& font, HAlign align,
                               const QString& name)
{
    Label& l = add<Label>(name, caption);
    setupText(l, rect, font, align);
    return l;
}

DBText& ItemContainer::addDBText(const QString& field, const QRectF& rect, const ReportFont& font, HAlign align,
                                 const QString& displayFormat, const QString& name)
{
    DBText& t = add<DBText>(name, field);
    setupText(t, rect, font, align);
    t.setDisplayFormat(displayFormat);
    return t;
}

CalcValue& ItemContainer::addCalc(const QString& field, CalcKind kind, const QRectF& rect, const ReportFont& font,
                                  HAlign align, const QString& displayFormat, const Group* resetGroup,
                                  const QString& name)
{
    CalcValue& c = add<CalcValue>(name, field, kind);
    setupText(c, rect, font, align);
    c.setDisplayFormat(displayFormat);
    c.setResetGroup(resetGroup);
    return c;
}

SystemVariable& ItemContainer::addSystemVariable(SystemVariableKind kind, const QRectF& rect, const ReportFont& font,
                                                 HAlign align, const QString& name)
{
    SystemVariable& s = add<SystemVariable>(name, kind);
    setupText(s, rect, font, align);
    return s;
}

LineItem& ItemContainer::addHLine(double left, double top, double width, double weightPt, const QString& name)
{
    LineItem& l = add<LineItem>(name, LineItem::Orientation::Horizontal);
    // The rectangle has no height; the line's thickness is given separately by weightPt.
    l.setRect(left, top, width, 0.0);
    l.setWeightPt(weightPt);
    return l;
}

LineItem& ItemContainer::addVLine(double left, double top, double height, double weightPt, const QString& name)
{
    LineItem& l = add<LineItem>(name, LineItem::Orientation::Vertical);
    l.setRect(left, top, 0.0, height);
    l.setWeightPt(weightPt);
    return l;
}

ShapeItem& ItemContainer::addRect(const QRectF& rect, const QColor& fill, const QString& name)
{
    ShapeItem& s = add<ShapeItem>(name);
    s.setRect(rect);
    s.setFill(fill);
    return s;
}

ImageItem& ItemContainer::addImage(const QRectF& rect, const QImage& picture, const QString& name)
{
    ImageItem& i = add<ImageItem>(name);
    i.setRect(rect);
    i.setPicture(picture);
    return i;
}

Region& ItemContainer::addRegion(const QRectF& rect, const QString& name)
{
    Region& r = add<Region>(name);
    r.setRect(rect);
    return r;
}

SubReport& ItemContainer::addSubReport(const QRectF& rect, const QString& name)
{
    SubReport& s = add<SubReport>(name);
    s.setRect(rect);
    return s;
}

// A nested region passes the question up until a container answers. A region that has no parent
// yields null, so callers must check.
Band* Region::owningBand()
{
    return parent() ? parent()->owningBand() : nullptr;
}

// The item owns its report, and the report gets a pointer back to the item.
SubReport::SubReport(QString name)
    : ReportItem(std::move(name)), report_(std::make_unique<Report>())
{
    report_->parentItem_ = this;
}

// Defined where Report is a complete type, as unique_ptr needs to delete it.
SubReport::~SubReport() = default;

} // namespace korva::report
