#pragma once

#include "tf_consult_form5.h"

#include <QPointer>

class QComboBox;
class QLabel;
class QLineEdit;

namespace korva::report { class Report; }
namespace korva::sql { class DataSet; }

namespace korva::forms {

class TF_Print_Form5;

// The export dialog: a format (spreadsheet or PDF) and a path; saving calls
// the exports of an auxiliary, never shown print window that lives as long
// as the dialog.
class TF_RelatorioExportar : public TF_Consult_Form5 {
    Q_OBJECT
public:
    explicit TF_RelatorioExportar(QWidget* parent = nullptr);
    ~TF_RelatorioExportar() override;

    // Set by the opener before showing.
    const sql::DataSet* Q_Registro = nullptr;
    report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    QLabel* Label1;
    QComboBox* cxComboFormaExportar;
    QLabel* Label11;
    QLineEdit* caminho;
    QToolButton* b_arquivo;

    // The auxiliary print window (F_Print_Form5).
    TF_Print_Form5* printForm() const { return printForm_; }

    void FormShow() override;
    void FormDestroy() override;
    void b_arquivoClick();
    void B_LocalizaClick() override;

private:
    QPointer<TF_Print_Form5> printForm_;
};

QPointer<TF_RelatorioExportar>& F_RelatorioExportar();

} // namespace korva::forms
