#pragma once

#include <QLineF>
#include <QRectF>
#include <QRgb>

#include <array>
#include <string>

namespace korva::report {

// The content stream of one page and the graphics state it has set so far, so
// that each operator is written only when it changes something: colours, the
// transparency (an ExtGState /A<alpha>), line width, font and size, text
// rendering mode. Lines of the same pen are gathered into one path stroked
// once. Drawing is in mm from the sheet's top-left corner (startPage() sets
// the matrix).
//
// Text is written lean: the text matrix (Tm) only where its shape changes
// (a condensed or slanted run, the first text after BT); every other run
// starts with a relative move (Td) from where the previous one started. Each
// position is rounded to 1e-4 mm first and the move is the difference of two
// rounded positions, written exactly, so the runs of a line do not drift. The
// glyphs are a literal string of their codes (below 0x80 one byte, from 0x8000
// two; escaped where PDF wants it); a run without adjustments is shown with
// Tj, one with them with TJ.
// Numbers are the shortest decimal of the value rounded to their precision
// (no trailing zeros, no leading zero: ".5").
class PdfContent {
public:
    PdfContent();

    // A new page of `sheetHeightPt` points: empty stream, default state.
    void startPage(double sheetHeightPt);
    const std::string& bytes() const { return out_; }
    // For path operators the state does not follow (outlines, clipping).
    std::string& raw() { return out_; }
    void number(double value, int decimals = 3);

    void setFill(QRgb color);
    QRgb fill() const { return state_.fill; }
    void setStroke(QRgb color);
    void setLineWidth(double widthMm);
    // The transparencies the page used (their ExtGState objects are the document's).
    const std::array<bool, 256>& alphas() const { return alphas_; }

    // "q" and "Q": the state is restored with the stream's.
    void save();
    void restore();

    // A line into the path of lines waiting to be stroked with its pen.
    void line(const QLineF& lineMm, double widthMm, QRgb color);
    void flushLines();
    // "x y w h re" followed by `op` ("f", "S", "W n").
    void rect(const QRectF& rectMm, const char* op);

    void beginText();
    void endText();
    // The font resource /F<resource> of the runs that follow.
    void setFont(int resource) { font_ = resource; }
    // 0 fill, 2 fill and stroke (a synthesised bold), 3 invisible.
    void setRenderMode(int mode);

    // A run of glyphs of em `emMm` starting at (xMm, yMm) on its baseline,
    // condensed by `scaleX` and slanted by `slant` (per em): beginGlyphs(),
    // then glyph() and adjust() in drawing order, then endGlyphs(). An
    // upright run has the em as its font size and the matrix [1 0 0 -1 x y],
    // so that the next one is a Td away; a condensed or slanted one has size
    // 1 and the em in its matrix.
    void beginGlyphs(double xMm, double yMm, double emMm, double scaleX, double slant);
    void glyph(unsigned code);
    // Moves the next glyph left by `thousandths` of the em (TJ's number).
    void adjust(double thousandths);
    void endGlyphs();

    // Marked content that gives a reader the text a run shows.
    void beginActualText(std::u16string_view text);
    void endActualText();

private:
    struct State {
        bool inText = false;
        int font = 0;
        double fontSize = 0.0;
        QRgb fill = 0, stroke = 0;
        int alpha = 255;
        double lineWidth = -1.0;
        int renderMode = 0;
        int lines = 0;  // lines in the path waiting to be stroked
        // The text line matrix since BT is upright, at (x, y) in 1e-4 mm.
        bool upright = false;
        long long x = 0, y = 0;
    };
    void setAlpha(int alpha);
    void appendColor(QRgb color, const char* op);

    std::string out_;
    State state_;
    State saved_;  // at the last save()
    std::array<bool, 256> alphas_{};
    int font_ = 0;
    size_t glyphsStart_ = 0;  // where the run's "[" is
    bool adjusted_ = false;   // the run has a TJ number
    bool inString_ = false;
};

// A number rounded to `decimals` (at most 6) places as its shortest decimal:
// no trailing zeros, no leading zero, no "-0" (0.5 -> ".5", -0.25 -> "-.25").
void appendCompactNumber(std::string& out, double value, int decimals = 3);

} // namespace korva::report
