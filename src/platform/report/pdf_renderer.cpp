#include "pdf_renderer.h"

#include <platform/file/output_file.h>

#include "glyph_shaper.h"
#include "pdf_content.h"
#include "pdf_font.h"
#include "pdf_writer.h"
#include "text_fit.h"

#include <QHash>
#include <QPainterPath>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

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

// The text as the file shows it: a control character (other than a tab or a
// line break, which print as a blank) becomes U+FFFD, visibly, rather than
// reaching the page or the document's properties raw.
QString visibleText(const QString& text)
{
    auto control = [](QChar c) {
        const char16_t u = c.unicode();
        return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0x7F;
    };
    qsizetype i = 0;
    while (i < text.size() && !control(text.at(i)))
        ++i;
    if (i == text.size())
        return text;
    QString out = text;
    for (; i < out.size(); ++i) {
        if (control(out.at(i)))
            out[i] = QChar(0xFFFD);
    }
    return out;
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

} // namespace

struct PdfRenderer::Document {
    explicit Document(const QString& fileName) : file(fileName) {}
    ~Document() { file.cancelWriting(); }

    void start(int compression, const QString& title);
    void writePage(const Page& page);
    void finish();

    // Each primitive onto the page's content.
    void drawText(const TextPrimitive& t);
    void drawRun(const GlyphShaper::Run& run, const ReportFont& font, double originX, double top, double scaleX);
    void drawGlyphs(const GlyphShaper::Run& run, PdfFontUse u, double originX, double top, double scaleX,
                    bool invisible = false);
    void drawOutlines(const GlyphShaper::Run& run, double originX, double top, double scaleX);
    void drawLine(const LinePrimitive& l);
    void drawRect(const RectPrimitive& r);
    void drawImage(const ImagePrimitive& i);
    int image(const QImage& img);

    file::OutputFile file;
    std::unique_ptr<PdfWriter> pdf;
    int catalog = 0, pages = 0, resources = 0, info = 0;
    std::vector<int> pageObjects;
    PageSetup setup;  // of the first page, for a document without any
    GlyphShaper shaper;
    PdfContent content;
    PdfFonts fonts;
    std::u16string chars;
    QHash<qint64, std::pair<int, int>> images;  // cache key -> (name, object)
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
        appendUtf16Hex(o, visibleText(title).toStdU16String());
    }
    o.append(">>");
    pdf->endObject();
}

void PdfRenderer::Document::drawRun(const GlyphShaper::Run& run, const ReportFont& font, double originX, double top,
                                    double scaleX)
{
    if (run.glyphs.empty())
        return;
    PdfFontUse u = fonts.use(run.font, *pdf);
    // A glyph id the file does not have (never from the file Qt shaped
    // with): not a wrong glyph.
    for (size_t i = 0; u.font && i < run.glyphs.size(); ++i) {
        if (run.glyphs[i] >= u.font->glyphCount())
            u.font = nullptr;
    }
    // A font with tens of thousands of glyphs in one document may run out of codes.
    if (u.font && u.font->codesLeft() < run.glyphs.size())
        u.font = nullptr;
    if (u.font) {
        drawGlyphs(run, u, originX, top, scaleX);
        return;
    }
    if (hasFontFile(run.font)) {
        // A font Qt has that is no file fontconfig lists: its outlines.
        drawOutlines(run, originX, top, scaleX);
        return;
    }
    // No font file has these characters (or none with outlines): drawn as Qt
    // draws them (the fallback box), with the run's text laid over them
    // invisibly in the report font, so that copying or searching still finds it.
    drawOutlines(run, originX, top, scaleX);
    const QRawFont primary = shaper.primaryFont(font);
    const PdfFontUse textUse = primary.isValid() ? fonts.use(primary, *pdf) : PdfFontUse{};
    if (!textUse.font || textUse.font->codesLeft() == 0 || run.utf8.isEmpty())
        return;
    GlyphShaper::Run hidden;
    hidden.font = primary;
    hidden.glyphs.assign(run.glyphs.size(), 0);
    hidden.positions = run.positions;
    hidden.utf8 = run.utf8;
    drawGlyphs(hidden, textUse, originX, top, scaleX, true);
}

void PdfRenderer::Document::drawGlyphs(const GlyphShaper::Run& run, PdfFontUse u, double originX, double top,
                                       double scaleX, bool invisible)
{
    const size_t n = run.glyphs.size();
    PdfFont& f = *u.font;
    const double px = run.font.pixelSize();
    const double em = px * kMmPerPx;
    content.beginText();
    content.setFont(f.resource);
    if (invisible) {
        content.setRenderMode(3);
    } else if (u.bold) {
        content.setRenderMode(2);
        content.setStroke(content.fill());
        content.setLineWidth(em * kBoldStroke);
    } else {
        content.setRenderMode(0);
    }

    // What the glyphs show: each glyph of a one-glyph cluster gets its text in
    // the font's character map; a run whose glyphs cannot say it that way (a
    // ligature, a glyph already showing something else) carries its text.
    bool carryText = run.utf8.isEmpty();
    const char* utf8 = run.utf8.constData();
    const int utf8Size = int(run.utf8.size());
    auto note = [&](size_t first, int glyphs, const char* s, int bytes) {
        for (int k = 0; k < glyphs; ++k)
            f.code(run.glyphs[first + size_t(k)]);
        if (glyphs != 1 || bytes == 0)
            carryText = true;
        if (glyphs == 0 || bytes == 0)
            return;
        std::u16string& known = f.text(run.glyphs[first]);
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
            f.code(run.glyphs[i]);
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
        utf8To16(utf8, utf8Size, chars);
        content.beginActualText(chars);
    }

    // The pen in thousandths of the em from where the glyphs started; a glyph
    // further than the tolerance from it is moved there.
    const double tolerance = kPositionTolerancePx / px * 1000.0;
    const double slant = u.oblique ? kObliqueSlant : 0.0;
    double pen = 0.0;
    double startX = 0.0;
    auto startAt = [&](const QPointF& p) {
        content.beginGlyphs(originX + scaleX * p.x() * kMmPerPx, top + p.y() * kMmPerPx, em, scaleX, slant);
        startX = p.x();
        pen = 0.0;
    };
    startAt(run.positions[0]);
    double baseline = run.positions[0].y();
    for (size_t i = 0; i < n; ++i) {
        const QPointF& p = run.positions[i];
        if (i > 0) {
            if (p.y() != baseline) {
                content.endGlyphs();
                baseline = p.y();
                startAt(p);
            } else {
                const double target = (p.x() - startX) / px * 1000.0;
                const double diff = pen - target;
                if (std::fabs(diff) > tolerance) {
                    const double moved = std::round(diff * 100.0) / 100.0;
                    content.adjust(moved);
                    pen -= moved;
                }
            }
        }
        const quint32 g = run.glyphs[i];
        content.glyph(f.code(g));
        pen += f.width(g) / 1000.0;
    }
    content.endGlyphs();
    if (carryText)
        content.endActualText();
}

// A font that is not a file fontconfig knows: the glyphs' outlines, filled.
void PdfRenderer::Document::drawOutlines(const GlyphShaper::Run& run, double x, double y, double scaleX)
{
    content.endText();
    content.flushLines();
    std::string& out = content.raw();
    if (scaleX != 1.0) {
        content.save();
        appendCompactNumber(out, scaleX, 5);
        out.append(" 0 0 1 ");
        appendCompactNumber(out, x);
        out.append(" 0 cm\n");
        x = 0.0;
    }
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        const QPainterPath path = run.font.pathForGlyph(run.glyphs[i]);
        const double ox = x + run.positions[i].x() * kMmPerPx;
        const double oy = y + run.positions[i].y() * kMmPerPx;
        auto point = [&](double px, double py) {
            appendCompactNumber(out, ox + px * kMmPerPx, 4);
            out.push_back(' ');
            appendCompactNumber(out, oy + py * kMmPerPx, 4);
            out.push_back(' ');
        };
        for (int k = 0; k < path.elementCount(); ++k) {
            const QPainterPath::Element e = path.elementAt(k);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                point(e.x, e.y);
                out.append("m\n");
                break;
            case QPainterPath::LineToElement:
                point(e.x, e.y);
                out.append("l\n");
                break;
            case QPainterPath::CurveToElement: {
                const QPainterPath::Element c2 = path.elementAt(k + 1);
                const QPainterPath::Element end = path.elementAt(k + 2);
                point(e.x, e.y);
                point(c2.x, c2.y);
                point(end.x, end.y);
                out.append("c\n");
                k += 2;
                break;
            }
            case QPainterPath::CurveToDataElement:
                break;
            }
        }
    }
    out.append("f\n");
    if (scaleX != 1.0)
        content.restore();
}

void PdfRenderer::Document::drawText(const TextPrimitive& t)
{
    content.flushLines();
    const QRectF& box = t.boxMm;
    if (t.background.alpha() > 0) {
        content.endText();
        content.setFill(t.background.rgba());
        content.rect(box, "f");
    }
    if (t.text.isEmpty() || t.font.color.alpha() == 0)
        return;
    const QString text = visibleText(t.text);
    const GlyphShaper::Line& line = shaper.shape(t.font, text);
    if (line.runs.empty())
        return;
    const double width = line.advance * kMmPerPx;
    const TextFit fit = fitText(text, t.displayFormat, width, box.width(), 0.5 * kMmPerPx, t.keepWhole);
    double x = box.left();
    if (t.align == HAlign::Right)
        x += box.width() - width;
    else if (t.align == HAlign::Center)
        x += (box.width() - width) / 2;
    const QRgb color = t.font.color.rgba();
    if (fit.kind == TextFit::Kind::Condensed) {
        content.setFill(color);
        for (const GlyphShaper::Run& run : line.runs)
            drawRun(run, t.font, box.left(), box.top(), fit.scaleX);
        return;
    }
    if (fit.kind == TextFit::Kind::Clipped) {
        content.save();
        content.rect(QRectF(box.left(), box.top(), box.width(), std::max(box.height(), line.height * kMmPerPx)), "W n");
        content.setFill(color);
        for (const GlyphShaper::Run& run : line.runs)
            drawRun(run, t.font, x, box.top(), 1.0);
        content.restore();
        return;
    }
    content.setFill(color);
    for (const GlyphShaper::Run& run : line.runs)
        drawRun(run, t.font, x, box.top(), 1.0);
}

void PdfRenderer::Document::drawLine(const LinePrimitive& l)
{
    if (l.color.alpha() == 0)
        return;
    // A weight of 0 is the thinnest line the device draws.
    content.line(l.lineMm, std::max(l.weightPt * kMmPerPoint, kMmPerPx), l.color.rgba());
}

void PdfRenderer::Document::drawRect(const RectPrimitive& r)
{
    if (r.fill.alpha() > 0) {
        content.setFill(r.fill.rgba());
        content.rect(r.rectMm, "f");
    }
    if (r.penWeightPt > 0 && r.penColor.alpha() > 0) {
        content.setStroke(r.penColor.rgba());
        content.setLineWidth(r.penWeightPt * kMmPerPoint);
        content.rect(r.rectMm, "S");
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
    const int name = image(img);
    content.save();
    std::string& out = content.raw();
    appendCompactNumber(out, i.rectMm.width(), 4);
    out.append(" 0 0 ");
    appendCompactNumber(out, -i.rectMm.height(), 4);
    out.push_back(' ');
    appendCompactNumber(out, i.rectMm.x(), 4);
    out.push_back(' ');
    appendCompactNumber(out, i.rectMm.bottom(), 4);
    out.append(" cm /I");
    appendInteger(out, name);
    out.append(" Do\n");
    content.restore();
}

void PdfRenderer::Document::writePage(const Page& page)
{
    const QSizeF size = page.sizeMm();
    const double w = sheetPoints(size.width());
    const double h = sheetPoints(size.height());
    content.startPage(h);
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
    content.endText();
    content.flushLines();

    const int stream = pdf->reserve();
    pdf->writeStream(stream, {}, content.bytes());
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

void PdfRenderer::Document::finish()
{
    fonts.write(*pdf);

    pdf->beginObject(resources);
    std::string& o = pdf->out();
    o.append("<</ProcSet [/PDF /Text /ImageB /ImageC]");
    fonts.appendResources(o);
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
        if (!content.alphas()[size_t(a)])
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
