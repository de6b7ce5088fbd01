#pragma once

#include "materia_prima_dados.h"
#include "rb_analitico.h"
#include "resumo_por_prazo.h"

#include <platform/error/error.h>

#include <QList>
#include <functional>
#include <memory>
#include <optional>

namespace korva::report {
class PageRenderer;
class Report;
}
namespace korva::sql {
class Database;
class RowStream;
}

namespace korva::materia_prima {

class RB_Relatorio;

// The summary style refuses a period without slaughter and without purchases.
class SemDadosNoPeriodo : public korva::Error {
public:
    static QString Mensagem();   // "Não Existem Dados para o Período Informado!"
    SemDadosNoPeriodo();
};

// A run stopped by its follower.
class ExecucaoInterrompida : public korva::Error {
public:
    ExecucaoInterrompida();
};

// How far a run has gone: handed to its follower after every statement and
// after every page laid out.
struct AndamentoExecucao {
    int consultas = 0;   // statements run so far
    int paginas = 0;     // pages laid out so far
};
// Follows a run; returning false stops it (ExecucaoInterrompida).
using AcompanharExecucao = std::function<bool(const AndamentoExecucao&)>;


// One run of the raw-material report, for every way it goes out: the report
// window (preview and printer), the PDF, the workbook and the JSON.
//
//   ExecucaoRelatorio run(db, estilo, p, opcoes);
//   if (!run.abrir()) ... no data for the period (summary only);
//   run.relatorio()          the laid-out report, header captions and logo
//                            included;
//   run.renderizar(sink)     its pages into a sink: the preview's store, a
//                            printer, the PDF writer (report::PageProducer);
//   run.dados()              the summary data sets (workbook, JSON);
//   run.abrirLinhasAnaliticas()  the analytic lines one at a time (workbook, JSON).
//
// Summary: Q_Relatorio, Q_Abate and Q_Compras are opened in this order; when
// both Q_Abate and Q_Compras are empty the period has no data; otherwise the
// payment-term summary is made over the ranges in force. Analytic: the
// header's captions (the filters' names from their table) and the session
// company's logo are read first; the lines are read from their statement as
// the pages are made, one at a time (each walk of the layout runs it again:
// the preview keeps its pages, so it walks once). The
// pages read the statement without the sums on every row
// (sql/q_analitico_paginas.sql) and add up their totals themselves; the
// workbook and the JSON read the full statement (abrirLinhasAnaliticas). An
// analytic period without lines is not "no data": its report is empty.
//
// Every statement runs on `db`; the logo is that of `db`'s session company.
// Raises sql::SqlError, report::ReportError, ExecucaoInterrompida.
class ExecucaoRelatorio {
public:
    struct Opcoes {
        // The payment-term ranges in force (the window's grid, saved or
        // not); none: the ranges table's, its five defaults written first
        // when it is empty.
        std::optional<QList<FaixaPrazo>> faixas;
        AcompanharExecucao acompanhar;
        // The analytic section and grand totals: added up by the layout over
        // the pages' statement (the default), or printed from the full
        // statement's sums on every row (the comparison of the two).
        TotaisAnaliticos totaisAnaliticos = TotaisAnaliticos::DoRelatorio;
    };

    ExecucaoRelatorio(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p, Opcoes opcoes);
    ExecucaoRelatorio(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p);
    ~ExecucaoRelatorio();
    ExecucaoRelatorio(const ExecucaoRelatorio&) = delete;
    ExecucaoRelatorio& operator=(const ExecucaoRelatorio&) = delete;

    EstiloRelatorio estilo() const { return estilo_; }
    const ParametrosRelatorio& parametros() const { return p_; }

    // Opens what the style needs; false when the period has no data (the
    // summary's rule). Called once.
    bool abrir();
    // abrir(), raising SemDadosNoPeriodo for a period without data.
    void abrirExigindoDados();

    // The laid-out report over the data opened (built on first use). Its
    // output settings are the caller's. Needs abrir() to have found data.
    report::Report& relatorio();
    // Lays the report out into `destino`, telling the follower after every
    // page; returns the page count.
    int renderizar(report::PageRenderer& destino);

    // The data sets opened (the summary's).
    const MateriaPrimaDados& dados() const { return dados_; }
    // The analytic header as read for this run.
    const CabecalhoAnalitico& cabecalho() const { return cabecalho_; }
    // The full analytic statement (sql/q_analitico.sql: every column, the
    // sums and averages on every row) with its parameters bound, opened: its
    // lines one at a time (the workbook, the JSON). The connection runs nothing
    // else while the stream is read.
    std::unique_ptr<sql::RowStream> abrirLinhasAnaliticas();

    // Seconds spent running statements and reading rows so far (the
    // analytic lines streamed into the layout included).
    double segundosConsulta() const;
    // The analytic lines the layout read in its last walk; 0 for the summary.
    long long linhasAnaliticasLidas() const;

private:
    class LinhasCronometradas;

    void passo();
    void abrirSintetico();
    void abrirAnalitico();
    QList<FaixaPrazo> faixasEmVigor();

    sql::Database& db_;
    EstiloRelatorio estilo_;
    ParametrosRelatorio p_;
    Opcoes opcoes_;
    MateriaPrimaDados dados_;
    CabecalhoAnalitico cabecalho_;
    AndamentoExecucao andamento_;
    bool aberto_ = false;
    bool temDados_ = false;
    double segundosAbertura_ = 0.0;
    std::unique_ptr<LinhasCronometradas> linhas_;
    std::unique_ptr<RB_Relatorio> rbRelatorio_;
    std::unique_ptr<RB_Analitico> rbAnalitico_;
};

} // namespace korva::materia_prima
