#pragma once

#include "relatorio_pdf.h"
#include "relatorio_sem_janela.h"

#include <platform/sql/database.h>
#include <platform/sql/dataset.h>

#include <QString>

namespace korva::sql { class RowStream; }
namespace korva::xlsx { class Workbook; }

namespace korva::materia_prima {

// The report's figures as a workbook a controller can check against the
// printed report: numbers as numbers with the layout's number formats, dates
// as dates, each sheet with a frozen header row and an autofilter, and below
// each table, after a blank row, the printed totals as SUBTOTAL formulas over
// its rows (they follow the autofilter) with their results stored.

// The analytic style: one sheet "Relatório" holding a column "Seção" (FÊMEAS
// ABATIDAS / MACHOS ABATIDOS / COMPRAS) and the printed detail columns in
// their printed order, under their printed captions; then a total row per
// section (caption in "Seção") and "Total". Returns the rows written.
int escreverPlanilhaAnalitica(xlsx::Workbook& planilha, const sql::DataSet& Q_Analitico);
// The same from the analytic statement stepped through (an open stream),
// holding one line at a time.
int escreverPlanilhaAnalitica(xlsx::Workbook& planilha, sql::RowStream& Q_Analitico);

// The summary style: one sheet per section — "Abate" (slaughter by sex and
// species), "Compras" (purchases by product) and "Resumo por Prazo" (the
// payment-term summary, with a column chart of how slaughter and purchases
// spread over the payment terms). Returns the rows written.
int escreverPlanilhaSintetica(xlsx::Workbook& planilha, const sql::DataSet& Q_Abate, const sql::DataSet& Q_Compras,
                              const sql::DataSet& Q_ResumoPorPrazoPagamento);

// The printed report's header as the workbook repeats it: the layout's title
// and its captions with what they show ("Empresa:", "1 - Frigorífico ...").
struct CabecalhoPlanilha {
    QString titulo;
    QList<std::pair<QString, QString>> textos;
};

// The header as the workbook's first sheet, "Cabeçalho" (the title, the
// report code, then one caption and its value a row), and as the document's
// properties (title; subject and comments: the captions and values). The
// tables keep their header row and autofilter on their sheets' first row.
void escreverCabecalhoPlanilha(xlsx::Workbook& planilha, const CabecalhoPlanilha& cabecalho);

struct ResultadoPlanilha {
    int linhas = 0;                  // rows written under the headers, all sheets
    double segundosConsulta = 0.0;   // opening the data sets (and the ranges); analytic: up to its first line
    double segundosPlanilha = 0.0;   // writing the workbook (analytic: reading the lines as they are written)
};

// The report's figures to a workbook without a window, the printed header
// first (escreverCabecalhoPlanilha), from the run of
// ExecucaoRelatorio (summary: SemDadosNoPeriodo for a period without
// slaughter and purchases, the ranges table's payment-term ranges; analytic:
// the lines streamed into the sheet, a header row alone for an empty
// period). The
// file is written whole or not at all. Raises sql::SqlError, xlsx::XlsxError,
// SemDadosNoPeriodo.
ResultadoPlanilha gerarRelatorioPlanilha(sql::Database& db, EstiloRelatorio estilo, const ParametrosRelatorio& p,
                                         const QString& arquivo);

// The same on the suite database of a headless request: opens a session,
// refuses a company code other than 0 that names no company
// (EmpresaInexistente) and makes the request's session company current.
ResultadoPlanilha gerarRelatorioPlanilha(const PedidoRelatorio& pedido, const QString& arquivo);

// The sheet names.
inline QString kPlanilhaCabecalho()
{
    return QStringLiteral("Cabeçalho");
}
inline QString kPlanilhaRelatorio()
{
    return QStringLiteral("Relatório");
}
inline QString kPlanilhaAbate()
{
    return QStringLiteral("Abate");
}
inline QString kPlanilhaCompras()
{
    return QStringLiteral("Compras");
}
inline QString kPlanilhaResumo()
{
    return QStringLiteral("Resumo por Prazo");
}

} // namespace korva::materia_prima
