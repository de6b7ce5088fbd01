#pragma once

#include "page.h"

class QPainter;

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

// Paints one page onto any QPainter. `pixelsPerMm` is the scale of the
// painter's device; the page's top-left corner lands at the painter's origin.
// Fonts are sized so that text has the same size in mm on every device.
class PagePainter {
public:
    PagePainter();
    ~PagePainter();
    void paint(QPainter& painter, const Page& page, double pixelsPerMm, bool fillPaper = false);

private:
    struct FontCache;
    FontCache* fonts_;
};

} // namespace korva::report
