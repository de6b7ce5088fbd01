#pragma once

#include "grade_prazo_pagamento.h"
#include "masked_date_edit.h"
#include "execucao_relatorio.h"
#include "legendas_analitico.h"
#include "materia_prima_dados.h"
#include "prazo_pagamento.h"

#include <forms/contexto_janelas.h>
#include <forms/tf_preview.h>
#include <forms/tf_print_form5.h>
#include <forms/tnumedit.h>
#include <platform/report/report.h>
#include <platform/ui/message_presenter.h>

#include <QButtonGroup>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QRadioButton>
#include <QToolButton>
#include <memory>

class QPrinter;

namespace korva::forms {
class EsperaConsulta;
}
namespace korva::sql {
class Database;
}
namespace korva::ui {
class LanguageDispatcher;
}

namespace korva::materia_prima {

class MensagensDoPresenter;

// The window of the raw-material purchase report ("Reporting Matéria-Prima"):
// company, period and style, the analytic filters, the payment-term ranges,
// and the preview or printing of the summary or analytic report. The report
// itself is run by ExecucaoRelatorio; the window gathers its parameters and
// shows what the run gives back.
//
// What it shares with the module's other windows comes in the context the
// module hands it: every query runs on the context's database, the searches
// open its fifth-generation search dialog, message boxes go through its
// presenter and the toolbar follows its language dispatcher.
class TF_RReportingMateriaPrima : public forms::TF_Print_Form5 {
    Q_OBJECT
public:
    explicit TF_RReportingMateriaPrima(const forms::ContextoJanelas& contexto, QWidget* parent = nullptr);
    ~TF_RReportingMateriaPrima() override;

    // ---- texts of the window
    static QString MensagemDataInvalida();      // "Data Inicial ou Data Final Inválida!"
    static QString MensagemDataInicialMaior();  // "Data Inicial não pode ser maior que a Data Final!"
    static QString MensagemSemDados();          // "Não Existem Dados para o Período Informado!"

    // ---- controls, in tab order
    QLabel* lblEmpresa;
    QComboBox* DBLookupComboEmpresa;  // Q_Empresa: item data = Código, text = Razão Social
    QLabel* lblPeriodo;
    MaskedDateEdit* cxDataInicial;
    MaskedDateEdit* cxDataFinal;
    QLabel* Label2;
    QWidget* cxRGEstiloRelatorio;     // two columns: "Analítico" (0), "Sintético" (1)
    QRadioButton* rbAnalitico;
    QRadioButton* rbSintetico;
    QFrame* pnlForn;
    QLabel* Label1;
    forms::TNumEdit* NumEdit4;
    QToolButton* b_fornecedor;
    QLabel* lbFornecedor;
    QGroupBox* cxGBanalitico;
    QLabel* Label6;
    forms::TNumEdit* NumEdit3;
    QToolButton* SpeedButton2;
    QLabel* lbEspecie;
    QLabel* Label4;
    forms::TNumEdit* NumEdit2;
    QToolButton* SpeedButton1;
    QLabel* lbMunicipio;
    QLabel* Label5;
    QComboBox* DBLookupComboBox2;     // Q_UF
    QGroupBox* grpMateriaPrima;
    QLabel* Label3;
    forms::TNumEdit* NumEditprod;
    QToolButton* btnProd;
    QLabel* LabelProd;
    QGroupBox* gpPrazoPagamento;
    QFrame* pnlGrid;
    GridPrazoPagamento* gridPrazoPagamento;
    QFrame* pnlButton;
    QToolButton* btnAlterar;

    // ---- the selected style: 0 "Analítico", 1 "Sintético"
    int ItemIndexEstilo() const;
    void setItemIndexEstilo(int index);
    // The key of the company combo (the code chosen, or the one set when it
    // is not in the list); 0 for "< Todas >".
    QVariant chaveEmpresa() const;
    void setChaveEmpresa(const QVariant& codigo);

    // ---- handlers
    void FormShow() override;
    void FormClose();
    void B_VisualizaClick(QObject* Sender) override;
    void cxRGEstiloRelatorioClick();
    void b_fornecedorClick();
    void SpeedButton2Click();
    void SpeedButton1Click();
    void btnProdClick();
    void NumEdit4Exit();
    void NumEdit3Exit();
    void NumEdit2Exit();
    void NumEditprodExit();
    void NumEdit4KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void NumEdit3KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void NumEdit2KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void NumEditprodKeyDown(int key, Qt::KeyboardModifiers modifiers);
    void btnAlterarClick();

    // Follows the module's language dispatcher: the toolbar's texts switch
    // (print form base); the window's own texts, which exist in Portuguese
    // only, and its caption stay as they are.
    void seguirIdioma(ui::LanguageDispatcher* dispatcher);

    // The printer B_Imprime prints on instead of the default one, and the
    // print dialog that answers for it (not owned; null: the defaults).
    void definirImpressao(QPrinter* impressora, std::shared_ptr<report::PrintDialogPresenter> dialogo);

    // The list statements of the four searches.
    static QString sqlPesquisaFornecedor();
    static QString sqlPesquisaEspecie();
    static QString sqlPesquisaMunicipio();
    static QString sqlPesquisaProduto();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void montarControles();
    void abrirListas(sql::Database& db);
    void pesquisar(forms::TNumEdit* edit, const QString& sql, void (TF_RReportingMateriaPrima::*saida)());
    void mostrarNome(forms::TNumEdit* edit, QLabel* rotulo, FiltroAnalitico filtro);
    ParametrosRelatorio parametros() const;
    void enviar(std::shared_ptr<ExecucaoRelatorio> execucao, bool imprimir, forms::EsperaConsulta& espera);

    sql::Database& banco() const;
    ui::MessageResult mensagem(const QString& texto, ui::MessageKind tipo, ui::MessageButtons botoes);

    forms::ContextoJanelas contexto_;
    std::unique_ptr<MensagensDoPresenter> mensagens_;
    QButtonGroup* grupoEstilo_;
    std::unique_ptr<PrazoPagamento> prazos_;
    QVariant chaveForaDaLista_;
    QPrinter* impressora_ = nullptr;
    std::shared_ptr<report::PrintDialogPresenter> dialogoImpressao_;
};

} // namespace korva::materia_prima
