#pragma once

#include "mensagens.h"
#include "resumo_por_prazo.h"

#include <platform/sql/database.h>
#include <platform/sql/dataset.h>

#include <QList>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace korva::materia_prima {

// The two ends of one payment-term range, in days.
struct TValoresFormaPgto {
    double ValorInicial = 0.0;
    double ValorFinal = 0.0;
};

// One entry of ListaValores: the row's LINHA as text (empty for a row added
// since the ranges were read) and its range.
struct EntradaListaValores {
    QString chave;
    TValoresFormaPgto valores;
};

// The payment-term ranges of the summary report, kept in the table
// KORVA_PEC.PARAM_REPORTING_MATERIAPRIMA (DESCRICAO, VALOR_INICIAL,
// VALOR_FINAL) and edited in the report window's grid.
//
// Q_PrazoPagamento() is an in-memory copy of the table (columns DESCRICAO,
// VALOR_INICIAL, VALOR_FINAL, LINHA; sorted by VALOR_INICIAL, LINHA being the
// row number given while reading). Editing changes only the copy; the table
// changes only through CriarFaixasPadrao and GravarFaixasPrazo.
//
// Use from the window:
//   shown:   abrir(); if (Q_PrazoPagamento().isEmpty()) CriarFaixasPadrao(); CarregarListaValores();
//   grid:    irPara(row) / editar() / inserir(pos) / definir(field, value) / gravar() / cancelar() / excluir()
//            (gravar() returns false when the overlap check refused the row: the warning
//             "Operação não Permitida! Faixa Cadastrada." was shown and the row stays in editing)
//   save:    confirmarEGravar() (btnAlterar: asks, then GravarFaixasPrazo)
//   closed:  fechar(); LiberarListaValores();
//   summary: faixas() gives the ranges as they stand in the grid.
// Database errors are raised as sql::SqlError and leave the table as it was.
// CriarFaixasPadrao and GravarFaixasPrazo write under the table's write lock
// (Database::inLockedTransaction): first runs and saves of many sessions at
// once leave one whole set, the one written last, never two sets mixed.
class PrazoPagamento {
public:
    enum class Estado { Fechado, Navegando, Editando, Inserindo };

    static QString MensagemFaixaCadastrada();   // "Operação não Permitida! Faixa Cadastrada."
    static QString PerguntaAtualizar();         // the save confirmation

    PrazoPagamento(sql::Database& database, Mensagens& mensagens);

    // ---- the in-memory copy
    void abrir();   // reads the table (closing a previous copy first)
    void fechar();  // discards the copy and any pending edit
    bool aberto() const { return estado_ != Estado::Fechado; }
    Estado estado() const { return estado_; }
    const sql::DataSet& Q_PrazoPagamento() const { return dados_; }
    int linhaAtual() const { return atual_; }  // -1 when there are no rows

    // Moves to a row, posting a pending edit first; false (and no move) when
    // that post is refused.
    bool irPara(int linha);
    // Starts editing the current row (nothing when already editing).
    void editar();
    // Adds an empty row before `antesDe` (-1 or rowCount(): at the end),
    // posting a pending edit first; false when that post is refused.
    bool inserir(int antesDe = -1);
    // Sets a field of the row being edited (starts editing the current row
    // when browsing). An empty text in VALOR_INICIAL or VALOR_FINAL is empty.
    void definir(const QString& campo, const QVariant& valor);
    // The value shown for a field of a row (the edit buffer for the row being edited).
    QVariant valor(int linha, const QString& campo) const;
    // Posts the pending edit: the before-post check, then the after-post rule.
    // True when posted (or nothing was pending).
    bool gravar();
    // Drops the pending edit; a row being inserted disappears.
    void cancelar();
    // Deletes the current row from the copy (a pending edit is dropped first).
    void excluir();

    // The ranges as they stand in the grid, a pending edit included.
    QList<FaixaPrazo> faixas() const;

    // ---- the operations of the ranges box
    void CriarFaixasPadrao();
    void CarregarListaValores();
    void LiberarListaValores();
    bool FaixaCadastrada();
    bool GravarFaixasPrazo();
    bool confirmarEGravar();

    // ListaValores: null when it does not exist.
    const std::vector<EntradaListaValores>* ListaValores() const { return lista_ ? &*lista_ : nullptr; }
    // The range record created last while the list was built (null when none).
    const TValoresFormaPgto* ValoresFormaPgto() const;

private:
    bool antesDeGravar();
    void depoisDeGravar(int linha);
    void depoisDeExcluir();
    void reconstruirLista();
    void reabrir();
    static bool vazio(const QVariant& v);
    const std::vector<QVariant>& linhaEmEdicao() const { return buffer_; }

    sql::Database* db_;
    Mensagens* mensagens_;
    sql::DataSet dados_;
    Estado estado_ = Estado::Fechado;
    int atual_ = -1;
    std::vector<QVariant> buffer_;
    std::optional<std::vector<EntradaListaValores>> lista_;
    int ultimoCriado_ = -1;
};

} // namespace korva::materia_prima
