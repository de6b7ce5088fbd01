#pragma once

#include "form_look.h"

#include <platform/ui/message_presenter.h>

#include <QDialog>
#include <QFrame>
#include <QPointer>
#include <functional>
#include <memory>

class QPrintDialog;
class QPrinter;
class QToolButton;

namespace korva::report {
class PageRenderer;
class Report;
class ReportOutput;
}
namespace korva::sql { class DataSet; }
namespace korva::ui { class LanguageDispatcher; }

namespace korva::forms {

class EsperaConsulta;
class KeyPreview;
class TF_Preview;

// The base of the suite's report windows: the white toolbar with preview,
// print and close, the click guard on the two report buttons, the
// three-language texts, and the operations derived windows call — preview,
// spreadsheet export (two ways), PDF export and the export dialog.
class TF_Print_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Print_Form5(QWidget* parent = nullptr);
    ~TF_Print_Form5() override;

    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QFrame* Bevel_Panel;
    QFrame* ToolBar1;
    QToolButton* B_Visualiza;
    QToolButton* B_Imprime;
    QToolButton* B_Exportar;
    QToolButton* B_Envia;
    QToolButton* B_Sair;
    QFrame* ToolButton1;
    QPrintDialog* PrintDialog1();   // made on first use; page range enabled

    QWidget* clientArea() const { return client_; }

    // The handlers the click guard calls for the two report buttons, with the
    // clicking button as sender. By default they call B_VisualizaClick and
    // B_ImprimeClick; a derived window may point both at one handler.
    using ClickEvent = std::function<void(QObject* sender)>;
    ClickEvent EventoVisualizaFilho;
    ClickEvent EventoImprimeFilho;

    // Published handlers.
    void FormCreate();
    virtual void FormShow() {}
    void FormKeyPress(QChar& key);
    virtual void B_VisualizaClick(QObject* /*sender*/) {}
    virtual void B_ImprimeClick(QObject* /*sender*/) {}
    void B_SairClick();
    void B_ConfiguraClick();
    void ToolButton6Click();

    // Operations.
    // Shows the report in a preview owned by this window, modally; `saida`:
    // the printer and print-to-file settings its print button uses.
    // `andamento`: a text the preview's status line adds while it is shown.
    void Preview(QObject* Sender, report::Report* Report, const report::ReportOutput* saida = nullptr,
                 std::function<QString()> andamento = {});
    // The same for pages made by `gerar` (a report's run) once the preview is
    // shown; `espera`: the run's follower (not owned; null: the preview's).
    // An error of the run closes the preview and propagates.
    void Preview(QObject* Sender, const std::function<int(report::PageRenderer&)>& gerar, const QString& titulo,
                 const report::ReportOutput* saida, std::function<QString()> andamento, EsperaConsulta* espera);
    void exportar_excel(const sql::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    void exportar_excel2(const sql::DataSet& Q_Registro, const QString& caminho);
    void exportar_pdf(report::Report* ppRelatorio, const QString& caminho);
    void exportar_relatorio(const sql::DataSet* Q_Registro, report::Report* ppRelatorio, int NumeroTotalColunas);

    // The window the operations' messages appear over while this window is
    // not shown itself (the export dialog for its auxiliary print window).
    void setMessageOwner(QWidget* owner) { messageOwner_ = owner; }
    QWidget* messageParent() const;

    // Shown the first time in the centre of the screen, or, when another
    // report window already stands there, a title bar's height down and to
    // the right of it (so two windows never hide one another).
    void setVisible(bool visible) override;

    // True while a guarded click handler runs.
    bool botaoClicado() const { return BotaoClicado; }

    // Follows the shared language dispatcher (1 Portuguese, 2 Spanish,
    // 3 English): switches the window's texts and the titles and buttons of
    // the module's standard message boxes now and on every change. A language
    // without a translation leaves every text as it is.
    void setLanguageDispatcher(ui::LanguageDispatcher* dispatcher);
    void applyLanguage(int language);
    int language() const { return language_; }
    // The standard boxes' titles and buttons this window carries for a language
    // (Portuguese keeps the standard ones).
    static ui::MessageBoxTexts messageBoxTexts(int language);

    // The guarded click handlers (what the two buttons are bound to).
    void ExecutaVisualizaFilho(QObject* Sender);
    void ExecutaImprimeFilho(QObject* Sender);

protected:
    void showEvent(QShowEvent* event) override;
    // No Esc action: a report window keeps its typed parameters and unsaved
    // edits (a QDialog would close on Esc).
    void keyPressEvent(QKeyEvent* event) override;
    // Shows a spreadsheet file: the desktop's program for it, else the office
    // suite, else a warning. Never raises.
    void AbrirPlanilha(const QString& fileName);
    bool AbrirNoExcel(const QString& fileName);
    bool AbrirNoOpenOffice(const QString& fileName);
    // The overwrite question: true when the file may be written.
    bool mayWrite(const QString& caminho);
    // For a derived window's destructor, first: the dialog's own destructor
    // hides the window, which takes the focus from the field that has it, and
    // no handler of the derived window may run then, on data already gone.
    // Detaches every child's signals from this window.
    void disconnectChildren();

    ToolbarStrip strip_;
    QWidget* client_;

private:
    void applyWindowTexts(int language);
    void showPreview(const std::function<void(TF_Preview&)>& execute, const report::ReportOutput* saida,
                     std::function<QString()> andamento);
    void executeGuarded(const ClickEvent& handler, QObject* sender);

    bool BotaoClicado = false;
    int language_ = 1;
    QPointer<ui::LanguageDispatcher> dispatcher_;
    QPointer<QWidget> messageOwner_;
    std::unique_ptr<QPrinter> printer_;
    QPrintDialog* printDialog_ = nullptr;
    KeyPreview* keyPreview_;
};

// The auxiliary print window of the export dialog.
QPointer<TF_Print_Form5>& F_Print_Form5();

} // namespace korva::forms
