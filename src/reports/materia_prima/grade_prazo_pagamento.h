#pragma once

#include "prazo_pagamento.h"

#include <QAbstractTableModel>
#include <QStyledItemDelegate>
#include <QTableView>

namespace korva::materia_prima {

// The payment-term ranges as a table: "Descrição", "Valor Inicial", "Valor
// Final" (LINHA is not shown). Editing a cell of another row first moves the
// ranges to that row (posting the row being edited, which the overlap check
// may refuse).
class PrazoPagamentoModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit PrazoPagamentoModel(PrazoPagamento& prazos, QObject* parent = nullptr);

    static QString campo(int coluna);  // DESCRICAO, VALOR_INICIAL, VALOR_FINAL

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;

    // Shows the ranges as they stand now (after any operation on them).
    void atualizar();

    PrazoPagamento& prazos() { return *prazos_; }

private:
    PrazoPagamento* prazos_;
    int linhas_ = 0;  // the rows the views know of (changed only by a reset)
};

// Editors of the grid: a plain text for the description, a whole or decimal
// number (either decimal separator) for the two ends.
class PrazoPagamentoDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;

protected:
    bool eventFilter(QObject* object, QEvent* event) override;
};

// The grid gridPrazoPagamento: always editing, Tab moves between cells; the
// row indicator shows the current row (">"), a row being edited ("I") or
// inserted ("*"). Moving to another row posts the edited one (a refused post
// keeps the user on it). Insert adds a row before the current one, Down on
// the last row appends one, Ctrl+Delete deletes the current row after the
// question "Excluir o registro?", Esc drops the pending edit. A new row left
// untouched disappears when the focus leaves the grid.
class GridPrazoPagamento : public QTableView {
    Q_OBJECT
public:
    GridPrazoPagamento(PrazoPagamento& prazos, QWidget* parent = nullptr);
    ~GridPrazoPagamento() override;

    static QString PerguntaExcluir();  // "Excluir o registro?"

    PrazoPagamentoModel* modelo() const { return modelo_; }
    // Re-reads the ranges and puts the cursor on their current row.
    void atualizar();
    // Esc pressed in a cell editor: true when it dropped the row's pending
    // edit (the cell's text was unchanged), false to let the editor revert.
    bool escNoEditor(QWidget* editor);

protected:
    void changeEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;

private:
    void ajustarAoTexto();
    void focoSaiu();
    bool linhaNovaIntocada() const;
    void posicionar();
    void recarregar();

    PrazoPagamento* prazos_;
    PrazoPagamentoModel* modelo_;
    bool posicionando_ = false;
    // The application's focus changes, watched for the focus leaving the
    // grid; cut before the grid goes, since its cell editor loses the focus
    // while QWidget destroys it.
    QMetaObject::Connection focoDaAplicacao_;
};

} // namespace korva::materia_prima
