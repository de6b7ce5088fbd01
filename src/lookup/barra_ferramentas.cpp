/*
 * Builds a dialog's white toolbar strip from plain widgets at fixed coordinates, with the flat
 * buttons and drawn icons that go on it. criarBarraFerramentas comes first, because its ToolBar is
 * the parent that botaoBarra and separadorBarra expect; both place by left edge, with no layout to
 * move neighbours. Every widget gets a Qt parent, so the returned struct only borrows its
 * pointers.
 */
#include "barra_ferramentas.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace korva::lookup {

namespace {

const QColor kNavy(0, 0, 128);

QWidget* painelBranco(QWidget* parent, const QString& nome)
{
    auto* w = new QWidget(parent);
    w->setObjectName(nome);
    // A child widget paints no background by default; without this the white palette set below
    // would not show.
    w->setAutoFillBackground(true);
    QPalette p = w->palette();
    p.setColor(QPalette::Window, Qt::white);
    w->setPalette(p);
    return w;
}

QIcon desenhar(const std::function<void(QPainter&)>& f)
{
    QPixmap pm(16, 16);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing);
    f(p);
    p.end();
    return QIcon(pm);
}

} // namespace

BarraFerramentas criarBarraFerramentas(QWidget* janela, const QString& nomeToolBar)
{
    BarraFerramentas b;
    b.Panel_ToolBar = painelBranco(janela, QStringLiteral("Panel_ToolBar"));
    b.Panel_ToolBar->setFixedHeight(37);
    b.Panel_TopToolBar = painelBranco(b.Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    // The width of 4000 spares any resize handling: the panel clips its children, so the strip
    // looks full in every dialog up to that width.
    b.Panel_TopToolBar->setGeometry(0, 0, 4000, 5);
    b.ToolBar = painelBranco(b.Panel_ToolBar, nomeToolBar);
    b.ToolBar->setGeometry(0, 5, 4000, 30);
    b.Bevel_Panel = new QFrame(b.Panel_ToolBar);
    b.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    b.Bevel_Panel->setFrameShape(QFrame::HLine);
    b.Bevel_Panel->setFrameShadow(QFrame::Sunken);
    // Runs from 34 to 37, the panel's bottom edge, and so overlaps the last pixel row of ToolBar
    // (5 + 30 = 35). It is created after ToolBar and therefore stacked above it.
    b.Bevel_Panel->setGeometry(0, 34, 4000, 3);
    return b;
}

QToolButton* botaoBarra(QWidget* toolBar, const QString& nome, const QString& caption, const QString& hint, int left,
                        const QIcon& figura, int largura)
{
    auto* b = new QToolButton(toolBar);
    b->setObjectName(nome);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIcon(figura);
    b->setIconSize(QSize(12, 12));
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setGeometry(left, 0, largura, 26);
    // A click leaves the keyboard focus in the control that had it.
    b->setFocusPolicy(Qt::NoFocus);
    QFont f = b->font();
    f.setBold(true);
    f.setPointSize(8);
    b->setFont(f);
    QPalette p = b->palette();
    p.setColor(QPalette::ButtonText, kNavy);
    b->setPalette(p);
    return b;
}

QWidget* separadorBarra(QWidget* toolBar, const QString& nome, int left, int largura)
{
    QWidget* w = painelBranco(toolBar, nome);
    w->setGeometry(left, 0, largura, 26);
    return w;
}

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
        p.setPen(QPen(kNavy, 1.8));
        p.drawEllipse(QPointF(6.5, 6.5), 4.2, 4.2);
        p.drawLine(QPointF(9.6, 9.6), QPointF(14, 14));
    });
}

} // namespace korva::lookup
