#include "font_files.h"
#include "pdf_renderer.h"

#include <platform/file/output_file.h>

#include "glyph_shaper.h"
#include "pdf_writer.h"
#include "text_fit.h"

#include <QHash>
#include <QPainterPath>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>

namespace korva::report {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kMmPerPx = 25.4 / PdfRenderer::kResolution;
static_assert(PdfRenderer::kResolution == GlyphShaper::kDpi);

// How far a glyph may sit from where the font's own advance puts it before
// the text is moved (in reference pixels): a quarter of the reference's dot.
constexpr double kPositionTolerancePx = 0.25;
// Synthesised styles: the slant of an oblique and the outline of a bold, per em.
constexpr double kObliqueSlant = 0.2;
constexpr double kBoldStroke = 0.03;

QString errorText(const QString& fileName, const QString& why)
{
    return QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName, why);
}

// The sheet in whole points, as PDF files have always had it here (A4 is
// 595 x 842): what viewers and printers recognise as the paper's name.
double sheetPoints(double mm)
{
    return std::round(mm * kPointsPerMm);
}

quint16 be16(const char* p)
{
    return quint16((uchar(p[0]) << 8) | uchar(p[1]));
}

QByteArray faceTable(hb_face_t* face, hb_tag_t tag)
{
    hb_blob_t* blob = hb_face_reference_table(face, tag);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray copy(data, qsizetype(length));
    hb_blob_destroy(blob);
    return copy;
}

// UTF-8 bytes to UTF-16 code units, into a buffer kept by the caller.
void utf8To16(const char* s, int n, std::u16string& out)
{
    out.clear();
    for (int i = 0; i < n;) {
        const uchar c = uchar(s[i]);
        char32_t cp;
        int len;
        if (c < 0x80) {
            cp = c;
            len = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            len = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            len = 3;
        } else {
            cp = c & 0x07;
            len = 4;
        }
        for (int k = 1; k < len && i + k < n; ++k)
            cp = (cp << 6) | (uchar(s[i + k]) & 0x3F);
        i += len;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
}

// A font file embedded in the document: the glyphs used so far, what each
// shows, and its widths from the font's own metrics.
struct EmbeddedFont {
    ~EmbeddedFont()
    {
        if (font)
            hb_font_destroy(font);
        if (face)
            hb_face_destroy(face);
    }

    hb_face_t* face = nullptr;
    hb_font_t* font = nullptr;  // scaled to the font's units per em
    unsigned upem = 1000;
    int resource = 0;  // /F<resource>
    int object = 0;    // the Type0 font
    std::vector<qint32> widths;  // in millionths of an em; -1: not read yet
    std::vector<bool> used;
    std::vector<std::u16string> text;  // what each glyph shows (empty: not known)

    qint32 width(quint32 glyph)
    {
        qint32& w = widths[glyph];
        if (w < 0)
            w = qint32(std::llround(double(hb_font_get_glyph_h_advance(font, glyph)) * 1e6 / upem));
        return w;
    }
};

// The font file a glyph run of Qt's comes from: found through fontconfig by
// family and style and checked to be the very file Qt shaped with (same
// 'head' table: version, checksum, dates), so the glyph indexes mean the same
// glyphs. Null when no file is found (the glyphs are then drawn as outlines).
std::unique_ptr<EmbeddedFont> openFont(const QRawFont& raw)
{
    const QByteArray head = raw.fontTable("head");
    const std::vector<std::pair<QByteArray, int>> files = fontFileCandidates(raw);
    if (files.empty())
        return nullptr;

    for (const auto& [file, index] : files) {
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.constData());
        if (!blob)
            continue;
        hb_face_t* face = hb_face_create(blob, unsigned(index));
        hb_blob_destroy(blob);
        const QByteArray fileHead = faceTable(face, HB_TAG('h', 'e', 'a', 'd'));
        const unsigned glyphs = hb_face_get_glyph_count(face);
        const bool same = head.isEmpty() ? (fileHead.isEmpty() && glyphs > 0) : fileHead == head;
        if (!same || glyphs == 0) {
            hb_face_destroy(face);
            continue;
        }
        auto f = std::make_unique<EmbeddedFont>();
        f->face = face;
        f->font = hb_font_create(face);
        f->upem = std::max(1u, hb_face_get_upem(face));
        hb_font_set_scale(f->font, int(f->upem), int(f->upem));
        f->widths.assign(glyphs, -1);
        f->used.assign(glyphs, false);
        f->text.resize(glyphs);
        return f;
    }
    return nullptr;
}

// How a run of one of Qt's fonts is written: from an embedded file, with the
// bold or slant Qt adds to an upright or regular file.
struct FontUse {
    EmbeddedFont* font = nullptr;  // null: drawn as outlines
    bool bold = false;
    bool oblique = false;
};

// The glyph set of a font as a subset with the glyph ids kept (so the ids
// the shaper gave stay valid in the file); empty when HarfBuzz cannot cut it.
QByteArray subset(EmbeddedFont& f)
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (size_t g = 0; g < f.used.size(); ++g) {
        if (f.used[g])
            hb_set_add(glyphs, hb_codepoint_t(g));
    }
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_face_t* cut = hb_subset_or_fail(f.face, input);
    hb_subset_input_destroy(input);
    if (!cut)
        return {};
    hb_blob_t* blob = hb_face_reference_blob(cut);
    unsigned length = 0;
    const char* data = hb_blob_get_data(blob, &length);
    QByteArray out(data, qsizetype(length));
    hb_blob_destroy(blob);
    hb_face_destroy(cut);
    return out;
}

} // namespace

struct PdfRenderer::Document {
    explicit Document(const QString& fileName) : file(fileName) {}
    ~Document() { file.cancelWriting(); }

    void start(int compression, const QString& title);
    void writePage(const Page& page);
    void finish();

    // Content of the page being made.
    void drawText(const TextPrimitive& t);
    void drawRun(const GlyphShaper::Run& run, double originX, double top, double scaleX);
    void drawOutlines(const GlyphShaper::Run& run, double originX, double top);
    void drawLine(const LinePrimitive& l);
    void drawRect(const RectPrimitive& r);
    void drawImage(const ImagePrimitive& i);
    void beginText();
    void endText();
    void flushLines();
    void setFill(QRgb color);
    void setStroke(QRgb color);
    void setAlpha(int alpha);
    void setLineWidth(double width);
    void resetState();
    void appendColor(QRgb color, const char* op);

    FontUse use(const QRawFont& raw);
    int image(const QImage& img);
    void writeFont(EmbeddedFont& f, int index);

    file::OutputFile file;
    std::unique_ptr<PdfWriter> pdf;
    int catalog = 0, pages = 0, resources = 0, info = 0;
    std::vector<int> pageObjects;
    PageSetup setup;  // of the first page, for a document without any
    GlyphShaper shaper;
    std::string content;  // the page's content stream, its storage kept
    std::u16string chars;

    std::vector<std::unique_ptr<EmbeddedFont>> fonts;
    QHash<QString, FontUse> uses;
    std::vector<std::pair<QRawFont, FontUse>> recentUses;
    QHash<qint64, std::pair<int, int>> images;  // cache key -> (name, object)
    std::vector<bool> alphas = std::vector<bool>(256, false);

    // Graphics state of the content written so far on the page.
    struct {
        bool inText = false;
        EmbeddedFont* font = nullptr;
        QRgb fill = 0, stroke = 0;
        int alpha = 255;
        double lineWidth = -1.0;
        int renderMode = 0;
        int lines = 0;  // lines in the path waiting to be stroked
    } state;
};

void PdfRenderer::Document::start(int compression, const QString& title)
{
    pdf = std::make_unique<PdfWriter>(file, compression);
    catalog = pdf->reserve();
    pages = pdf->reserve();
    resources = pdf->reserve();
    info = pdf->reserve();
    pdf->beginObject(catalog);
    std::string& o = pdf->out();
    o.append("<</Type /Catalog /Pages ");
    appendInteger(o, pages);
    o.append(" 0 R>>");
    pdf->endObject();
    pdf->beginObject(info);
    o.append("<</Creator (Korva) /Producer (Korva)");
    if (!title.isEmpty()) {
        o.append(" /Title ");
        appendUtf16Hex(o, title.toStdU16String());
    }
    o.append(">>");
    pdf->endObject();
    content.reserve(256 * 1024);
}

void PdfRenderer::Document::resetState()
{
    state.inText = false;
    state.font = nullptr;
    state.fill = qRgba(0, 0, 0, 255);
    state.stroke = qRgba(0, 0, 0, 255);
    state.alpha = 255;
    state.lineWidth = -1.0;
    state.renderMode = 0;
    state.lines = 0;
}

void PdfRenderer::Document::appendColor(QRgb color, const char* op)
{
    appendNumber(content, qRed(color) / 255.0);
    content.push_back(' ');
    appendNumber(content, qGreen(color) / 255.0);
    content.push_back(' ');
    appendNumber(content, qBlue(color) / 255.0);
    content.append(op);
}

void PdfRenderer::Document::setAlpha(int alpha)
{
    if (alpha == state.alpha)
        return;
    alphas[size_t(alpha)] = true;
    content.append("/A");
    appendInteger(content, alpha);
    content.append(" gs\n");
    state.alpha = alpha;
}

void PdfRenderer::Document::setFill(QRgb color)
{
    setAlpha(qAlpha(color));
    if ((color & 0xFFFFFF) == (state.fill & 0xFFFFFF))
        return;
    appendColor(color, " rg\n");
    state.fill = color;
}

void PdfRenderer::Document::setStroke(QRgb color)
{
    setAlpha(qAlpha(color));
    if ((color & 0xFFFFFF) == (state.stroke & 0xFFFFFF))
        return;
    appendColor(color, " RG\n");
    state.stroke = color;
}

void PdfRenderer::Document::setLineWidth(double width)
{
    if (width == state.lineWidth)
        return;
    appendNumber(content, width, 4);
    content.append(" w\n");
    state.lineWidth = width;
}

void PdfRenderer::Document::beginText()
{
    flushLines();
    if (state.inText)
        return;
    content.append("BT\n");
    state.inText = true;
}

void PdfRenderer::Document::endText()
{
    if (!state.inText)
        return;
    content.append("ET\n");
    state.inText = false;
}

void PdfRenderer::Document::flushLines()
{
    if (state.lines == 0)
        return;
    content.append("S\n");
    state.lines = 0;
}

FontUse PdfRenderer::Document::use(const QRawFont& raw)
{
    // Fonts already seen by this very QRawFont: a pointer comparison.
    for (const auto& [r, u] : recentUses) {
        if (r == raw)
            return u;
    }
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
        + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
    auto it = uses.find(key);
    if (it == uses.end()) {
        FontUse u;
        std::unique_ptr<EmbeddedFont> opened = openFont(raw);
        if (opened) {
            // One file, one font in the document, whatever styles Qt draws from it.
            const QByteArray head = faceTable(opened->face, HB_TAG('h', 'e', 'a', 'd'));
            for (const auto& f : fonts) {
                if (hb_face_get_glyph_count(f->face) == hb_face_get_glyph_count(opened->face)
                    && faceTable(f->face, HB_TAG('h', 'e', 'a', 'd')) == head) {
                    u.font = f.get();
                    break;
                }
            }
            if (!u.font) {
                opened->resource = int(fonts.size()) + 1;
                opened->object = pdf->reserve();
                fonts.push_back(std::move(opened));
                u.font = fonts.back().get();
            }
            const QByteArray os2 = faceTable(u.font->face, HB_TAG('O', 'S', '/', '2'));
            const QByteArray fileHead = faceTable(u.font->face, HB_TAG('h', 'e', 'a', 'd'));
            const int weight = os2.size() >= 6 ? be16(os2.constData() + 4) : 400;
            const quint16 macStyle = fileHead.size() >= 46 ? be16(fileHead.constData() + 44) : 0;
            u.bold = raw.weight() >= QFont::DemiBold && weight < 600 && !(macStyle & 1);
            u.oblique = raw.style() != QFont::StyleNormal && !(macStyle & 2);
        }
        it = uses.insert(key, u);
    }
    if (recentUses.size() >= 64)
        recentUses.clear();
    recentUses.emplace_back(raw, *it);
    return *it;
}

void PdfRenderer::Document::drawRun(const GlyphShaper::Run& run, double originX, double top, double scaleX)
{
    const size_t n = run.glyphs.size();
    if (n == 0)
        return;
    FontUse u = use(run.font);
    // A glyph id the file does not have (never from the file Qt shaped
    // with): outlines rather than a wrong glyph.
    for (size_t i = 0; u.font && i < n; ++i) {
        if (run.glyphs[i] >= u.font->used.size())
            u.font = nullptr;
    }
    if (!u.font) {
        endText();
        flushLines();
        if (scaleX != 1.0) {
            content.append("q ");
            appendNumber(content, scaleX, 5);
            content.append(" 0 0 1 ");
            appendNumber(content, originX);
            content.append(" 0 cm\n");
            drawOutlines(run, 0.0, top);
            content.append("Q\n");
            const QRgb fill = state.fill;
            const int alpha = state.alpha;
            resetState();
            state.fill = fill;
            state.alpha = alpha;
        } else {
            drawOutlines(run, originX, top);
        }
        return;
    }
    EmbeddedFont& f = *u.font;
    beginText();
    if (state.font != &f) {
        content.append("/F");
        appendInteger(content, f.resource);
        content.append(" 1 Tf\n");
        state.font = &f;
    }
    const double px = run.font.pixelSize();
    const double em = px * kMmPerPx;
    if (u.bold) {
        if (state.renderMode != 2) {
            content.append("2 Tr\n");
            state.renderMode = 2;
        }
        setStroke(state.fill);
        setLineWidth(em * kBoldStroke);
    } else if (state.renderMode != 0) {
        content.append("0 Tr\n");
        state.renderMode = 0;
    }

    // What the glyphs show: each glyph of a one-glyph cluster gets its text in
    // the font's character map; a run whose glyphs cannot say it that way (a
    // ligature, a glyph already showing something else) carries its text.
    bool carryText = run.utf8.isEmpty();
    const char* utf8 = run.utf8.constData();
    const int utf8Size = int(run.utf8.size());
    auto note = [&](size_t first, int glyphs, const char* s, int bytes) {
        for (int k = 0; k < glyphs; ++k)
            f.used[run.glyphs[first + size_t(k)]] = true;
        if (glyphs != 1 || bytes == 0)
            carryText = true;
        if (glyphs == 0 || bytes == 0)
            return;
        std::u16string& known = f.text[run.glyphs[first]];
        if (bytes == 1 && known.size() == 1 && known[0] == char16_t(uchar(s[0])))
            return;
        utf8To16(s, bytes, chars);
        if (known.empty())
            known = chars;
        else if (known != chars || glyphs != 1)
            carryText = true;
    };
    if (run.utf8.isEmpty()) {
        for (size_t i = 0; i < n; ++i)
            f.used[run.glyphs[i]] = true;
    } else if (run.clusters.empty()) {
        note(0, int(n), utf8, utf8Size);
    } else {
        size_t g = 0;
        int b = 0;
        for (const GlyphShaper::Cluster& c : run.clusters) {
            note(g, c.glyphs, utf8 + b, c.bytes);
            g += size_t(c.glyphs);
            b += c.bytes;
        }
    }
    if (carryText) {
        content.append("/Span <</ActualText ");
        utf8To16(utf8, utf8Size, chars);
        appendUtf16Hex(content, chars);
        content.append(">> BDC\n");
    }

    const double tolerance = kPositionTolerancePx / px * 1000.0;
    double pen = 0.0;
    double startX = 0.0;
    auto setMatrix = [&](const QPointF& p) {
        appendNumber(content, em * scaleX, 5);
        content.append(" 0 ");
        appendNumber(content, u.oblique ? em * kObliqueSlant : 0.0, 5);
        content.push_back(' ');
        appendNumber(content, -em, 5);
        content.push_back(' ');
        appendNumber(content, originX + scaleX * p.x() * kMmPerPx, 4);
        content.push_back(' ');
        appendNumber(content, top + p.y() * kMmPerPx, 4);
        content.append(" Tm\n[<");
        startX = p.x();
        pen = 0.0;
    };
    setMatrix(run.positions[0]);
    double baseline = run.positions[0].y();
    for (size_t i = 0; i < n; ++i) {
        const QPointF& p = run.positions[i];
        if (i > 0) {
            if (p.y() != baseline) {
                content.append(">]TJ\n");
                baseline = p.y();
                setMatrix(p);
            } else {
                const double target = (p.x() - startX) / px * 1000.0;
                const double diff = pen - target;
                if (std::fabs(diff) > tolerance) {
                    const double moved = std::round(diff * 100.0) / 100.0;
                    content.push_back('>');
                    appendNumber(content, moved, 2);
                    content.push_back('<');
                    pen -= moved;
                }
            }
        }
        const quint32 g = run.glyphs[i];
        appendHex4(content, g);
        pen += f.width(g) / 1000.0;
    }
    content.append(">]TJ\n");
    if (carryText)
        content.append("EMC\n");
}

// A font that is not a file fontconfig knows: the glyphs' outlines, filled.
void PdfRenderer::Document::drawOutlines(const GlyphShaper::Run& run, double x, double y)
{
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        const QPainterPath path = run.font.pathForGlyph(run.glyphs[i]);
        const double ox = x + run.positions[i].x() * kMmPerPx;
        const double oy = y + run.positions[i].y() * kMmPerPx;
        auto point = [&](double px, double py) {
            appendNumber(content, ox + px * kMmPerPx, 4);
            content.push_back(' ');
            appendNumber(content, oy + py * kMmPerPx, 4);
            content.push_back(' ');
        };
        for (int k = 0; k < path.elementCount(); ++k) {
            const QPainterPath::Element e = path.elementAt(k);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                point(e.x, e.y);
                content.append("m\n");
                break;
            case QPainterPath::LineToElement:
                point(e.x, e.y);
                content.append("l\n");
                break;
            case QPainterPath::CurveToElement: {
                const QPainterPath::Element c2 = path.elementAt(k + 1);
                const QPainterPath::Element end = path.elementAt(k + 2);
                point(e.x, e.y);
                point(c2.x, c2.y);
                point(end.x, end.y);
                content.append("c\n");
                k += 2;
                break;
            }
            case QPainterPath::CurveToDataElement:
                break;
            }
        }
    }
    content.append("f\n");
}

void PdfRenderer::Document::drawText(const TextPrimitive& t)
{
    flushLines();
    const QRectF& box = t.boxMm;
    if (t.background.alpha() > 0) {
        endText();
        setFill(t.background.rgba());
        appendNumber(content, box.x());
        content.push_back(' ');
        appendNumber(content, box.y());
        content.push_back(' ');
        appendNumber(content, box.width());
        content.push_back(' ');
        appendNumber(content, box.height());
        content.append(" re f\n");
    }
    if (t.text.isEmpty() || t.font.color.alpha() == 0)
        return;
    const GlyphShaper::Line& line = shaper.shape(t.font, t.text);
    if (line.runs.empty())
        return;
    const double width = line.advance * kMmPerPx;
    const TextFit fit = fitText(t.text, t.displayFormat, width, box.width(), 0.5 * kMmPerPx, t.keepWhole);
    double x = box.left();
    if (t.align == HAlign::Right)
        x += box.width() - width;
    else if (t.align == HAlign::Center)
        x += (box.width() - width) / 2;
    const QRgb color = t.font.color.rgba();
    if (fit.kind == TextFit::Kind::Condensed) {
        setFill(color);
        for (const GlyphShaper::Run& run : line.runs)
            drawRun(run, box.left(), box.top(), fit.scaleX);
        return;
    }
    if (fit.kind == TextFit::Kind::Clipped) {
        endText();
        content.append("q ");
        appendNumber(content, box.left());
        content.push_back(' ');
        appendNumber(content, box.top());
        content.push_back(' ');
        appendNumber(content, box.width());
        content.push_back(' ');
        appendNumber(content, std::max(box.height(), line.height * kMmPerPx));
        content.append(" re W n\n");
        const auto saved = state;
        setFill(color);
        for (const GlyphShaper::Run& run : line.runs)
            drawRun(run, x, box.top(), 1.0);
        endText();
        content.append("Q\n");
        state = saved;
        return;
    }
    setFill(color);
    for (const GlyphShaper::Run& run : line.runs)
        drawRun(run, x, box.top(), 1.0);
}

void PdfRenderer::Document::drawLine(const LinePrimitive& l)
{
    if (l.color.alpha() == 0)
        return;
    endText();
    // A weight of 0 is the thinnest line the device draws.
    const double width = std::max(l.weightPt * kMmPerPoint, kMmPerPx);
    const QRgb color = l.color.rgba();
    if (state.lines > 0
        && (width != state.lineWidth || (color & 0xFFFFFF) != (state.stroke & 0xFFFFFF) || qAlpha(color) != state.alpha))
        flushLines();
    if (state.lines == 0) {
        setStroke(color);
        setLineWidth(width);
    }
    appendNumber(content, l.lineMm.x1());
    content.push_back(' ');
    appendNumber(content, l.lineMm.y1());
    content.append(" m ");
    appendNumber(content, l.lineMm.x2());
    content.push_back(' ');
    appendNumber(content, l.lineMm.y2());
    content.append(" l\n");
    ++state.lines;
}

void PdfRenderer::Document::drawRect(const RectPrimitive& r)
{
    endText();
    flushLines();
    auto rect = [&] {
        appendNumber(content, r.rectMm.x());
        content.push_back(' ');
        appendNumber(content, r.rectMm.y());
        content.push_back(' ');
        appendNumber(content, r.rectMm.width());
        content.push_back(' ');
        appendNumber(content, r.rectMm.height());
    };
    if (r.fill.alpha() > 0) {
        setFill(r.fill.rgba());
        rect();
        content.append(" re f\n");
    }
    if (r.penWeightPt > 0 && r.penColor.alpha() > 0) {
        setStroke(r.penColor.rgba());
        setLineWidth(r.penWeightPt * kMmPerPoint);
        rect();
        content.append(" re S\n");
    }
}

// The picture as an image object (8-bit RGB, deflated; its alpha channel, if
// any pixel is not opaque, as a soft mask), written once per document.
int PdfRenderer::Document::image(const QImage& img)
{
    auto it = images.constFind(img.cacheKey());
    if (it != images.constEnd())
        return it->first;
    const QImage rgb = img.convertToFormat(QImage::Format_RGB888);
    std::string data;
    data.reserve(size_t(img.width()) * size_t(img.height()) * 3);
    for (int y = 0; y < rgb.height(); ++y)
        data.append(reinterpret_cast<const char*>(rgb.constScanLine(y)), size_t(rgb.width()) * 3);
    int mask = 0;
    if (img.hasAlphaChannel()) {
        const QImage argb = img.convertToFormat(QImage::Format_ARGB32);
        std::string alpha;
        alpha.reserve(size_t(img.width()) * size_t(img.height()));
        bool opaque = true;
        for (int y = 0; y < argb.height(); ++y) {
            const QRgb* line = reinterpret_cast<const QRgb*>(argb.constScanLine(y));
            for (int x = 0; x < argb.width(); ++x) {
                alpha.push_back(char(qAlpha(line[x])));
                opaque = opaque && qAlpha(line[x]) == 255;
            }
        }
        if (!opaque) {
            mask = pdf->reserve();
            std::string dict = "/Type /XObject /Subtype /Image /Width ";
            appendInteger(dict, img.width());
            dict.append(" /Height ");
            appendInteger(dict, img.height());
            dict.append(" /ColorSpace /DeviceGray /BitsPerComponent 8 /Interpolate true");
            pdf->writeStream(mask, dict, alpha);
        }
    }
    const int object = pdf->reserve();
    std::string dict = "/Type /XObject /Subtype /Image /Width ";
    appendInteger(dict, img.width());
    dict.append(" /Height ");
    appendInteger(dict, img.height());
    dict.append(" /ColorSpace /DeviceRGB /BitsPerComponent 8 /Interpolate true");
    if (mask) {
        dict.append(" /SMask ");
        appendInteger(dict, mask);
        dict.append(" 0 R");
    }
    pdf->writeStream(object, dict, data);
    const int name = int(images.size()) + 1;
    images.insert(img.cacheKey(), {name, object});
    return name;
}

void PdfRenderer::Document::drawImage(const ImagePrimitive& i)
{
    const QImage& img = i.image;
    if (img.isNull() || i.rectMm.width() <= 0 || i.rectMm.height() <= 0)
        return;
    endText();
    flushLines();
    const int name = image(img);
    content.append("q ");
    appendNumber(content, i.rectMm.width(), 4);
    content.append(" 0 0 ");
    appendNumber(content, -i.rectMm.height(), 4);
    content.push_back(' ');
    appendNumber(content, i.rectMm.x(), 4);
    content.push_back(' ');
    appendNumber(content, i.rectMm.bottom(), 4);
    content.append(" cm /I");
    appendInteger(content, name);
    content.append(" Do Q\n");
}

void PdfRenderer::Document::writePage(const Page& page)
{
    const QSizeF size = page.sizeMm();
    const double w = sheetPoints(size.width());
    const double h = sheetPoints(size.height());
    content.clear();
    resetState();
    // Drawing in mm from the sheet's top-left corner.
    appendNumber(content, kPointsPerMm, 6);
    content.append(" 0 0 ");
    appendNumber(content, -kPointsPerMm, 6);
    content.append(" 0 ");
    appendNumber(content, h);
    content.append(" cm\n");
    for (const Primitive& prim : page.primitives) {
        if (const auto* t = std::get_if<TextPrimitive>(&prim))
            drawText(*t);
        else if (const auto* l = std::get_if<LinePrimitive>(&prim))
            drawLine(*l);
        else if (const auto* r = std::get_if<RectPrimitive>(&prim))
            drawRect(*r);
        else if (const auto* i = std::get_if<ImagePrimitive>(&prim))
            drawImage(*i);
    }
    endText();
    flushLines();

    const int stream = pdf->reserve();
    pdf->writeStream(stream, {}, content);
    const int object = pdf->reserve();
    pdf->beginObject(object);
    std::string& o = pdf->out();
    o.append("<</Type /Page /Parent ");
    appendInteger(o, pages);
    o.append(" 0 R /MediaBox [0 0 ");
    appendNumber(o, w);
    o.push_back(' ');
    appendNumber(o, h);
    o.append("] /Resources ");
    appendInteger(o, resources);
    o.append(" 0 R /Contents ");
    appendInteger(o, stream);
    o.append(" 0 R>>");
    pdf->endObject();
    pageObjects.push_back(object);
}

void PdfRenderer::Document::writeFont(EmbeddedFont& f, int index)
{
    QByteArray program = subset(f);
    if (program.isEmpty()) {
        // No subset: the whole file.
        hb_blob_t* blob = hb_face_reference_blob(f.face);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        program = QByteArray(data, qsizetype(length));
        hb_blob_destroy(blob);
    }
    // The PostScript name, with a tag of its own in this document.
    char name[128];
    unsigned nameSize = sizeof name;
    hb_ot_name_get_utf8(f.face, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &nameSize, name);
    std::string baseName;
    {
        unsigned tag = 0x9E3779B9u * unsigned(index + 1);
        for (int k = 0; k < 6; ++k) {
            baseName.push_back(char('A' + tag % 26));
            tag /= 26;
        }
        baseName.push_back('+');
        bool any = false;
        for (unsigned k = 0; k < nameSize && name[k]; ++k) {
            const char c = name[k];
            if (c > ' ' && c < 127 && !std::strchr("()<>[]{}/%#", c)) {
                baseName.push_back(c);
                any = true;
            }
        }
        if (!any)
            baseName.append("Font");
    }

    auto scaled = [&](int units) { return units * 1000.0 / f.upem; };
    const QByteArray head = faceTable(f.face, HB_TAG('h', 'e', 'a', 'd'));
    const QByteArray post = faceTable(f.face, HB_TAG('p', 'o', 's', 't'));
    const int xMin = head.size() >= 54 ? qint16(be16(head.constData() + 36)) : 0;
    const int yMin = head.size() >= 54 ? qint16(be16(head.constData() + 38)) : 0;
    const int xMax = head.size() >= 54 ? qint16(be16(head.constData() + 40)) : int(f.upem);
    const int yMax = head.size() >= 54 ? qint16(be16(head.constData() + 42)) : int(f.upem);
    const double italicAngle = post.size() >= 8 ? qint16(be16(post.constData() + 4)) + be16(post.constData() + 6) / 65536.0 : 0.0;
    hb_position_t ascent = 0, descent = 0, capHeight = 0;
    hb_ot_metrics_get_position_with_fallback(f.font, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascent);
    hb_ot_metrics_get_position_with_fallback(f.font, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descent);
    hb_ot_metrics_get_position_with_fallback(f.font, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);

    const int fontFile = pdf->reserve();
    const int descriptor = pdf->reserve();
    const int cidFont = pdf->reserve();
    const int toUnicode = pdf->reserve();

    // TrueType outlines go in as FontFile2 of a CIDFontType2; PostScript
    // (CFF) outlines as an OpenType FontFile3 of a CIDFontType0, whose CIDs
    // are the glyph ids as well.
    const bool cff = !faceTable(f.face, HB_TAG('C', 'F', 'F', ' ')).isEmpty();
    std::string dict;
    if (cff) {
        dict = "/Subtype /OpenType";
    } else {
        dict = "/Length1 ";
        appendInteger(dict, program.size());
    }
    pdf->writeStream(fontFile, dict, std::string_view(program.constData(), size_t(program.size())));

    pdf->beginObject(descriptor);
    std::string& o = pdf->out();
    o.append("<</Type /FontDescriptor /FontName /");
    o.append(baseName);
    o.append(" /Flags ");
    appendInteger(o, italicAngle != 0.0 ? 32 + 64 : 32);
    o.append(" /FontBBox [");
    appendNumber(o, scaled(xMin), 0);
    o.push_back(' ');
    appendNumber(o, scaled(yMin), 0);
    o.push_back(' ');
    appendNumber(o, scaled(xMax), 0);
    o.push_back(' ');
    appendNumber(o, scaled(yMax), 0);
    o.append("] /ItalicAngle ");
    appendNumber(o, italicAngle, 2);
    o.append(" /Ascent ");
    appendNumber(o, scaled(ascent), 0);
    o.append(" /Descent ");
    appendNumber(o, scaled(descent), 0);
    o.append(" /CapHeight ");
    appendNumber(o, scaled(capHeight), 0);
    o.append(cff ? " /StemV 80 /FontFile3 " : " /StemV 80 /FontFile2 ");
    appendInteger(o, fontFile);
    o.append(" 0 R>>");
    pdf->endObject();

    pdf->beginObject(cidFont);
    o.append(cff ? "<</Type /Font /Subtype /CIDFontType0 /BaseFont /" : "<</Type /Font /Subtype /CIDFontType2 /BaseFont /");
    o.append(baseName);
    o.append(" /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor ");
    appendInteger(o, descriptor);
    o.append(cff ? " 0 R /W [" : " 0 R /CIDToGIDMap /Identity /W [");
    for (size_t g = 0; g < f.used.size();) {
        if (!f.used[g]) {
            ++g;
            continue;
        }
        appendInteger(o, (long long)g);
        o.append(" [");
        for (bool first = true; g < f.used.size() && f.used[g]; ++g, first = false) {
            if (!first)
                o.push_back(' ');
            appendNumber(o, f.width(quint32(g)) / 1000.0, 3);
        }
        o.append("] ");
    }
    o.append("]>>");
    pdf->endObject();

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<size_t> mapped;
    for (size_t g = 0; g < f.text.size(); ++g) {
        if (f.used[g] && !f.text[g].empty())
            mapped.push_back(g);
    }
    for (size_t i = 0; i < mapped.size(); i += 100) {
        const size_t count = std::min<size_t>(100, mapped.size() - i);
        appendInteger(cmap, (long long)count);
        cmap.append(" beginbfchar\n");
        for (size_t k = i; k < i + count; ++k) {
            cmap.push_back('<');
            appendHex4(cmap, unsigned(mapped[k]));
            cmap.append("> <");
            for (char16_t c : f.text[mapped[k]])
                appendHex4(cmap, c);
            cmap.append(">\n");
        }
        cmap.append("endbfchar\n");
    }
    cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    pdf->writeStream(toUnicode, {}, cmap);

    pdf->beginObject(f.object);
    o.append("<</Type /Font /Subtype /Type0 /BaseFont /");
    o.append(baseName);
    o.append(" /Encoding /Identity-H /DescendantFonts [");
    appendInteger(o, cidFont);
    o.append(" 0 R] /ToUnicode ");
    appendInteger(o, toUnicode);
    o.append(" 0 R>>");
    pdf->endObject();
}

void PdfRenderer::Document::finish()
{
    for (size_t i = 0; i < fonts.size(); ++i)
        writeFont(*fonts[i], int(i));

    pdf->beginObject(resources);
    std::string& o = pdf->out();
    o.append("<</ProcSet [/PDF /Text /ImageB /ImageC]");
    if (!fonts.empty()) {
        o.append(" /Font <<");
        for (const auto& f : fonts) {
            o.append("/F");
            appendInteger(o, f->resource);
            o.push_back(' ');
            appendInteger(o, f->object);
            o.append(" 0 R ");
        }
        o.append(">>");
    }
    if (!images.isEmpty()) {
        o.append(" /XObject <<");
        for (auto it = images.constBegin(); it != images.constEnd(); ++it) {
            o.append("/I");
            appendInteger(o, it->first);
            o.push_back(' ');
            appendInteger(o, it->second);
            o.append(" 0 R ");
        }
        o.append(">>");
    }
    o.append(" /ExtGState <<");
    for (int a = 0; a < 256; ++a) {
        if (!alphas[size_t(a)])
            continue;
        o.append("/A");
        appendInteger(o, a);
        o.append(" <</ca ");
        appendNumber(o, a / 255.0);
        o.append(" /CA ");
        appendNumber(o, a / 255.0);
        o.append(">> ");
    }
    o.append(">>>>");
    pdf->endObject();

    pdf->beginObject(pages);
    o.append("<</Type /Pages /Count ");
    appendInteger(o, (long long)pageObjects.size());
    o.append(" /Kids [");
    for (size_t i = 0; i < pageObjects.size(); ++i) {
        appendInteger(o, pageObjects[i]);
        o.append(i % 10 == 9 ? " 0 R\n" : " 0 R ");
    }
    o.append("]>>");
    pdf->endObject();
    pdf->finish(catalog, info);
}

PdfRenderer::PdfRenderer(QString fileName, QString title) : fileName_(std::move(fileName)), title_(std::move(title)) {}

PdfRenderer::~PdfRenderer() = default;

void PdfRenderer::open()
{
    opened_.reset();
    auto doc = std::make_unique<Document>(fileName_);
    if (!doc->file.open(QIODevice::WriteOnly))
        throw ReportError(errorText(fileName_, doc->file.errorString()));
    // Room for the first pages, without changing the file's size: a disk
    // that cannot take even that says so now. A file system that cannot
    // reserve is no error.
    constexpr off_t kReserve = 1 << 20;
    if (::fallocate(doc->file.handle(), FALLOC_FL_KEEP_SIZE, 0, kReserve) != 0 && errno == ENOSPC)
        throw ReportError(errorText(fileName_, QString::fromLocal8Bit(std::strerror(ENOSPC))));
    opened_ = std::move(doc);
}

void PdfRenderer::begin(const PageSetup& setup)
{
    doc_.reset();
    if (!opened_)
        open();
    std::unique_ptr<Document> doc = std::move(opened_);
    doc->start(compression_, title_);
    doc->setup = setup;
    doc_ = std::move(doc);
}

void PdfRenderer::renderPage(const Page& page)
{
    if (!doc_)
        throw ReportError(QStringLiteral("O arquivo PDF não foi aberto."));
    doc_->writePage(page);
    if (doc_->pdf->failed())
        throw ReportError(errorText(fileName_, doc_->file.errorString()));
}

void PdfRenderer::end()
{
    if (!doc_)
        return;
    // Torn down (the file cancelled) by the time an error leaves this function.
    std::unique_ptr<Document> doc = std::move(doc_);
    // No page at all: still a valid document, of one empty page.
    if (doc->pageObjects.empty()) {
        Page blank;
        blank.number = 1;
        blank.setup = doc->setup;
        doc->writePage(blank);
    }
    doc->finish();
    if (doc->pdf->failed())
        throw ReportError(errorText(fileName_, doc->file.errorString()));
    if (!doc->file.commit())
        throw ReportError(errorText(fileName_, doc->file.errorString()));
}

} // namespace korva::report
