#pragma once

#include "page.h"

#include <memory>

class QPainter;

namespace korva::report {

// Paints one page onto any QPainter. `pixelsPerMm` is the scale of the
// painter's device; the page's top-left corner lands at the painter's origin.
// Fonts are sized so that text has the same size in mm on every device; the
// painter keeps them (and their measures) from page to page while the scale
// and the device's resolution stay the same.
class PagePainter {
public:
    PagePainter();
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;

    void paint(QPainter& painter, const Page& page, double pixelsPerMm, bool fillPaper = false);

private:
    struct FontCache;
    std::unique_ptr<FontCache> fonts_;
};

} // namespace korva::report
