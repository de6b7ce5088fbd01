/*
 * Builds the data module's starting parameter list and reads typed values back out of such lists.
 * designDefaultParameters writes NAME=value texts; the other functions look up single names in a
 * parsed list, falling back to 1 for language and company. Only selfConnectionUrl can throw,
 * because without a server there is nothing to connect to.
 */
#include "session_parameters.h"

#include <platform/error/error.h>

namespace korva::data {

QStringList designDefaultParameters(const DeploymentSettings& settings)
{
    // There is no LANGUAGE entry here, so languageFromParameters gives 1 for this list.
    return {
        QStringLiteral("SERVER NAME=") + settings.serverName,
        QStringLiteral("NET PROTOCOL=TNS"),
        QStringLiteral("OPEN MODE=READ/WRITE"),
        QStringLiteral("SCHEMA CACHE SIZE=8"),
        QStringLiteral("LANGDRIVER=BLLT1PT0"),
        QStringLiteral("SQLQRYMODE=SERVER"),
        QStringLiteral("SQLPASSTHRU MODE=SHARED AUTOCOMMIT"),
        QStringLiteral("SCHEMA CACHE TIME=-1"),
        QStringLiteral("MAX ROWS=-1"),
        QStringLiteral("BATCH COUNT=200"),
        QStringLiteral("ENABLE SCHEMA CACHE=FALSE"),
        QStringLiteral("SCHEMA CACHE DIR="),
        QStringLiteral("ENABLE BCD=FALSE"),
        QStringLiteral("ENABLE INTEGERS=FALSE"),
        QStringLiteral("LIST SYNONYMS=NONE"),
        QStringLiteral("ROWSET SIZE=20"),
        QStringLiteral("BLOBS TO CACHE=6144"),
        QStringLiteral("BLOB SIZE=8192"),
        QStringLiteral("USER NAME=") + settings.userName,
        QStringLiteral("PASSWORD=") + settings.password,
        QStringLiteral("DEFAULT COMPANY=1"),
    };
}

int languageFromParameters(const sql::ParamList& params)
{
    bool ok = false;
    // The base is fixed at 10: "010" reads as 10, and "0x10" is no number and gives 1.
    const int language = params.value(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok, 10);
    return ok ? language : 1;
}

double defaultCompanyFromParameters(const sql::ParamList& params, const QLocale& locale)
{
    QLocale loc = locale;
    // Without this option a locale that groups with points would read "1.234" as 1234. With it the
    // text is refused and the result is 1.
    loc.setNumberOptions(loc.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double company = loc.toDouble(params.value(QStringLiteral("DEFAULT COMPANY")).trimmed(), &ok);
    return ok ? company : 1.0;
}

sql::DatabaseUrl selfConnectionUrl(const sql::ParamList& params)
{
    const QString server = params.value(QStringLiteral("SERVER NAME")).trimmed();
    if (server.isEmpty())
        throw OptionError(QStringLiteral(
            "O banco de dados não pode conectar-se sozinho: o parâmetro SERVER NAME está vazio "
            "(configure database/server ou KORVA_DB_SERVER)."));
    sql::DatabaseUrl url;
    try {
        url = sql::DatabaseUrl::parse(server);
    } catch (const OptionError& e) {
        // The parser names the position or key, never a value.
        throw OptionError(QStringLiteral("O parâmetro SERVER NAME não é uma URL de banco de dados válida: %1")
                                .arg(e.message()));
    }
    if (url.backend == sql::Backend::PostgreSQL) {
        // Unlike the server name, user and password are taken untrimmed, since a blank may belong
        // to them. An empty one leaves whatever the URL already holds.
        const QString user = params.value(QStringLiteral("USER NAME"));
        const QString password = params.value(QStringLiteral("PASSWORD"));
        if (!user.isEmpty())
            url.pg.insert(QStringLiteral("user"), user);
        if (!password.isEmpty())
            url.pg.insert(QStringLiteral("password"), password);
    }
    return url;
}

} // namespace korva::data
