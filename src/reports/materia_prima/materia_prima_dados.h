#pragma once

#include "resumo_por_prazo.h"

#include <platform/sql/database.h>
#include <platform/sql/dataset.h>
#include <platform/sql/query.h>

#include <QDate>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

namespace korva::materia_prima {

// The two styles of the report, numbered as the window's radio group.
enum class EstiloRelatorio { Analitico = 0, Sintetico = 1 };

// The parameters of one run of the raw-material report. Codes of 0 and the
// state "E" mean all.
struct ParametrosRelatorio {
    double codigoEmpresa = 0.0;
    QDate dataInicial;
    QDate dataFinal;
    double codigoFornecedor = 0.0;  // analytic only
    double idEspecieGado = 0.0;     // analytic only
    double cidade = 0.0;            // analytic only: the city's code (slaughter) / id (purchases)
    QString uf = QStringLiteral("E"); // analytic only
    double codigoProduto = 0.0;     // analytic only
};

// The data sets of the raw-material report and the statements that fill them,
// on the database object it is handed. A run of the report
// (ExecucaoRelatorio) is what puts them together for a style.
//
// Summary style ("Sintético"):
//   abrirSintetico(p)  opens Q_Relatorio, Q_Abate and Q_Compras, in this order;
//   when temDadosSinteticos(), GerarResumoPorPrazo(p, ranges) opens
//   Q_ValorPorPrazo and writes Q_ResumoPorPrazoPagamento (in memory only).
// Analytic style ("Analítico"):
//   abrirAnalitico(p)  opens Q_Analitico.
// Each data set is emptied before its statement runs; a database error
// (sql::SqlError) leaves the data sets opened before it as they are. The
// layouts read the columns by the names below, in capitals.
class MateriaPrimaDados {
public:
    explicit MateriaPrimaDados(sql::Database& database);

    void abrirSintetico(const ParametrosRelatorio& p);
    bool temDadosSinteticos() const { return !Q_Abate.isEmpty() || !Q_Compras.isEmpty(); }
    void GerarResumoPorPrazo(const ParametrosRelatorio& p, const QList<FaixaPrazo>& faixas);
    void abrirAnalitico(const ParametrosRelatorio& p);
    // The analytic statement with its parameters bound, for a caller that
    // steps through its rows (sql::RowStream, report::QueryPipeline) instead
    // of holding them in Q_Analitico.
    sql::Query consultaAnalitico(const ParametrosRelatorio& p);
    // The analytic lines for the report's pages (sql/q_analitico_paginas.sql):
    // the same lines in the same order, the columns the layout prints and
    // TIPO, without the sums and averages on every row (the layout adds them
    // up: TotaisAnaliticos::DoRelatorio). abrirAnaliticoPaginas reads them
    // into Q_Analitico.
    sql::Query consultaAnaliticoPaginas(const ParametrosRelatorio& p);
    void abrirAnaliticoPaginas(const ParametrosRelatorio& p);

    // Single statements, for callers that need only one of them.
    void abrirRelatorio(const ParametrosRelatorio& p);
    void abrirAbate(const ParametrosRelatorio& p);
    void abrirCompras(const ParametrosRelatorio& p);
    void abrirValorPorPrazo(const ParametrosRelatorio& p);

    // Q_Relatorio: P_EMPRESA, P_PERIODO, P_USUARIO (one row).
    sql::DataSet Q_Relatorio;
    // Q_Abate: ID_GRUPO_ESPECIE, DESCRICAO_GRUPO_ESPECIE, ID_GENERO, SEXO, DESCRICAO_GENERO,
    // CABECAS, PESO_VIVO, PESO_MORTO, PESO_BRUTO, QUEBRA_RENDIMENTO, PESO_CABECA, ARROBA_CABECA,
    // VALOR_TOTAL, VALOR_COMPRA_BRUTO, COMISSAO, VALOR_FRETE, VALOR_CABECA, VALOR_ARROBA,
    // VALOR_PESO, TIPO_NEGOCIACAO, TIPO_SEXO, TOTAL_CABECAS_SEXO, MEDIA_VALOR_CABECA_TOTAL_GERAL,
    // MEDIA_VALOR_ARROBA_TOTAL_GERAL, MEDIA_VALOR_KG_TOTAL_GERAL.
    sql::DataSet Q_Abate;
    // Q_Compras: SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_PRODUTO, QTDE_NOTA, PESO_NOTA,
    // VALOR_NOTA, QTDE_RECEPCAO, PESO_RECEPCAO, VALOR_RECEPCAO, QTDE_DIFERENCA, PESO_DIFERENCA,
    // VALOR_DIFERENCA.
    sql::DataSet Q_Compras;
    // Q_ValorPorPrazo: VALOR_ABATE, VALOR_COMPRA, VALOR_RESUMO, VALOR_TOTAL_ABATE,
    // VALOR_TOTAL_COMPRA, VALOR_TOTAL_RESUMO, PRAZO_MEDIO (longest term first).
    sql::DataSet Q_ValorPorPrazo;
    // Q_ResumoPorPrazoPagamento: see resumo_por_prazo.h.
    sql::DataSet Q_ResumoPorPrazoPagamento;
    // Q_Analitico: the 33 line columns, 13 sums per sex, 13 overall sums, QUEBRA and
    // six averages (see sql/q_analitico.sql).
    sql::DataSet Q_Analitico;

private:
    sql::DataSet abrir(const QString& instrucao, const ParametrosRelatorio& p, bool filtros);
    sql::Query consulta(const QString& instrucao, const ParametrosRelatorio& p, bool filtros);

    sql::Database* db_;
};

// A data set as JSON: an array of objects keyed by the column names (capitals),
// numbers as numbers, dates as ISO text ("YYYY-MM-DDTHH:MM:SS"), nulls as null.
QJsonArray paraJson(const sql::DataSet& ds);
// One row the same way: `nomes` the column names, `valores` the row's values.
QJsonObject linhaJson(const QStringList& nomes, const std::vector<QVariant>& valores);

} // namespace korva::materia_prima
