/*
 * Draws the search dialogs' icons at run time and builds the search button from one of them. Each
 * figure hands its strokes as a lambda to desenhar, which owns pixmap and painter, so the
 * coordinates are pixels of a 16 x 16 square.
 */
#include "figuras.h"

#include <functional>

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>

namespace korva::lookup {

namespace {

QColor kNavy()
{
    return QColor(0, 0, 128);
}

QIcon desenhar(const std::function<void(QPainter&)>& f)
{
    QPixmap pm(16, 16);
    // A new pixmap has undefined content until it is filled.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    f(p);
    // Ends painting before the icon takes its copy of the pixmap.
    p.end();
    return QIcon(pm);
}

} // namespace

QIcon figuraOk()
{
    return desenhar([](QPainter& p) {
        p.setPen(QPen(QColor(0, 128, 0), 2.2));
        p.drawPolyline(QPolygonF({QPointF(2, 9), QPointF(6, 13), QPointF(14, 3)}));
    });
}

QIcon figuraCancela()
{
    return desenhar([](QPainter& p) {
        p.setPen(QPen(QColor(192, 0, 0), 2.2));
        p.drawLine(QPointF(3, 3), QPointF(13, 13));
        p.drawLine(QPointF(13, 3), QPointF(3, 13));
    });
}

QIcon figuraLocaliza()
{
    return desenhar([](QPainter& p) {
        p.setPen(QPen(kNavy(), 1.8));
        p.drawEllipse(QPointF(6.5, 6.5), 4.2, 4.2);
        // The circle's rim crosses the diagonal at about 6.5 + 4.2 x 0.707 = 9.47, so the handle
        // starts just outside it.
        p.drawLine(QPointF(9.6, 9.6), QPointF(14, 14));
    });
}

QToolButton* botaoPesquisar(QWidget* pai, const QRect& onde)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(QStringLiteral("B_Pesquisa"));
    b->setText(QStringLiteral("&Pesquisar"));
    b->setIcon(figuraLocaliza());
    b->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    b->setAutoRaise(true);
    b->setGeometry(onde);
    // A click leaves the focus in the search text; the "&P" mnemonic still works.
    b->setFocusPolicy(Qt::NoFocus);
    return b;
}

} // namespace korva::lookup
