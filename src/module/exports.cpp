// The library's exports and the start block that runs when it is loaded.
//
// No exception leaves an export: the host may be a C program, and an
// exception unwinding through a C caller ends the process. Each export runs
// its body inside naFronteira(), which hands a failure to the module's error
// dialog while the module is bound and alive, and otherwise writes one line
// on the log.
//
// Every window, dialog and the data module's connection belong to the host's
// GUI thread. An export called from another thread (or while no QApplication
// exists) would create, show or destroy them there: it writes one line on the
// log and returns at once, touching nothing, and the module stays as it was
// (a LibExit refused this way leaves it usable; a later one on the GUI thread
// releases it).
#include "exports.h"
#include "modulo_materia_prima.h"


#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <exception>
#include <memory>

#define KORVA_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

using korva::module::ModuloMateriaPrima;

// The loaded module: made by the start block at load, destroyed at unload
// (with every window its application object still owns).
class Carga {
public:
    Carga()
    {
        // The module's windows need the host's QApplication, which must exist
        // before the library is loaded.
        if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
            falha_ = QStringLiteral("carregado sem o QApplication do aplicativo principal; o módulo não foi iniciado");
            return;
        }
        // Loaded from another thread: its windows would belong to that one.
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            falha_ = QStringLiteral("carregado fora da linha de execução da interface (a do QApplication); "
                                    "o módulo não foi iniciado");
            return;
        }
        try {
            modulo_ = std::make_unique<ModuloMateriaPrima>();
        } catch (const std::exception& e) {
            falha_ = QStringLiteral("o bloco de início falhou: %1").arg(QString::fromUtf8(e.what()));
        } catch (...) {
            falha_ = QStringLiteral("o bloco de início falhou");
        }
    }

    ~Carga()
    {
        // Windows can only be destroyed while the application still exists
        // and on its thread; at process exit after it is gone, or when the
        // library is unloaded from another thread, the module's objects are
        // left to the operating system.
        if (!modulo_)
            return;
        if (!QCoreApplication::instance()) {
            (void)modulo_.release();
            return;
        }
        if (QThread::currentThread() != QCoreApplication::instance()->thread()) {
            qWarning("%s: descarregado fora da linha de execução da interface: as janelas do módulo não foram destruídas",
                     korva::module::kNomeBiblioteca);
            (void)modulo_.release();
            return;
        }
        modulo_.reset();
    }

    // Null when the start block did not run to its end (falha() says why).
    ModuloMateriaPrima* modulo() { return modulo_.get(); }
    const QString& falha() const { return falha_; }

private:
    std::unique_ptr<ModuloMateriaPrima> modulo_;
    QString falha_;
};

// Constructed after every unit of the library has recorded its deferred
// start-up (those records carry a lower init priority).
Carga carga;

void registrar(const char* exportacao, const QString& motivo) noexcept
{
    try {
        qWarning("%s: %s: %s", korva::module::kNomeBiblioteca, exportacao, qUtf8Printable(motivo));
    } catch (...) {
    }
}

// Why a call may not run here and now: no QApplication any more, or a thread
// other than the application's. Empty when it may.
QString foraDaInterface()
{
    const QCoreApplication* app = QCoreApplication::instance();
    if (!qobject_cast<const QApplication*>(app))
        return QStringLiteral("chamado sem o QApplication do aplicativo principal; nada foi feito");
    if (QThread::currentThread() != app->thread())
        return QStringLiteral("chamado fora da linha de execução da interface (a do QApplication); nada foi feito: "
                              "o módulo só pode ser chamado por ela");
    return {};
}

// Runs an export's body; whatever it throws stays in the module.
template <class Corpo>
void naFronteira(const char* exportacao, Corpo&& corpo) noexcept
{
    ModuloMateriaPrima* modulo = carga.modulo();
    if (!modulo) {
        registrar(exportacao, carga.falha());
        return;
    }
    try {
        if (const QString motivo = foraDaInterface(); !motivo.isEmpty()) {
            registrar(exportacao, motivo);
            return;
        }
    } catch (...) {
        registrar(exportacao, QStringLiteral("chamado fora da linha de execução da interface"));
        return;
    }
    try {
        corpo(*modulo);
    } catch (...) {
        const std::exception_ptr erro = std::current_exception();
        if (korva::ui::ErrorSlot::isSilentAbort(erro))
            return;
        // The error dialog while the module is bound and has it; the log
        // otherwise (before the first DBSync, after LibExit).
        if (modulo->F_Erro && modulo->application().hasErrorHandler()) {
            modulo->application().handleException(nullptr, erro);
            return;
        }
        registrar(exportacao, korva::ui::ErrorSlot::describe(erro).message);
    }
}

} // namespace

KORVA_EXPORT void DBSync(std::uint32_t, QSqlDatabase* conexao, std::uint32_t)
{
    naFronteira(korva::module::kExportDBSync, [conexao](ModuloMateriaPrima& m) { m.DBSync(conexao); });
}

KORVA_EXPORT void Ex_F_RReportingMateriaPrima(std::uint32_t, bool Modal)
{
    naFronteira(korva::module::kExportRelatorio, [Modal](ModuloMateriaPrima& m) { m.Ex_F_RReportingMateriaPrima(Modal); });
}

KORVA_EXPORT void LibExit()
{
    naFronteira(korva::module::kExportLibExit, [](ModuloMateriaPrima& m) { m.LibExit(); });
}
