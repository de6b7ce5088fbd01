#pragma once

#include <korva/materia_prima.h>

#include <platform/error/error.h>

#include <QString>

namespace korva::host {

// A library that cannot be loaded, or lacks one of the three exports.
class ErroModulo : public korva::ModuleError {
public:
    using korva::ModuleError::ModuleError;
};

// The module library loaded with dlopen and its three exports found by name.
// Unloaded (dlclose) on destruction. The library's start block runs while it
// loads, so a QApplication must exist first.
class ModuloCarregado {
public:
    // Throws ErroModulo naming the file (and the missing export).
    explicit ModuloCarregado(const QString& caminho);
    ~ModuloCarregado();
    ModuloCarregado(const ModuloCarregado&) = delete;
    ModuloCarregado& operator=(const ModuloCarregado&) = delete;

    const QString& caminho() const { return caminho_; }

    KorvaDBSyncFn DBSync = nullptr;
    KorvaExFRReportingMateriaPrimaFn Ex_F_RReportingMateriaPrima = nullptr;
    KorvaLibExitFn LibExit = nullptr;

    // Unloads now (the destructor then does nothing).
    void descarregar();

private:
    QString caminho_;
    void* handle_ = nullptr;
};

// Where the host looks for the module when no path is given: next to the
// executable, then in the build tree's module folder (../module), then in
// ../lib/korva. The first that exists; the first candidate when none does.
QString caminhoPadraoModulo(const QString& pastaExecutavel);

} // namespace korva::host
