/*
 * Builds the queries of the raw-material report from named statement texts, binds the parameters
 * of the run to them, and either opens them into the public data sets or hands the query back for
 * the caller to step through. Both ways pass through consulta, the one place where parameters are
 * bound. The second half turns a data set, or a single row, into JSON through one value converter.
 * The object keeps only a pointer to the database, which therefore has to outlive it.
 */
#include "materia_prima_dados.h"
#include "instrucoes_sql.h"

#include <platform/sql/query.h>

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

namespace korva::materia_prima {

MateriaPrimaDados::MateriaPrimaDados(sql::Database& database) : db_(&database)
{
    // Starts from the same empty summary that GerarResumoPorPrazo goes back to at the beginning of
    // a run.
    Q_ResumoPorPrazoPagamento = novoResumoPorPrazo();
}

sql::DataSet MateriaPrimaDados::abrir(const QString& instrucao, const ParametrosRelatorio& p, bool filtros)
{
    return consulta(instrucao, p, filtros).open();
}

sql::Query MateriaPrimaDados::consultaAnalitico(const ParametrosRelatorio& p)
{
    return consulta(QStringLiteral("q_analitico"), p, true);
}

sql::Query MateriaPrimaDados::consultaAnaliticoPaginas(const ParametrosRelatorio& p)
{
    return consulta(QStringLiteral("q_analitico_paginas"), p, true);
}

sql::Query MateriaPrimaDados::consulta(const QString& instrucao, const ParametrosRelatorio& p, bool filtros)
{
    sql::Query q(*db_);
    q.setSql(instrucaoSql(instrucao));
    q.bindValue(QStringLiteral("CODIGO_EMPRESA"), p.codigoEmpresa);
    q.bindValue(QStringLiteral("DATA_INICIAL"), p.dataInicial);
    q.bindValue(QStringLiteral("DATA_FINAL"), p.dataFinal);
    // The summary statements are opened with filtros false, so these five values are bound for the
    // two analytic statements alone.
    if (filtros) {
        q.bindValue(QStringLiteral("CODIGO_FORNECEDOR"), p.codigoFornecedor);
        q.bindValue(QStringLiteral("ID_ESPECIE_GADO"), p.idEspecieGado);
        q.bindValue(QStringLiteral("CIDADE"), p.cidade);
        // A null QString is swapped for an empty one that is not null, so that the parameter is a
        // text in either case.
        q.bindValue(QStringLiteral("UF"), p.uf.isNull() ? QStringLiteral("") : p.uf);
        q.bindValue(QStringLiteral("CODIGO_PRODUTO"), p.codigoProduto);
    }
    return q;
}

void MateriaPrimaDados::abrirRelatorio(const ParametrosRelatorio& p)
{
    // Emptying the set first means that an error thrown by abrir leaves no rows of an earlier run
    // behind. The other methods that open a data set follow the same two steps.
    Q_Relatorio = sql::DataSet();
    Q_Relatorio = abrir(QStringLiteral("q_relatorio"), p, false);
}

void MateriaPrimaDados::abrirAbate(const ParametrosRelatorio& p)
{
    Q_Abate = sql::DataSet();
    Q_Abate = abrir(QStringLiteral("q_abate"), p, false);
}

void MateriaPrimaDados::abrirCompras(const ParametrosRelatorio& p)
{
    Q_Compras = sql::DataSet();
    Q_Compras = abrir(QStringLiteral("q_compras"), p, false);
}

void MateriaPrimaDados::abrirValorPorPrazo(const ParametrosRelatorio& p)
{
    Q_ValorPorPrazo = sql::DataSet();
    Q_ValorPorPrazo = abrir(QStringLiteral("q_valor_por_prazo"), p, false);
}

void MateriaPrimaDados::abrirSintetico(const ParametrosRelatorio& p)
{
    abrirRelatorio(p);
    abrirAbate(p);
    abrirCompras(p);
}

void MateriaPrimaDados::GerarResumoPorPrazo(const ParametrosRelatorio& p, const QList<FaixaPrazo>& faixas)
{
    // Reset before the statement runs, so an error in abrirValorPorPrazo leaves an empty summary
    // and not one made from earlier ranges.
    Q_ResumoPorPrazoPagamento = novoResumoPorPrazo();
    abrirValorPorPrazo(p);
    // The namespace has to be written out: inside this method the plain name finds the member,
    // which hides the free function.
    Q_ResumoPorPrazoPagamento = materia_prima::GerarResumoPorPrazo(Q_ValorPorPrazo, faixas);
}

void MateriaPrimaDados::abrirAnalitico(const ParametrosRelatorio& p)
{
    Q_Analitico = sql::DataSet();
    Q_Analitico = abrir(QStringLiteral("q_analitico"), p, true);
}

void MateriaPrimaDados::abrirAnaliticoPaginas(const ParametrosRelatorio& p)
{
    // Shares Q_Analitico with abrirAnalitico, so the method called last decides which columns the
    // set has.
    Q_Analitico = sql::DataSet();
    Q_Analitico = abrir(QStringLiteral("q_analitico_paginas"), p, true);
}

namespace {

QJsonValue valorJson(const QVariant& v)
{
    // Tested before the type, because a null variant can still carry one and would then convert to
    // 0 or to an empty text.
    if (v.isNull())
        return QJsonValue(QJsonValue::Null);
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        // JSON has no NaN or infinity, so these become null. Integers also pass through double,
        // which holds whole numbers exactly up to 2^53.
        const double d = v.toDouble();
        return std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
    }
    case QMetaType::QDateTime:
        // The fixed pattern leaves out milliseconds and any time zone.
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
    case QMetaType::QDate:
        return v.toDate().toString(Qt::ISODate);
    case QMetaType::Bool:
        return v.toBool();
    case QMetaType::QByteArray:
        return QString::fromLatin1(v.toByteArray().toBase64());
    default:
        return v.toString();
    }
}

} // namespace

QJsonObject linhaJson(const QStringList& nomes, const std::vector<QVariant>& valores)
{
    QJsonObject o;
    // Stops at the shorter of the two lists. Names that differ only in case meet in one key, and
    // the later column wins.
    for (int c = 0; c < nomes.size() && size_t(c) < valores.size(); ++c)
        o.insert(nomes.at(c).toUpper(), valorJson(valores[size_t(c)]));
    return o;
}

QJsonArray paraJson(const sql::DataSet& ds)
{
    QJsonArray linhas;
    const QStringList nomes = ds.fieldNames();
    for (int r = 0; r < ds.rowCount(); ++r)
        linhas.append(linhaJson(nomes, ds.row(r)));
    return linhas;
}

} // namespace korva::materia_prima
