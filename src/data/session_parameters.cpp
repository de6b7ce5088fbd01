#include "session_parameters.h"

#include <platform/sql/sql_error.h>

namespace korva::data {

namespace {
bool hasLineBreak(const QString& text)
{
    return text.contains(QLatin1Char('\n')) || text.contains(QLatin1Char('\r'));
}
} // namespace

HandOverParameter handOverParameter(const QString& rowName, const QString& value)
{
    QString name = rowName;
    name.remove(QLatin1String(kHandOverPrefix), Qt::CaseSensitive);
    // What may be shown of a name that is refused: its first line, cut short.
    QString shown = name.left(64);
    for (const QChar stop : {QLatin1Char('\n'), QLatin1Char('\r'), QLatin1Char('=')})
        shown = shown.section(stop, 0, 0);
    const auto refuse = [&shown](const QString& why) {
        return sql::SqlError(QStringLiteral("O parâmetro de sessão \"%1\" entregue pelo programa principal %2: "
                                            "a passagem de sessão foi recusada.")
                                 .arg(shown, why));
    };
    if (name.trimmed().isEmpty())
        throw refuse(QStringLiteral("não tem nome"));
    if (name.size() > kMaxHandOverName)
        throw refuse(QStringLiteral("tem um nome de mais de %1 caracteres").arg(kMaxHandOverName));
    if (hasLineBreak(name) || name.contains(QLatin1Char('=')))
        throw refuse(QStringLiteral("tem uma quebra de linha ou '=' no nome"));
    if (hasLineBreak(value))
        throw refuse(QStringLiteral("tem uma quebra de linha no valor"));
    if (value.size() > kMaxHandOverValue)
        throw refuse(QStringLiteral("tem um valor de mais de %1 caracteres").arg(kMaxHandOverValue));
    return {name, value};
}

QString handOverLine(const QString& name, const QString& value)
{
    const HandOverParameter p = handOverParameter(name, value);
    return p.name + QLatin1Char('=') + p.value;
}

QStringList designDefaultParameters(const DeploymentSettings& settings)
{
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
    const int language = params.value(QStringLiteral("LANGUAGE")).trimmed().toInt(&ok, 10);
    return ok ? language : 1;
}

double defaultCompanyFromParameters(const sql::ParamList& params, const QLocale& locale)
{
    QLocale loc = locale;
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
