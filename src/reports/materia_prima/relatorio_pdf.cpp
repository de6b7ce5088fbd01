#include "relatorio_pdf.h"

#include <platform/report/pdf_renderer.h>
#include <platform/report/report_output.h>

#include <QElapsedTimer>
#include <QFileInfo>

namespace korva::materia_prima {

namespace {

void configurarPdf(report::Report& r, const QString& arquivo, const OpcoesPdf& opcoes)
{
    r.setLocale(opcoes.locale);
    report::ReportOutput& saida = r.output();
    saida.setDeviceType(report::DeviceType::PdfFile);
    saida.setFileName(arquivo);
}

} // namespace

ArquivoPdf::ArquivoPdf(const QString& arquivo)
    : arquivo_(arquivo), pdf_(std::make_unique<report::PdfRenderer>(arquivo, QFileInfo(arquivo).completeBaseName()))
{
    pdf_->open();
}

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
    ExecucaoRelatorio::Opcoes o;
    o.acompanhar = [&opcoes, &resultado](const AndamentoExecucao& a) {
        if (a.paginas > resultado.paginas) {
            resultado.paginas = a.paginas;
            if (opcoes.progresso)
                opcoes.progresso(a.paginas);
        }
        return true;
    };
    ExecucaoRelatorio execucao(db, estilo, p, std::move(o));
    QElapsedTimer relogio;
    relogio.start();
    execucao.abrirExigindoDados();
    configurarPdf(execucao.relatorio(), destino.arquivo(), opcoes);
    resultado.paginas = execucao.renderizar(destino.renderer());
    // Reading the streamed analytic lines counts as query time.
    resultado.segundosConsulta = execucao.segundosConsulta();
    resultado.segundosLayoutPdf = std::max(0.0, relogio.nsecsElapsed() / 1e9 - resultado.segundosConsulta);
    return resultado;
}

} // namespace korva::materia_prima
