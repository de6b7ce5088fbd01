#include "espera_consulta.h"

#include <QApplication>
#include <QLocale>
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

QString EsperaConsulta::textoPaginas(int feitas, int total)
{
    const QLocale local;
    if (total > 0)
        return QStringLiteral("Imprimindo o relatório...\nPágina %1 de %2")
            .arg(local.toString(feitas), local.toString(total));
    return QStringLiteral("Imprimindo o relatório...\nPágina %1").arg(local.toString(feitas));
}

void EsperaConsulta::mostrar(const QString& texto, int total)
{
    if (!dialogo_) {
        // Over the window the user is in: a modal one (the preview) when shown.
        QWidget* sobre = QApplication::activeModalWidget();
        if (!sobre)
            sobre = janela_.data();
        auto* d = new QProgressDialog(texto, QStringLiteral("Cancelar"), 0, 0, sobre);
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
        dialogo_->setLabelText(texto);
    }
    dialogo_->setMaximum(total);
}

bool EsperaConsulta::bombear(bool comEntrada)
{
    QCoreApplication::processEvents(comEntrada ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
    return !cancelado_;
}

bool EsperaConsulta::waiting(qint64 waitedMs)
{
    if (cancelado_)
        return false;
    if (waitedMs < kMostrarAposMs || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return bombear(false);
    mostrar(texto(waitedMs), 0);
    return bombear(true);
}

bool EsperaConsulta::paginas(int feitas, int total)
{
    if (cancelado_)
        return false;
    if (!paginas_.isValid()) {
        paginas_.start();
        ultimaBomba_ = 0;
    }
    const qint64 agora = paginas_.elapsed();
    if (feitas > 0 && agora - ultimaBomba_ < kBombearACadaMs)
        return true;
    ultimaBomba_ = agora;
    if (agora < kMostrarAposMs || !qobject_cast<QApplication*>(QCoreApplication::instance()))
        return bombear(false);
    mostrar(textoPaginas(feitas, total), total);
    if (total > 0)
        dialogo_->setValue(std::min(feitas, total));
    return bombear(true);
}

bool EsperaConsulta::gerandoPaginas()
{
    if (cancelado_)
        return false;
    if (!paginas_.isValid()) {
        paginas_.start();
        ultimaBomba_ = -kBombearACadaMs;
    }
    const qint64 agora = paginas_.elapsed();
    if (agora - ultimaBomba_ < kBombearACadaMs)
        return true;
    ultimaBomba_ = agora;
    // The preview is the modal window: it pages, zooms and can be closed.
    return bombear(true);
}

void EsperaConsulta::ended()
{
    cancelado_ = false;
    paginas_.invalidate();
    if (QProgressDialog* d = dialogo_.data()) {
        dialogo_.clear();
        d->hide();
        delete d;   // never inside its own handlers: the follower's call has returned
    }
}

} // namespace korva::forms
