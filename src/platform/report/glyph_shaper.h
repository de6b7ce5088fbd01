#pragma once

#include "report_types.h"

#include <QByteArray>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QPointF>
#include <QRawFont>
#include <QString>
#include <memory>
#include <utility>
#include <vector>

namespace korva::report {

// Shapes one line of text with Qt's shaper (QTextLayout) on the layout's
// 1200 dpi reference device, with the same fonts the layout measures with, and
// hands out the glyphs a renderer draws: glyph indexes of a concrete font file
// with their positions, and which characters each group of glyphs shows (so a
// PDF maps every glyph back to exactly the characters printed).
//
// Like QPainter::drawText with Qt::TextSingleLine, every line break and tab is
// printed as a blank. Results are kept per font and text (a bounded cache:
// captions, dates and names repeat on every page).
class GlyphShaper {
public:
    static constexpr int kDpi = 1200;

    // A cluster: `chars` UTF-8 bytes of the run's text shown by `glyphs`
    // consecutive glyphs.
    struct Cluster {
        int bytes = 0;
        int glyphs = 0;
    };

    // Glyphs of one font, in drawing order.
    struct Run {
        QRawFont font;
        std::vector<quint32> glyphs;
        std::vector<QPointF> positions;  // pen positions in reference pixels; y is the baseline
        QByteArray utf8;                 // the characters the glyphs show
        std::vector<Cluster> clusters;   // empty: the whole text is one cluster
    };

    struct Line {
        std::vector<Run> runs;
        double advance = 0.0;  // as QFontMetricsF::horizontalAdvance, in reference pixels
        double height = 0.0;   // line height (ascent + descent), in reference pixels
    };

    GlyphShaper();
    ~GlyphShaper();
    GlyphShaper(const GlyphShaper&) = delete;
    GlyphShaper& operator=(const GlyphShaper&) = delete;

    // The shaped line; valid until the next call.
    const Line& shape(const ReportFont& font, const QString& text);

    // Whitespace that a single line prints as a blank, replaced by U+0020.
    static QString singleLine(const QString& text);

private:
    struct FontEntry;
    FontEntry& entry(const ReportFont& font);
    void shapeInto(FontEntry& e, const QString& text, Line& out);

    QImage device_;
    std::vector<std::pair<ReportFont, std::unique_ptr<FontEntry>>> fonts_;
    size_t last_ = 0;
    Line scratch_;
};

} // namespace korva::report
