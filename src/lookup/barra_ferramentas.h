#pragma once

#include <QFrame>
#include <QIcon>
#include <QString>
#include <QToolButton>
#include <QWidget>

// The suite's white toolbar strip (panel 37 high, a 5-pixel spacer, the
// toolbar 30 high with buttons 26 high, a bottom line of 3) and its flat navy
// buttons with the picture above the caption, for the dialogs that are not
// derived from the window bases.
namespace korva::lookup {

struct BarraFerramentas {
    QWidget* Panel_ToolBar = nullptr;
    QWidget* Panel_TopToolBar = nullptr;
    QWidget* ToolBar = nullptr;   // buttons are placed on it by their left edge
    QFrame* Bevel_Panel = nullptr;
};

// Creates the strip as a child of `janela` (the caller puts Panel_ToolBar at
// the top of its layout).
BarraFerramentas criarBarraFerramentas(QWidget* janela, const QString& nomeToolBar);

// A flat toolbar button at `left` on the toolbar, `largura` x 26, bold navy,
// picture above the caption.
QToolButton* botaoBarra(QWidget* toolBar, const QString& nome, const QString& caption, const QString& hint, int left,
                        const QIcon& figura = {}, int largura = 65);

// A 1-pixel white spacer or a divider on the toolbar.
QWidget* separadorBarra(QWidget* toolBar, const QString& nome, int left, int largura);

// Small pictures drawn for the buttons (the suite's artwork is not part of
// the module): a check mark, a cross, a magnifier.
QIcon figuraOk();
QIcon figuraCancela();
QIcon figuraLocaliza();

} // namespace korva::lookup
