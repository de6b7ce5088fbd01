#pragma once

#include "report_items.h"

#include <QImage>
#include <QRectF>
#include <memory>
#include <vector>

namespace korva::report {

class Band;
class Region;
class SubReport;

// Owns and lists the items of a band or a region, in printing order. Items
// painted later lie above items painted earlier.
class ItemContainer {
public:
    virtual ~ItemContainer();

    // Adds an item constructed in place and returns it; the container owns it.
    template <class T, class... Args>
    T& add(Args&&... args)
    {
        auto item = std::make_unique<T>(std::forward<Args>(args)...);
        T& ref = *item;
        adopt(std::move(item));
        return ref;
    }

    const std::vector<std::unique_ptr<ReportItem>>& items() const { return items_; }
    // Finds an item by name here and in nested regions (not in sub-reports).
    ReportItem* findItem(const QString& name) const;

    // ---- shorthands (rect in mm, band coordinates; a text height of 0 is one line)
    Label& addLabel(const QString& caption, const QRectF& rect, const ReportFont& font = {},
                    HAlign align = HAlign::Left, const QString& name = {});
    DBText& addDBText(const QString& field, const QRectF& rect, const ReportFont& font = {},
                      HAlign align = HAlign::Left, const QString& displayFormat = {}, const QString& name = {});
    CalcValue& addCalc(const QString& field, CalcKind kind, const QRectF& rect, const ReportFont& font = {},
                       HAlign align = HAlign::Right, const QString& displayFormat = {},
                       const Group* resetGroup = nullptr, const QString& name = {});
    SystemVariable& addSystemVariable(SystemVariableKind kind, const QRectF& rect, const ReportFont& font = {},
                                      HAlign align = HAlign::Left, const QString& name = {});
    LineItem& addHLine(double left, double top, double width, double weightPt = 0.75, const QString& name = {});
    LineItem& addVLine(double left, double top, double height, double weightPt = 0.75, const QString& name = {});
    ShapeItem& addRect(const QRectF& rect, const QColor& fill = Qt::black, const QString& name = {});
    ImageItem& addImage(const QRectF& rect, const QImage& picture = {}, const QString& name = {});
    Region& addRegion(const QRectF& rect, const QString& name = {});
    SubReport& addSubReport(const QRectF& rect, const QString& name = {});

    // The band this container belongs to (itself for a band).
    virtual Band* owningBand() = 0;

protected:
    void adopt(std::unique_ptr<ReportItem> item);

private:
    std::vector<std::unique_ptr<ReportItem>> items_;
};

// A group of items with an optional thin frame. A stretching region (the
// default) grows with its content: its printed height is its designed height
// plus however much its lowest child ended below its designed bottom. Hiding
// a region hides everything in it.
class Region : public ReportItem, public ItemContainer {
public:
    using ReportItem::ReportItem;
    Kind kind() const override { return Kind::Region; }

    bool hasFrame() const { return frame_; }
    void setFrame(bool f) { frame_ = f; }
    double frameWeightPt() const { return frameWeightPt_; }
    void setFrameWeightPt(double w) { frameWeightPt_ = w; }
    QColor frameColor() const { return frameColor_; }
    void setFrameColor(const QColor& c) { frameColor_ = c; }

    bool stretch() const { return stretch_; }
    void setStretch(bool s) { stretch_ = s; }

    Band* owningBand() override;

private:
    bool frame_ = false;
    double frameWeightPt_ = 0.75;
    QColor frameColor_ = Qt::black;
    bool stretch_ = true;
};

// A child report printed inside the band that holds it, at the item's left
// and top and as wide as the item. It walks its own pipeline; its title band
// prints once before its first row and its summary once after its last row;
// it has no page header or footer of its own. Its output stretches the band
// (and the region) holding it; when it runs past the end of a page it goes on
// below the page header of the next page, without repeating its title.
// A child report whose pipeline is empty prints nothing at all.
class SubReport : public ReportItem {
public:
    explicit SubReport(QString name = {});
    ~SubReport() override;
    Kind kind() const override { return Kind::SubReport; }

    Report& report() { return *report_; }
    const Report& report() const { return *report_; }

private:
    std::unique_ptr<Report> report_;
};

} // namespace korva::report
