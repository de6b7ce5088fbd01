// korva-report render: one of the two reports to a PDF file, without a window.
#include "command.h"

#include <data/query_helpers.h>
#include <data/suite_session.h>
#include <reports/materia_prima/relatorio_pdf.h>

#include <QDate>
#include <QFileInfo>
#include <QRegularExpression>

#include <cstdio>

namespace korva::cli {
namespace {

using materia_prima::EstiloRelatorio;
using materia_prima::ParametrosRelatorio;

QDate data(const CommandArgs& a, const QString& nome)
{
    const QString texto = a.required(nome);
    const QDate d = QDate::fromString(texto, Qt::ISODate);
    if (!d.isValid() || texto.size() != 10)
        throw UsageError(QStringLiteral("--%1 deve ser uma data AAAA-MM-DD: %2").arg(nome, texto));
    return d;
}

double codigo(const CommandArgs& a, const QString& nome)
{
    return double(a.integer(nome, 0, 0, 2'147'483'647));
}

int runRender(const QStringList& args, QTextStream& out)
{
    const CommandArgs a(args,
                        {QStringLiteral("db"), QStringLiteral("style"), QStringLiteral("company"), QStringLiteral("from"),
                         QStringLiteral("to"), QStringLiteral("supplier"), QStringLiteral("species"), QStringLiteral("city"),
                         QStringLiteral("state"), QStringLiteral("product"), QStringLiteral("session-company"),
                         QStringLiteral("pdf")});
    const QString url = a.required(QStringLiteral("db"));
    const QString estiloTexto = a.required(QStringLiteral("style"));
    EstiloRelatorio estilo;
    if (estiloTexto == QLatin1String("summary"))
        estilo = EstiloRelatorio::Sintetico;
    else if (estiloTexto == QLatin1String("analytic"))
        estilo = EstiloRelatorio::Analitico;
    else
        throw UsageError(QStringLiteral("--style deve ser summary ou analytic: %1").arg(estiloTexto));
    if (!a.has(QStringLiteral("company")))
        throw UsageError(QStringLiteral("falta a opção --company"));

    ParametrosRelatorio p;
    p.codigoEmpresa = codigo(a, QStringLiteral("company"));
    p.dataInicial = data(a, QStringLiteral("from"));
    p.dataFinal = data(a, QStringLiteral("to"));
    if (p.dataFinal < p.dataInicial)
        throw UsageError(QStringLiteral("Data Inicial não pode ser maior que a Data Final!"));
    p.codigoFornecedor = codigo(a, QStringLiteral("supplier"));
    p.idEspecieGado = codigo(a, QStringLiteral("species"));
    p.cidade = codigo(a, QStringLiteral("city"));
    p.codigoProduto = codigo(a, QStringLiteral("product"));
    p.uf = a.value(QStringLiteral("state"), QStringLiteral("E")).trimmed().toUpper();
    static const QRegularExpression kUf(QStringLiteral("^[A-Z]{1,2}$"));
    if (!kUf.match(p.uf).hasMatch())
        throw UsageError(QStringLiteral("--state deve ser a sigla de um estado (ou E para todos): %1").arg(p.uf));
    // The session's current company (whose logo the analytic header shows):
    // the company chosen, unless another one is given.
    const double empresaSessao = a.has(QStringLiteral("session-company")) ? codigo(a, QStringLiteral("session-company"))
                                                                          : p.codigoEmpresa;
    const QString pdf = a.required(QStringLiteral("pdf"));
    if (QFileInfo(pdf).isDir())
        throw UsageError(QStringLiteral("--pdf deve nomear um arquivo, não uma pasta: %1").arg(pdf));

    data::SuiteSession sessao(url);
    if (p.codigoEmpresa != 0
        && data::BuscaValor(sessao.database(), QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                            QStringLiteral("CODIGO_EMPRESA"), QString(), p.codigoEmpresa).isNull())
        throw std::runtime_error(QStringLiteral("a empresa %1 não existe").arg(p.codigoEmpresa).toStdString());
    if (empresaSessao > 0)
        sessao.setCompany(empresaSessao);

    materia_prima::OpcoesPdf opcoes;
    opcoes.progresso = [](int paginas) {
        if (paginas % 100 == 0)
            std::fprintf(stderr, "korva-report render: %d páginas\n", paginas);
    };
    const materia_prima::ResultadoPdf r = materia_prima::gerarRelatorioPdf(sessao.database(), estilo, p, pdf, opcoes);
    out << (estilo == EstiloRelatorio::Sintetico ? "Relatório sintético" : "Relatório analítico") << " gravado em "
        << QFileInfo(pdf).absoluteFilePath() << " (" << r.paginas << (r.paginas == 1 ? " página" : " páginas") << ", "
        << QString::number(r.segundosConsulta + r.segundosLayoutPdf, 'f', 1) << " s)\n";
    return 0;
}

const bool registered = registerCommand(
    {QStringLiteral("render"),
     QStringLiteral("render --db URL --style summary|analytic --company N --from AAAA-MM-DD --to AAAA-MM-DD "
                    "[--supplier N --species N --city N --state UF --product N] [--session-company N] --pdf ARQUIVO"),
     QStringLiteral("gera o relatório sintético ou analítico em PDF, sem janela"), runRender, /*gui*/ true});

} // namespace
} // namespace korva::cli
