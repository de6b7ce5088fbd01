#pragma once

#include <platform/sql/database.h>

#include <QDialog>
#include <QPointer>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QString>
#include <QToolButton>

namespace korva::ui {
class ModuleApplication;
struct CaughtError;
}

namespace korva::errors {

// The module's error dialog. Translate is the module application's error
// handler: it asks the suite's database for the message to show for an
// error text and shows it, or, for an error of the online accounting posting
// (text carrying "CTB_ONLINE"), lists the inconsistencies the posting left.
class TF_Erro : public QDialog {
    Q_OBJECT
public:
    explicit TF_Erro(QWidget* parent = nullptr);

    QLabel* Image1 = nullptr;
    QLabel* Image2 = nullptr;
    QPlainTextEdit* Memo1 = nullptr;
    QToolButton* SpeedButton1 = nullptr;
    QMenu* PopupMenu1 = nullptr;
    QAction* Copiarinformaestcnicas1 = nullptr;
    QAction* Fechar1 = nullptr;
    // The technical text of the last error shown.
    QString sMensagemTecnica;

    // Deals with an error that escaped a handler (only its message text is
    // read). Raises when the database cannot be asked (translation, recording
    // or resetting the inconsistencies).
    void Translate(QObject* sender, const QString& message);
    // Installs the dialog as `app`'s error handler: an error of the online
    // accounting posting and any error that is not the module's own go to
    // Translate; a database failure is translated from the database's own
    // text (the statement goes to the log and to the technical details, not
    // to the user); a check of the module's own (korva::Error, an
    // InputError such as "O valor "abc" não é um número…") is shown as it
    // is, without asking the database.
    void instalarComoTratador(ui::ModuleApplication& app);
    void tratar(QObject* sender, const ui::CaughtError& error);
    // The database the messages are asked of and the inconsistencies read
    // from (the module's, from its context).
    void definirBanco(sql::Database* banco) { banco_ = banco; }

    void SpeedButton1Click();
    void Copiarinformaestcnicas1Click();

    // The memo's text with CR LF line breaks, as it is copied.
    QString textoMemo() const;
    // The five-line text "Copiar informações técnicas" puts on the clipboard.
    QString informacoesTecnicas() const;

    // The marker of an error of the online accounting posting.
    static QString marcadorContabil() { return QStringLiteral("CTB_ONLINE"); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Asks the suite's database for the message about `consulta` and shows
    // it; `tecnica` is what "Copiar informações técnicas" copies.
    void traduzir(const QString& tecnica, const QString& consulta);
    void mostrar(const QString& texto, const QString& tecnica);
    sql::Database& banco() const;
    void listarInconsistencias();

    QPointer<sql::Database> banco_;
};

} // namespace korva::errors
