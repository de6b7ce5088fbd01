#pragma once

#include "item_container.h"

#include <functional>

namespace korva::report {

class Group;
class Report;
class ReportRun;

enum class BandKind { PageHeader, Title, GroupHeader, Detail, GroupFooter, Summary, PageFooter };

// How a band's printed height follows its content.
enum class BandHeight {
    Fixed,       // always the designed height; content below it is cut off
    Grow,        // the designed height, more when stretching items need it
    GrowShrink   // follows the content: less when items are hidden or shrink
};

// A horizontal strip of the report printed once per occasion (per page, per
// row, per group ...). Its before-print handler runs each time it is about to
// print, with the pipeline on the row the band belongs to; the handler may
// change captions, pictures, visibility and positions of items, and the
// band's own visibility.
class Band : public ItemContainer {
public:
    Band(Report* report, BandKind kind, Group* group = nullptr) : report_(report), kind_(kind), group_(group) {}

    BandKind kind() const { return kind_; }
    Report* report() const { return report_; }
    Group* group() const { return group_; }   // for group header and footer bands

    double heightMm() const { return height_; }
    void setHeightMm(double h) { height_ = h; }
    BandHeight heightMode() const { return heightMode_; }
    void setHeightMode(BandHeight m) { heightMode_ = m; }

    bool isVisible() const { return visible_; }
    void setVisible(bool v) { visible_ = v; }

    using BeforePrint = std::function<void(Band&, const ReportRun&)>;
    void setBeforePrint(BeforePrint handler) { beforePrint_ = std::move(handler); }
    void setBeforePrint(std::function<void(Band&)> handler)
    {
        if (handler)
            beforePrint_ = [h = std::move(handler)](Band& b, const ReportRun&) { h(b); };
        else
            beforePrint_ = nullptr;
    }
    const BeforePrint& beforePrint() const { return beforePrint_; }

    Band* owningBand() override { return this; }

private:
    Report* report_;
    BandKind kind_;
    Group* group_;
    double height_ = 0.0;
    BandHeight heightMode_ = BandHeight::Fixed;
    bool visible_ = true;
    BeforePrint beforePrint_;
};

} // namespace korva::report
