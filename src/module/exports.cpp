// The library's exports and the start block that runs when it is loaded.
#include "exports.h"
#include "modulo_materia_prima.h"

#include <QApplication>
#include <QCoreApplication>
#include <QString>
#include <exception>
#include <memory>
#include <stdexcept>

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
            falha_ = QStringLiteral("%1: carregado sem o QApplication do aplicativo principal; "
                                    "o módulo não foi iniciado.")
                         .arg(QString::fromLatin1(korva::module::kNomeBiblioteca));
            return;
        }
        try {
            modulo_ = std::make_unique<ModuloMateriaPrima>();
        } catch (const std::exception& e) {
            falha_ = QStringLiteral("%1: o bloco de início falhou: %2")
                         .arg(QString::fromLatin1(korva::module::kNomeBiblioteca), QString::fromUtf8(e.what()));
        } catch (...) {
            falha_ = QStringLiteral("%1: o bloco de início falhou.").arg(QString::fromLatin1(korva::module::kNomeBiblioteca));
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

    ModuloMateriaPrima& modulo()
    {
        if (!modulo_)
            throw std::runtime_error(falha_.toStdString());
        return *modulo_;
    }

private:
    std::unique_ptr<ModuloMateriaPrima> modulo_;
    QString falha_;
};

// Constructed after every unit of the library has recorded its deferred
// start-up (those records carry a lower init priority).
Carga carga;

} // namespace

KORVA_EXPORT void DBSync(std::uint32_t, QSqlDatabase* conexao, std::uint32_t)
{
    carga.modulo().DBSync(conexao);
}

KORVA_EXPORT void Ex_F_RReportingMateriaPrima(std::uint32_t, bool Modal)
{
    carga.modulo().Ex_F_RReportingMateriaPrima(Modal);
}

KORVA_EXPORT void LibExit()
{
    carga.modulo().LibExit();
}
