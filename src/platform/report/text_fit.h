#pragma once

#include <QString>

namespace korva::report {

// How a one-line text is drawn in its box. A text wider than its box does not
// run over its neighbours: a figure is condensed horizontally so that every
// digit stays legible in its column, and so is a text that is only slightly
// too wide (a caption in a font a little wider than the one it was designed
// with); any other text is cut at the box's edges. Every renderer decides
// through fitText(), so the screen, the printer and the PDF files agree.
struct TextFit {
    enum class Kind { Natural, Condensed, Clipped };
    Kind kind = Kind::Natural;
    // Horizontal scale of a condensed text (box width / text width), 1 otherwise.
    double scaleX = 1.0;
};

// The narrowest a text that is not a figure may be condensed to.
constexpr double kMaxCondense = 0.85;

// True when `text` reads as a figure: formatted with a numeric display format,
// or digits with separators, a sign and a percent sign.
bool looksLikeFigure(const QString& text, const QString& displayFormat);

// `width` is the text's advance and `boxWidth` its box's width, in any unit;
// `tolerance` (same unit) is how much wider than the box a text may be and
// still be drawn as it is (half a device pixel: rounding of the measures). A
// text to be kept whole (page numbers, dates) is condensed like a figure.
TextFit fitText(const QString& text, const QString& displayFormat, double width, double boxWidth, double tolerance,
                bool keepWhole = false);

} // namespace korva::report
