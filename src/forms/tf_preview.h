#pragma once

#include <platform/report/report_output.h>

#include <QDialog>
#include <QPointer>
#include <functional>
#include <memory>

class QAction;
class QComboBox;
class QFrame;
class QLabel;
class QMenu;
class QToolButton;

namespace korva::report {
class PageViewer;
class Report;
}

namespace korva::forms {

class EsperaConsulta;
class TNumEdit;

// The report preview: the engine's page viewer with a toolbar (close, print),
// page navigation, the page-number field, the zoom list, a context menu with
// shortcuts and a status line. It runs no statement and holds no data: once
// it is shown, Execute() has the producer it was given (the report's run)
// make the pages into the viewer, a direct call, once per showing. Page 1
// appears as soon as it is made and the status line follows the pages,
// paging works meanwhile, and closing the window (Esc, Sair, the close box)
// stops them at once.
// An error while the pages are made ends the run once: the window closes
// and the error goes to Execute()'s caller, which shows it (a preview with
// part of a report would print as if it were whole). A statement of the
// report cancelled while it waits (sql::SqlError::isCancelled) closes the
// window without a message.
// Printing (B_Imprime, Ctrl+P) sends the pages the viewer holds, all of
// them, by report::sendPages: a file through the PDF writer, a printer
// through Qt's; the wait dialog counts the pages and cancels.
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);
    ~TF_Preview() override;

    // Shows the window modally (maximised), then has `gerar` make the pages
    // into the viewer; returns when the window is closed. Raises what
    // `gerar` raised (the window closed first), except a stop by the user.
    void Execute(const report::PageProducer& gerar);
    // The same for a report laid out into the viewer.
    void Execute(report::Report* report);
    // The follower of the run whose pages this preview shows (its database
    // waits, the printing's dialog); not owned. Without one, the preview's own.
    void setEspera(EsperaConsulta* espera) { espera_ = espera; }
    // What the status line shows after the viewer's own text while the
    // pages are made (how far the report's data has been read, say).
    void setAndamento(std::function<QString()> andamento) { andamento_ = std::move(andamento); }

    bool Executed = false;

    QFrame* ToolBar1;
    QToolButton* B_Sair;
    QToolButton* B_Imprime;
    QFrame* ToolButton7;
    QFrame* Panel4;
    QFrame* Panel2;
    QLabel* Label2;
    QToolButton* SpeedButton3;
    QToolButton* SpeedButton4;
    TNumEdit* NumEdit1;
    QToolButton* SpeedButton5;
    QToolButton* SpeedButton6;
    QFrame* Panel3;
    QLabel* Label3;
    QComboBox* AdrockComboBox1;
    report::PageViewer* ppViewer1;
    QFrame* Panel1;
    QLabel* L_Status;
    QMenu* PopupMenu1;
    QAction* Imprime1;
    QAction* Irparapgina1;
    QAction* Zoom1;
    QAction* Sair1;

    // Handlers.
    void FormShow();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers);
    void ppViewer1PageChange();
    void ppViewer1StatusChange();
    void SpeedButton3Click();
    void SpeedButton4Click();
    void SpeedButton5Click();
    void SpeedButton6Click();
    void B_ImprimeClick();
    void Imprime1Click();
    void B_SairClick();
    void Sair1Click();
    void Irparapgina1Click();
    void Zoom1Click();
    void AdrockComboBox1Change();

    // True while the report is being laid out.
    bool isGenerating() const;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void done(int result) override;

private:
    EsperaConsulta& espera();
    void gerar(const report::PageProducer& gerar);
    void setPrintEnabled(bool enabled);

    bool stopRequested_ = false;
    std::function<QString()> andamento_;
    EsperaConsulta* espera_ = nullptr;
    std::unique_ptr<EsperaConsulta> esperaPropria_;
};

// The preview window being shown (owned by the module's application object or
// by the report window that made it).
QPointer<TF_Preview>& F_Preview();

} // namespace korva::forms
