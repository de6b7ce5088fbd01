/*
 * Turns the fonts Qt shaped text with into embedded PDF fonts. PdfFonts::use finds the font file
 * behind a QRawFont, opens it through HarfBuzz and hands out a shared PdfFont. While pages are
 * drawn, that object collects the state its output depends on: a code for each glyph used, the
 * text the glyph showed and its advance. PdfFonts::write then cuts the subsets and writes the
 * dictionaries, so it has to run after the last page, when no more glyphs can be added. Three
 * numberings meet here: glyph ids in the file, codes in the page strings and glyph ids in the
 * subset.
 */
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

// Reads a big-endian 16-bit value, the byte order of font tables: 0x02 0xBC gives 700. The casts
// to uchar keep a byte of 0x80 or more from being sign-extended where char is signed. Callers
// check that both bytes exist.
quint16 be16(const char* p)
{
    return quint16((uchar(p[0]) << 8) | uchar(p[1]));
}

// The bytes are copied because the blob's data may go away once its reference is released. A table
// the face lacks comes back as an empty blob, hence an empty array, which callers take as "not
// there".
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
        // The face holds its own reference to the blob, so ours can be dropped straight away. The
        // index selects the face within a collection file.
        hb_face_t* face = hb_face_create(blob, unsigned(index));
        hb_blob_destroy(blob);
        const QByteArray fileHead = faceTable(face, HB_TAG('h', 'e', 'a', 'd'));
        const unsigned glyphs = hb_face_get_glyph_count(face);
        // When Qt reports no 'head' table there is nothing to compare, so only a file that also
        // lacks one, yet has glyphs, is accepted.
        const bool same = head.isEmpty() ? (fileHead.isEmpty() && glyphs > 0) : fileHead == head;
        if (!same || glyphs == 0 || !hasOutlines(face)) {
            hb_face_destroy(face);
            continue;
        }
        std::unique_ptr<PdfFont> f(new PdfFont);
        f->face_ = face;
        f->font_ = hb_font_create(face);
        f->upem_ = std::max(1u, hb_face_get_upem(face));
        // With the scale equal to the units per em, HarfBuzz returns advances and metrics in plain
        // font units, which width() and write() then divide by upem_.
        hb_font_set_scale(f->font_, int(f->upem_), int(f->upem_));
        f->head_ = fileHead;
        // The three arrays are indexed by the file's glyph id without a range check, so callers
        // compare ids with glyphCount() first. The width marker is -1 because 0 is a real advance;
        // 0 can mark a missing code because codes start at 1.
        f->widths_.assign(glyphs, -1);
        f->codes_.assign(glyphs, 0);
        f->text_.resize(glyphs);
        return f;
    }
    return nullptr;
}

QByteArray PdfFont::table(unsigned tag) const
{
    return faceTable(face_, hb_tag_t(tag));
}

// Compares contents rather than paths, so the same font reached through two candidates or two Qt
// styles counts as one.
bool PdfFont::sameFile(const PdfFont& other) const
{
    return glyphCount() == other.glyphCount() && head_ == other.head_;
}

// usWeightClass sits at byte 4 of 'OS/2'. Without a table long enough to hold it, the file counts
// as regular, 400.
int PdfFont::weightClass() const
{
    const QByteArray os2 = table(HB_TAG('O', 'S', '/', '2'));
    return os2.size() >= 6 ? be16(os2.constData() + 4) : 400;
}

// Bit 0 of macStyle, at byte 44 of 'head', is bold; bit 1, read by fileItalic(), is italic. A
// shorter table counts as neither.
bool PdfFont::fileBold() const
{
    return head_.size() >= 46 && (be16(head_.constData() + 44) & 1);
}

bool PdfFont::fileItalic() const
{
    return head_.size() >= 46 && (be16(head_.constData() + 44) & 2);
}

// Read from HarfBuzz once, then kept. An advance of 1229 in a font of 2048 units per em gives
// 600098, which write() puts into /W as 600.098. The page's pen position uses the same value, so
// the two agree on where the next glyph falls.
int PdfFont::width(unsigned glyph)
{
    int& w = widths_[glyph];
    if (w < 0)
        w = int(std::llround(double(hb_font_get_glyph_h_advance(font_, glyph)) * 1e6 / upem_));
    return w;
}

namespace {

// A byte a literal string would have to escape.
bool escaped(unsigned byte)
{
    return byte == '\r' || byte == '(' || byte == ')' || byte == '\\';
}

// One-byte codes 0x01-0x7F and two-byte codes 0x8000-0xFFFF, without the
// escaped bytes.
constexpr size_t kCodeCapacity = (0x7F - 4) + 0x80 * (0x100 - 4);

} // namespace

// byCode_ gains one entry per code, so its size is the number spent. The capacity is 123 + 128 *
// 252 = 32379; after the 123 one-byte codes, 32256 are left.
size_t PdfFont::codesLeft() const
{
    return kCodeCapacity - byCode_.size();
}

// Hands out the code prepared by the previous call and prepares the next. After 0x0C comes 0x0E,
// as 0x0D is CR; after 0x7F comes 0x8000; after 0x800C comes 0x800E, since the low byte of a
// two-byte code is tested too. High bytes start at 0x80 and can't be one of the escaped bytes.
// Nothing here stops at the capacity: the caller has to ask codesLeft() before using new glyphs.
unsigned PdfFont::newCode(unsigned glyph)
{
    const unsigned c = nextCode_;
    codes_[glyph] = c;
    byCode_.push_back(glyph);
    do {
        ++nextCode_;
        if (nextCode_ == 0x80)
            nextCode_ = 0x8000;
    } while (escaped(nextCode_ & 0xFF));
    return c;
}

// The glyphs used as a subset with the glyph ids renumbered in the order of
// the old ones (glyph 0 first, and the parts of composite glyphs with them),
// hinting and the layout tables left out: a PDF reader shows glyphs by id and
// neither hints nor shapes. `newIds` gets each glyph's id in the subset. Empty
// when HarfBuzz cannot cut it.
QByteArray PdfFont::subset(std::vector<unsigned>& newIds) const
{
    hb_subset_input_t* input = hb_subset_input_create_or_fail();
    if (!input)
        return {};
    hb_set_t* glyphs = hb_subset_input_glyph_set(input);
    for (const unsigned g : byCode_)
        hb_set_add(glyphs, hb_codepoint_t(g));
    hb_set_t* drop = hb_subset_input_set(input, HB_SUBSET_SETS_DROP_TABLE_TAG);
    for (const hb_tag_t tag : {HB_TAG('G', 'S', 'U', 'B'), HB_TAG('G', 'P', 'O', 'S'), HB_TAG('G', 'D', 'E', 'F'),
                               HB_TAG('k', 'e', 'r', 'n')})
        hb_set_add(drop, tag);
    hb_subset_input_set_flags(input, HB_SUBSET_FLAGS_NO_HINTING);
    hb_subset_plan_t* plan = hb_subset_plan_create_or_fail(face_, input);
    hb_subset_input_destroy(input);
    if (!plan)
        return {};
    // The map belongs to the plan, so it has to be read before the plan is destroyed below.
    const hb_map_t* map = hb_subset_plan_old_to_new_glyph_mapping(plan);
    // Indexed by the glyph id in the original file, not by code. Glyphs without a code keep 0 and
    // are not looked up later.
    newIds.assign(codes_.size(), 0);
    bool mapped = true;
    for (const unsigned g : byCode_) {
        const hb_codepoint_t n = hb_map_get(map, g);
        // One used glyph without an id in the subset is enough to give up the cut: its code would
        // otherwise point at a wrong glyph. The empty result makes write() embed the whole file
        // instead.
        mapped = mapped && n != HB_MAP_VALUE_INVALID;
        newIds[g] = unsigned(n);
    }
    hb_face_t* cut = mapped ? hb_subset_plan_execute_or_fail(plan) : nullptr;
    hb_subset_plan_destroy(plan);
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

// Everything written here has to agree on newIds: the font program, the widths in /W and the
// encoding all use the subset's ids, while codes_, text_ and width() are still indexed by the
// original ones.
void PdfFont::write(PdfWriter& pdf, int index)
{
    std::vector<unsigned> newIds;
    QByteArray program = subset(newIds);
    if (program.isEmpty()) {
        // No subset: the whole file, its glyph ids as they are.
        newIds.resize(codes_.size());
        for (size_t g = 0; g < newIds.size(); ++g)
            newIds[g] = unsigned(g);
        hb_blob_t* blob = hb_face_reference_blob(face_);
        unsigned length = 0;
        const char* data = hb_blob_get_data(blob, &length);
        program = QByteArray(data, qsizetype(length));
        hb_blob_destroy(blob);
    }
    // The PostScript name, with a tag of its own in this document.
    char name[128];
    // Goes in as the buffer's size and comes back as the length of the name, 0 if the font has
    // none; the loop below then adds nothing and "Font" is used.
    unsigned nameSize = sizeof name;
    hb_ot_name_get_utf8(face_, HB_OT_NAME_ID_POSTSCRIPT_NAME, HB_LANGUAGE_INVALID, &nameSize, name);
    std::string baseName;
    {
        // Six capital letters and a plus sign are the form PDF gives the names of subset fonts.
        // The unsigned product wraps by design, and adding 1 keeps index 0 from giving AAAAAA: it
        // gives LDESKP.
        unsigned tag = 0x9E3779B9u * unsigned(index + 1);
        for (int k = 0; k < 6; ++k) {
            baseName.push_back(char('A' + tag % 26));
            tag /= 26;
        }
        baseName.push_back('+');
        bool any = false;
        for (unsigned k = 0; k < nameSize && name[k]; ++k) {
            const char c = name[k];
            // Leaves out blanks, PDF delimiters, '#' and anything outside printable ASCII, which
            // would end the name or start an escape in it.
            if (c > ' ' && c < 127 && !std::strchr("()<>[]{}/%#", c)) {
                baseName.push_back(c);
                any = true;
            }
        }
        if (!any)
            baseName.append("Font");
    }

    // Font units to the thousandths of an em that PDF metrics use: 1434 of 2048 units becomes
    // about 700.2.
    auto scaled = [&](int units) { return units * 1000.0 / upem_; };
    const QByteArray post = table(HB_TAG('p', 'o', 's', 't'));
    // The bounding box is four signed values from byte 36 of 'head', so 0xFF38 has to become -200
    // rather than 65336. If the table is too short, a square of one em stands in.
    const int xMin = head_.size() >= 54 ? qint16(be16(head_.constData() + 36)) : 0;
    const int yMin = head_.size() >= 54 ? qint16(be16(head_.constData() + 38)) : 0;
    const int xMax = head_.size() >= 54 ? qint16(be16(head_.constData() + 40)) : int(upem_);
    const int yMax = head_.size() >= 54 ? qint16(be16(head_.constData() + 42)) : int(upem_);
    // A 16.16 fixed-point number: the signed high half plus an unsigned fraction. For -9.5 the
    // halves are 0xFFF6 and 0x8000, that is -10 + 0.5.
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
    const int encoding = pdf.reserve();

    // TrueType outlines go in as FontFile2 of a CIDFontType2; PostScript
    // (CFF) outlines as an OpenType FontFile3 of a CIDFontType0, whose CIDs
    // are the glyph ids as well.
    const bool cff = !table(HB_TAG('C', 'F', 'F', ' ')).isEmpty() || !table(HB_TAG('C', 'F', 'F', '2')).isEmpty();
    std::string dict;
    if (cff) {
        dict = "/Subtype /OpenType";
    } else {
        dict = "/Length1 ";
        // /Length1 is the length of the font program before any stream compression, so it is taken
        // from the program itself.
        appendInteger(dict, program.size());
    }
    pdf.writeStream(fontFile, dict, std::string_view(program.constData(), size_t(program.size())));

    pdf.beginObject(descriptor);
    // Used for every later object in this function as well, so it relies on out() returning the
    // same string throughout.
    std::string& o = pdf.out();
    o.append("<</Type /FontDescriptor /FontName /");
    o.append(baseName);
    o.append(" /Flags ");
    // Flag 32 means nonsymbolic and 64 italic; the italic flag follows the angle in 'post', not
    // fileItalic().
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
    // The widths by id in the subset: runs of consecutive ids share an array.
    std::vector<int> widthById;
    for (const unsigned g : byCode_) {
        if (widthById.size() <= newIds[g])
            widthById.resize(newIds[g] + 1, -1);
        // The position is the subset's id, but the width is asked for by the original id, because
        // font_ is still the uncut file. Ids left at -1, such as parts of composites that no page
        // used directly, stay out of /W.
        widthById[newIds[g]] = width(g);
    }
    // If ids 1, 2 and 5 have widths of 500, 250 and 600.098, this writes "1 [500 250] 5
    // [600.098]". The inner loop starts on an id known to have a width, so it moves forward by at
    // least one.
    for (size_t id = 0; id < widthById.size();) {
        if (widthById[id] < 0) {
            ++id;
            continue;
        }
        appendInteger(o, (long long)id);
        o.append(" [");
        for (bool first = true; id < widthById.size() && widthById[id] >= 0; ++id, first = false) {
            if (!first)
                o.push_back(' ');
            appendNumber(o, widthById[id] / 1000.0, 3);
        }
        o.append("] ");
    }
    o.append("]>>");
    pdf.endObject();

    // The number of hex digits carries the code's length, so it has to match the code spaces
    // below: 0x41 becomes <41>, 0x8000 becomes <8000>.
    auto appendCode = [](std::string& out, unsigned code) {
        out.push_back('<');
        if (oneByte(code))
            appendHex2(out, code);
        else
            appendHex4(out, code);
        out.push_back('>');
    };
    // The first byte alone tells a reader how long a code is: below 0x80 one byte, otherwise two.
    // Both CMaps share these ranges and must split a string in the same way.
    const char* const codeSpaces = "2 begincodespacerange\n<00> <7F>\n<8000> <FFFF>\nendcodespacerange\n";
    const char* const cmapEnd = "endcmap\nCMapName currentdict /CMap defineresource pop\nend\nend\n";
    // One line per glyph, "<code> " and what `value` appends, in blocks of
    // at most 100 (a CMap's limit per block).
    auto appendEntries = [&](std::string& out, const std::vector<unsigned>& glyphs, const char* kind,
                             const auto& value) {
        // 250 glyphs give blocks of 100, 100 and 50; an empty list gives no block at all.
        for (size_t i = 0; i < glyphs.size(); i += 100) {
            const size_t count = std::min<size_t>(100, glyphs.size() - i);
            appendInteger(out, (long long)count);
            out.append(" begin").append(kind).push_back('\n');
            for (size_t k = i; k < i + count; ++k) {
                appendCode(out, codes_[glyphs[k]]);
                value(out, glyphs[k]);
                out.push_back('\n');
            }
            out.append("end").append(kind).push_back('\n');
        }
    };

    // The encoding: each code to its glyph's id in the subset.
    std::string cids =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>> def\n"
        "/CMapName /Korva-Subset-H def\n/CMapType 1 def\n";
    cids.append(codeSpaces);
    appendEntries(cids, byCode_, "cidchar", [&](std::string& out, unsigned g) {
        out.push_back(' ');
        appendInteger(out, newIds[g]);
    });
    cids.append(cmapEnd);
    pdf.writeStream(encoding,
                    "/Type /CMap /CMapName /Korva-Subset-H "
                    "/CIDSystemInfo <</Registry (Adobe) /Ordering (Identity) /Supplement 0>>",
                    cids);

    // The character map: each code to what its glyph showed.
    std::string cmap =
        "/CIDInit /ProcSet findresource begin\n12 dict begin\nbegincmap\n"
        "/CIDSystemInfo <</Registry (Adobe) /Ordering (UCS) /Supplement 0>> def\n"
        "/CMapName /Adobe-Identity-UCS def\n/CMapType 2 def\n";
    cmap.append(codeSpaces);
    // Glyphs with no known text are filtered out beforehand, because each block states its number
    // of entries before listing them.
    std::vector<unsigned> mapped;
    for (const unsigned g : byCode_) {
        if (!text_[g].empty())
            mapped.push_back(g);
    }
    appendEntries(cmap, mapped, "bfchar", [&](std::string& out, unsigned g) {
        out.append(" <");
        // The text is already UTF-16, so a character beyond U+FFFF goes out as its surrogate pair:
        // U+1F600 as <D83DDE00>.
        for (char16_t c : text_[g])
            appendHex4(out, c);
        out.push_back('>');
    });
    cmap.append(cmapEnd);
    pdf.writeStream(toUnicode, {}, cmap);

    // This number was reserved in PdfFonts::use, when the font was first seen; the resource
    // dictionary refers to it.
    pdf.beginObject(object);
    o.append("<</Type /Font /Subtype /Type0 /BaseFont /");
    o.append(baseName);
    o.append(" /Encoding ");
    appendInteger(o, encoding);
    o.append(" 0 R /DescendantFonts [");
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
    // The size is not part of the key, so one entry serves a font at every size; recent_ merely
    // saves building this string.
    const QString key = raw.familyName() + QLatin1Char('|') + raw.styleName() + QLatin1Char('|')
        + QString::number(raw.weight()) + QLatin1Char('|') + QString::number(int(raw.style()));
    auto it = uses_.find(key);
    if (it == uses_.end()) {
        PdfFontUse u;
        std::unique_ptr<PdfFont> opened = PdfFont::open(raw);
        if (opened) {
            // One file, one font in the document, whatever styles Qt draws from it.
            for (const auto& f : fonts_) {
                // On a match, the newly opened copy is dropped at the end of this block and the
                // PdfFont already collecting codes is shared.
                if (f->sameFile(*opened)) {
                    u.font = f.get();
                    break;
                }
            }
            if (!u.font) {
                opened->resource = int(fonts_.size()) + 1;
                opened->object = pdf.reserve();
                fonts_.push_back(std::move(opened));
                // The pointer stays valid while fonts_ grows, since the vector moves the
                // unique_ptrs and not the fonts they own.
                u.font = fonts_.back().get();
            }
            // Bold is synthesised only if Qt wants it and the file isn't bold by either its weight
            // class or its style bit, so a bold file is not thickened twice.
            u.bold = raw.weight() >= QFont::DemiBold && u.font->weightClass() < 600 && !u.font->fileBold();
            u.oblique = raw.style() != QFont::StyleNormal && !u.font->fileItalic();
        }
        // A font that could not be opened is stored too, with a null pointer, so its candidate
        // files are not searched again for each run.
        it = uses_.insert(key, u);
    }
    // Keeps the linear search above short. Clearing loses no fonts, as uses_ still has every
    // entry.
    if (recent_.size() >= 64)
        recent_.clear();
    recent_.emplace_back(raw, *it);
    return *it;
}

// The position in fonts_ becomes the index from which each name tag is computed.
void PdfFonts::write(PdfWriter& pdf)
{
    for (size_t i = 0; i < fonts_.size(); ++i)
        fonts_[i]->write(pdf, int(i));
}

// The /F numbers have to be the ones the pages selected through PdfFont::resource. With no fonts,
// the /Font key is left out altogether.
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
