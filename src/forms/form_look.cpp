#include "form_look.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QToolButton>
#include <QVBoxLayout>

// The pictures live in a static library: make sure its resources are
// registered before the first picture is looked up.
static void initFormResources()
{
    static const bool done = [] {
        Q_INIT_RESOURCE(forms);
        return true;
    }();
    (void)done;
}

namespace korva::forms {

QFont formFont(int pointSize, bool bold)
{
    QFont f(QStringLiteral("Liberation Sans"));
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

QColor navyColor()
{
    return QColor(0, 0, 128);
}

QString iconPath(const QString& name)
{
    initFormResources();
    return QStringLiteral(":/forms/icons/%1.png").arg(name);
}

QToolButton* makeSpeedButton(QWidget* parent, const QString& objectName, const QString& caption,
                             const QString& hint, const QString& icon, int width, int height)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);   // flat
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFont(formFont(8, true));
    b->setFixedSize(width, height);
    const int side = height >= 40 ? 24 : 12;
    b->setIconSize(QSize(side, side));
    if (!icon.isEmpty())
        b->setIcon(QIcon(iconPath(icon)));
    b->setFocusPolicy(Qt::NoFocus);   // speed buttons never take the focus
    b->setStyleSheet(QStringLiteral("QToolButton { color: #000080; padding: 0px; }"));
    return b;
}

namespace {
QFrame* whitePanel(QWidget* parent, const QString& name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::NoFrame);
    f->setAutoFillBackground(true);
    QPalette p = f->palette();
    p.setColor(QPalette::Window, Qt::white);
    f->setPalette(p);
    return f;
}
} // namespace

QFrame* ToolbarStrip::addDivider(const QString& objectName, int width)
{
    QFrame* d = whitePanel(ToolBar1, objectName);
    d->setFixedSize(width, 26);
    addButton(d);
    return d;
}

void ToolbarStrip::addButton(QWidget* button)
{
    buttons->insertWidget(buttons->count() - 1, button);
}

QToolButton* ToolbarStrip::addSpeedButton(const QString& objectName, const QString& caption, const QString& hint,
                                          const QIcon& icon, int width)
{
    QToolButton* b = makeSpeedButton(ToolBar1, objectName, caption, hint, QString(), width);
    b->setIcon(icon);
    addButton(b);
    return b;
}

ToolbarStrip buildToolbarStrip(QWidget* window, QVBoxLayout* layout)
{
    ToolbarStrip s;
    s.Panel_ToolBar = whitePanel(window, QStringLiteral("Panel_ToolBar"));
    s.Panel_ToolBar->setFixedHeight(37);
    auto* v = new QVBoxLayout(s.Panel_ToolBar);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);

    s.Panel_TopToolBar = whitePanel(s.Panel_ToolBar, QStringLiteral("Panel_TopToolBar"));
    s.Panel_TopToolBar->setFixedHeight(5);
    v->addWidget(s.Panel_TopToolBar);

    s.ToolBar1 = whitePanel(s.Panel_ToolBar, QStringLiteral("ToolBar1"));
    s.ToolBar1->setFixedHeight(29);
    s.buttons = new QHBoxLayout(s.ToolBar1);
    s.buttons->setContentsMargins(0, 0, 0, 3);
    s.buttons->setSpacing(0);
    s.Panel_Separator_1 = whitePanel(s.ToolBar1, QStringLiteral("Panel_Separator_1"));
    s.Panel_Separator_1->setFixedSize(1, 26);
    s.buttons->addWidget(s.Panel_Separator_1);
    s.buttons->addStretch(1);
    v->addWidget(s.ToolBar1);

    s.Bevel_Panel = new QFrame(s.Panel_ToolBar);
    s.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    s.Bevel_Panel->setFrameShape(QFrame::HLine);
    s.Bevel_Panel->setFrameShadow(QFrame::Sunken);
    s.Bevel_Panel->setFixedHeight(3);
    v->addWidget(s.Bevel_Panel);

    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->insertWidget(0, s.Panel_ToolBar);
    return s;
}

} // namespace korva::forms
