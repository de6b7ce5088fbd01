#pragma once

#include <platform/sql/database.h>

#include <QPointer>

#include "composicao_pesquisa.h"
#include "dataset_table_model.h"

#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QMenu>
#include <QRadioButton>
#include <QStringList>
#include <QTableView>
#include <QVariant>


namespace korva::lookup {

// Search style of the second and fifth generations.
enum class pgStyle { pgSingle, pgWordSearch };

// The database a search dialog's queries run on, handed in by whoever makes
// the dialog (the module's start block hands its bound database in).
// Resolving it raises SqlError when none was handed in or it has gone.
class BancoPesquisa {
public:
    void definir(sql::Database* banco) { banco_ = banco; }
    sql::Database& operator()() const;

private:
    QPointer<sql::Database> banco_;
};

// What the second and fifth generations of the search dialog share: the
// query composed from the caller's statement with the marker lines, the
// read-only grid over its rows, the column and comparison lists, the search
// text and the three case modes, and the steps of opening, searching and
// ordering. The query runs on the database handed in (definirBanco).
class PesquisaComposta : public QDialog {
    Q_OBJECT
public:
    // ---- components (named as in the layouts)
    QWidget* Panel1 = nullptr;
    QComboBox* ComboBox1 = nullptr;   // searchable columns (item data: the column's own name)
    QComboBox* ComboBox2 = nullptr;   // comparisons
    QLineEdit* Word_Search = nullptr;
    QRadioButton* RadioMaiuscula = nullptr;
    QRadioButton* RadioMinuscula = nullptr;
    QRadioButton* RadioIdentico = nullptr;
    QTableView* DBGrid1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Pesquisar1 = nullptr;
    QAction* OK1 = nullptr;
    QAction* Cancela1 = nullptr;
    QMenu* PopupMenu2 = nullptr;
    QAction* Localizar1 = nullptr;

    // ---- the query (read by tests and by the handlers)
    // The statement lines as they stand now.
    const QStringList& sqlLines() const { return sql_; }
    // The value bound to the filter's parameter (invalid before a search).
    QVariant valorPesquisa() const { return valor_; }
    // True while the query is open (the grid shows its rows).
    bool queryAberta() const { return aberta_; }
    const sql::DataSet& linhas() const { return modelo_->dataSet(); }
    // The row the grid's cursor is on (-1: none).
    int linhaAtual() const;
    ModoCaixa modoCaixa() const;

    // The database the query runs on.
    void definirBanco(sql::Database* banco) { bancoPesquisa.definir(banco); }

    // Handlers common to both generations.
    void B_OKClick();
    void B_CancelaClick();
    void DBGrid1DblClick();
    void OK1Click();
    void Cancela1Click();
    void DBGrid1TitleClick(int coluna);
    virtual void Word_SearchChange();

protected:
    PesquisaComposta(QWidget* parent, QStringList operadores);

    // Runs the statement as it stands. On failure the query is closed (empty
    // grid) and the error is raised.
    void abrirQuery();
    // Grid columns hidden after each open; the fifth generation hides ROWID.
    virtual void QueryAfterOpen() {}
    // The search: filter line between the markers, open.
    void executarPesquisa();
    // Open's shared steps: compose, open, fill the column list.
    void prepararAbertura(const QString& sql, const QString& campoOrdem, int defaultField, int defaultOperator,
                          pgStyle style);
    // Show modally and read the result.
    QVariant mostrarEObterResultado(int resultField);
    // Moves the search panel's controls into place (each generation its own).
    virtual void aplicarEstilo(pgStyle style) = 0;

    bool eventFilter(QObject* watched, QEvent* event) override;
    // Enter in a control watched by tratarEnterEm: the search's own menu item.
    virtual void enterNaPesquisa() = 0;
    void tratarEnterEm(QWidget* controle);

    DataSetTableModel* modelo_ = nullptr;

private:
    void ajustarColunas();

    QStringList sql_;
    QVariant valor_;
    bool aberta_ = false;
    QStringList nomesReais_;              // the statement's own column names, by position
    QList<sql::FieldType> tipos_;         // their types, from the first open
    QList<QObject*> enterPesquisa_;
    BancoPesquisa bancoPesquisa;
};


} // namespace korva::lookup
