/*
 * Sets up a resizable base window that can be closed by button, context menu or Esc. All three
 * ways meet in the click of B_Sair and end in B_SairClick. Enter is caught by a key filter and
 * passed to FormKeyPress, and FormShow runs under the error guard on each show made by the
 * program.
 */
#include "tf_single_form5.h"

#include "key_preview.h"

#include <platform/ui/guarded.h>

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QShowEvent>
#include <QToolButton>

namespace korva::forms {

TF_Single_Form5::TF_Single_Form5(QWidget* parent) : TF_Global_Form5(parent)
{
    setObjectName(QStringLiteral("F_Single_Form5"));
    // Resizable, with the system menu and minimise icons only.
    setMinimumSize(0, 0);
    // The size limits are lifted before the resize, because limits still in force would clamp the
    // new size.
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(398, 210);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);

    B_Sair = makeSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a tela"), pictureIcon(Picture::Sair));
    strip_.addButton(B_Sair);
    connect(B_Sair, &QToolButton::clicked, this, ui::guarded(this, &TF_Single_Form5::B_SairClick));

    PopupMenu3 = new QMenu(this);
    PopupMenu3->setObjectName(QStringLiteral("PopupMenu3"));
    Sair1 = PopupMenu3->addAction(QStringLiteral("&Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    Sair1->setShortcutContext(Qt::WindowShortcut);
    addAction(Sair1);   // the shortcut works without the menu being open
    connect(Sair1, &QAction::triggered, this, ui::guarded(this, &TF_Single_Form5::Sair1Click));
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu3->popup(mapToGlobal(pos)); });

    // The filter swallows Enter only if FormKeyPress has set the character to null; otherwise the
    // focused control still gets it.
    keyPreview_ = new KeyPreview(this, [this](QKeyEvent* e) {
        QChar key = keyCharOf(e);
        if (key != QChar(13))
            return false;
        bool swallow = false;
        ui::runGuarded(this, [&] {
            FormKeyPress(key);
            swallow = key.isNull();
        });
        return swallow;
    });

    FormCreate();
}

TF_Single_Form5::~TF_Single_Form5() = default;

void TF_Single_Form5::FormCreate()
{
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void TF_Single_Form5::showEvent(QShowEvent* event)
{
    TF_Global_Form5::showEvent(event);
    // Restoring a minimised window sends a spontaneous event, which must not run FormShow again.
    if (!event->spontaneous())
        ui::runGuarded(this, [this] { FormShow(); });
}

void TF_Single_Form5::FormKeyPress(QChar& key)
{
    enterAsTab(this, key);
}

void TF_Single_Form5::B_SairClick()
{
    close();
}

void TF_Single_Form5::Sair1Click()
{
    // Goes through the button instead of closing directly, so a disabled B_Sair also blocks Esc
    // and the menu entry.
    B_Sair->click();
}

} // namespace korva::forms
