#pragma once

#include "rb_inconsistencia.h"

#include <forms/tf_single_form5.h>
#include <lookup/dataset_table_model.h>
#include <platform/report/report.h>
#include <platform/report/report_output.h>
#include <platform/sql/database.h>
#include <platform/sql/dataset.h>

#include <QPointer>

#include <QLabel>
#include <QTableView>

class QToolButton;

namespace korva::errors {

// "Inconsistências Contábeis": the accounting inconsistencies that the
// suite's online posting recorded, in a grid (description cut to 250
// characters, the count in the footer) and as a printed report (whole
// description). Opens its rows when created.
class TF_ProcessarContabilizacaoInconsistencia : public forms::TF_Single_Form5 {
    Q_OBJECT
public:
    // Its rows and header texts are read from `banco` (the module's database).
    explicit TF_ProcessarContabilizacaoInconsistencia(sql::Database& banco, QWidget* parent = nullptr);

    QFrame* ToolButton1 = nullptr;
    QToolButton* B_Imprime = nullptr;
    QTableView* cxGrid1 = nullptr;
    QLabel* cxGrid1Footer = nullptr;   // the footer of the Empresa column

    // The rows (Q_Inconsistencia), the report and its header texts.
    const sql::DataSet& Q_Inconsistencia() const { return qInconsistencia_; }
    report::Report Relatorio;
    // Where "Imprimir" sends the report: the printer, through the print
    // dialog (the standard one unless another presenter is set).
    report::ReportOutput saidaRelatorio;
    RelatorioInconsistencia itens;
    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // Closes and reopens Q_Inconsistencia.
    void abrirInconsistencias();
    // The footer text of the Empresa column ("Total:" and the count).
    QString totalRodape() const;

    // Handlers.
    void FormCreate() override;
    void FormShow() override;
    void B_ImprimeClick();
    void RelatorioBeforePrint();

    // The statement of Q_Inconsistencia.
    static QString instrucaoInconsistencia();

private:
    sql::Database& banco() const;

    QPointer<sql::Database> banco_;
    sql::DataSet qInconsistencia_;
    lookup::DataSetTableModel* grade_ = nullptr;
};

} // namespace korva::errors
