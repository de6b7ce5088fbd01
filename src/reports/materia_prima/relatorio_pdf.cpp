#include "relatorio_pdf.h"

#include "legendas_analitico.h"
#include "rb_analitico.h"
#include "rb_relatorio.h"

#include <platform/report/pdf_renderer.h>
#include <platform/report/query_pipeline.h>
#include <platform/report/report_output.h>

#include <QElapsedTimer>
#include <QFileInfo>

namespace korva::materia_prima {

QString SemDadosNoPeriodo::Mensagem()
{
    return QStringLiteral("Não Existem Dados para o Período Informado!");
}

SemDadosNoPeriodo::SemDadosNoPeriodo() : std::runtime_error(Mensagem().toStdString()) {}

namespace {

// Passes pages on to the PDF and reports the count after each one.
class RenderizadorComProgresso : public report::PageRenderer {
public:
    RenderizadorComProgresso(report::PageRenderer& destino, const std::function<void(int)>& progresso)
        : destino_(destino), progresso_(progresso) {}
    void begin(const report::PageSetup& setup) override { destino_.begin(setup); }
    void renderPage(const report::Page& page) override
    {
        destino_.renderPage(page);
        ++paginas_;
        if (progresso_)
            progresso_(paginas_);
    }
    void end() override { destino_.end(); }

private:
    report::PageRenderer& destino_;
    const std::function<void(int)>& progresso_;
    int paginas_ = 0;
};

// The analytic rows streamed from their statement, with the time spent
// reading them.
class LinhasCronometradas : public report::QueryPipeline {
public:
    using QueryPipeline::QueryPipeline;
    double segundos = 0.0;

protected:
    void restart() override
    {
        QElapsedTimer t;
        t.start();
        QueryPipeline::restart();
        segundos += t.nsecsElapsed() / 1e9;
    }
    bool fetch(std::vector<QVariant>& row) override
    {
        QElapsedTimer t;
        t.start();
        const bool ok = QueryPipeline::fetch(row);
        segundos += t.nsecsElapsed() / 1e9;
        return ok;
    }
};

int renderizar(report::Report& r, report::PdfRenderer& pdf, const QString& arquivo, const OpcoesPdf& opcoes)
{
    r.setLocale(opcoes.locale);
    report::ReportOutput& saida = r.output();
    saida.setDeviceType(report::DeviceType::PdfFile);
    saida.setFileName(arquivo);
    RenderizadorComProgresso comProgresso(pdf, opcoes.progresso);
    return report::renderReport(r, comProgresso);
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
    const QString& arquivo = destino.arquivo();
    ResultadoPdf resultado;
    QElapsedTimer relogio;
    relogio.start();
    MateriaPrimaDados dados(db);

    if (estilo == EstiloRelatorio::Sintetico) {
        dados.abrir(estilo, p);
        if (!dados.temDadosSinteticos())
            throw SemDadosNoPeriodo();
        resultado.segundosConsulta = relogio.nsecsElapsed() / 1e9;

        relogio.restart();
        RB_Relatorio rb(dados.Q_Relatorio, dados.Q_Abate, dados.Q_Compras, dados.Q_ResumoPorPrazoPagamento);
        resultado.paginas = renderizar(rb.report(), destino.renderer(), arquivo, opcoes);
    } else {
        // The header's captions and logo first; then the rows stream from
        // the statement into the layout as the pages are made, so memory does
        // not grow with the period (the connection runs nothing else
        // meanwhile). The time spent reading rows counts as query time.
        const CabecalhoAnalitico cabecalho = cabecalhoAnaliticoDoBanco(db, p);
        const double cabecalhoSegundos = relogio.nsecsElapsed() / 1e9;
        relogio.restart();
        LinhasCronometradas linhas(dados.consultaAnalitico(p));
        RB_Analitico rb(dados.Q_Analitico, cabecalho);
        rb.report().setPipeline(&linhas);
        resultado.paginas = renderizar(rb.report(), destino.renderer(), arquivo, opcoes);
        resultado.segundosConsulta = cabecalhoSegundos + linhas.segundos;
        resultado.segundosLayoutPdf = std::max(0.0, relogio.nsecsElapsed() / 1e9 - linhas.segundos);
        return resultado;
    }
    resultado.segundosLayoutPdf = relogio.nsecsElapsed() / 1e9;
    return resultado;
}

} // namespace korva::materia_prima
