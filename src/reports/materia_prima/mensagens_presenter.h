#pragma once

#include "mensagens.h"

#include <platform/ui/message_presenter.h>

#include <functional>

class QWidget;

namespace korva::materia_prima {

// Mensagens shown through the module's message presenter (the report window
// hands one to PrazoPagamento). Part of the window's library, which links
// korva_platform_ui; the report's data library knows only Mensagens.
class MensagensDoPresenter : public Mensagens {
public:
    // The presenter as the module's context hands it: asked for at every box.
    using Presenter = std::function<ui::MessagePresenter&()>;

    explicit MensagensDoPresenter(Presenter presenter, QWidget* parent = nullptr)
        : presenter_(std::move(presenter)), parent_(parent)
    {
    }
    explicit MensagensDoPresenter(ui::MessagePresenter& presenter, QWidget* parent = nullptr)
        : MensagensDoPresenter([p = &presenter]() -> ui::MessagePresenter& { return *p; }, parent)
    {
    }
    void aviso(const QString& texto) override
    {
        presenter_().show(texto, ui::MessageKind::Warning, ui::MessageButtons::Ok, parent_);
    }
    bool confirmacao(const QString& texto) override
    {
        return presenter_().show(texto, ui::MessageKind::Confirmation, ui::MessageButtons::YesNo, parent_) ==
               ui::MessageResult::Yes;
    }

private:
    Presenter presenter_;
    QWidget* parent_;
};

} // namespace korva::materia_prima
