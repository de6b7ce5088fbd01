#pragma once

#include "figuras.h"

#include <forms/form_look.h>

#include <QToolButton>
#include "dataset_table_model.h"
#include "pesquisa_composta.h"

#include <QDialog>
#include <QHash>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStringList>
#include <QTableView>
#include <QVariant>
#include <QVector>

namespace korva::lookup {

// The first-generation search dialog: the caller writes the statement into
// the dialog's query (with the text parameter WordSearch in its filter when
// a search is wanted), sets ResultField and WordSearch, and calls Open; on OK
// every column of the chosen row can be read with GetResults.
class TF_PesquisaGlobal : public QDialog {
    Q_OBJECT
public:
    explicit TF_PesquisaGlobal(QWidget* parent = nullptr);

    // ---- what the caller sets
    QStringList& sql() { return sql_; }
    void setSql(const QStringList& linhas) { sql_ = linhas; }
    int ResultField = 1;     // from 1
    bool WordSearch = false;

    // Shows the rows and returns column ResultField of the row chosen with OK
    // (null when cancelled). Raises the error of a statement that cannot run
    // without showing the dialog.
    QVariant Open();
    // The database the statement runs on.
    void definirBanco(sql::Database* banco) { bancoPesquisa.definir(banco); }
    // Column `index` (from 1) of the row chosen by the last OK.
    QVariant GetResults(int index) const;
    QVector<QVariant> Results;

    // ---- components
    forms::ToolbarStrip barra;
    QToolButton* B_OK = nullptr;
    QToolButton* B_Cancela = nullptr;
    QWidget* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QRadioButton* RadioButton1 = nullptr; // "Conteúdo"
    QRadioButton* RadioButton2 = nullptr; // "Iniciado por"
    QRadioButton* RadioButton3 = nullptr; // "Finalizado por"
    QLineEdit* Word_Search = nullptr;
    QToolButton* B_Pesquisa = nullptr;
    QTableView* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Pesquisar2 = nullptr;

    // ---- state read by tests
    QVariant valorPalavra() const { return params_.value(QStringLiteral("wordsearch")); }
    bool queryAberta() const { return aberta_; }
    const sql::DataSet& linhas() const { return modelo_->dataSet(); }
    int linhaAtual() const;

    // ---- handlers
    void B_OKClick();
    void B_CancelaClick();
    void B_PesquisaClick();
    void Pesquisar2Click();
    void OrdenarPorColuna(QTableView* grid, int coluna);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void abrirQuery();
    void definirParametro();

    DataSetTableModel* modelo_ = nullptr;
    QStringList sql_;
    QHash<QString, QVariant> params_; // keyed by lower-case name
    QStringList nomesReais_;
    bool aberta_ = false;
    BancoPesquisa bancoPesquisa;
};

} // namespace korva::lookup
