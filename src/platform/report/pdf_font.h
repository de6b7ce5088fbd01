#pragma once

#include <QByteArray>
#include <QHash>
#include <QRawFont>
#include <QString>

#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct hb_face_t;
struct hb_font_t;

namespace korva::report {

class PdfWriter;

// One font file embedded in a document: the glyphs used so far, what each
// shows, and its widths from the font's own metrics.
//
// Codes: each glyph gets a code the first time a page uses it, in that order,
// so a page's strings hold small codes whatever the glyph ids: one byte for
// the first 123 glyphs (0x01-0x7F, leaving out the bytes a literal string
// must escape: CR, "(", ")" and "\"), two bytes (0x8000 and up) after them.
// The font's encoding is a CMap of those two code spaces mapping each code to
// its glyph's id in the subset.
//
// Written at the end of the document as a subset cut by HarfBuzz with the
// glyphs renumbered densely (so loca, hmtx and /W hold only the glyphs used):
// Type0, a CIDFontType2 for TrueType outlines or a CIDFontType0 with an
// OpenType file for CFF ones (CID = glyph id in the subset for both), widths
// (/W) from the font's advances and a character map (ToUnicode) by code from
// the characters each glyph showed. Measured on the 8-column sheet at 10,000
// rows against a CIDToGIDMap stream with codes as CIDs: see bench/README.md.
class PdfFont {
public:
    ~PdfFont();
    PdfFont(const PdfFont&) = delete;
    PdfFont& operator=(const PdfFont&) = delete;

    // The font file a glyph run of Qt's comes from: found through fontconfig by
    // family and style and checked to be the very file Qt shaped with (same
    // 'head' table: version, checksum, dates), so the glyph indexes mean the
    // same glyphs. Null when there is none, or when the file has no outlines
    // to embed (a colour bitmap font).
    static std::unique_ptr<PdfFont> open(const QRawFont& raw);

    unsigned glyphCount() const { return unsigned(widths_.size()); }
    // Whether `other` was opened from the same file.
    bool sameFile(const PdfFont& other) const;
    // The file's weight class and whether it is bold and italic itself.
    int weightClass() const;
    bool fileBold() const;
    bool fileItalic() const;

    // The advance of `glyph` in millionths of an em.
    int width(unsigned glyph);
    // The code of `glyph` in the pages, given on its first use.
    unsigned code(unsigned glyph)
    {
        const unsigned c = codes_[glyph];
        return c ? c : newCode(glyph);
    }
    // How many more glyphs can get a code.
    size_t codesLeft() const;
    // Whether a code is written as one byte (otherwise two, high byte first).
    static bool oneByte(unsigned code) { return code < 0x80; }
    // What `glyph` shows in the character map (empty: not known yet).
    std::u16string& text(unsigned glyph) { return text_[glyph]; }

    int resource = 0;  // /F<resource>
    int object = 0;    // the Type0 font

    // The font program and its dictionaries, `index` telling the subset's tag.
    void write(PdfWriter& pdf, int index);

private:
    PdfFont() = default;
    unsigned newCode(unsigned glyph);
    // The subset, and the id each used glyph has in it (old id -> new id).
    QByteArray subset(std::vector<unsigned>& newIds) const;
    QByteArray table(unsigned tag) const;

    hb_face_t* face_ = nullptr;
    hb_font_t* font_ = nullptr;  // scaled to the font's units per em
    unsigned upem_ = 1000;
    QByteArray head_;
    std::vector<int> widths_;  // -1: not read yet
    std::vector<unsigned> codes_;     // by glyph id; 0: not used yet
    std::vector<unsigned> byCode_;    // the glyph ids in the order they got codes
    unsigned nextCode_ = 1;
    std::vector<std::u16string> text_;
};

// How a run of one of Qt's fonts is written: from an embedded file, with the
// bold or slant Qt adds to an upright or regular file.
struct PdfFontUse {
    PdfFont* font = nullptr;  // null: no file to embed
    bool bold = false;
    bool oblique = false;
};

// The fonts of one document: each file embedded once, whatever styles Qt
// draws from it, found once per Qt font.
class PdfFonts {
public:
    PdfFontUse use(const QRawFont& raw, PdfWriter& pdf);
    // Every font's objects, at the end of the document.
    void write(PdfWriter& pdf);
    // "/Font <<...>>" for the resource dictionary (nothing without fonts).
    void appendResources(std::string& out) const;

private:
    std::vector<std::unique_ptr<PdfFont>> fonts_;
    QHash<QString, PdfFontUse> uses_;
    std::vector<std::pair<QRawFont, PdfFontUse>> recent_;
};

// Whether Qt can tell the family of `raw`: a run drawn from no font file at
// all (the box Qt draws for a character no font has) has none, and asking
// its name would fail.
bool hasFontFile(const QRawFont& raw);

} // namespace korva::report
