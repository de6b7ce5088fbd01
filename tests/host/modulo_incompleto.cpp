// A library that looks like the module but lacks LibExit, for the host's
// error about a missing export.
#include <cstdint>

class QSqlDatabase;

extern "C" __attribute__((visibility("default"))) void DBSync(std::uint32_t, QSqlDatabase*, std::uint32_t) {}
extern "C" __attribute__((visibility("default"))) void Ex_F_RReportingMateriaPrima(std::uint32_t, bool) {}
