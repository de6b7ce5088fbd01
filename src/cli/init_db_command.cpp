// korva-report init-db --db URL: writes the suite schema into a new database.
#include "command.h"

#include <data/suite_database.h>
#include <platform/sql/database_url.h>

namespace korva::cli {
namespace {

int runInitDb(const QStringList& args, QTextStream& out)
{
    const CommandArgs a(args, {QStringLiteral("db")});
    const QString url = a.databaseUrl();
    // Needed only for the redacted form in the message; createSuite receives the full URL.
    const sql::DatabaseUrl parsed = sql::DatabaseUrl::parse(url);
    data::SuiteCreateOptions options;
    options.rolePassword = data::rolePasswordFromSettings();
    // An exception from here goes straight to main, so the success line below is printed only
    // after the call has returned.
    data::createSuite(url, options);
    out << "Base Korva criada em " << parsed.redacted() << "\n";
    // An empty role password is a warning, not a failure: the database has been created by now and
    // the exit status stays 0.
    if (options.rolePassword.isEmpty())
        out << "Aviso: nenhuma senha do papel KORVA_USER configurada (KORVA_ROLE_PASSWORD); "
               "habilitar_papel recusará toda senha.\n";
    return 0;
}

const bool registered = registerCommand({QStringLiteral("init-db"), QStringLiteral("init-db --db URL"),
                                         QStringLiteral("cria a base Korva (esquemas, tabelas, visões e funções) numa base nova"),
                                         runInitDb});

} // namespace
} // namespace korva::cli
