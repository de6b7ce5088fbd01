/*
 * Carries one report run from opening its data to handing out pages or lines. abrir() comes first
 * and takes the summary or the analytic path; relatorio() then builds the matching layout once,
 * and renderizar() sends its pages to a sink. The counts in andamento_ are shared by the opening
 * steps and the page loop, and passo() shows them to the follower at each stage, ending the run by
 * exception when it declines. Query time is gathered from the opening steps and from the analytic
 * pipeline.
 */
#include "execucao_relatorio.h"

#include "legendas_analitico.h"
#include "mensagens.h"
#include "prazo_pagamento.h"
#include "rb_relatorio.h"

#include <platform/report/page_renderer.h>
#include <platform/report/query_pipeline.h>
#include <platform/report/report_output.h>
#include <platform/sql/row_stream.h>

#include <QElapsedTimer>

namespace korva::materia_prima {

QString SemDadosNoPeriodo::Mensagem()
{
    return QStringLiteral("Não Existem Dados para o Período Informado!");
}

SemDadosNoPeriodo::SemDadosNoPeriodo() : korva::Error(korva::ErrorKind::NoData, Mensagem()) {}

ExecucaoInterrompida::ExecucaoInterrompida() : korva::Error(korva::ErrorKind::Report, QStringLiteral("O relatório foi interrompido.")) {}

// The analytic lines streamed from their statement into the layout, with the
// time spent reading them.
class ExecucaoRelatorio::LinhasCronometradas : public report::QueryPipeline {
public:
    using QueryPipeline::QueryPipeline;
    // Summed over every walk of the layout and not reset by restart(), so a second walk adds to
    // the first.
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
        // Timed row by row, so the layout work between two fetches stays out of the sum.
        segundos += t.nsecsElapsed() / 1e9;
        return ok;
    }
};

namespace {

// Passes pages on and tells the follower after each one.
class PaginasAcompanhadas : public report::PageRenderer {
public:
    // Both arguments are kept as references and must outlive this object.
    PaginasAcompanhadas(report::PageRenderer& destino, const std::function<void()>& aposPagina)
        : destino_(destino), aposPagina_(aposPagina) {}
    void begin(const report::PageSetup& setup) override { destino_.begin(setup); }
    void renderPage(const report::Page& page) override
    {
        // The page reaches the sink before the follower is told, so a run stopped at its third
        // page has already delivered three.
        destino_.renderPage(page);
        ++paginas;
        aposPagina_();
    }
    void end() override { destino_.end(); }
    int paginas = 0;

private:
    report::PageRenderer& destino_;
    const std::function<void()>& aposPagina_;
};

} // namespace

ExecucaoRelatorio::ExecucaoRelatorio(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p,
                                     Opcoes opcoes)
    : db_(db), estilo_(estilo), p_(p), opcoes_(std::move(opcoes)), dados_(db)
{
}

ExecucaoRelatorio::ExecucaoRelatorio(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p)
    : ExecucaoRelatorio(db, estilo, p, Opcoes{})
{
}

// Defined here because the header only declares LinhasCronometradas and RB_Relatorio, and
// unique_ptr needs the complete types to delete them.
ExecucaoRelatorio::~ExecucaoRelatorio() = default;

// Without a follower this does nothing. The exception passes through whatever called it, including
// a rendering under way.
void ExecucaoRelatorio::passo()
{
    if (opcoes_.acompanhar && !opcoes_.acompanhar(andamento_))
        throw ExecucaoInterrompida();
}

bool ExecucaoRelatorio::abrir()
{
    if (aberto_)
        return temDados_;
    // Set before any statement runs, so the data is opened at most once: later calls return the
    // stored answer.
    aberto_ = true;
    QElapsedTimer relogio;
    relogio.start();
    if (estilo_ == EstiloRelatorio::Sintetico)
        abrirSintetico();
    else
        abrirAnalitico();
    segundosAbertura_ = relogio.nsecsElapsed() / 1e9;
    return temDados_;
}

void ExecucaoRelatorio::abrirExigindoDados()
{
    if (!abrir())
        throw SemDadosNoPeriodo();
}

QList<FaixaPrazo> ExecucaoRelatorio::faixasEmVigor()
{
    // A list that was given wins even when it is empty; the table is consulted only when the
    // option is unset.
    if (opcoes_.faixas)
        return *opcoes_.faixas;
    // As the window shows them when it opens: read from the table, the five
    // defaults written first when it is empty (nothing is asked here).
    MensagensSemJanela mensagens;
    PrazoPagamento prazos(db_, mensagens);
    prazos.abrir();
    if (prazos.Q_PrazoPagamento().isEmpty())
        prazos.CriarFaixasPadrao();
    QList<FaixaPrazo> faixas = prazos.faixas();
    prazos.fechar();
    return faixas;
}

// The follower sees 0, 1, 2, 3 and 4 statements when there is data. Without data it sees 0, 1 and
// 2, since the method returns before the next step.
void ExecucaoRelatorio::abrirSintetico()
{
    passo();
    dados_.abrirRelatorio(p_);
    ++andamento_.consultas;
    passo();
    dados_.abrirAbate(p_);
    ++andamento_.consultas;
    passo();
    dados_.abrirCompras(p_);
    ++andamento_.consultas;
    temDados_ = dados_.temDadosSinteticos();
    if (!temDados_)
        return;
    passo();
    dados_.GerarResumoPorPrazo(p_, faixasEmVigor());
    ++andamento_.consultas;
    passo();
}

void ExecucaoRelatorio::abrirAnalitico()
{
    // The header first: while the lines stream, the connection runs nothing else.
    passo();
    cabecalho_ = cabecalhoAnaliticoDoBanco(db_, p_);
    ++andamento_.consultas;
    // Set without looking at a single line, as the lines are read only when the layout is walked.
    temDados_ = true;
    passo();
}

report::Report& ExecucaoRelatorio::relatorio()
{
    if (!aberto_ || !temDados_)
        throw report::ReportError(QStringLiteral("O relatório não tem dados abertos para mostrar."));
    if (estilo_ == EstiloRelatorio::Sintetico) {
        if (!rbRelatorio_)
            rbRelatorio_ = std::make_unique<RB_Relatorio>(dados_.Q_Relatorio, dados_.Q_Abate, dados_.Q_Compras,
                                                          dados_.Q_ResumoPorPrazoPagamento);
        return rbRelatorio_->report();
    }
    if (!rbAnalitico_) {
        // The same choice goes to the layout and to the statement, and the two must agree: totals
        // printed from the rows need the statement that carries them.
        const TotaisAnaliticos totais = opcoes_.totaisAnaliticos;
        rbAnalitico_ = std::make_unique<RB_Analitico>(dados_.Q_Analitico, cabecalho_, totais);
        linhas_ = std::make_unique<LinhasCronometradas>(totais == TotaisAnaliticos::DoRelatorio
                                                            ? dados_.consultaAnaliticoPaginas(p_)
                                                            : dados_.consultaAnalitico(p_));
        // The report gets a plain pointer while linhas_ keeps ownership. rbAnalitico_ is declared
        // after linhas_, so it is destroyed first and its report does not outlive the pipeline.
        rbAnalitico_->report().setPipeline(linhas_.get());
    }
    return rbAnalitico_->report();
}

int ExecucaoRelatorio::renderizar(report::PageRenderer& destino)
{
    report::Report& r = relatorio();
    // Held in a named std::function because PaginasAcompanhadas keeps a reference to it; a lambda
    // passed directly would become a temporary gone before the first page.
    const std::function<void()> aposPagina = [this] {
        ++andamento_.paginas;
        passo();
    };
    PaginasAcompanhadas acompanhadas(destino, aposPagina);
    return report::renderReport(r, acompanhadas);
}

std::unique_ptr<sql::RowStream> ExecucaoRelatorio::abrirLinhasAnaliticas()
{
    QElapsedTimer relogio;
    relogio.start();
    auto linhas = std::make_unique<sql::RowStream>(dados_.consultaAnalitico(p_));
    linhas->open();
    ++andamento_.consultas;
    // Added to the time abrir() stored by plain assignment, so abrir() has to come first for both
    // to count. Reading the returned stream is not timed here.
    segundosAbertura_ += relogio.nsecsElapsed() / 1e9;
    passo();
    return linhas;
}

long long ExecucaoRelatorio::linhasAnaliticasLidas() const
{
    // Also 0 for an analytic run until relatorio() has created the pipeline.
    return linhas_ ? linhas_->rowsRead() : 0;
}

double ExecucaoRelatorio::segundosConsulta() const
{
    // With 0.4 s of opening and 1.5 s of streamed reading this gives 1.9.
    return segundosAbertura_ + (linhas_ ? linhas_->segundos : 0.0);
}

} // namespace korva::materia_prima
