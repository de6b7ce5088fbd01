/*
 * Builds a group whose header and footer bands both receive the report and the group.
 */
#include "group.h"

namespace korva::report {

Group::Group(Report* report, QString breakField)
    : report_(report),
      breakField_(std::move(breakField)),
      header_(report, BandKind::GroupHeader, this),
      footer_(report, BandKind::GroupFooter, this)
{
}

} // namespace korva::report
