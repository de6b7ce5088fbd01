#pragma once

#include "figuras.h"

#include <forms/form_look.h>

#include <QToolButton>
#include "pesquisa_composta.h"

namespace korva::lookup {

// The second-generation search dialog: as the fifth without the starting
// order, without hiding the row identifier and without choosing a single
// row by itself; its search button sits on the search panel.
class TF_PesquisaGlobal2 : public PesquisaComposta {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal2(QWidget* parent = nullptr);

    // Shows the rows of `SQL` and returns column `ResultField` (from 1) of the
    // row chosen with OK; null when cancelled. `DefaultOperator` 1 is
    // "Contendo".
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style);

    forms::ToolbarStrip barra;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QFrame* ToolButton1 = nullptr;
    QToolButton* B_Tabela = nullptr;
    QToolButton* B_Pesquisa = nullptr;

    void B_PesquisaClick();
    void Pesquisar1Click();
    void Localizar1Click();
    void Word_SearchKeyDown(int key);
    void FormShow();

protected:
    void aplicarEstilo(pgStyle style) override;
    void enterNaPesquisa() override { Localizar1Click(); }
    void showEvent(QShowEvent* event) override;
};

} // namespace korva::lookup
