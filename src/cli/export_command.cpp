// korva-report export: the report's figures as a workbook, without a window.
#include "command.h"
#include "report_options.h"

#include <reports/materia_prima/relatorio_planilha.h>

#include <platform/file/output_file.h>

#include <QFileInfo>

namespace korva::cli {
namespace {

using materia_prima::EstiloRelatorio;

// Options and target are checked before the report is generated, so a mistake in either costs no
// query time.
int runExport(const QStringList& args, QTextStream& out)
{
    // valued() returns a new list on each call, so the two names appended here stay private to
    // this command.
    const CommandArgs a(args, ReportOptions::valued() << QStringLiteral("session-company") << QStringLiteral("xlsx"));
    materia_prima::PedidoRelatorio pedido = ReportOptions::read(a);
    // Without the option the field keeps what the request already holds; an explicit 0 is still
    // stored.
    if (a.has(QStringLiteral("session-company")))
        pedido.empresaSessao = ReportOptions::code(a, QStringLiteral("session-company"));
    const QString xlsx = a.required(QStringLiteral("xlsx"));
    const bool paraSaidaPadrao = file::OutputFile::isStandardOutput(xlsx);
    // Tested ahead of the general output check so that naming a folder ends as a usage error, with
    // exit status 2. The standard output marker is not a path and skips the test.
    if (!paraSaidaPadrao && QFileInfo(xlsx).isDir())
        throw UsageError(QStringLiteral("--xlsx deve nomear um arquivo, não uma pasta: %1").arg(xlsx));
    checkOutputFolder(xlsx);

    const materia_prima::ResultadoPlanilha r = materia_prima::gerarRelatorioPlanilha(pedido, xlsx);
    // With "-" standard output carries the file alone: the summary goes to stderr.
    QTextStream err(stderr);
    QTextStream& resumo = paraSaidaPadrao ? err : out;
    // The count picks the noun, so 1 gives "linha" while 0 and 2 give "linhas". The time adds both
    // phases: 1.2 s of query and 0.5 s of workbook print as 1.7 s.
    resumo << (pedido.estilo == EstiloRelatorio::Sintetico ? "Planilha sintética" : "Planilha analítica") << " gravada "
           << (paraSaidaPadrao ? QStringLiteral("na saída padrão") : QStringLiteral("em ") + QFileInfo(xlsx).absoluteFilePath()) << " (" << r.linhas << (r.linhas == 1 ? " linha" : " linhas") << ", "
        << QString::number(r.segundosConsulta + r.segundosPlanilha, 'f', 1) << " s)\n";
    return 0;
}

// With gui false, main builds a plain QCoreApplication and leaves the display settings alone.
const bool registered = registerCommand(
    {QStringLiteral("export"), QStringLiteral("export ") + ReportOptions::usage() + QStringLiteral(" [--session-company N] --xlsx ARQUIVO"),
     QStringLiteral("grava os números do relatório sintético ou analítico numa planilha (.xlsx), sem janela"),
     runExport, /*gui*/ false});

} // namespace
} // namespace korva::cli
