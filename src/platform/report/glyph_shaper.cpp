/*
 * Turns one line of text into positioned glyph runs by one of two routes. shape() finds the font's
 * entry and first tries shapeFromPairs(), which adds up the character advances and pair shifts
 * that charInfo() and kerning() learn from QTextLayout on first use. When that refuses, the line
 * comes from the entry's cache or is laid out whole by shapeInto(), with addRun() dividing the
 * glyphs into clusters. Both routes use the entry's font on the same 1200 dpi device, so their
 * positions share one unit.
 */
#include "glyph_shaper.h"

#include "text_metrics.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QTextOption>

#include <array>
#include <cmath>
#include <limits>

namespace korva::report {

namespace {

// Shaped lines kept per font; the cache starts again when full, so memory
// stays flat however long the report.
constexpr int kCacheLimit = 8192;

// Characters put together from pairs: Latin-1 and Latin Extended-A. Longer
// lines than kMaxPairedLength go through QTextLayout.
constexpr char16_t kPairedChars = 0x180;
constexpr qsizetype kMaxPairedLength = 1024;
// Both markers share a float with real shifts. NaN is unequal even to itself, so it must be tested
// with isnan; infinity is not NaN and so counts as an answer already learnt.
constexpr float kUnknown = std::numeric_limits<float>::quiet_NaN();
constexpr float kNotPaired = std::numeric_limits<float>::infinity();

bool printsAsBlank(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028
        || c == 0x2029;
}

// Not valid for half of a surrogate pair, so addRun() rules those out first. U+00E9 gives 2 and
// U+20AC gives 3.
int utf8Bytes(char16_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

} // namespace

// The glyph and advance mean something only in the state Paired.
struct GlyphShaper::CharInfo {
    enum class State : qint8 { Unknown, Paired, NotPaired };
    State state = State::Unknown;
    quint32 glyph = 0;
    double advance = 0.0;
};

// The first charInfo() call for a font fills primary, ascent and height; until metricsKnown is set
// they must not be read.
struct GlyphShaper::FontEntry {
    QFont font;
    QRawFont primary;  // the font file the family resolves to
    double ascent = 0.0;
    double height = 0.0;
    bool metricsKnown = false;
    std::vector<CharInfo> chars;  // by character, below kPairedChars
    // By pair, one row per first character, made when first needed: shift of
    // the second glyph; NaN unknown, inf not paired.
    std::vector<std::unique_ptr<std::array<float, kPairedChars>>> kerning;
    QHash<QString, Line> cache;   // lines shaped by QTextLayout
};

GlyphShaper::GlyphShaper() : device_(1, 1, QImage::Format_ARGB32)
{
    // Qt takes whole dots per metre: 1200 / 0.0254 is 47244.09, rounded to 47244.
    const int dpm = int(kDpi / 0.0254 + 0.5);
    device_.setDotsPerMeterX(dpm);
    device_.setDotsPerMeterY(dpm);
}

// Defined here because the unique_ptr members need the full FontEntry type to delete it.
GlyphShaper::~GlyphShaper() = default;

// Characters are replaced one for one, so indexes and length stay as they were: "a\r\nb" becomes
// a, two blanks and b.
QString GlyphShaper::singleLine(const QString& text)
{
    qsizetype i = 0;
    const qsizetype n = text.size();
    while (i < n && !printsAsBlank(text.at(i).unicode()))
        ++i;
    if (i == n)
        return text;
    QString out = text;
    for (; i < n; ++i) {
        if (printsAsBlank(out.at(i).unicode()))
            out[i] = QLatin1Char(' ');
    }
    return out;
}

// Finds or creates the entry of a font, trying the last one used before searching the list.
// Entries sit behind unique_ptr, so a reference to one stays good when fonts_ grows.
GlyphShaper::FontEntry& GlyphShaper::entry(const ReportFont& f)
{
    auto same = [&f](const ReportFont& g) {
        return g.pointSize == f.pointSize && g.bold == f.bold && g.italic == f.italic && g.family == f.family;
    };
    if (last_ < fonts_.size() && same(fonts_[last_].first))
        return *fonts_[last_].second;
    for (size_t i = 0; i < fonts_.size(); ++i) {
        if (same(fonts_[i].first)) {
            last_ = i;
            return *fonts_[i].second;
        }
    }
    auto e = std::make_unique<FontEntry>();
    // Binding the font to the device makes its point size resolve at 1200 dpi, so the metrics come
    // out in reference pixels.
    e->font = QFont(TextMetrics::toQFont(f), &device_);
    fonts_.emplace_back(f, std::move(e));
    last_ = fonts_.size() - 1;
    return *fonts_.back().second;
}

// The result refers to scratch_ or to a cached line. The next call may overwrite the first or
// clear the second, so a caller that keeps a line must copy it.
const GlyphShaper::Line& GlyphShaper::shape(const ReportFont& font, const QString& text)
{
    FontEntry& e = entry(font);
    lastFromPairs_ = shapeFromPairs(e, text, scratch_);
    if (lastFromPairs_)
        return scratch_;
    // The key is the text as given, before singleLine(), so texts that differ only in tab or blank
    // take separate entries.
    auto it = e.cache.constFind(text);
    if (it != e.cache.constEnd())
        return *it;
    if (e.cache.size() >= kCacheLimit)
        e.cache.clear();
    Line line;
    shapeInto(e, text, line);
    return *e.cache.emplace(text, std::move(line));
}

QRawFont GlyphShaper::primaryFont(const ReportFont& font)
{
    FontEntry& e = entry(font);
    // Called only for its side effect of loading the primary font. While the metrics are unknown
    // no character has been learnt, so the early return for a known character cannot skip that
    // step.
    if (!e.metricsKnown)
        charInfo(e, u'0');
    return e.primary;
}

GlyphShaper::Line GlyphShaper::shapeWithLayout(const ReportFont& font, const QString& text)
{
    Line line;
    shapeInto(entry(font), text, line);
    return line;
}

namespace {

bool sameFont(const QRawFont& a, const QRawFont& b)
{
    // A run drawn from no font file (Qt's box for a missing character) has
    // no family to compare.
    if (a == b)
        return true;
    // Every TrueType or OpenType font file must have a 'maxp' table, so an empty one marks a font
    // without a file.
    if (a.fontTable("maxp").isEmpty() || b.fontTable("maxp").isEmpty())
        return false;
    return (a.familyName() == b.familyName() && a.styleName() == b.styleName() && a.pixelSize() == b.pixelSize()
            && a.weight() == b.weight() && a.style() == b.style());
}

} // namespace

// Learns a character once by laying it out alone. The index is not checked: c must be below
// kPairedChars. The table is sized once, so the returned references stay valid while others are
// learnt, which kerning() relies on.
const GlyphShaper::CharInfo& GlyphShaper::charInfo(FontEntry& e, char16_t c)
{
    if (e.chars.empty())
        e.chars.resize(kPairedChars);
    CharInfo& info = e.chars[c];
    if (info.state != CharInfo::State::Unknown)
        return info;
    // Set before the tests so that each early return below leaves a settled answer and the
    // character is not laid out again.
    info.state = CharInfo::State::NotPaired;
    if (!e.metricsKnown) {
        e.primary = QRawFont::fromFont(e.font);
        QTextLayout probe(QStringLiteral("0"), e.font, &device_);
        probe.beginLayout();
        QTextLine l = probe.createLine();
        // About 8333 inches at 1200 dpi, wide enough that the text does not wrap.
        l.setLineWidth(1e7);
        probe.endLayout();
        e.ascent = l.ascent();
        e.height = l.height();
        e.metricsKnown = true;
    }
    if (!e.primary.isValid())
        return info;
    const QString s{QChar(c)};
    QTextLayout layout(s, e.font, &device_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    // shapeFromPairs() gives its lines the entry's ascent and height, so a character that changes
    // either cannot be paired.
    if (runs.size() != 1 || line.ascent() != e.ascent || line.height() != e.height)
        return info;
    const QList<quint32> glyphs = runs.front().glyphIndexes();
    const QList<QPointF> pos = runs.front().positions();
    // Glyph 0 is the font's missing-character glyph. The glyph must also be the font's plain one
    // for the character, the same condition addRun() sets for one cluster per glyph.
    if (glyphs.size() != 1 || glyphs.front() == 0 || pos.front() != QPointF(0, e.ascent)
        || !sameFont(runs.front().rawFont(), e.primary) || e.primary.glyphIndexesForString(s) != glyphs)
        return info;
    info.glyph = glyphs.front();
    info.advance = line.horizontalAdvance();
    info.state = CharInfo::State::Paired;
    return info;
}

// Returns how far b moves from its unkerned place after a, or infinity when the pair must go
// through QTextLayout. Both characters must be below kPairedChars.
float GlyphShaper::kerning(FontEntry& e, char16_t a, char16_t b)
{
    if (e.kerning.empty())
        e.kerning.resize(kPairedChars);
    auto& row = e.kerning[a];
    if (!row) {
        row = std::make_unique<std::array<float, kPairedChars>>();
        row->fill(kUnknown);
    }
    float& k = (*row)[b];
    if (!std::isnan(k))
        return k;
    k = kNotPaired;
    const CharInfo& ia = charInfo(e, a);
    const CharInfo& ib = charInfo(e, b);
    if (ia.state != CharInfo::State::Paired || ib.state != CharInfo::State::Paired)
        return k;
    const QString s = QString(QChar(a)) + QChar(b);
    QTextLayout layout(s, e.font, &device_);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    line.setLineWidth(1e7);
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() != 1)
        return k;
    const QList<quint32> glyphs = runs.front().glyphIndexes();
    const QList<QPointF> pos = runs.front().positions();
    if (glyphs.size() != 2 || glyphs[0] != ia.glyph || glyphs[1] != ib.glyph || pos[0] != QPointF(0, e.ascent)
        || pos[1].y() != e.ascent || !sameFont(runs.front().rawFont(), e.primary))
        return k;
    // If the first glyph advances 600 and the second sits at 585, the shift is -15.
    const double shift = pos[1].x() - ia.advance;
    // Only the second glyph's position may move: its own advance stays.
    if (line.horizontalAdvance() != pos[1].x() + ib.advance)
        return k;
    k = float(shift);
    // Kerning values are whole 64ths of a pixel: exact in a float.
    if (double(k) != shift)
        k = kNotPaired;
    return k;
}

// Returns false at the first character or pair that cannot be put together, leaving out half
// filled; the caller must then ignore it. Empty text is refused too.
bool GlyphShaper::shapeFromPairs(FontEntry& e, const QString& text, Line& out)
{
    const qsizetype n = text.size();
    if (n == 0 || n > kMaxPairedLength)
        return false;
    out.runs.resize(1);
    Run& run = out.runs.front();
    run.glyphs.resize(size_t(n));
    run.positions.resize(size_t(n));
    run.clusters.resize(size_t(n));
    // Characters below 0x180 take at most two bytes in UTF-8; the surplus is cut off after the
    // loop.
    run.utf8.resize(n * 2);
    char* utf8 = run.utf8.data();
    int bytes = 0;
    double x = 0.0;
    char16_t previous = 0;
    for (qsizetype i = 0; i < n; ++i) {
        char16_t c = text.at(i).unicode();
        // This has to come before the range check, or U+2028 and U+2029 would be refused instead
        // of printing as blanks.
        if (printsAsBlank(c))
            c = u' ';
        if (c >= kPairedChars)
            return false;
        // For the first character this call also loads the ascent and primary font used below.
        const CharInfo& info = charInfo(e, c);
        if (info.state != CharInfo::State::Paired)
            return false;
        if (i > 0) {
            const float k = kerning(e, previous, c);
            if (std::isinf(k))
                return false;
            // The shift is added before the glyph is placed and its advance after, so later glyphs
            // move along with it.
            x += k;
        }
        run.glyphs[size_t(i)] = info.glyph;
        run.positions[size_t(i)] = QPointF(x, e.ascent);
        x += info.advance;
        if (c < 0x80) {
            utf8[bytes++] = char(c);
            run.clusters[size_t(i)] = {1, 1};
        } else {
            // U+00E9 becomes the bytes C3 A9: 0xE9 >> 6 is 3 and its low six bits are 0x29.
            utf8[bytes++] = char(0xC0 | (c >> 6));
            utf8[bytes++] = char(0x80 | (c & 0x3F));
            run.clusters[size_t(i)] = {2, 1};
        }
        previous = c;
    }
    run.utf8.resize(bytes);
    run.font = e.primary;
    out.advance = x;
    out.height = e.height;
    return true;
}

namespace {

void addRun(const QGlyphRun& g, const QString& text, GlyphShaper::Line& out)
{
    GlyphShaper::Run run;
    run.font = g.rawFont();
    const QList<quint32> glyphs = g.glyphIndexes();
    const QList<QPointF> positions = g.positions();
    if (glyphs.isEmpty())
        return;
    run.glyphs.assign(glyphs.begin(), glyphs.end());
    run.positions.assign(positions.begin(), positions.end());
    run.utf8 = text.toUtf8();
    // One glyph per character, each the font's own glyph for it (no ligature,
    // no substitution, no reordering): every glyph is a cluster of its own, so
    // the file's character map gives each glyph its character, a blank
    // included. Anything else is one cluster for the whole run.
    bool oneToOne = !text.isEmpty() && qsizetype(run.glyphs.size()) == text.size();
    for (qsizetype i = 0; oneToOne && i < text.size(); ++i) {
        if (text.at(i).isSurrogate())
            oneToOne = false;
    }
    if (oneToOne && run.font.glyphIndexesForString(text) != glyphs)
        oneToOne = false;
    if (oneToOne) {
        run.clusters.reserve(run.glyphs.size());
        for (qsizetype i = 0; i < text.size(); ++i)
            run.clusters.push_back({utf8Bytes(text.at(i).unicode()), 1});
    }
    out.runs.push_back(std::move(run));
}

} // namespace

// Appends runs to out, so callers pass a fresh Line.
void GlyphShaper::shapeInto(FontEntry& e, const QString& original, Line& out)
{
    const QString text = singleLine(original);
    QTextLayout layout(text, e.font, &device_);
    QTextOption opt;
    opt.setWrapMode(QTextOption::NoWrap);
    layout.setTextOption(opt);
    layout.beginLayout();
    QTextLine line = layout.createLine();
    if (!line.isValid()) {
        layout.endLayout();
        return;
    }
    line.setLineWidth(1e7);
    layout.endLayout();
    out.advance = line.horizontalAdvance();
    out.height = line.height();

    const QList<QGlyphRun> runs = layout.glyphRuns();
    if (runs.size() == 1) {
        addRun(runs.front(), text, out);
        return;
    }
    // Several runs (a character missing from the font drawn from another
    // one, or mixed directions): find which characters each font shows.
    struct Segment {
        qsizetype from = 0, length = 0;
        QRawFont font;
    };
    std::vector<Segment> segments;
    for (qsizetype i = 0; i < text.size();) {
        // A surrogate pair is looked up as one character, so a segment never starts between its
        // halves.
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QList<QGlyphRun> r = layout.glyphRuns(int(i), int(len));
        const QRawFont f = r.isEmpty() ? QRawFont() : r.front().rawFont();
        // Neighbours in the same font are merged: two characters in font A, one in B and one in A
        // give segments of length 2, 1 and 1.
        if (!segments.empty() && segments.back().font == f)
            segments.back().length += len;
        else
            segments.push_back({i, len, f});
        i += len;
    }
    for (const Segment& s : segments) {
        const QList<QGlyphRun> r = layout.glyphRuns(int(s.from), int(s.length));
        // Only the segment's first run carries its text; further runs get none, so the characters
        // are not repeated.
        for (qsizetype k = 0; k < r.size(); ++k)
            addRun(r.at(k), k == 0 ? text.mid(s.from, s.length) : QString(), out);
    }
}

} // namespace korva::report
