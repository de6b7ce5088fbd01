/*
 * Measures and wraps text in millimetres through Qt's font metrics, on a one-pixel image that
 * serves only to carry the reference resolution. The measuring methods go through entry(), which
 * builds the font and its metrics once and keeps them as long as the object lives.
 */
#include "text_metrics.h"

#include <QFontMetricsF>
#include <QTextLayout>
#include <QTextOption>

namespace korva::report {

namespace {
constexpr double kMmPerPixel = 25.4 / TextMetrics::kDpi;

} // namespace

struct TextMetrics::Entry {
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    double lineHeightMm = 0.0;
};

TextMetrics::TextMetrics() : device_(1, 1, QImage::Format_ARGB32)
{
    // 1200 / 0.0254 = 47244.09 dots per metre; adding 0.5 makes the cast round to the nearest,
    // 47244.
    const int dpm = int(kDpi / 0.0254 + 0.5);
    device_.setDotsPerMeterX(dpm);
    device_.setDotsPerMeterY(dpm);
}

TextMetrics::~TextMetrics() = default;

QFont TextMetrics::toQFont(const ReportFont& f)
{
    QFont font(f.family);
    font.setPointSizeF(f.pointSize > 0 ? f.pointSize : 10.0);
    font.setBold(f.bold);
    font.setItalic(f.italic);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

// Colour is left out of the comparison because it does not change a measure, so fonts differing
// only in colour share an entry. The reference stays valid when the cache grows, since the vector
// holds pointers to the entries.
TextMetrics::Entry& TextMetrics::entry(const ReportFont& f)
{
    auto same = [&f](const ReportFont& g) {
        return g.pointSize == f.pointSize && g.bold == f.bold && g.italic == f.italic && g.family == f.family;
    };
    if (last_ < cache_.size() && same(cache_[last_].first))
        return *cache_[last_].second;
    for (size_t i = 0; i < cache_.size(); ++i) {
        if (same(cache_[i].first)) {
            last_ = i;
            return *cache_[i].second;
        }
    }
    auto e = std::make_unique<Entry>();
    e->font = QFont(toQFont(f), &device_);
    e->metrics = std::make_unique<QFontMetricsF>(e->font, &device_);
    e->lineHeightMm = e->metrics->height() * kMmPerPixel;
    cache_.emplace_back(f, std::move(e));
    last_ = cache_.size() - 1;
    return *cache_.back().second;
}

double TextMetrics::lineHeightMm(const ReportFont& f)
{
    return entry(f).lineHeightMm;
}

double TextMetrics::widthMm(const ReportFont& f, const QString& text)
{
    return entry(f).metrics->horizontalAdvance(text) * kMmPerPixel;
}

QStringList TextMetrics::wrap(const ReportFont& f, const QString& text, double widthMm)
{
    QStringList lines;
    if (text.isEmpty())
        return lines;
    Entry& e = entry(f);
    const double widthPx = widthMm / kMmPerPixel;
    const QStringList paragraphs = QString(text).replace(QLatin1String("\r\n"), QLatin1String("\n")).split(QLatin1Char('\n'));
    for (const QString& para : paragraphs) {
        // An empty paragraph still takes a line: "a\n\nb" gives three.
        if (para.isEmpty()) {
            lines << QString();
            continue;
        }
        QTextLayout layout(para, e.font, &device_);
        QTextOption opt;
        opt.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout.setTextOption(opt);
        layout.beginLayout();
        for (;;) {
            QTextLine line = layout.createLine();
            if (!line.isValid())
                break;
            // The width must be set before the next createLine(), because it settles where this
            // line ends and the next begins.
            line.setLineWidth(widthPx);
        }
        layout.endLayout();
        for (int i = 0; i < layout.lineCount(); ++i) {
            const QTextLine l = layout.lineAt(i);
            QString s = para.mid(l.textStart(), l.textLength());
            // Spaces left at the break would count in the width of the line; leading ones are
            // kept.
            while (!s.isEmpty() && s.back().isSpace())
                s.chop(1);
            lines << s;
        }
    }
    return lines;
}

} // namespace korva::report
