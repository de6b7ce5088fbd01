#include "glyph_shaper.h"

#include "text_metrics.h"

#include <QGlyphRun>
#include <QTextLayout>
#include <QTextOption>

namespace korva::report {

namespace {

// Shaped lines kept per font; the cache starts again when full, so memory
// stays flat however long the report.
constexpr int kCacheLimit = 8192;

bool printsAsBlank(char16_t c)
{
    return c == u'\t' || c == u'\n' || c == u'\r' || c == u'\v' || c == u'\f' || c == 0x85 || c == 0x2028
        || c == 0x2029;
}

int utf8Bytes(char16_t c)
{
    return c < 0x80 ? 1 : c < 0x800 ? 2 : 3;
}

} // namespace

struct GlyphShaper::FontEntry {
    QFont font;
    QHash<QString, Line> cache;
};

GlyphShaper::GlyphShaper() : device_(1, 1, QImage::Format_ARGB32)
{
    const int dpm = int(kDpi / 0.0254 + 0.5);
    device_.setDotsPerMeterX(dpm);
    device_.setDotsPerMeterY(dpm);
}

GlyphShaper::~GlyphShaper() = default;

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
    e->font = QFont(TextMetrics::toQFont(f), &device_);
    fonts_.emplace_back(f, std::move(e));
    last_ = fonts_.size() - 1;
    return *fonts_.back().second;
}

const GlyphShaper::Line& GlyphShaper::shape(const ReportFont& font, const QString& text)
{
    FontEntry& e = entry(font);
    auto it = e.cache.constFind(text);
    if (it != e.cache.constEnd())
        return *it;
    if (e.cache.size() >= kCacheLimit)
        e.cache.clear();
    Line line;
    shapeInto(e, text, line);
    return *e.cache.insert(text, std::move(line));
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
        const qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        const QList<QGlyphRun> r = layout.glyphRuns(int(i), int(len));
        const QRawFont f = r.isEmpty() ? QRawFont() : r.front().rawFont();
        if (!segments.empty() && segments.back().font == f)
            segments.back().length += len;
        else
            segments.push_back({i, len, f});
        i += len;
    }
    for (const Segment& s : segments) {
        const QList<QGlyphRun> r = layout.glyphRuns(int(s.from), int(s.length));
        for (qsizetype k = 0; k < r.size(); ++k)
            addRun(r.at(k), k == 0 ? text.mid(s.from, s.length) : QString(), out);
    }
}

} // namespace korva::report
