#pragma once

#include "page.h"

namespace korva::report {

// The second stage: draws finished pages onto a device. begin() comes before
// the first page, end() after the last (also after an empty run).
class PageRenderer {
public:
    virtual ~PageRenderer() = default;
    virtual void begin(const PageSetup& setup) = 0;
    virtual void renderPage(const Page& page) = 0;
    virtual void end() = 0;
};

} // namespace korva::report
