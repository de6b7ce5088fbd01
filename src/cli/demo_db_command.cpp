// korva-report demo-db --db URL [--lines N] [--seed S]: a new suite with demo data.
#include "command.h"

#include <data/demo_data_generator.h>
#include <data/suite_database.h>
#include <platform/sql/database_url.h>

#include <QElapsedTimer>

#include <limits>

namespace korva::cli {
namespace {

int runDemoDb(const QStringList& args, QTextStream& out)
{
    const CommandArgs a(args, {QStringLiteral("db"), QStringLiteral("lines"), QStringLiteral("seed")});
    const QString url = a.databaseUrl();
    data::DemoDataOptions options;
    // The options' own defaults serve as fallbacks, so an absent option changes nothing. A given
    // count must lie from 1 to 10000000; 0 is refused.
    options.lines = a.integer(QStringLiteral("lines"), options.lines, 1, 10'000'000);
    // The text is read as a signed number, and the lower bound of 0 keeps the conversion to
    // unsigned from wrapping a negative seed into a huge one.
    options.seed = std::uint64_t(a.integer(QStringLiteral("seed"), qint64(options.seed), 0, std::numeric_limits<qint64>::max()));
    // Kept for the closing message, which prints the redacted form instead of the URL as typed.
    const sql::DatabaseUrl parsed = sql::DatabaseUrl::parse(url);
    QElapsedTimer timer;
    // Started after the arguments are checked, so the time covers the creation alone: 2340 ms
    // prints as 2.3 s.
    timer.start();
    const data::DemoDataSummary s = data::createDemoDatabase(url, options, data::rolePasswordFromSettings());
    out << "Base de demonstração criada em " << parsed.redacted() << " em " << QString::number(timer.elapsed() / 1000.0, 'f', 1)
        << " s\n"
        << "  empresas " << s.companies << ", fornecedores " << s.suppliers << ", ordens de compra " << s.orders
        << ", acertos " << s.settlements << "\n"
        << "  linhas de abate " << s.slaughterLines << " (+" << s.weighingLines << " pesagens), recepções " << s.receptions
        << " com " << s.receptionLines << " itens\n";
    return 0;
}

// The initializer puts the command in the table during program start, before main looks for it.
const bool registered = registerCommand({QStringLiteral("demo-db"), QStringLiteral("demo-db --db URL [--lines N] [--seed S]"),
                                         QStringLiteral("cria uma base Korva nova com dados de demonstração (N linhas de abate, padrão 400)"),
                                         runDemoDb});

} // namespace
} // namespace korva::cli
