#pragma once

#include "tf_single_form5.h"

#include <memory>

class QPrintDialog;
class QPrinter;

namespace korva::forms {

class QueryTableModel;

// A consultation window: search, details, print and graph buttons, a print
// dialog, and ordering of a query-backed grid by a click on a column title.
class TF_Consult_Form5 : public TF_Single_Form5 {
    Q_OBJECT
public:
    explicit TF_Consult_Form5(QWidget* parent = nullptr);
    ~TF_Consult_Form5() override;

    QFrame* ToolButton1;
    QToolButton* B_Localiza;
    QToolButton* b_detalhe;
    QToolButton* b_imprime;
    QToolButton* b_grafico;
    // The standard print dialog (made on first use).
    QPrintDialog* PrintDialog1();

    // Clears the active control, so that its exit handling commits a pending
    // edit; a derived window calls it first and then searches.
    virtual void B_LocalizaClick();

    // Orders the grid's query by the clicked column (ascending): rewrites the
    // statement below the ORDER BY marker and opens it again, with the
    // hour-glass meanwhile. A name that is no column of the statement raises
    // the database's error, the statement already rewritten and the grid
    // closed.
    void CliqueTitulo(QueryTableModel& model, int column);

private:
    std::unique_ptr<QPrinter> printer_;
    QPrintDialog* printDialog_ = nullptr;
};

} // namespace korva::forms
