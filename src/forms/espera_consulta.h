#pragma once

#include <platform/sql/wait_follower.h>

#include <QElapsedTimer>
#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace korva::forms {

// Follows a report's run, and is the one place where the event loop runs
// while it works:
// - statements of a window's database while they wait: for the first half
//   second the events go on without the user's input (the window repaints,
//   nothing typed or clicked reaches it); then a modal dialog stands over the
//   window the user is in ("Consultando o banco de dados..." and the seconds
//   waited, a "Cancelar" button, Esc) and only it takes input until the wait
//   ends. Cancelling stops the statement (sql::SqlError::isCancelled);
// - pages printed or saved (paginas()): the same, the dialog counting the
//   pages ("Imprimindo o relatório...", "Página 12 de 2.003");
// - pages made for the preview (gerandoPaginas()): no dialog, the preview
//   itself follows them and stays usable, closing it stops them.
// The events run at least every kBombearACadaMs while pages are made.
//
//     forms::EsperaConsulta espera(this);
//     sql::FollowedWaits seguidas(banco, espera);
class EsperaConsulta : public sql::WaitFollower {
public:
    // `janela`: the dialog's owner when no modal window is shown.
    explicit EsperaConsulta(QWidget* janela);
    ~EsperaConsulta() override;
    EsperaConsulta(const EsperaConsulta&) = delete;
    EsperaConsulta& operator=(const EsperaConsulta&) = delete;

    bool waiting(qint64 waitedMs) override;
    void ended() override;

    // Pages printed or saved: `feitas` done of `total` (0: not known yet).
    // False once the user cancelled.
    bool paginas(int feitas, int total);
    // Pages made for the preview: lets the events run; false once cancelled.
    bool gerandoPaginas();
    // Stops what is followed at its next page or wait.
    void cancelar() { cancelado_ = true; }

    // The dialog shown now (null before the first half second of a wait and
    // after it).
    QProgressDialog* dialogo() const;

    // "Consultando o banco de dados..." and the seconds waited.
    static QString texto(qint64 waitedMs);
    // "Imprimindo o relatório..." and "Página 12 de 2.003" (or "Página 12").
    static QString textoPaginas(int feitas, int total);
    // How long a wait goes without the dialog.
    static constexpr qint64 kMostrarAposMs = 500;
    // How long pages are made without the events running.
    static constexpr qint64 kBombearACadaMs = 40;

private:
    void mostrar(const QString& texto, int total);
    bool bombear(bool comEntrada);

    QPointer<QWidget> janela_;
    QPointer<QProgressDialog> dialogo_;
    bool cancelado_ = false;
    QElapsedTimer paginas_;   // since the first page followed
    qint64 ultimaBomba_ = 0;
};

} // namespace korva::forms
