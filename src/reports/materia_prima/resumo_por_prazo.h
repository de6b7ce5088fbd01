#pragma once

#include <platform/sql/dataset.h>

#include <QList>
#include <QString>

namespace korva::materia_prima {

// One payment-term range as it stands in the ranges grid: terms in days,
// both ends included.
struct FaixaPrazo {
    QString descricao;
    double valorInicial = 0.0;
    double valorFinal = 0.0;
};

// Rounds to the nearest whole number, halves to the even neighbour
// (12.5 -> 12, 13.5 -> 14, -2.5 -> -2).
double arredondarPar(double valor);

// An empty Q_ResumoPorPrazoPagamento: the columns ORDEM, DESCRICAO,
// VALOR_ABATE, VALOR_COMPRA, PERCENTUAL_ABATE, PERCENTUAL_COMPRA,
// VALOR_RESUMO, PERCENTUAL_RESUMO, no rows.
sql::DataSet novoResumoPorPrazo();

// Distributes the amounts per payment term (the rows of Q_ValorPorPrazo:
// VALOR_ABATE, VALOR_COMPRA, VALOR_RESUMO, the grand totals VALOR_TOTAL_ABATE,
// VALOR_TOTAL_COMPRA, VALOR_TOTAL_RESUMO repeated on every row, and
// PRAZO_MEDIO) over the ranges and returns Q_ResumoPorPrazoPagamento, one row
// per range in ascending ORDEM.
//
// The ranges are taken in order of their start (a stable sort, so a grid whose
// unsaved rows are out of order still numbers them 1 = lowest start). Terms
// and range ends are compared as whole numbers (halves to even). Each term
// goes to the highest range that holds it; a term that lies in no range (above
// the highest end, below the lowest start or in a gap) is passed over, while
// the grand totals still include it. Percentages are SA / TA x 100 rounded
// (halves to even) for every range but the lowest, which takes 100 minus the
// others; a range with no positive amount gets 0. No ranges: no rows.
sql::DataSet GerarResumoPorPrazo(const sql::DataSet& valorPorPrazo, const QList<FaixaPrazo>& faixas);

} // namespace korva::materia_prima
