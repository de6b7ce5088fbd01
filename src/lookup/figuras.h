#pragma once

#include <QIcon>
#include <QRect>

class QToolButton;
class QWidget;

// Small pictures drawn for the search dialogs' buttons (the suite's artwork
// is not part of the module): a check mark, a cross, a magnifier; and the
// search button that carries the magnifier.
namespace korva::lookup {

QIcon figuraOk();
QIcon figuraCancela();
QIcon figuraLocaliza();

// The search button beside the search text ("&Pesquisar" with the magnifier,
// flat, out of the tab order) at `onde` in `pai`.
QToolButton* botaoPesquisar(QWidget* pai, const QRect& onde);

} // namespace korva::lookup
