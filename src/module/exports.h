#pragma once

// The module's boundary towards the host: the three exports of the public
// header (korva/materia_prima.h, which gives their calling rules), with the
// names and types the host looks them up by.

#include <korva/materia_prima.h>

using DBSyncFn = KorvaDBSyncFn;
using ExFRReportingMateriaPrimaFn = KorvaExFRReportingMateriaPrimaFn;
using LibExitFn = KorvaLibExitFn;

namespace korva::module {
// The names of the three exports, in the order the host calls them.
inline constexpr const char* kExportDBSync = "DBSync";
inline constexpr const char* kExportRelatorio = "Ex_F_RReportingMateriaPrima";
inline constexpr const char* kExportLibExit = "LibExit";
// The library's file name.
inline constexpr const char* kNomeBiblioteca = "libkorva_materia_prima.so";
} // namespace korva::module
