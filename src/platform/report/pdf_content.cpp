/*
 * Writes the operators of one page's content stream and leaves out settings the stream already
 * has. A record of the graphics state is kept beside the bytes, and the setters compare against it
 * before writing. An unstroked path of lines or an open text object may be pending, so operations
 * that cannot mix with them close them first. Each page begins with startPage(), and glyph runs
 * belong between beginText() and endText().
 */
#include "pdf_content.h"

#include "pdf_writer.h"

#include <cmath>

namespace korva::report {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
// Text positions are kept in these units (1e-4 mm, the precision written).
constexpr double kPositionScale = 1e4;

} // namespace

void appendCompactNumber(std::string& out, double value, int decimals)
{
    const size_t at = out.size();
    appendNumber(out, value, decimals);
    // "0.5" -> ".5", "-0.5" -> "-.5"; what appendNumber writes is never "0." otherwise.
    const size_t zero = out[at] == '-' ? at + 1 : at;
    // A plain "0" has no point after it and stays as it is.
    if (zero + 1 < out.size() && out[zero] == '0' && out[zero + 1] == '.')
        out.erase(zero, 1);
}

PdfContent::PdfContent()
{
    out_.reserve(256 * 1024);
}

void PdfContent::number(double value, int decimals)
{
    appendCompactNumber(out_, value, decimals);
}

void PdfContent::startPage(double sheetHeightPt)
{
    out_.clear();
    state_ = State{};
    // Opaque black is what a PDF page starts with, so black needs no operator until another colour
    // has been set.
    state_.fill = qRgba(0, 0, 0, 255);
    state_.stroke = qRgba(0, 0, 0, 255);
    saved_ = state_;
    // Scales mm to points and turns the y axis over, as PDF counts upwards from the bottom: on a
    // sheet 842 points high, y = 25.4 mm lands at 842 - 72 = 770.
    number(kPointsPerMm, 6);
    out_.append(" 0 0 ");
    number(-kPointsPerMm, 6);
    out_.append(" 0 ");
    number(sheetHeightPt);
    out_.append(" cm\n");
}

void PdfContent::appendColor(QRgb color, const char* op)
{
    number(qRed(color) / 255.0);
    out_.push_back(' ');
    number(qGreen(color) / 255.0);
    out_.push_back(' ');
    number(qBlue(color) / 255.0);
    out_.append(op);
}

void PdfContent::setAlpha(int alpha)
{
    if (alpha == state_.alpha)
        return;
    flushLines();  // the lines waiting keep the pen they were drawn with
    alphas_[size_t(alpha)] = true;
    out_.append("/A");
    appendInteger(out_, alpha);
    out_.append(" gs\n");
    state_.alpha = alpha;
}

void PdfContent::setFill(QRgb color)
{
    setAlpha(qAlpha(color));
    // Alpha is not part of a PDF colour and was dealt with above, so only the red, green and blue
    // bits are compared.
    if ((color & 0xFFFFFF) == (state_.fill & 0xFFFFFF))
        return;
    appendColor(color, " rg\n");
    state_.fill = color;
}

void PdfContent::setStroke(QRgb color)
{
    setAlpha(qAlpha(color));
    if ((color & 0xFFFFFF) == (state_.stroke & 0xFFFFFF))
        return;
    // PDF takes the pen when a path is stroked, not when it is built, and allows no colour
    // operator in between.
    flushLines();
    appendColor(color, " RG\n");
    state_.stroke = color;
}

void PdfContent::setLineWidth(double widthMm)
{
    // The recorded width starts at -1, which no real pen has, so the first width on a page is
    // written.
    if (widthMm == state_.lineWidth)
        return;
    flushLines();
    number(widthMm, 4);
    out_.append(" w\n");
    state_.lineWidth = widthMm;
}

void PdfContent::save()
{
    // PDF allows no "q" inside a text object or an unfinished path. Only one state is held, so
    // save() must not be nested.
    endText();
    flushLines();
    out_.append("q\n");
    saved_ = state_;
}

void PdfContent::restore()
{
    endText();
    flushLines();
    out_.append("Q\n");
    // The copy was taken with no text open and no lines waiting, which is also how the stream
    // stands after "Q".
    state_ = saved_;
}

void PdfContent::line(const QLineF& l, double widthMm, QRgb color)
{
    endText();
    if (state_.lines > 0
        && (widthMm != state_.lineWidth || (color & 0xFFFFFF) != (state_.stroke & 0xFFFFFF)
            || qAlpha(color) != state_.alpha))
        flushLines();
    // The pen is set only while no path is open, so no state operator falls between its segments.
    if (state_.lines == 0) {
        setStroke(color);
        setLineWidth(widthMm);
    }
    number(l.x1());
    out_.push_back(' ');
    number(l.y1());
    out_.append(" m ");
    number(l.x2());
    out_.push_back(' ');
    number(l.y2());
    out_.append(" l\n");
    ++state_.lines;
}

void PdfContent::flushLines()
{
    if (state_.lines == 0)
        return;
    out_.append("S\n");
    state_.lines = 0;
}

void PdfContent::rect(const QRectF& r, const char* op)
{
    endText();
    // The operator that follows acts on the whole current path and would take waiting lines in
    // with the rectangle.
    flushLines();
    number(r.x());
    out_.push_back(' ');
    number(r.y());
    out_.push_back(' ');
    number(r.width());
    out_.push_back(' ');
    number(r.height());
    out_.append(" re ");
    out_.append(op);
    out_.push_back('\n');
}

void PdfContent::beginText()
{
    flushLines();
    if (state_.inText)
        return;
    out_.append("BT\n");
    state_.inText = true;
    // BT resets the text matrix, so the next run needs a full Tm. The font outlives BT and ET, so
    // its record is kept.
    state_.upright = false;
}

void PdfContent::endText()
{
    if (!state_.inText)
        return;
    out_.append("ET\n");
    state_.inText = false;
    state_.upright = false;
}

void PdfContent::setRenderMode(int mode)
{
    if (mode == state_.renderMode)
        return;
    appendInteger(out_, mode);
    out_.append(" Tr\n");
    state_.renderMode = mode;
}

void PdfContent::beginGlyphs(double xMm, double yMm, double emMm, double scaleX, double slant)
{
    const long long x = std::llround(xMm * kPositionScale);
    const long long y = std::llround(yMm * kPositionScale);
    const bool upright = scaleX == 1.0 && slant == 0.0;
    const double size = upright ? emMm : 1.0;
    if (font_ != state_.font || size != state_.fontSize) {
        out_.append("/F");
        appendInteger(out_, font_);
        out_.push_back(' ');
        number(size, 5);
        out_.append(" Tf\n");
        state_.font = font_;
        state_.fontSize = size;
    }
    // From a run at (20, 50) to one at (45.5, 54) this writes "25.5 -4 Td".
    if (upright && state_.upright) {
        // The line matrix is [1 0 0 -1 x y] (y grows downwards): a move
        // (tx, ty) lands at (x + tx, y - ty).
        number(double(x - state_.x) / kPositionScale, 4);
        out_.push_back(' ');
        number(double(state_.y - y) / kPositionScale, 4);
        out_.append(" Td\n");
    } else {
        // For an em of 4, scaleX 0.8 and slant 0.2 the matrix begins "3.2 0 .8 -4". The negative
        // last term undoes the page's flipped y axis, without which the glyphs would stand upside
        // down.
        number(upright ? 1.0 : emMm * scaleX, 5);
        out_.append(" 0 ");
        number(upright ? 0.0 : emMm * slant, 5);
        out_.push_back(' ');
        number(upright ? -1.0 : -emMm, 5);
        out_.push_back(' ');
        number(double(x) / kPositionScale, 4);
        out_.push_back(' ');
        number(double(y) / kPositionScale, 4);
        out_.append(" Tm\n");
    }
    state_.upright = upright;
    state_.x = x;
    state_.y = y;
    // Whether the run needs an array is known only at its end, so the place of the bracket is
    // remembered for endGlyphs().
    glyphsStart_ = out_.size();
    out_.push_back('[');
    adjusted_ = false;
    inString_ = false;
}

void PdfContent::glyph(unsigned code)
{
    if (!inString_) {
        out_.push_back('(');
        inString_ = true;
    }
    auto put = [this](unsigned char b) {
        switch (b) {
        case '(':
        case ')':
        case '\\':
            out_.push_back('\\');
            out_.push_back(char(b));
            break;
        case '\r':  // a bare CR in a literal string reads as LF
            out_.append("\\r");
            break;
        default:
            out_.push_back(char(b));
        }
    };
    // The high byte comes first, and each byte is escaped on its own because either may be a
    // special character: 0x8028 becomes 0x80, a backslash and "(".
    if (code >= 0x80)
        put((unsigned char)(code >> 8));
    put((unsigned char)(code & 0xFF));
}

void PdfContent::adjust(double thousandths)
{
    if (inString_) {
        out_.push_back(')');
        // A closing parenthesis already separates the number from what precedes it; only two
        // numbers in a row need a space, as in "[(A)-20 5(B)]".
        inString_ = false;
    } else if (out_.back() != '[') {
        out_.push_back(' ');
    }
    number(thousandths, 2);
    adjusted_ = true;
}

void PdfContent::endGlyphs()
{
    if (inString_)
        out_.push_back(')');
    inString_ = false;
    if (adjusted_) {
        out_.append("]TJ\n");
    } else {
        // Tj takes a bare string, so "[(AB)" becomes "(AB)Tj". A run therefore needs at least one
        // glyph or adjustment, or the operator has no operand.
        out_.erase(glyphsStart_, 1);
        out_.append("Tj\n");
    }
}

void PdfContent::beginActualText(std::u16string_view text)
{
    // Opens a sequence that endActualText() must close; PDF wants both ends inside the same text
    // object or both outside one.
    out_.append("/Span <</ActualText ");
    appendUtf16Hex(out_, text);
    out_.append(">> BDC\n");
}

void PdfContent::endActualText()
{
    out_.append("EMC\n");
}

} // namespace korva::report
