#pragma once

// The module's boundary towards the host: three functions with C linkage,
// found by name in the library's export table. None returns a value; a
// failure inside one is raised out of the call as a C++ exception derived
// from std::exception (the host catches std::exception).
//
//   DBSync(ignored, connection, ignored)   binds the module to the host's open
//       connection (a QSqlDatabase*; null: not bound, the module logs in by
//       itself when it needs the database), takes over the hand-over rows the
//       host wrote into korva.korva_session and the interface language;
//   Ex_F_RReportingMateriaPrima(ignored, modal)   opens the report window,
//       modally (returns when it is closed) or not (returns at once);
//   LibExit()   releases the shared objects before the host unloads the library.

#include <cstdint>

class QSqlDatabase;

extern "C" {
using DBSyncFn = void (*)(std::uint32_t, QSqlDatabase*, std::uint32_t);
using ExFRReportingMateriaPrimaFn = void (*)(std::uint32_t, bool);
using LibExitFn = void (*)();
}

namespace korva::module {
// The names of the three exports, in the order the host calls them.
inline constexpr const char* kExportDBSync = "DBSync";
inline constexpr const char* kExportRelatorio = "Ex_F_RReportingMateriaPrima";
inline constexpr const char* kExportLibExit = "LibExit";
// The library's file name.
inline constexpr const char* kNomeBiblioteca = "libkorva_materia_prima.so";
} // namespace korva::module
