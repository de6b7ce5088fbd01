#pragma once

#include <QString>

namespace korva::materia_prima {

// How the report's plain classes talk to the user: the window hands in an
// implementation that shows message boxes (through the module's message
// presenter), tests hand in one that records the texts and answers.
class Mensagens {
public:
    virtual ~Mensagens() = default;
    // A warning with an OK button.
    virtual void aviso(const QString& texto) = 0;
    // A confirmation with Yes and No buttons; true for Yes.
    virtual bool confirmacao(const QString& texto) = 0;
};

// For runs without a window, where nothing asks or warns (the ranges are
// only read, or written with their defaults): warnings are dropped and every
// question is answered No.
class MensagensSemJanela : public Mensagens {
public:
    void aviso(const QString&) override {}
    bool confirmacao(const QString&) override { return false; }
};

} // namespace korva::materia_prima
