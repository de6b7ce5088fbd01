#pragma once

#include "page_setup.h"
#include "report_types.h"

#include <QImage>
#include <QLineF>
#include <QRectF>
#include <QString>
#include <variant>
#include <vector>

namespace korva::report {

// The device-independent primitives a page is made of. Positions are in mm
// on the sheet (margins included), origin at the sheet's top-left corner.

// One line of text in a box: drawn at the top of the box with the alignment
// given. Word-wrapped items are broken into lines by the layout, so every
// text primitive is a single line.
struct TextPrimitive {
    QRectF boxMm;
    QString text;
    ReportFont font;
    HAlign align = HAlign::Left;
    QColor background = Qt::transparent;  // filled behind the box when not transparent
    // Where the text came from (for tests and diagnostics): the name of the
    // item that printed it and the display format it was formatted with.
    QString itemName;
    QString displayFormat;
    // A text that must print whole (page numbers, dates): when wider than its
    // box it is condensed into it like a figure, never cut.
    bool keepWhole = false;
};

struct LinePrimitive {
    QLineF lineMm;
    double weightPt = 0.75;
    QColor color = Qt::black;
};

// A rectangle: filled with `fill` (transparent = not filled) and outlined with
// a pen of `penWeightPt` (0 = no outline).
struct RectPrimitive {
    QRectF rectMm;
    QColor fill = Qt::transparent;
    QColor penColor = Qt::black;
    double penWeightPt = 0.0;
};

// An image stretched to its box (the aspect ratio is not kept).
struct ImagePrimitive {
    QRectF rectMm;
    QImage image;
};

using Primitive = std::variant<TextPrimitive, LinePrimitive, RectPrimitive, ImagePrimitive>;

// A generated page: its absolute number (from 1), its sheet and its primitives
// in painting order.
struct Page {
    int number = 0;
    PageSetup setup;
    std::vector<Primitive> primitives;

    QSizeF sizeMm() const { return setup.pageSizeMm(); }
};

} // namespace korva::report
