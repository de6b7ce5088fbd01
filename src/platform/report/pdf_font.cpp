#include "pdf_font.h"

#include "font_files.h"
#include "pdf_writer.h"

#include <QFont>

#include <hb-ot.h>
#include <hb-subset.h>
#include <hb.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace korva::report {

namespace {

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

// Outlines a PDF can draw: TrueType ('glyf') or CFF. A font of bitmaps only
// (colour emoji: 'CBDT', 'sbix') has none.
bool hasOutlines(hb_face_t* face)
{
    for (const hb_tag_t tag : {HB_TAG('g', 'l', 'y', 'f'), HB_TAG('C', 'F', 'F', ' '), HB_TAG('C', 'F', 'F', '2')}) {
        hb_blob_t* blob = hb_face_reference_table(face, tag);
        const bool present = hb_blob_get_length(blob) > 0;
        hb_blob_destroy(blob);
        if (present)
            return true;
    }
    return false;
}

} // namespace

bool hasFontFile(const QRawFont& raw)
{
    // Every font engine that reads a file answers for its tables; the box
    // Qt draws a missing character with has none (and no family name).
    return raw.isValid() && !raw.fontTable("maxp").isEmpty();
}

PdfFont::~PdfFont()
{
    if (font_)
        hb_font_destroy(font_);
    if (face_)
        hb_face_destroy(face_);
}

std::unique_ptr<PdfFont> PdfFont::open(const QRawFont& raw)
{
    if (!hasFontFile(raw))
        return nullptr;
    const QByteArray head = raw.fontTable("head");
    const std::vector<std::pair<QByteArray, int>> files = fontFileCandidates(raw);
    for (const auto& [file, index] : files) {
        hb_blob_t* blob = hb_blob_create_from_file_or_fail(file.constData());
        if (!blob)
            continue;
        hb_face_t* face = hb_face_create(blob, unsigned(index));
        hb_blob_destroy(blob);
        const QByteArray fileHead = faceTable(face, HB_TAG('h', 'e', 'a', 'd'));
        const unsigned glyphs = hb_face_get_glyph_count(face);
        const bool same = head.isEmpty() ? (fileHead.isEmpty() && glyphs > 0) : fileHead == head;
        if (!same || glyphs == 0 || !hasOutlines(face)) {
            hb_face_destroy(face);
            continue;
        }
        std::unique_ptr<PdfFont> f(new PdfFont);
        f->face_ = face;
        f->font_ = hb_font_create(face);
        f->upem_ = std::max(1u, hb_face_get_upem(face));
        hb_font_set_scale(f->font_, int(f->upem_), int(f->upem_));
        f->head_ = fileHead;
        f->widths_.assign(glyphs, -1);
        f->used_.assign(glyphs, false);
        f->text_.resize(glyphs);
        return f;
    }
    return nullptr;
}

QByteArray PdfFont::table(unsigned tag) const
{
    return faceTable(face_, hb_tag_t(tag));
}

bool PdfFont::sameFile(const PdfFont& other) const
{
    return glyphCount() == other.glyphCount() && head_ == other.head_;
}

int PdfFont::weightClass() const
{
    const QByteArray os2 = table(HB_TAG('O', 'S', '/', '2'));
    return os2.size() >= 6 ? be16(os2.constData() + 4) : 400;
}

bool PdfFont::fileBold() const
{
    return head_.size() >= 46 && (be16(head_.constData() + 44) & 1);
}

bool PdfFont::fileItalic() const
{
    return head_.size() >= 46 && (be16(head_.constData() + 44) & 2);
}

int PdfFont::width(unsigned glyph)
{
    int& w = widths_[glyph];
    if (w < 0)
        w = int(std::llround(double(hb_font_get_glyph_h_advance(font_, glyph)) * 1e6 / upem_));
    return w;
}

// The glyph set as a subset with the glyph ids kept (so the ids the shaper
// gave stay valid in the file); empty when HarfBuzz cannot cut it.
QByteArray PdfFont::subset() const
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (size_t g = 0; g < used_.size(); ++g) {
        if (used_[g])
            hb_set_add(glyphs, hb_codepoint_t(g));
    }
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_RETAIN_GIDS | HB_SUBSET_FLAGS_NO_HINTING);
    hb_face_t* cut = hb_subset_or_fail(face_, input);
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

void PdfFont::write(PdfWriter& pdf, int index)
{
    QByteArray program = subset();
    if (program.isEmpty()) {
        // No subset: the whole file.
        hb_blob_t* blob = hb_face_reference_blob(face_);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        program = QByteArray(data, qsizetype(length));
        hb_blob_destroy(blob);
    }
    // The PostScript name, with a tag of its own in this document.
    char name[128];
    unsigned nameSize = sizeof name;
    hb_ot_name_get_utf8(face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &nameSize, name);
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

    auto scaled = [&](int units) { return units * 1000.0 / upem_; };
    const QByteArray post = table(HB_TAG('p', 'o', 's', 't'));
    const int xMin = head_.size() >= 54 ? qint16(be16(head_.constData() + 36)) : 0;
    const int yMin = head_.size() >= 54 ? qint16(be16(head_.constData() + 38)) : 0;
    const int xMax = head_.size() >= 54 ? qint16(be16(head_.constData() + 40)) : int(upem_);
    const int yMax = head_.size() >= 54 ? qint16(be16(head_.constData() + 42)) : int(upem_);
    const double italicAngle =
        post.size() >= 8 ? qint16(be16(post.constData() + 4)) + be16(post.constData() + 6) / 65536.0 : 0.0;
    hb_position_t ascent = 0, descent = 0, capHeight = 0;
    hb_ot_metrics_get_position_with_fallback(font_, HB_OT_METRICS_TAG_HORIZONTAL_ASCENDER, &ascent);
    hb_ot_metrics_get_position_with_fallback(font_, HB_OT_METRICS_TAG_HORIZONTAL_DESCENDER, &descent);
    hb_ot_metrics_get_position_with_fallback(font_, HB_OT_METRICS_TAG_CAP_HEIGHT, &capHeight);

    const int fontFile = pdf.reserve();
    const int descriptor = pdf.reserve();
    const int cidFont = pdf.reserve();
    const int toUnicode = pdf.reserve();

    // TrueType outlines go in as FontFile2 of a CIDFontType2; PostScript
    // (CFF) outlines as an OpenType FontFile3 of a CIDFontType0, whose CIDs
    // are the glyph ids as well.
    const bool cff = !table(HB_TAG('C', 'F', 'F', ' ')).isEmpty() || !table(HB_TAG('C', 'F', 'F', '2')).isEmpty();
    std::string dict;
    if (cff) {
        dict = "/Subtype /OpenType";
    } else {
        dict = "/Length1 ";
        appendInteger(dict, program.size());
    }
    pdf.writeStream(fontFile, dict, std::string_view(program.constData(), size_t(program.size())));

    pdf.beginObject(descriptor);
    std::string& o = pdf.out();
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
    pdf.endObject();

    pdf.beginObject(cidFont);
    o.append(cff ? "<</Type /Font /Subtype /CIDFontType0 /BaseFont /" : "<</Type /Font /Subtype /CIDFontType2 /BaseFont /");
    o.append(baseName);
    o.append(" /CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> /FontDescriptor ");
    appendInteger(o, descriptor);
    o.append(cff ? " 0 R /W [" : " 0 R /CIDToGIDMap /Identity /W [");
    for (size_t g = 0; g < used_.size();) {
        if (!used_[g]) {
            ++g;
            continue;
        }
        appendInteger(o, (long long)g);
        o.append(" [");
        for (bool first = true; g < used_.size() && used_[g]; ++g, first = false) {
            if (!first)
                o.push_back(' ');
            appendNumber(o, width(unsigned(g)) / 1000.0, 3);
        }
        o.append("] ");
    }
    o.append("]>>");
    pdf.endObject();

    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n"
        "1 begincodespacerange\n<0000> <FFFF>\nendcodespacerange\n";
    std::vector<size_t> mapped;
    for (size_t g = 0; g < text_.size(); ++g) {
        if (used_[g] && !text_[g].empty())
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
            for (char16_t c : text_[mapped[k]])
                appendHex4(cmap, c);
            cmap.append(">\n");
        }
        cmap.append("endbfchar\n");
    }
    cmap.append("endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n");
    pdf.writeStream(toUnicode, {}, cmap);

    pdf.beginObject(object);
    o.append("<</Type /Font /Subtype /Type0 /BaseFont /");
    o.append(baseName);
    o.append(" /Encoding /Identity-H /DescendantFonts [");
    appendInteger(o, cidFont);
    o.append(" 0 R] /ToUnicode ");
    appendInteger(o, toUnicode);
    o.append(" 0 R>>");
    pdf.endObject();
}

PdfFontUse PdfFonts::use(const QRawFont& raw, PdfWriter& pdf)
{
    // Fonts already seen by this very QRawFont: a pointer comparison.
    for (const auto& [r, u] : recent_) {
        if (r == raw)
            return u;
    }
    // Without a file there is no name to ask for (and nothing to embed).
    if (!hasFontFile(raw))
        return {};
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
        + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
    auto it = uses_.find(key);
    if (it == uses_.end()) {
        PdfFontUse u;
        std::unique_ptr<PdfFont> opened = PdfFont::open(raw);
        if (opened) {
            // One file, one font in the document, whatever styles Qt draws from it.
            for (const auto& f : fonts_) {
                if (f->sameFile(*opened)) {
                    u.font = f.get();
                    break;
                }
            }
            if (!u.font) {
                opened->resource = int(fonts_.size()) + 1;
                opened->object = pdf.reserve();
                fonts_.push_back(std::move(opened));
                u.font = fonts_.back().get();
            }
            u.bold = raw.weight() >= QFont::DemiBold && u.font->weightClass() < 600 && !u.font->fileBold();
            u.oblique = raw.style() != QFont::StyleNormal && !u.font->fileItalic();
        }
        it = uses_.insert(key, u);
    }
    if (recent_.size() >= 64)
        recent_.clear();
    recent_.emplace_back(raw, *it);
    return *it;
}

void PdfFonts::write(PdfWriter& pdf)
{
    for (size_t i = 0; i < fonts_.size(); ++i)
        fonts_[i]->write(pdf, int(i));
}

void PdfFonts::appendResources(std::string& o) const
{
    if (fonts_.empty())
        return;
    o.append(" /Font <<");
    for (const auto& f : fonts_) {
        o.append("/F");
        appendInteger(o, f->resource);
        o.push_back(' ');
        appendInteger(o, f->object);
        o.append(" 0 R ");
    }
    o.append(">>");
}

} // namespace korva::report
