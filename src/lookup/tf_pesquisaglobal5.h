#pragma once

#include "figuras.h"

#include <forms/form_look.h>

#include <QToolButton>
#include "pesquisa_composta.h"

namespace korva::lookup {

// The fifth-generation search dialog: the caller's statement composed with
// the marker lines, an optional starting order, the row-identifier column
// (ROWID, any case) hidden and not offered, a search that finds one row
// choosing it at once.
class TF_PesquisaGlobal5 : public PesquisaComposta {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal5(QWidget* parent = nullptr);

    // Shows the rows of `SQL` and returns column `ResultField` (from 1) of the
    // row chosen with OK, in the column's own type; null when cancelled.
    // Raises the error of an invalid statement without showing the dialog.
    QVariant Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator, pgStyle Style,
                  const QString& OrderField);

    forms::ToolbarStrip barra;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QFrame* ToolButton2 = nullptr;
    QFrame* Panel2 = nullptr;
    QToolButton* B_Localiza = nullptr;
    QToolButton* B_Tabela = nullptr;

    // Handlers of this generation.
    void B_LocalizaClick();
    void Pesquisar1Click();
    void Localizar1Click();
    void Word_SearchKeyDown(int key);
    void Word_SearchChange() override;
    void FormShow();

protected:
    void QueryAfterOpen() override;
    void aplicarEstilo(pgStyle style) override;
    void enterNaPesquisa() override { Localizar1Click(); }
    void showEvent(QShowEvent* event) override;
};

} // namespace korva::lookup
