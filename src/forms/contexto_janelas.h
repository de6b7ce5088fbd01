#pragma once

#include <QPointer>
#include <functional>

namespace korva::lookup {
class TF_PesquisaGlobal;
class TF_PesquisaGlobal2;
class TF_PesquisaGlobal5;
}
namespace korva::sql {
class Database;
}
namespace korva::ui {
class LanguageDispatcher;
class MessagePresenter;
}

namespace korva::forms {

// What the module's windows share, built once by the module's start block
// and handed to every window it creates: no window looks a database alias up
// or searches the top-level widgets for a dialog. The references go null when
// the module lets the objects go (LibExit); a window then reports that the
// module was released.
struct ContextoJanelas {
    // The data module's database, bound to the host's connection.
    QPointer<sql::Database> banco;
    // The shared search dialogs of the three generations.
    QPointer<lookup::TF_PesquisaGlobal> pesquisaGlobal;
    QPointer<lookup::TF_PesquisaGlobal2> pesquisaGlobal2;
    QPointer<lookup::TF_PesquisaGlobal5> pesquisaGlobal5;
    // The module's message presenter, asked for when a box is shown (it
    // follows a presenter replaced later).
    std::function<ui::MessagePresenter&()> mensagens;
    // The language dispatcher every window follows (null: none).
    QPointer<ui::LanguageDispatcher> idioma;
};

} // namespace korva::forms
