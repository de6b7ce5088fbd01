/*
 * The raw-material purchase report module (libkorva_materia_prima.so) as a
 * host loads it: three functions with C linkage, found by name with dlsym.
 * This header serves C and C++ hosts alike.
 *
 * Calling rules
 *  - Load the library with dlopen(RTLD_NOW | RTLD_LOCAL) from the thread
 *    that runs the host's Qt application, after the host has made its
 *    QApplication: the library's start block (its shared search dialogs,
 *    error dialog and data module) runs while it loads and needs one. A
 *    library loaded without a QApplication, or loaded from another thread,
 *    stays unstarted: every export then writes one line on the log and does
 *    nothing.
 *  - Call every export from that GUI thread; none is reentrant. A call from
 *    any other thread, or after the QApplication is gone, is refused: it
 *    writes one line on the log and returns at once, having created,
 *    changed and destroyed nothing (a LibExit refused this way leaves the
 *    module as it was; a later LibExit on the GUI thread releases it).
 *  - Order: DBSync (at least once, again whenever the host wrote new
 *    hand-over rows), Ex_F_RReportingMateriaPrima as often as the user asks,
 *    LibExit once, then dlclose. A report window opened before any DBSync
 *    works on a login of the module's own (deployment settings); a call
 *    after LibExit does nothing but report it (see below), and a second
 *    LibExit does nothing at all.
 *  - The connection given to DBSync is the host's open QSqlDatabase, prepared
 *    for the suite (korva_prepararConexaoSuite in korva/conexao_suite.h, or
 *    the host's own equivalent: SQLite with the schema files attached and the
 *    suite functions registered, PostgreSQL with the suite schemas on the
 *    search_path and the role enabled). It must stay open, and the
 *    QSqlDatabase object alive, until the next DBSync or LibExit: the module
 *    runs its queries on it. Before the call, the host writes the hand-over
 *    rows ("*BDE*SERVER NAME", "*BDE*USER NAME", "*BDE*LANGUAGE",
 *    "*BDE*DEFAULT COMPANY") into korva.korva_session; DBSync reads and
 *    deletes them. A null connection makes the module read them over a login
 *    of its own, made from the deployment settings (korva.conf or the
 *    KORVA_DB_* variables), which it closes again.
 *
 * Failures
 *  No export returns a value and no exception ever leaves one. A failure
 *  inside a call ends that call at the failing step (steps already done stay
 *  done) and is reported: through the module's error dialog once DBSync has
 *  installed it, otherwise as one line on the log (Qt's message handler,
 *  stderr by default). Errors inside the report window never reach the host.
 */
#ifndef KORVA_MATERIA_PRIMA_H
#define KORVA_MATERIA_PRIMA_H

#ifdef __cplusplus
#include <cstdint>
class QSqlDatabase;
extern "C" {
#else
#include <stdbool.h>
#include <stdint.h>
typedef struct QSqlDatabase QSqlDatabase;
#endif

/* Binds the module to the host's connection (null: reads the hand-over rows
 * over a login of its own), takes the hand-over rows as its session
 * parameters and sets the interface language (1 Portuguese, 2 Spanish,
 * 3 English; anything else gives 1). The two numbers are ignored. */
void DBSync(uint32_t ignorado1, QSqlDatabase* conexao, uint32_t ignorado2);

/* Opens the report window. Modal (non-zero): checks that the database
 * server's clock and the local one are at most three hours apart (otherwise
 * a warning, and no window), shows the window and returns when the user
 * closes it. Modeless: shows a new window and returns at once; it lives until
 * the library is unloaded. The number is ignored. */
void Ex_F_RReportingMateriaPrima(uint32_t ignorado, bool modal);

/* Releases the module's shared dialogs and data module before dlclose.
 * A second call does nothing. */
void LibExit(void);

/* The names to look the exports up by (dlsym), and the library's file name
 * (installed under lib/korva/, the soname with its major version). */
#define KORVA_EXPORT_DBSYNC "DBSync"
#define KORVA_EXPORT_RELATORIO "Ex_F_RReportingMateriaPrima"
#define KORVA_EXPORT_LIBEXIT "LibExit"
#define KORVA_MATERIA_PRIMA_LIBRARY "libkorva_materia_prima.so"

typedef void (*KorvaDBSyncFn)(uint32_t, QSqlDatabase*, uint32_t);
typedef void (*KorvaExFRReportingMateriaPrimaFn)(uint32_t, bool);
typedef void (*KorvaLibExitFn)(void);

#ifdef __cplusplus
}
#endif

#endif /* KORVA_MATERIA_PRIMA_H */
