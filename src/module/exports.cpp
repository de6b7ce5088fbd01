// The library's exports and the start block that runs when it is loaded.
//
// No exception leaves an export: the host may be a C program, and an
// exception unwinding through a C caller ends the process. Each export runs
// its body inside aFronteira(), which hands a failure to the module's error
// dialog while the module is bound and alive, and otherwise writes one line
// on the log.
#include "exports.h"
#include "modulo_materia_prima.h"


#include <QApplication>
#include <QCoreApplication>
#include <QString>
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
        // Windows can only be destroyed while the application still exists;
        // at process exit after it is gone, the module's objects are left to
        // the operating system.
        if (!QCoreApplication::instance()) {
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
