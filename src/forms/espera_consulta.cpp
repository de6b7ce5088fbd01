#include "espera_consulta.h"

#include <QApplication>
#include <QProgressDialog>

namespace korva::forms {

EsperaConsulta::EsperaConsulta(QWidget* janela) : janela_(janela) {}

EsperaConsulta::~EsperaConsulta()
{
    delete dialogo_.data();
}

QString EsperaConsulta::texto(qint64 waitedMs)
{
    return QStringLiteral("Consultando o banco de dados...\n%1 s").arg(waitedMs / 1000);
}

QProgressDialog* EsperaConsulta::dialogo() const
{
    return dialogo_.data();
}

bool EsperaConsulta::waiting(qint64 waitedMs)
{
    if (cancelado_)
        return false;
    if (waitedMs < kMostrarAposMs || !qobject_cast<QApplication*>(QCoreApplication::instance())) {
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
        return !cancelado_;
    }
    if (!dialogo_) {
        // Over the window the user is in: a modal one (the preview) when shown.
        QWidget* sobre = QApplication::activeModalWidget();
        if (!sobre)
            sobre = janela_.data();
        auto* d = new QProgressDialog(texto(waitedMs), QStringLiteral("Cancelar"), 0, 0, sobre);
        d->setObjectName(QStringLiteral("F_EsperaConsulta"));
        d->setWindowTitle(sobre ? sobre->window()->windowTitle() : QString());
        d->setWindowModality(Qt::ApplicationModal);
        d->setAutoClose(false);
        d->setAutoReset(false);
        d->setMinimumDuration(0);
        // Cancelar, Esc and the close box; Esc also when it reaches the
        // dialog as a key rather than as its shortcut (the dialog not yet
        // the active window), which rejects it.
        QObject::connect(d, &QProgressDialog::canceled, d, [this] { cancelado_ = true; });
        QObject::connect(d, &QDialog::rejected, d, [this] { cancelado_ = true; });
        dialogo_ = d;
        d->show();
        d->raise();
        d->activateWindow();
    } else {
        dialogo_->setLabelText(texto(waitedMs));
    }
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return !cancelado_;
}

void EsperaConsulta::ended()
{
    cancelado_ = false;
    if (QProgressDialog* d = dialogo_.data()) {
        dialogo_.clear();
        d->hide();
        delete d;   // never inside its own handlers: the follower's call has returned
    }
}

} // namespace korva::forms
