// A user at korva-host's report window, for the load benchmark: preloaded into
// the real korva-host (LD_PRELOAD), it waits for the report window, types a
// new description into one row of the payment-term grid, presses the save
// button, answers "Sim" to the question, checks that the grid then shows a
// whole set (five ranges) and closes the window, so the host goes on to
// LibExit and ends as it always does.
//
//   KORVA_LOAD_DESCRICAO  the description typed (required; ASCII, as QTest types it)
//   KORVA_LOAD_LINHA      the grid row it goes into (default 0)
//   KORVA_LOAD_PRONTO     a file made once the description is typed (optional)
//   KORVA_LOAD_LIBERAR    a file waited for before the save button is pressed
//                         (optional), so that the sessions of a run save together
//
// Everything goes through the window's controls with real key and mouse
// events. Anything unexpected (a message other than the save question, a
// control missing, no progress within two minutes) is one line on stderr and
// exit status 3; the benchmark counts that run as failed.
#include <QAbstractButton>
#include <QApplication>
#include <QCoreApplication>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <unistd.h>

namespace {

constexpr int kPassoMs = 50;
constexpr int kLimiteMs = 120'000;

[[noreturn]] void falhar(const QString& motivo)
{
    std::fprintf(stderr, "host_driver: %s\n", qUtf8Printable(motivo));
    std::fflush(stderr);
    ::_exit(3);
}

QWidget* janelaDoRelatorio()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_RReportingMateriaPrima") && w->isVisible())
            return w;
    return nullptr;
}

QMessageBox* caixaAberta()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* caixa = qobject_cast<QMessageBox*>(w); caixa && caixa->isVisible())
            return caixa;
    return nullptr;
}

// Any dialog other than the report window that shows while the driver works:
// the save question is answered, anything else ends the session as failed.
void responderCaixas()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (!w->isVisible() || !w->isWindow() || w->objectName() == QLatin1String("F_RReportingMateriaPrima"))
            continue;
        if (auto* caixa = qobject_cast<QMessageBox*>(w)) {
            if (caixa->icon() == QMessageBox::Question) {
                for (QAbstractButton* b : caixa->buttons())
                    if (caixa->buttonRole(b) == QMessageBox::YesRole) {
                        QTest::mouseClick(b, Qt::LeftButton);
                        return;
                    }
            }
            falhar(QStringLiteral("mensagem inesperada: %1").arg(caixa->text()));
        }
        if (w->inherits("QDialog")) {
            QString texto;
            for (QLabel* l : w->findChildren<QLabel*>())
                texto += l->text() + QLatin1Char(' ');
            falhar(QStringLiteral("janela inesperada %1: %2").arg(w->objectName(), texto.trimmed()));
        }
    }
}

class Motorista : public QObject {
public:
    explicit Motorista(QObject* parent) : QObject(parent)
    {
        descricao_ = qEnvironmentVariable("KORVA_LOAD_DESCRICAO");
        linha_ = qEnvironmentVariableIntValue("KORVA_LOAD_LINHA");
        if (descricao_.isEmpty())
            falhar(QStringLiteral("KORVA_LOAD_DESCRICAO não definida"));
        // Dialogs are answered from a timer of their own: the save's question
        // runs a nested event loop inside the click below.
        auto* caixas = new QTimer(this);
        connect(caixas, &QTimer::timeout, this, &responderCaixas);
        caixas->start(kPassoMs);
        auto* passo = new QTimer(this);
        passo->setSingleShot(true);
        connect(passo, &QTimer::timeout, this, [this, passo] {
            if (!avancar())
                passo->start(kPassoMs);
        });
        passo->start(kPassoMs);
        QTimer::singleShot(kLimiteMs, this, [] { falhar(QStringLiteral("a sessão não terminou em 120 s")); });
    }

private:
    // One step of the session; true when the window has been closed.
    bool avancar()
    {
        QWidget* janela = janelaDoRelatorio();
        if (!janela || caixaAberta())
            return false;
        auto* grade = janela->findChild<QTableView*>(QStringLiteral("gridPrazoPagamento"));
        auto* salvar = janela->findChild<QAbstractButton*>(QStringLiteral("btnAlterar"));
        if (!grade || !salvar)
            falhar(QStringLiteral("a janela não tem gridPrazoPagamento ou btnAlterar"));
        if (!digitou_) {
            if (grade->model()->rowCount() <= linha_)
                return false; // the ranges are still being read
            QTest::mouseClick(grade->viewport(), Qt::LeftButton, {},
                              grade->visualRect(grade->model()->index(linha_, 0)).center());
            QApplication::processEvents();
            auto* editor = qobject_cast<QLineEdit*>(QApplication::focusWidget());
            if (!editor)
                return false; // the window was still being laid out: click again on the next step
            QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
            QTest::keyClicks(editor, descricao_);
            QTest::keyClick(editor, Qt::Key_Tab);
            digitou_ = true;
            if (const QString pronto = qEnvironmentVariable("KORVA_LOAD_PRONTO"); !pronto.isEmpty()) {
                QFile f(pronto);
                if (!f.open(QIODevice::WriteOnly))
                    falhar(QStringLiteral("não foi possível criar %1").arg(pronto));
            }
        }
        if (const QString liberar = qEnvironmentVariable("KORVA_LOAD_LIBERAR");
            !liberar.isEmpty() && !QFile::exists(liberar))
            return false;
        QTest::mouseClick(salvar, Qt::LeftButton); // the question is answered by responderCaixas
        // Another session may have saved right after this one, so the grid
        // (read again after the save) holds some session's set: five rows.
        if (grade->model()->rowCount() != 5)
            falhar(QStringLiteral("a grade mostra %1 faixas depois de gravar").arg(grade->model()->rowCount()));
        janela->close();
        return true;
    }

    QString descricao_;
    int linha_ = 0;
    bool digitou_ = false;
};

void iniciar()
{
    new Motorista(QCoreApplication::instance());
}

} // namespace

Q_COREAPP_STARTUP_FUNCTION(iniciar)
