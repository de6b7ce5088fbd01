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
// Most report texts are Latin letters, digits and punctuation in one font,
// where shaping is the font's own glyph for each character moved by pair
// kerning. For those, what Qt's shaper gives for each character and for each
// pair of characters is learnt once per font (by shaping them with
// QTextLayout) and the line is put together from it: the same glyphs and
// positions, at a fraction of the cost. A pair that Qt shapes otherwise (a
// ligature, a substitution, a second-glyph adjustment), a character outside
// that range, missing from the font or drawn from another font sends the
// whole line through QTextLayout.
//
// Like QPainter::drawText with Qt::TextSingleLine, every line break and tab is
// printed as a blank. Lines shaped by QTextLayout are kept per font and text (a
// bounded cache: captions, dates and names repeat on every page).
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
    // The same, always through QTextLayout (what shape() must agree with).
    Line shapeWithLayout(const ReportFont& font, const QString& text);
    // The font file the family of `font` resolves to at the reference's size
    // (where a character it lacks is not taken from another font).
    QRawFont primaryFont(const ReportFont& font);
    // Whether the last shape() put its line together from characters and pairs.
    bool lastFromPairs() const { return lastFromPairs_; }

    // Whitespace that a single line prints as a blank, replaced by U+0020.
    static QString singleLine(const QString& text);

private:
    struct FontEntry;
    struct CharInfo;
    FontEntry& entry(const ReportFont& font);
    void shapeInto(FontEntry& e, const QString& text, Line& out);
    bool shapeFromPairs(FontEntry& e, const QString& text, Line& out);
    const CharInfo& charInfo(FontEntry& e, char16_t c);
    float kerning(FontEntry& e, char16_t a, char16_t b);

    QImage device_;
    std::vector<std::pair<ReportFont, std::unique_ptr<FontEntry>>> fonts_;
    size_t last_ = 0;
    Line scratch_;
    bool lastFromPairs_ = false;
};

} // namespace korva::report
