// korva-report render: one of the two reports to a PDF file, without a window.
#include "command.h"
#include "report_options.h"

#include <reports/materia_prima/relatorio_sem_janela.h>

#include <platform/file/output_file.h>

#include <QFileInfo>

#include <cstdio>

namespace korva::cli {
namespace {

using materia_prima::EstiloRelatorio;

int runRender(const QStringList& args, QTextStream& out)
{
    const CommandArgs a(args, ReportOptions::valued() << QStringLiteral("session-company") << QStringLiteral("pdf"));
    materia_prima::PedidoRelatorio pedido = ReportOptions::read(a);
    // The session's current company (whose logo the analytic header shows):
    // the company chosen, unless another one is given.
    if (a.has(QStringLiteral("session-company")))
        pedido.empresaSessao = ReportOptions::code(a, QStringLiteral("session-company"));
    const QString pdf = a.required(QStringLiteral("pdf"));
    const bool paraSaidaPadrao = file::OutputFile::isStandardOutput(pdf);
    if (!paraSaidaPadrao && QFileInfo(pdf).isDir())
        throw UsageError(QStringLiteral("--pdf deve nomear um arquivo, não uma pasta: %1").arg(pdf));
    checkOutputFolder(pdf);

    materia_prima::OpcoesPdf opcoes;
    opcoes.progresso = [](int paginas) {
        if (paginas % 100 == 0)
            std::fprintf(stderr, "korva-report render: %d páginas\n", paginas);
    };
    const materia_prima::ResultadoPdf r = materia_prima::gerarRelatorioPdf(pedido, pdf, opcoes);
    // With "-" standard output carries the file alone: the summary goes to stderr.
    QTextStream err(stderr);
    QTextStream& resumo = paraSaidaPadrao ? err : out;
    resumo << (pedido.estilo == EstiloRelatorio::Sintetico ? "Relatório sintético" : "Relatório analítico") << " gravado "
           << (paraSaidaPadrao ? QStringLiteral("na saída padrão") : QStringLiteral("em ") + QFileInfo(pdf).absoluteFilePath()) << " (" << r.paginas << (r.paginas == 1 ? " página" : " páginas") << ", "
        << QString::number(r.segundosConsulta + r.segundosLayoutPdf, 'f', 1) << " s)\n";
    return 0;
}

const bool registered = registerCommand(
    {QStringLiteral("render"),
     QStringLiteral("render ") + ReportOptions::usage() + QStringLiteral(" [--session-company N] --pdf ARQUIVO"),
     QStringLiteral("gera o relatório sintético ou analítico em PDF, sem janela"), runRender, /*gui*/ true});

} // namespace
} // namespace korva::cli
