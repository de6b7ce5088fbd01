#pragma once

#include "command.h"

#include <reports/materia_prima/relatorio_sem_janela.h>

#include <QStringList>

namespace korva::cli {

// The report options shared by the report commands (render, data, export):
//   --db URL --style summary|analytic --company N --from YYYY-MM-DD --to YYYY-MM-DD
//   [--supplier N --species N --city N --state UF --product N]
// The same rules for every command: codes are whole numbers from 0 to
// 2147483647 (0: all); dates are real dates written YYYY-MM-DD and the last
// is not before the first; the state is one or two letters, in capitals ("E":
// all); the filters belong to the analytic style and are refused with the
// summary style.
struct ReportOptions {
    // The option names above, for CommandArgs; a command adds its own.
    static QStringList valued();

    // Reads them from parsed arguments; throws UsageError.
    static materia_prima::PedidoRelatorio read(const CommandArgs& args);

    // A code option of a report command: a whole number from 0 to 2147483647,
    // `0` when absent. Throws UsageError.
    static double code(const CommandArgs& args, const QString& name);

    // The usage text of these options.
    static QString usage();
};

} // namespace korva::cli
