#pragma once

#include <platform/sql/wait_follower.h>

#include <QPointer>
#include <QString>

class QProgressDialog;
class QWidget;

namespace korva::forms {

// Follows the statements of a window's database while they wait: for the
// first half second the events go on without the user's input (the window
// repaints, nothing typed or clicked reaches it); then a modal dialog stands
// over the window the user is in ("Consultando o banco de dados..." and the
// seconds waited, a "Cancelar" button, Esc) and only it takes input until
// the wait ends. Cancelling stops the statement (sql::SqlError::isCancelled).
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

    // The dialog shown now (null before the first half second of a wait and
    // after it).
    QProgressDialog* dialogo() const;

    // "Consultando o banco de dados..." and the seconds waited.
    static QString texto(qint64 waitedMs);
    // How long a wait goes without the dialog.
    static constexpr qint64 kMostrarAposMs = 500;

private:
    QPointer<QWidget> janela_;
    QPointer<QProgressDialog> dialogo_;
    bool cancelado_ = false;
};

} // namespace korva::forms
