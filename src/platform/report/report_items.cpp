/*
 * Finds an item's band and report through its container; both are null while unplaced.
 */
#include "report_items.h"

#include "band.h"
#include "item_container.h"

namespace korva::report {

Band* ReportItem::band() const
{
    return parent_ ? parent_->owningBand() : nullptr;
}

Report* ReportItem::report() const
{
    Band* b = band();
    return b ? b->report() : nullptr;
}

} // namespace korva::report
