/*
 * Draws report pages into a PDF file through cairo, in millimetres from the sheet's top-left
 * corner. `begin()` takes the file `open()` prepared, or opens it itself, and sets up a
 * `Document`; `renderPage()` then paints one page's primitives in list order, and `end()` finishes
 * the PDF and commits the file. A `Document` destroyed before that cancels its file. Texts and
 * lines are batched, but at most one of the two batches waits at a time, so the painting order is
 * kept. Fonts and pictures are cached in the `Document` for all its pages.
 */
#include "cairo_pdf_renderer.h"

#include <platform/file/output_file.h>
#include <platform/report/font_files.h>
#include <platform/report/glyph_shaper.h>
#include <platform/report/text_fit.h>

#include <QHash>
#include <QPainterPath>

#include <cerrno>
#include <cstring>
#include <fcntl.h>

#include <cairo-ft.h>
#include <cairo-pdf.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include FT_TRUETYPE_TAGS_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace korva::report {

namespace {

constexpr double kPointsPerMm = 72.0 / 25.4;
constexpr double kMmPerPx = 25.4 / CairoPdfRenderer::kResolution;
// Glyph positions and font sizes come from the shaper in its pixels and are turned into mm with
// kMmPerPx; with two different resolutions every text would come out at the wrong size.
static_assert(CairoPdfRenderer::kResolution == GlyphShaper::kDpi);

// One FreeType library for the process, kept to its end: cairo may hold font
// faces made from it after a renderer is gone. Faces are opened under the lock.
std::mutex& freeTypeLock()
{
    static std::mutex m;
    return m;
}

FT_Library freeType()
{
    // Tried once per process. A failure is remembered as null, and from then on openFace finds no
    // face and texts are drawn as outlines.
    static FT_Library lib = [] {
        FT_Library l = nullptr;
        if (FT_Init_FreeType(&l) != 0)
            l = nullptr;
        return l;
    }();
    return lib;
}

// Only its address counts: cairo tells user data apart by the key's address, not by its content.
const cairo_user_data_key_t kFaceKey{};

// Called by cairo when the last reference to a font face goes, which can be later than the
// renderer's end. It takes the lock itself, so it must not be called with the lock held: the mutex
// is not recursive.
void releaseFace(void* face)
{
    std::lock_guard lock(freeTypeLock());
    FT_Done_Face(static_cast<FT_Face>(face));
}

// Asks for the length first (null buffer, length 0), then reads the table into a buffer of that
// size. A missing, empty or unreadable table gives an empty array.
QByteArray sfntTable(FT_Face face, FT_ULong tag)
{
    FT_ULong length = 0;
    if (FT_Load_Sfnt_Table(face, tag, 0, nullptr, &length) != 0 || length == 0)
        return {};
    QByteArray data(qsizetype(length), Qt::Uninitialized);
    if (FT_Load_Sfnt_Table(face, tag, 0, reinterpret_cast<FT_Byte*>(data.data()), &length) != 0)
        return {};
    return data;
}

// The cairo font face for the font file a glyph run of Qt's comes from: found
// through fontconfig by family and style, and checked to be the very file Qt
// shaped with (same 'head' table: version, checksum, dates), so the glyph
// indexes mean the same glyphs. Null when no file is found (the glyphs are
// then drawn as outlines).
cairo_font_face_t* openFace(const QRawFont& raw)
{
    FT_Library lib = freeType();
    if (!lib)
        return nullptr;
    const QByteArray head = raw.fontTable("head");
    const std::vector<std::pair<QByteArray, int>> files = fontFileCandidates(raw);
    if (files.empty())
        return nullptr;

    // An open FreeType face that this function owns until cairo takes it over through the user
    // data below.
    FT_Face found = nullptr;
    {
        std::lock_guard lock(freeTypeLock());
        for (const auto& [file, index] : files) {
            FT_Face face = nullptr;
            if (FT_New_Face(lib, file.constData(), index, &face) != 0)
                continue;
            const QByteArray fileHead = sfntTable(face, TTAG_head);
            // A font without a 'head' table on Qt's side can only match a file that has none
            // either, and that holds at least one glyph.
            const bool same = head.isEmpty() ? (fileHead.isEmpty() && face->num_glyphs > 0)
                                             : fileHead == head;
            if (same) {
                found = face;
                break;
            }
            // Closed directly and not with releaseFace, which would wait for the lock already held
            // here.
            FT_Done_Face(face);
        }
    }
    if (!found)
        return nullptr;

    // Bold or slanted by Qt from an upright or regular file: let cairo do the same.
    int synthesize = 0;
    // The file's own weight decides whether bold is added: weight 700 asked of a file of 400 is
    // emboldened, asked of a file of 700 it is not, or it would be bold twice. A file without an
    // OS/2 table is judged by its style flag.
    const TT_OS2* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(found, FT_SFNT_OS2));
    const bool fileBold = os2 ? os2->usWeightClass >= 600 : (found->style_flags & FT_STYLE_FLAG_BOLD) != 0;
    if (raw.weight() >= QFont::DemiBold && !fileBold)
        synthesize |= CAIRO_FT_SYNTHESIZE_BOLD;
    if (raw.style() != QFont::StyleNormal && !(found->style_flags & FT_STYLE_FLAG_ITALIC))
        synthesize |= CAIRO_FT_SYNTHESIZE_OBLIQUE;

    cairo_font_face_t* face = cairo_ft_font_face_create_for_ft_face(found, FT_LOAD_NO_HINTING);
    // Ties the FreeType face to the life of the cairo face. When this fails, cairo has no callback
    // to run, so the FreeType face is closed by hand, after the cairo face that uses it.
    if (cairo_font_face_set_user_data(face, &kFaceKey, found, releaseFace) != CAIRO_STATUS_SUCCESS) {
        cairo_font_face_destroy(face);
        releaseFace(found);
        return nullptr;
    }
    if (synthesize)
        cairo_ft_font_face_set_synthesize(face, unsigned(synthesize));
    return face;
}

// The sheet in whole points, as PDF files have always had it here (A4 is
// 595 x 842): what viewers and printers recognise as the paper's name.
double sheetPoints(double mm)
{
    // 210 mm is 595.28 points and becomes 595; 297 mm is 841.89 and becomes 842. Only the sheet is
    // rounded: drawing keeps the exact scale, so a millimetre on the page stays one.
    return std::round(mm * kPointsPerMm);
}

void setColor(cairo_t* cr, const QColor& c)
{
    cairo_set_source_rgba(cr, c.redF(), c.greenF(), c.blueF(), c.alphaF());
}

void addRect(cairo_t* cr, const QRectF& r)
{
    cairo_rectangle(cr, r.x(), r.y(), r.width(), r.height());
}

// A cairo image that owns a copy of the pixels (cairo may write the image
// into the file after the page that used it).
cairo_surface_t* toCairo(const QImage& image)
{
    // Both Qt formats have the pixel layout of the cairo format chosen with them: 32 bits in
    // native byte order, colours premultiplied where there is alpha. An opaque picture gets no
    // alpha channel.
    const bool alpha = image.hasAlphaChannel();
    const QImage src = image.convertToFormat(alpha ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    cairo_surface_t* s = cairo_image_surface_create(alpha ? CAIRO_FORMAT_ARGB32 : CAIRO_FORMAT_RGB24, src.width(),
                                                    src.height());
    // A surface in error has no pixels to write to. It is returned all the same, and the caller
    // owns it like a good one.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS)
        return s;
    cairo_surface_flush(s);
    unsigned char* dst = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    const qsizetype rowBytes = qsizetype(src.width()) * 4;
    // Row by row, since the two images may pad their rows differently; only the 4 bytes per pixel
    // are copied, 40 for a row of 10 pixels.
    for (int y = 0; y < src.height(); ++y)
        std::memcpy(dst + qsizetype(y) * stride, src.constScanLine(y), size_t(rowBytes));
    // Cairo must be told that its pixels were changed behind its back, as it must be flushed
    // before they are touched.
    cairo_surface_mark_dirty(s);
    return s;
}

} // namespace

// All that belongs to one PDF being written. Cairo holds a plain pointer to it for write(), so it
// must stay at one address for as long as the surface lives.
struct CairoPdfRenderer::Document {
    explicit Document(const QString& fileName) : file(fileName) {}
    ~Document()
    {
        // Whatever cairo still writes while being torn down goes nowhere.
        discard = true;
        // The context goes before the surface it draws on. Destroying an unfinished surface makes
        // cairo write out the rest, so the file and the flag must still exist then. After end()
        // both pointers are null and skipped.
        if (cr)
            cairo_destroy(cr);
        if (surface)
            cairo_surface_destroy(surface);
        for (cairo_surface_t* s : std::as_const(images))
            cairo_surface_destroy(s);
        for (cairo_font_face_t* f : std::as_const(faces)) {
            // Null is a normal entry: a font for which no file was found.
            if (f)
                cairo_font_face_destroy(f);
        }
        // Also reached after end() has committed, so this relies on a cancel leaving a committed
        // file alone.
        file.cancelWriting();
    }

    // Cairo's output callback; closure is the Document given in begin(). A short write counts as a
    // failure, and writeFailed records it so that the error shown can carry the file's own reason
    // instead of cairo's general one.
    static cairo_status_t write(void* closure, const unsigned char* data, unsigned int length)
    {
        auto* d = static_cast<Document*>(closure);
        if (d->discard)
            return CAIRO_STATUS_SUCCESS;
        if (d->file.write(reinterpret_cast<const char*>(data), qint64(length)) != qint64(length)) {
            d->writeFailed = true;
            return CAIRO_STATUS_WRITE_ERROR;
        }
        return CAIRO_STATUS_SUCCESS;
    }

    // Looks in recentFaces first, then in faces by family, style name, weight and slant, and only
    // then searches for the file. Size is not part of the key, because it is set on the context at
    // drawing time. A failed search is cached too, so it is not repeated for every text.
    cairo_font_face_t* face(const QRawFont& raw)
    {
        // Fonts already seen by this very QRawFont: a pointer comparison.
        for (const auto& [r, f] : recentFaces) {
            if (r == raw)
                return f;
        }
        const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
            + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
        auto it = faces.constFind(key);
        if (it == faces.constEnd())
            it = faces.insert(key, openFace(raw));
        // Keeps the linear search above short. The pointers here are borrowed from faces, so
        // clearing releases nothing.
        if (recentFaces.size() >= 64)
            recentFaces.clear();
        recentFaces.emplace_back(raw, *it);
        return *it;
    }

    // The surface returned belongs to the cache and is to be used at once: a later call with a new
    // picture may empty the cache.
    cairo_surface_t* image(const QImage& img)
    {
        auto it = images.constFind(img.cacheKey());
        if (it != images.constEnd())
            return *it;
        // The 33rd different picture empties the whole cache before it goes in.
        if (images.size() >= 32) {
            // Pictures that change from row to row: cairo keeps what it still needs.
            for (cairo_surface_t* old : std::as_const(images))
                cairo_surface_destroy(old);
            images.clear();
        }
        cairo_surface_t* s = toCairo(img);
        // The same picture on every page goes into the file once.
        // (cairo keeps the data it is given, not a copy.)
        const QByteArray id = QByteArray::number(img.cacheKey());
        // From malloc because cairo releases it with std::free. It is cairo's once the call below
        // succeeds, and is freed here if it does not. Without memory for it the picture is still
        // drawn, just without the id. The id comes from the cache key, so a picture converted
        // again after the cache was emptied is still recognised.
        auto* owned = static_cast<unsigned char*>(std::malloc(size_t(id.size())));
        if (owned) {
            std::memcpy(owned, id.constData(), size_t(id.size()));
            if (cairo_surface_set_mime_data(s, CAIRO_MIME_TYPE_UNIQUE_ID, owned, (unsigned long)id.size(), std::free, owned)
                != CAIRO_STATUS_SUCCESS)
                std::free(owned);
        }
        return *images.insert(img.cacheKey(), s);
    }

    void drawText(const TextPrimitive& t);
    void drawRun(const GlyphShaper::Run& run, double x, double y);
    void drawOutlines(const GlyphShaper::Run& run, double x, double y);
    void drawLine(const LinePrimitive& l);
    // Texts in one font and colour and lines of one pen go to cairo together
    // (one operation each instead of one per text or line).
    void flushText();
    void flushLines();
    // The order of the two does not matter: drawText flushes the lines and drawLine flushes the
    // texts before adding anything, so one of them is empty.
    void flush()
    {
        flushText();
        flushLines();
    }
    void check(const QString& fileName);

    file::OutputFile file;
    bool discard = false;
    bool writeFailed = false;
    cairo_surface_t* surface = nullptr;
    cairo_t* cr = nullptr;
    int pages = 0;
    GlyphShaper shaper;
    // Holds one reference to each face, released in the destructor.
    QHash<QString, cairo_font_face_t*> faces;
    std::vector<std::pair<QRawFont, cairo_font_face_t*>> recentFaces;
    QHash<qint64, cairo_surface_t*> images;
    // Buffers reused from text to text.
    std::vector<cairo_glyph_t> glyphs;
    std::vector<cairo_text_cluster_t> clusters;
    // Texts waiting to be drawn, all in one face, size and colour.
    struct {
        // Borrowed from faces. Like size and color, it means something only while glyphs is not
        // empty.
        cairo_font_face_t* face = nullptr;
        double size = 0.0;
        QRgb color = 0;
        std::vector<cairo_glyph_t> glyphs;
        std::vector<cairo_text_cluster_t> clusters;
        QByteArray utf8;
    } texts;
    // Lines waiting to be stroked (in cairo's current path), all with one pen.
    struct {
        // While this is above 0 the current path belongs to the lines; whatever else builds a path
        // must call flushLines() first, or its shape would be stroked with them.
        int count = 0;
        double width = 0.0;
        QRgb color = 0;
    } lines;
};

void CairoPdfRenderer::Document::flushText()
{
    if (texts.glyphs.empty())
        return;
    cairo_set_font_face(cr, texts.face);
    cairo_set_font_size(cr, texts.size);
    setColor(cr, QColor::fromRgba(texts.color));
    // The UTF-8 text goes along with the glyphs so that the PDF's text can be searched and copied.
    // The clusters say how many bytes belong to how many glyphs, and must add up to both lists
    // exactly.
    cairo_show_text_glyphs(cr, texts.utf8.constData(), int(texts.utf8.size()), texts.glyphs.data(),
                           int(texts.glyphs.size()), texts.clusters.data(), int(texts.clusters.size()),
                           cairo_text_cluster_flags_t(0));
    texts.glyphs.clear();
    texts.clusters.clear();
    texts.utf8.clear();
}

void CairoPdfRenderer::Document::flushLines()
{
    if (lines.count == 0)
        return;
    // In mm, since the context is scaled to mm. The pen is set only now, because cairo reads it at
    // the stroke; the stroke also empties the path.
    cairo_set_line_width(cr, lines.width);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_BUTT);
    setColor(cr, QColor::fromRgba(lines.color));
    cairo_stroke(cr);
    lines.count = 0;
}

void CairoPdfRenderer::Document::drawLine(const LinePrimitive& l)
{
    // Texts given before this line must be painted before it.
    flushText();
    // A weight of 0 is the thinnest line the device draws.
    const double width = std::max(l.weightPt * kMmPerPoint, kMmPerPx);
    const QRgb color = l.color.rgba();
    // Translucent lines are stroked one by one: in a single stroke two crossing lines cover the
    // crossing once, while separate strokes make it darker, as separate lines should be.
    if (lines.count > 0 && (width != lines.width || color != lines.color || qAlpha(color) != 255))
        flushLines();
    lines.width = width;
    lines.color = color;
    // Each line starts its own subpath, so lines that touch are not joined.
    cairo_move_to(cr, l.lineMm.x1(), l.lineMm.y1());
    cairo_line_to(cr, l.lineMm.x2(), l.lineMm.y2());
    ++lines.count;
}

// Draws at once, outside the batch, in the colour already set on the context; x and y are in mm.
// The caller must have flushed the waiting texts.
void CairoPdfRenderer::Document::drawRun(const GlyphShaper::Run& run, double x, double y)
{
    cairo_font_face_t* f = face(run.font);
    if (!f) {
        drawOutlines(run, x, y);
        return;
    }
    cairo_set_font_face(cr, f);
    cairo_set_font_size(cr, run.font.pixelSize() * kMmPerPx);
    const size_t n = run.glyphs.size();
    glyphs.resize(n);
    for (size_t i = 0; i < n; ++i)
        glyphs[i] = {run.glyphs[i], x + run.positions[i].x() * kMmPerPx, y + run.positions[i].y() * kMmPerPx};
    // Without text there is nothing to embed, and the glyphs are drawn alone.
    if (run.utf8.isEmpty()) {
        cairo_show_glyphs(cr, glyphs.data(), int(n));
        return;
    }
    clusters.clear();
    // With no finer division the run is one cluster: 6 bytes shown by 5 glyphs become {6, 5}.
    if (run.clusters.empty()) {
        clusters.push_back({int(run.utf8.size()), int(n)});
    } else {
        for (const GlyphShaper::Cluster& c : run.clusters)
            clusters.push_back({c.bytes, c.glyphs});
    }
    cairo_show_text_glyphs(cr, run.utf8.constData(), int(run.utf8.size()), glyphs.data(), int(n), clusters.data(),
                           int(clusters.size()), cairo_text_cluster_flags_t(0));
}

// A font that is not a file fontconfig knows: the glyphs' outlines, filled.
void CairoPdfRenderer::Document::drawOutlines(const GlyphShaper::Run& run, double x, double y)
{
    for (size_t i = 0; i < run.glyphs.size(); ++i) {
        // The outline is in the shaper's pixels around the glyph's origin, so each point is scaled
        // to mm and moved to the glyph's place. A blank glyph adds nothing to the path.
        const QPainterPath path = run.font.pathForGlyph(run.glyphs[i]);
        const double ox = x + run.positions[i].x() * kMmPerPx;
        const double oy = y + run.positions[i].y() * kMmPerPx;
        for (int k = 0; k < path.elementCount(); ++k) {
            const QPainterPath::Element e = path.elementAt(k);
            switch (e.type) {
            case QPainterPath::MoveToElement:
                cairo_move_to(cr, ox + e.x * kMmPerPx, oy + e.y * kMmPerPx);
                break;
            case QPainterPath::LineToElement:
                cairo_line_to(cr, ox + e.x * kMmPerPx, oy + e.y * kMmPerPx);
                break;
            // Qt stores a cubic curve as three elements: this one is the first control point, and
            // the next two are the second control point and the end. They are consumed here, hence
            // the step of 2.
            case QPainterPath::CurveToElement: {
                const QPainterPath::Element c2 = path.elementAt(k + 1);
                const QPainterPath::Element end = path.elementAt(k + 2);
                cairo_curve_to(cr, ox + e.x * kMmPerPx, oy + e.y * kMmPerPx, ox + c2.x * kMmPerPx,
                               oy + c2.y * kMmPerPx, ox + end.x * kMmPerPx, oy + end.y * kMmPerPx);
                k += 2;
                break;
            }
            case QPainterPath::CurveToDataElement:
                break;
            }
        }
    }
    // Contours of one glyph may overlap; the even-odd rule would leave holes where they do.
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_fill(cr);
}

void CairoPdfRenderer::Document::drawText(const TextPrimitive& t)
{
    flushLines();
    const QRectF& box = t.boxMm;
    // Fills the whole box even when the text is empty. Texts still waiting came earlier, so they
    // are painted first and the background may cover them.
    if (t.background.alpha() > 0) {
        flushText();
        setColor(cr, t.background);
        addRect(cr, box);
        cairo_fill(cr);
    }
    if (t.text.isEmpty())
        return;
    const GlyphShaper::Line& line = shaper.shape(t.font, t.text);
    if (line.runs.empty())
        return;
    const double width = line.advance * kMmPerPx;
    const TextFit fit = fitText(t.text, t.displayFormat, width, box.width(), 0.5 * kMmPerPx, t.keepWhole);
    // For a box of 50 mm at 10 and a text of 20 mm, x is 10, 40 when right-aligned and 25 when
    // centred. A text wider than the box starts left of it when right-aligned or centred, so a
    // clip then cuts its beginning.
    double x = box.left();
    if (t.align == HAlign::Right)
        x += box.width() - width;
    else if (t.align == HAlign::Center)
        x += (box.width() - width) / 2;
    // The common case joins the batch: one run that fits as it is, in a font with a cairo face.
    if (fit.kind == TextFit::Kind::Natural && line.runs.size() == 1) {
        const GlyphShaper::Run& run = line.runs.front();
        cairo_font_face_t* f = face(run.font);
        if (f) {
            const double size = run.font.pixelSize() * kMmPerPx;
            const QRgb color = t.font.color.rgba();
            // The limit is tested before the text is added, so a batch can pass 4096 glyphs by the
            // length of its last text.
            if (!texts.glyphs.empty()
                && (f != texts.face || size != texts.size || color != texts.color || texts.glyphs.size() > 4096))
                flushText();
            texts.face = f;
            texts.size = size;
            texts.color = color;
            const double y = box.top();
            // Positions are absolute on the page, which lets texts from different boxes share one
            // operation. Glyphs, clusters and UTF-8 must be appended in the same order, as cairo
            // walks the three together.
            for (size_t i = 0; i < run.glyphs.size(); ++i)
                texts.glyphs.push_back(
                    {run.glyphs[i], x + run.positions[i].x() * kMmPerPx, y + run.positions[i].y() * kMmPerPx});
            if (run.clusters.empty()) {
                texts.clusters.push_back({int(run.utf8.size()), int(run.glyphs.size())});
            } else {
                for (const GlyphShaper::Cluster& c : run.clusters)
                    texts.clusters.push_back({c.bytes, c.glyphs});
            }
            texts.utf8.append(run.utf8);
            return;
        }
    }
    flushText();
    // Set here because neither drawRun nor drawOutlines sets a colour.
    setColor(cr, t.font.color);
    if (fit.kind == TextFit::Kind::Condensed) {
        cairo_save(cr);
        // The origin moves to the box's left edge so that the squeeze starts there; the alignment
        // in x is not used. With a scaleX of 0.8 a text of 50 mm takes 40, at its full height.
        cairo_translate(cr, box.left(), box.top());
        cairo_scale(cr, fit.scaleX, 1.0);
        for (const GlyphShaper::Run& run : line.runs)
            drawRun(run, 0.0, 0.0);
        cairo_restore(cr);
        return;
    }
    if (fit.kind == TextFit::Kind::Clipped) {
        cairo_save(cr);
        // At least as high as the line, so that a low box cuts the text at the sides but not at
        // its foot.
        cairo_rectangle(cr, box.left(), box.top(), box.width(), std::max(box.height(), line.height * kMmPerPx));
        cairo_clip(cr);
        for (const GlyphShaper::Run& run : line.runs)
            drawRun(run, x, box.top());
        cairo_restore(cr);
        return;
    }
    for (const GlyphShaper::Run& run : line.runs)
        drawRun(run, x, box.top());
}

// Cairo keeps the first error in the context or surface and ignores later drawing, so one look per
// page catches whatever failed on it. A failed write is reported first, with the file's reason.
void CairoPdfRenderer::Document::check(const QString& fileName)
{
    cairo_status_t status = cairo_status(cr);
    if (status == CAIRO_STATUS_SUCCESS)
        status = cairo_surface_status(surface);
    if (writeFailed)
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName, file.errorString()));
    if (status != CAIRO_STATUS_SUCCESS)
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2")
                              .arg(fileName, QString::fromUtf8(cairo_status_to_string(status))));
}

CairoPdfRenderer::CairoPdfRenderer(QString fileName, QString title) : fileName_(std::move(fileName)), title_(std::move(title)) {}

// Defined here, where Document is a complete type and can be deleted.
CairoPdfRenderer::~CairoPdfRenderer() = default;

// May be called ahead of begin() to learn early that the file cannot be written. opened_ is set
// only at the end, so a failure leaves nothing half open.
void CairoPdfRenderer::open()
{
    opened_.reset();
    auto doc = std::make_unique<Document>(fileName_);
    if (!doc->file.open(QIODevice::WriteOnly))
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName_, doc->file.errorString()));
    // Room for the first pages, without changing the file's size: a disk
    // that cannot take even that says so now. A file system that cannot
    // reserve is no error.
    constexpr off_t kReserve = 1 << 20;
    if (::fallocate(doc->file.handle(), FALLOC_FL_KEEP_SIZE, 0, kReserve) != 0 && errno == ENOSPC)
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2")
                              .arg(fileName_, QString::fromLocal8Bit(std::strerror(ENOSPC))));
    opened_ = std::move(doc);
}

void CairoPdfRenderer::begin(const PageSetup& setup)
{
    // A document that end() never finished is dropped here, and its file cancelled, before the new
    // one is opened.
    doc_.reset();
    if (!opened_)
        open();
    std::unique_ptr<Document> doc = std::move(opened_);
    const QSizeF size = setup.pageSizeMm();
    // The raw pointer stays good when the unique_ptr is moved into doc_: the Document itself does
    // not move.
    doc->surface = cairo_pdf_surface_create_for_stream(&Document::write, doc.get(), sheetPoints(size.width()),
                                                       sheetPoints(size.height()));
    doc->cr = cairo_create(doc->surface);
    doc->check(fileName_);
    cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_CREATOR, "Korva");
    if (!title_.isEmpty())
        cairo_pdf_surface_set_metadata(doc->surface, CAIRO_PDF_METADATA_TITLE, title_.toUtf8().constData());
    // Drawing in mm from the sheet's top-left corner.
    cairo_scale(doc->cr, kPointsPerMm, kPointsPerMm);
    // Handed over only after the checks, so doc_ is never a document that failed to start. The
    // scale set above lasts for all pages.
    doc_ = std::move(doc);
}

void CairoPdfRenderer::renderPage(const Page& page)
{
    if (!doc_)
        throw ReportError(QStringLiteral("O arquivo PDF não foi aberto."));
    Document& d = *doc_;
    cairo_t* cr = d.cr;
    const QSizeF size = page.sizeMm();
    // Must come before anything is drawn on the page; each page may have its own size.
    cairo_pdf_surface_set_size(d.surface, sheetPoints(size.width()), sheetPoints(size.height()));
    for (const Primitive& prim : page.primitives) {
        if (const auto* t = std::get_if<TextPrimitive>(&prim)) {
            d.drawText(*t);
        } else if (const auto* l = std::get_if<LinePrimitive>(&prim)) {
            d.drawLine(*l);
        } else if (const auto* r = std::get_if<RectPrimitive>(&prim)) {
            // Rectangles and pictures are painted at once, so waiting texts and lines have to go
            // first.
            d.flush();
            if (r->fill.alpha() > 0) {
                setColor(cr, r->fill);
                addRect(cr, r->rectMm);
                cairo_fill(cr);
            }
            // Half of the border lies outside the rectangle, over the fill already painted. A
            // weight of 0 means no border here, unlike a line, which is then drawn at its
            // thinnest.
            if (r->penWeightPt > 0) {
                cairo_set_line_width(cr, r->penWeightPt * kMmPerPoint);
                cairo_set_line_join(cr, CAIRO_LINE_JOIN_MITER);
                setColor(cr, r->penColor);
                addRect(cr, r->rectMm);
                cairo_stroke(cr);
            }
        } else if (const auto* i = std::get_if<ImagePrimitive>(&prim)) {
            d.flush();
            const QImage& img = i->image;
            // A side of 0 would give a scale that cannot be inverted, and cairo would stay in
            // error for the rest of the document.
            if (img.isNull() || i->rectMm.width() <= 0 || i->rectMm.height() <= 0)
                continue;
            cairo_surface_t* s = d.image(img);
            cairo_save(cr);
            cairo_translate(cr, i->rectMm.x(), i->rectMm.y());
            // One unit becomes one pixel of the picture: 400 pixels across 50 mm give 0.125 mm
            // each. The sides are scaled apart, so the picture fills the rectangle even if its
            // proportions differ.
            cairo_scale(cr, i->rectMm.width() / img.width(), i->rectMm.height() / img.height());
            cairo_set_source_surface(cr, s, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_GOOD);
            cairo_rectangle(cr, 0, 0, img.width(), img.height());
            cairo_fill(cr);
            cairo_restore(cr);
        }
    }
    // What still waits belongs to this page; after cairo_show_page it would land on the next.
    d.flush();
    cairo_show_page(cr);
    ++d.pages;
    d.check(fileName_);
}

// Does nothing without a document, so a second call is harmless.
void CairoPdfRenderer::end()
{
    if (!doc_)
        return;
    // Torn down (the file cancelled) by the time an error leaves this function.
    std::unique_ptr<Document> doc = std::move(doc_);
    // No page at all: cairo still writes a valid document of one empty page.
    cairo_destroy(doc->cr);
    // Cleared so that the destructor does not release it again; the same goes for the surface
    // below.
    doc->cr = nullptr;
    // Writes out the remainder of the PDF through write(), so errors can still appear here and are
    // tested before the commit.
    cairo_surface_finish(doc->surface);
    const cairo_status_t status = cairo_surface_status(doc->surface);
    if (doc->writeFailed)
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName_, doc->file.errorString()));
    if (status != CAIRO_STATUS_SUCCESS)
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2")
                              .arg(fileName_, QString::fromUtf8(cairo_status_to_string(status))));
    cairo_surface_destroy(doc->surface);
    doc->surface = nullptr;
    // Last of all, when cairo has nothing more to write.
    if (!doc->file.commit())
        throw ReportError(QStringLiteral("Não foi possível gravar o arquivo PDF \"%1\": %2").arg(fileName_, doc->file.errorString()));
}

} // namespace korva::report
