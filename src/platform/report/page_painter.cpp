#include "page_renderer.h"
#include "text_metrics.h"

#include <QHash>
#include <QPaintDevice>
#include <QPainter>

namespace korva::report {

struct PagePainter::FontCache {
    QHash<QString, QFont> fonts;
    double pixelsPerMm = 0.0;
    int dpi = 0;
};

PagePainter::PagePainter() : fonts_(new FontCache) {}
PagePainter::~PagePainter() { delete fonts_; }

namespace {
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

void PagePainter::paint(QPainter& painter, const Page& page, double pixelsPerMm, bool fillPaper)
{
    const int dpi = painter.device() ? painter.device()->logicalDpiY() : 96;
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
    bool haveFont = false;
    QColor lastPen;
    for (const Primitive& prim : page.primitives) {
        if (const auto* t = std::get_if<TextPrimitive>(&prim)) {
            const QRectF box = px(t->boxMm);
            if (t->background.alpha() > 0)
                painter.fillRect(box, t->background);
            if (t->text.isEmpty())
                continue;
            if (!haveFont || !(t->font.pointSize == lastFont.pointSize && t->font.bold == lastFont.bold
                                && t->font.italic == lastFont.italic && t->font.family == lastFont.family)) {
                const QString k = fontKey(t->font);
                auto it = fonts_->fonts.find(k);
                if (it == fonts_->fonts.end()) {
                    QFont f = TextMetrics::toQFont(t->font);
                    f.setPointSizeF(t->font.pointSize * s * 25.4 / dpi);
                    it = fonts_->fonts.insert(k, f);
                }
                painter.setFont(*it);
                lastFont = t->font;
                haveFont = true;
            }
            if (t->font.color != lastPen || painter.pen().style() != Qt::SolidLine) {
                painter.setPen(QPen(t->font.color));
                lastPen = t->font.color;
            }
            painter.drawText(box, int(toQt(t->align) | Qt::AlignTop) | Qt::TextSingleLine | Qt::TextDontClip, t->text);
        } else if (const auto* l = std::get_if<LinePrimitive>(&prim)) {
            QPen pen(l->color, std::max(0.0, l->weightPt * penPerPt));
            pen.setCapStyle(Qt::FlatCap);
            painter.setPen(pen);
            lastPen = QColor();
            painter.drawLine(QLineF(l->lineMm.p1() * s, l->lineMm.p2() * s));
        } else if (const auto* r = std::get_if<RectPrimitive>(&prim)) {
            const QRectF rc = px(r->rectMm);
            if (r->fill.alpha() > 0)
                painter.fillRect(rc, r->fill);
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
