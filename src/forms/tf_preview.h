#pragma once

#include <QDialog>
#include <QPointer>
#include <functional>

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

class TNumEdit;

// The report preview: the engine's page viewer with a toolbar (close, print),
// page navigation, the page-number field, the zoom list, a context menu with
// shortcuts and a status line. The report is generated when the page field
// first gets the focus in each showing; page 1 appears as soon as it is laid
// out and the status line follows the generation, paging works meanwhile,
// and closing the window (Esc, Sair, the close box) stops it at once. A
// statement of the report cancelled while it waits (sql::SqlError::isCancelled)
// closes the window without a message.
class TF_Preview : public QDialog {
    Q_OBJECT
public:
    explicit TF_Preview(QWidget* parent = nullptr);
    ~TF_Preview() override;

    // Binds the viewer to `report` and shows the window modally (maximised);
    // returns when it is closed. The report's output device is the screen.
    void Execute(report::Report* report);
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
    void NumEdit1Enter();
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
    bool generationProgress(int pagesMade);
    void setPrintEnabled(bool enabled);

    bool stopRequested_ = false;
    qint64 lastPump_ = 0;
    std::function<QString()> andamento_;
};

// The preview window being shown (owned by the module's application object or
// by the report window that made it).
QPointer<TF_Preview>& F_Preview();

} // namespace korva::forms
