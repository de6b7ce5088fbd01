#include "modulo_carregado.h"

#include <QDir>
#include <QFileInfo>
#include <QStringList>
#include <dlfcn.h>

namespace korva::host {

namespace {
template <class Fn>
Fn exportado(void* handle, const QString& caminho, const char* nome)
{
    dlerror();
    void* simbolo = dlsym(handle, nome);
    if (!simbolo)
        throw ErroModulo(QStringLiteral("o módulo %1 não exporta %2").arg(caminho, QString::fromLatin1(nome)));
    return reinterpret_cast<Fn>(simbolo);
}
} // namespace

ModuloCarregado::ModuloCarregado(const QString& caminho) : caminho_(caminho)
{
    if (!QFileInfo::exists(caminho))
        throw ErroModulo(QStringLiteral("o módulo %1 não existe").arg(caminho));
    // The file checked is the file loaded: dlopen() given a name without a
    // slash would search the system's library path instead, so it always
    // gets the absolute path (a bare name is a file in the working folder).
    const QString arquivo = QFileInfo(caminho).absoluteFilePath();
    // RTLD_LOCAL: the module's own copies of the libraries it carries stay
    // its own.
    handle_ = dlopen(QFile::encodeName(arquivo).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle_) {
        const char* motivo = dlerror();
        throw ErroModulo(QStringLiteral("não foi possível carregar o módulo %1: %2")
                             .arg(caminho, QString::fromLocal8Bit(motivo ? motivo : "erro desconhecido")));
    }
    try {
        DBSync = exportado<KorvaDBSyncFn>(handle_, caminho, KORVA_EXPORT_DBSYNC);
        Ex_F_RReportingMateriaPrima =
            exportado<KorvaExFRReportingMateriaPrimaFn>(handle_, caminho, KORVA_EXPORT_RELATORIO);
        LibExit = exportado<KorvaLibExitFn>(handle_, caminho, KORVA_EXPORT_LIBEXIT);
    } catch (...) {
        descarregar();
        throw;
    }
}

ModuloCarregado::~ModuloCarregado()
{
    descarregar();
}

void ModuloCarregado::descarregar()
{
    if (!handle_)
        return;
    DBSync = nullptr;
    Ex_F_RReportingMateriaPrima = nullptr;
    LibExit = nullptr;
    dlclose(handle_);
    handle_ = nullptr;
}

QString caminhoPadraoModulo(const QString& pastaExecutavel)
{
    const QDir pasta(pastaExecutavel);
    const QString nome = QString::fromLatin1(KORVA_MATERIA_PRIMA_LIBRARY);
    const QStringList candidatos{
        pasta.filePath(nome),
        QDir::cleanPath(pasta.filePath(QStringLiteral("../module/") + nome)),
        QDir::cleanPath(pasta.filePath(QStringLiteral("../lib/korva/") + nome)),
    };
    for (const QString& c : candidatos)
        if (QFileInfo::exists(c))
            return c;
    return candidatos.first();
}

} // namespace korva::host
