/*
 * Defines the options that the report commands share and turns them into one request. A command
 * passes valued() to CommandArgs, with names of its own added, and hands the parsed result to
 * read(), which checks the style first, then the company and dates, then the filters. The first
 * rule broken throws UsageError, so a request that is returned has passed them all.
 */
#include "report_options.h"

#include <QDate>
#include <QRegularExpression>

namespace korva::cli {

namespace {

// Whole numbers up to this bound are exact in a double, so the conversion in code() loses nothing.
constexpr qint64 kMaxCode = 2'147'483'647;

// Serves both to accept these names and to refuse them in the summary style. A name added here
// must also be read in read(), or its value would be ignored.
const char* const kFilters[] = {"supplier", "species", "city", "state", "product"};

QDate date(const CommandArgs& a, const QString& name)
{
    const QString text = a.required(name);
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate d = QDate::fromString(text, Qt::ISODate);
    // The pattern fixes the shape and isValid() the calendar: 2024-1-5 fails the first, 2024-02-30
    // the second.
    if (!iso.match(text).hasMatch() || !d.isValid())
        throw UsageError(QStringLiteral("--%1 deve ser uma data AAAA-MM-DD válida: %2").arg(name, text));
    return d;
}

} // namespace

double ReportOptions::code(const CommandArgs& a, const QString& name)
{
    return double(a.integer(name, 0, 0, kMaxCode));
}

QStringList ReportOptions::valued()
{
    QStringList names{QStringLiteral("db"), QStringLiteral("style"), QStringLiteral("company"), QStringLiteral("from"),
                      QStringLiteral("to")};
    for (const char* f : kFilters)
        names << QString::fromLatin1(f);
    return names;
}

QString ReportOptions::usage()
{
    return QStringLiteral("--db URL --style summary|analytic --company N --from AAAA-MM-DD --to AAAA-MM-DD "
                          "[--supplier N --species N --city N --state UF --product N]");
}

materia_prima::PedidoRelatorio ReportOptions::read(const CommandArgs& a)
{
    materia_prima::PedidoRelatorio r;
    r.url = a.databaseUrl();
    const QString style = a.required(QStringLiteral("style"));
    if (style == QLatin1String("summary"))
        r.estilo = materia_prima::EstiloRelatorio::Sintetico;
    else if (style == QLatin1String("analytic"))
        r.estilo = materia_prima::EstiloRelatorio::Analitico;
    else
        throw UsageError(QStringLiteral("--style deve ser summary ou analytic: %1").arg(style));
    // Checked apart because code() gives 0 for an absent option, and 0 means all companies.
    // Leaving the option out must not select that silently; "--company 0" does so openly.
    if (!a.has(QStringLiteral("company")))
        throw UsageError(QStringLiteral("falta a opção --company"));

    materia_prima::ParametrosRelatorio& p = r.parametros;
    p.codigoEmpresa = code(a, QStringLiteral("company"));
    p.dataInicial = date(a, QStringLiteral("from"));
    p.dataFinal = date(a, QStringLiteral("to"));
    // Equal dates pass and give a period of one day.
    if (p.dataFinal < p.dataInicial)
        throw UsageError(QStringLiteral("Data Inicial não pode ser maior que a Data Final!"));
    // Presence is what counts, not the value: even "--supplier 0" is refused with the summary
    // style.
    if (r.estilo == materia_prima::EstiloRelatorio::Sintetico)
        for (const char* f : kFilters)
            if (a.has(QString::fromLatin1(f)))
                throw UsageError(QStringLiteral("--%1 vale só para --style analytic").arg(QString::fromLatin1(f)));
    p.codigoFornecedor = code(a, QStringLiteral("supplier"));
    p.idEspecieGado = code(a, QStringLiteral("species"));
    p.cidade = code(a, QStringLiteral("city"));
    p.codigoProduto = code(a, QStringLiteral("product"));
    // An absent option becomes "E", and " sp " becomes "SP". An option given with an empty value
    // does not fall back to "E"; it fails the pattern below.
    p.uf = a.value(QStringLiteral("state"), QStringLiteral("E")).trimmed().toUpper();
    static const QRegularExpression uf(QStringLiteral("^[A-Z]{1,2}$"));
    if (!uf.match(p.uf).hasMatch())
        throw UsageError(QStringLiteral("--state deve ser a sigla de um estado (ou E para todos): %1").arg(p.uf));
    return r;
}

} // namespace korva::cli
