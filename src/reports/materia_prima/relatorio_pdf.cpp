/*
 * Runs one report and sends its pages to a PDF renderer, timing the queries apart from the layout.
 * The overload taking a path builds an ArquivoPdf and hands it to the other, which opens the data
 * sets, sets the locale and only then produces the pages.
 */
#include "relatorio_pdf.h"

#include <platform/report/pdf_renderer.h>
#include <platform/report/report_output.h>

#include <QElapsedTimer>
#include <QFileInfo>

namespace korva::materia_prima {

namespace {

void configurarPdf(report::Report& r, const OpcoesPdf& opcoes)
{
    r.setLocale(opcoes.locale);
}

} // namespace

ArquivoPdf::ArquivoPdf(const QString& arquivo)
    : arquivo_(arquivo), pdf_(std::make_unique<report::PdfRenderer>(arquivo, QFileInfo(arquivo).completeBaseName()))
{
    pdf_->open();
}

// Defined here because the header only forward-declares PdfRenderer, and unique_ptr needs the
// complete type to delete it.
ArquivoPdf::~ArquivoPdf() = default;

ResultadoPdf gerarRelatorioPdf(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p,
                               const QString& arquivo, const OpcoesPdf& opcoes)
{
    ArquivoPdf destino(arquivo);
    return gerarRelatorioPdf(db, estilo, p, destino, opcoes);
}

ResultadoPdf gerarRelatorioPdf(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p,
                               ArquivoPdf& destino, const OpcoesPdf& opcoes)
{
    ResultadoPdf resultado;
    ExecucaoRelatorio execucao(db, estilo, p);
    QElapsedTimer relogio;
    relogio.start();
    execucao.abrirExigindoDados();
    configurarPdf(execucao.relatorio(), opcoes);
    // The run's pages into the PDF writer, the way every page leaves.
    report::PageFollower seguir;
    // Without a progress callback seguir stays empty; with one, a count of 0 is not passed on.
    if (opcoes.progresso)
        seguir = [&opcoes](int feitas, int) {
            if (feitas > 0)
                opcoes.progresso(feitas);
            return true;
        };
    // Inside the lambda, destino is the PageRenderer it receives, hiding the ArquivoPdf parameter.
    resultado.paginas = report::producePages(
        [&execucao](report::PageRenderer& destino) { return execucao.renderizar(destino); }, destino.renderer(),
        seguir);
    // Reading the streamed analytic lines counts as query time.
    resultado.segundosConsulta = execucao.segundosConsulta();
    // The clock spans both phases: 5.0 s elapsed with 2.0 s of queries leaves 3.0 s, and a
    // negative difference becomes 0.
    resultado.segundosLayoutPdf = std::max(0.0, relogio.nsecsElapsed() / 1e9 - resultado.segundosConsulta);
    return resultado;
}

} // namespace korva::materia_prima
