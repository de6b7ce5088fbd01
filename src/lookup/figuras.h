#pragma once

#include <QIcon>

// Small pictures drawn for the search dialogs' buttons (the suite's artwork
// is not part of the module): a check mark, a cross, a magnifier.
namespace korva::lookup {

QIcon figuraOk();
QIcon figuraCancela();
QIcon figuraLocaliza();

} // namespace korva::lookup
