#pragma once

// The module's boundary towards the host: the three exports of the public
// header (korva/materia_prima.h, which gives their calling rules), with the
// names and types the host looks them up by.

#include <korva/materia_prima.h>

namespace korva::module {
// The names of the three exports, in the order the host calls them.
inline constexpr const char* kExportDBSync = KORVA_EXPORT_DBSYNC;
inline constexpr const char* kExportRelatorio = KORVA_EXPORT_RELATORIO;
inline constexpr const char* kExportLibExit = KORVA_EXPORT_LIBEXIT;
// The library's file name.
inline constexpr const char* kNomeBiblioteca = KORVA_MATERIA_PRIMA_LIBRARY;
} // namespace korva::module
