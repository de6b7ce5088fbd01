/*
 * Gives the windows a common look: one font, navy captions, embedded pictures, flat speed buttons
 * and a white toolbar strip. A window builds the strip on top of its own layout and then adds
 * buttons and dividers through the returned struct, which place themselves before a trailing
 * stretch and so stay packed to the left. Pictures are looked up by path after their resources are
 * registered, and a button without a picture still draws its caption. The strip's fixed heights
 * depend on each other, so they must be changed together.
 */
#include "form_look.h"

#include <algorithm>

#include <QAbstractButton>
#include <QButtonGroup>
#include <QFrame>
#include <QHBoxLayout>
#include <QIcon>
#include <QPixmap>
#include <QPaintEvent>
#include <QStyleOptionToolButton>
#include <QStylePainter>
#include <QToolButton>
#include <QVBoxLayout>

// The pictures live in a static library: make sure its resources are
// registered before the first picture is looked up.
static void initFormResources()
{
    // The static's initializer runs once, however often pictures are asked for. The function sits
    // outside the namespace because Q_INIT_RESOURCE cannot be used inside one.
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
    // If the named family is not installed, the hint steers Qt to another sans-serif font.
    f.setStyleHint(QFont::SansSerif);
    f.setPointSize(pointSize);
    f.setBold(bold);
    return f;
}

QColor navyColor()
{
    return QColor(0, 0, 128);
}

QString picturePath(Picture picture)
{
    initFormResources();
    const char* name = "";
    // There is no default case, so a compiler with switch warnings on can point out a new Picture
    // value that has no name here.
    switch (picture) {
    case Picture::Anterior: name = "anterior"; break;
    case Picture::Detalhes: name = "detalhes"; break;
    case Picture::Envia: name = "envia"; break;
    case Picture::Exportar: name = "exportar"; break;
    case Picture::Grafico: name = "grafico"; break;
    case Picture::Imprime: name = "imprime"; break;
    case Picture::Localizar: name = "localizar"; break;
    case Picture::Pasta: name = "pasta"; break;
    case Picture::Primeira: name = "primeira"; break;
    case Picture::Proxima: name = "proxima"; break;
    case Picture::Sair: name = "sair"; break;
    case Picture::Salvar: name = "salvar"; break;
    case Picture::Ultima: name = "ultima"; break;
    case Picture::Visualiza: name = "visualiza"; break;
    }
    return QStringLiteral(":/forms/icons/%1.png").arg(QLatin1String(name));
}

// A picture that cannot be loaded gives a null icon rather than an error; SpeedButton then
// reserves no room for it and centres the caption alone.
QIcon pictureIcon(Picture picture)
{
    const QPixmap pixmap(picturePath(picture));
    return pixmap.isNull() ? QIcon() : QIcon(pixmap);
}

namespace {

// A speed button draws its picture and caption itself: the style's tool
// button leaves margins and a gap that, in a 26-pixel button, cut the
// caption's descenders and the underline of its Alt letter. The picture
// stands at the top, the caption's full line right under it, both centred.
class SpeedButton : public QToolButton {
public:
    using QToolButton::QToolButton;

protected:
    void paintEvent(QPaintEvent*) override
    {
        QStylePainter p(this);
        QStyleOptionToolButton opt;
        initStyleOption(&opt);
        // The flat panel alone (raised under the mouse, sunken when down).
        QStyleOptionToolButton panel = opt;
        // Text and icon are removed from the copy, or the style would draw them too, under the
        // ones painted below.
        panel.text.clear();
        panel.icon = QIcon();
        p.drawComplexControl(QStyle::CC_ToolButton, panel);

        const QFontMetrics fm(font());
        const int textHeight = text().isEmpty() ? 0 : fm.height();
        // The caption gets its full height first and the picture shrinks to what is left. In a
        // 26-pixel button with 12-pixel icons, a 13-pixel line leaves the picture at 12, while a
        // 16-pixel line cuts it to 10. The max calls keep both size and offset from going negative
        // in a very low button.
        const int side = icon().isNull() ? 0 : std::min(iconSize().height(), std::max(0, height() - textHeight));
        const int top = std::max(0, (height() - side - textHeight) / 2);
        // Picture and caption move one pixel right and down while pressed, together, so the button
        // seems to sink.
        const int shift = isDown() ? 1 : 0;
        if (side > 0)
            icon().paint(&p, QRect((width() - side) / 2 + shift, top + shift, side, side), Qt::AlignCenter,
                         isEnabled() ? QIcon::Normal : QIcon::Disabled);
        if (textHeight > 0) {
            int flags = Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic;
            // Some styles underline the Alt letter only at certain times; hiding the mnemonic
            // drops the underline and still keeps the "&" out of the drawn text.
            if (!style()->styleHint(QStyle::SH_UnderlineShortcut, &opt, this))
                flags |= Qt::TextHideMnemonic;
            style()->drawItemText(&p, QRect(shift, top + side + shift, width(), textHeight), flags, palette(),
                                  isEnabled(), text(), QPalette::ButtonText);
        }
    }
};

} // namespace

QToolButton* makeSpeedButton(QWidget* parent, const QString& objectName, const QString& caption,
                             const QString& hint, const QIcon& icon, int width, int height)
{
    auto* b = new SpeedButton(parent);
    b->setObjectName(objectName);
    b->setText(caption);
    b->setToolTip(hint);
    b->setAutoRaise(true);   // flat
    b->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
    b->setFont(formFont(8, true));
    b->setFixedSize(width, height);
    // Tall buttons, from 40 pixels up, get 24-pixel pictures; lower ones get 12, which leaves room
    // for the caption.
    const int side = height >= 40 ? 24 : 12;
    b->setIconSize(QSize(side, side));
    b->setIcon(icon);
    b->setFocusPolicy(Qt::NoFocus);   // speed buttons never take the focus
    QPalette navy = b->palette();
    // paintEvent draws the caption with the ButtonText role, so this is the color it ends up with.
    navy.setColor(QPalette::ButtonText, navyColor());
    b->setPalette(navy);
    return b;
}

// Makes Tab stop at the checked button alone: with the second of three checked, it takes Tab and
// the others take focus by click. With none checked, all accept Tab, or the group could not be
// reached by keyboard. Buttons added later are covered only from the next toggle on.
void tabStopOnChecked(QButtonGroup* group)
{
    const auto update = [group] {
        const bool anyChecked = group->checkedButton() != nullptr;
        for (QAbstractButton* b : group->buttons())
            b->setFocusPolicy(!anyChecked || b->isChecked() ? Qt::StrongFocus : Qt::ClickFocus);
    };
    // The group is also the connection's context, so the lambda with its captured pointer goes
    // when the group does.
    QObject::connect(group, &QButtonGroup::buttonToggled, group, update);
    update();
}

namespace {
QFrame* whitePanel(QWidget* parent, const QString& name)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(QFrame::NoFrame);
    // A plain frame does not fill its own background; without this the white Window color would
    // not show.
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
    // Inserts before the last item, which must remain the stretch from buildToolbarStrip. A new
    // strip holds the separator and the stretch, so the first button goes in at index 1.
    buttons->insertWidget(buttons->count() - 1, button);
}

QToolButton* ToolbarStrip::addSpeedButton(const QString& objectName, const QString& caption, const QString& hint,
                                          const QIcon& icon, int width)
{
    QToolButton* b = makeSpeedButton(ToolBar1, objectName, caption, hint, icon, width);
    addButton(b);
    return b;
}

// The returned struct holds plain pointers and may be copied; the widgets belong to their Qt
// parents, and through them to the window. The caller's layout loses its margins and spacing, so
// the strip touches the window's edges.
ToolbarStrip buildToolbarStrip(QWidget* window, QVBoxLayout* layout)
{
    ToolbarStrip s;
    s.Panel_ToolBar = whitePanel(window, QStringLiteral("Panel_ToolBar"));
    // 37 is the sum of the parts below: 5 for the top panel, 29 for the button bar and 3 for the
    // bevel line.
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
    // The 3-pixel bottom margin leaves 26 of the bar's 29 pixels, the height given to the
    // separator and dividers.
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
