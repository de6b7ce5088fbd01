/*
 * Draws a page's primitives in their stored order onto a QPainter, turning millimetres into device
 * pixels by one scale factor. paint() first makes sure the cached fonts belong to the current
 * scale and resolution, then handles each primitive by its type. Text goes on to drawFittedText(),
 * which draws it plainly, condenses it or clips it, and measures it exactly only when a cheap sum
 * of character widths cannot settle the matter. Fonts and widths gathered on one page serve the
 * next ones, and the painter's state is saved at the start and restored at the end.
 */
#include "page_painter.h"

#include "text_fit.h"
#include "text_metrics.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPaintDevice>
#include <QPainter>

#include <array>
#include <memory>

namespace korva::report {

namespace {

// A font as drawn on the current device, its measures, and the advances of
// the Latin-1 characters met so far (negative: not measured yet).
struct DeviceFont {
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    std::array<double, 256> advances;

    DeviceFont(const QFont& f, QPaintDevice* device)
        : font(f), metrics(std::make_unique<QFontMetricsF>(f, device))
    {
        advances.fill(-1.0);
    }

    // The width of `text` from the advances of its characters, without
    // shaping; negative when a character lies outside Latin-1.
    double estimate(const QString& text)
    {
        double w = 0.0;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            // The table has no slot from U+0100 up; one such character makes the caller measure
            // the whole text.
            if (u >= advances.size())
                return -1.0;
            // A reference, so that a width measured here stays in the table for later texts.
            double& a = advances[u];
            if (a < 0.0)
                a = metrics->horizontalAdvance(c);
            w += a;
        }
        return w;
    }
};

} // namespace

// Fonts by fontKey(), valid for one scale and resolution only. The shared_ptr lets QHash hold a
// type that cannot be copied and keeps its address fixed when the table grows, which the raw
// pointer in paint() relies on.
struct PagePainter::FontCache {
    QHash<QString, std::shared_ptr<DeviceFont>> fonts;
    double pixelsPerMm = 0.0;
    int dpi = 0;
};

PagePainter::PagePainter() : fonts_(std::make_unique<FontCache>()) {}
// Defined here because unique_ptr needs the complete FontCache to delete it.
PagePainter::~PagePainter() = default;

namespace {
// Bold 10 pt "Sans" gives "Sans|10b-". The colour is left out: it goes to the pen, so texts
// differing only in colour share one entry.
QString fontKey(const ReportFont& f)
{
    return f.family + QLatin1Char('|') + QString::number(f.pointSize) + QLatin1Char(f.bold ? 'b' : '-')
        + QLatin1Char(f.italic ? 'i' : '-');
}

Qt::Alignment toQt(HAlign a)
{
    switch (a) {
    case HAlign::Left:
        return Qt::AlignLeft;
    case HAlign::Center:
        return Qt::AlignHCenter;
    case HAlign::Right:
        return Qt::AlignRight;
    }
    return Qt::AlignLeft;
}
} // namespace

namespace {

// Kerning and shaping make a text at most this much wider than the sum of
// its characters' advances (Latin fonts kern mostly inwards), so a text whose
// estimate stays under the box by this share fits without measuring it.
constexpr double kEstimateSlack = 0.03;

void drawFittedText(QPainter& painter, DeviceFont& df, const QRectF& box, HAlign align, const QString& text,
                    const QString& displayFormat, bool keepWhole)
{
    const int flags = int(toQt(align) | Qt::AlignTop) | Qt::TextSingleLine;
    // A box without width sets no limit: the text is drawn whole.
    if (box.width() <= 0) {
        painter.drawText(box, flags | Qt::TextDontClip, text);
        return;
    }
    // Measured exactly (shaped a second time) only near the box's edge.
    const double estimate = df.estimate(text);
    // For a box 100 px wide, an estimate of 97.5 gives 100.4, within 100.5, and is drawn at once;
    // 98 gives 100.9 and is measured. A negative estimate is measured too.
    if (estimate >= 0.0 && estimate * (1.0 + kEstimateSlack) <= box.width() + 0.5) {
        painter.drawText(box, flags | Qt::TextDontClip, text);
        return;
    }
    const QFontMetricsF& fm = *df.metrics;
    const double width = fm.horizontalAdvance(text);
    const TextFit fit = fitText(text, displayFormat, width, box.width(), 0.5, keepWhole);
    if (fit.kind == TextFit::Kind::Natural) {
        painter.drawText(box, flags | Qt::TextDontClip, text);
        return;
    }
    if (fit.kind == TextFit::Kind::Condensed) {
        const double k = fit.scaleX;
        painter.save();
        // Moving the origin to the box first makes the scaling start at its left edge. The
        // rectangle has the natural width, so 120 px at k = 0.75 cover 90 px on the device.
        painter.translate(box.left(), box.top());
        painter.scale(k, 1.0);
        painter.drawText(QRectF(0, 0, width, box.height()), flags | Qt::TextDontClip, text);
        painter.restore();
        return;
    }
    // The clip is at least one line high, so a low box cuts the text in width but not in height.
    const QRectF clip(box.left(), box.top(), box.width(), std::max(box.height(), fm.height()));
    painter.save();
    painter.setClipRect(clip, Qt::IntersectClip);
    painter.drawText(clip, flags | Qt::TextDontClip, text);
    painter.restore();
}

} // namespace

void PagePainter::paint(QPainter& painter, const Page& page, double pixelsPerMm, bool fillPaper)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
    // Cached widths are in pixels of the old scale, so a change of zoom or device makes them
    // useless.
    if (fonts_->pixelsPerMm != pixelsPerMm || fonts_->dpi != dpi) {
        fonts_->fonts.clear();
        fonts_->pixelsPerMm = pixelsPerMm;
        fonts_->dpi = dpi;
    }
    const double s = pixelsPerMm;
    auto px = [s](const QRectF& r) { return QRectF(r.x() * s, r.y() * s, r.width() * s, r.height() * s); };
    const double penPerPt = kMmPerPoint * s;

    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    painter.setRenderHint(QPainter::SmoothPixmapTransform, true);
    if (fillPaper) {
        const QSizeF sz = page.sizeMm();
        painter.fillRect(QRectF(0, 0, sz.width() * s, sz.height() * s), Qt::white);
    }
    ReportFont lastFont;
    DeviceFont* font = nullptr;   // the painter's current font
    QColor lastPen;
    for (const Primitive& prim : page.primitives) {
        if (const auto* t = std::get_if<TextPrimitive>(&prim)) {
            const QRectF box = px(t->boxMm);
            // Filled before the test for empty text, so an empty item still shows its background.
            if (t->background.alpha() > 0)
                painter.fillRect(box, t->background);
            if (t->text.isEmpty())
                continue;
            // Compares the same fields as fontKey(), which spares building the key for a run of
            // texts in one font.
            if (!font || !(t->font.pointSize == lastFont.pointSize && t->font.bold == lastFont.bold
                           && t->font.italic == lastFont.italic && t->font.family == lastFont.family)) {
                const QString k = fontKey(t->font);
                auto it = fonts_->fonts.find(k);
                if (it == fonts_->fonts.end()) {
                    QFont f = TextMetrics::toQFont(t->font);
                    // Cancels the device's own resolution: at 96 dpi and twice natural size (7.56
                    // px per mm) a 10 pt font becomes 20 pt; at natural size it stays 10 pt.
                    f.setPointSizeF(t->font.pointSize * s * 25.4 / dpi);
                    it = fonts_->fonts.insert(k, std::make_shared<DeviceFont>(f, painter.device()));
                }
                font = it->get();
                painter.setFont(font->font);
                lastFont = t->font;
            }
            if (t->font.color != lastPen || painter.pen().style() != Qt::SolidLine) {
                painter.setPen(QPen(t->font.color));
                lastPen = t->font.color;
            }
            drawFittedText(painter, *font, box, t->align, t->text, t->displayFormat, t->keepWhole);
        } else if (const auto* l = std::get_if<LinePrimitive>(&prim)) {
            // Width 0 is Qt's cosmetic pen, one pixel wide at any scale, so a line of weight 0
            // still shows. The flat cap ends the line exactly at its end points.
            QPen pen(l->color, std::max(0.0, l->weightPt * penPerPt));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            // An invalid colour differs from a text's valid one, so the next text sets its own pen
            // again.
            lastPen = QColor();
            painter.drawLine(QLineF(l->lineMm.p1() * s, l->lineMm.p2() * s));
        } else if (const auto* r = std::get_if<RectPrimitive>(&prim)) {
            const QRectF rc = px(r->rectMm);
            if (r->fill.alpha() > 0)
                painter.fillRect(rc, r->fill);
            // Unlike for a line, weight 0 here means no outline.
            if (r->penWeightPt > 0) {
                QPen pen(r->penColor, r->penWeightPt * penPerPt);
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                lastPen = QColor();
                painter.drawRect(rc);
            }
        } else if (const auto* i = std::get_if<ImagePrimitive>(&prim)) {
            painter.drawImage(px(i->rectMm), i->image);
        }
    }
    painter.restore();
}

} // namespace korva::report
