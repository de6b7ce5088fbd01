#include "materia_prima_dados.h"
#include "instrucoes_sql.h"
#include "prazo_pagamento.h"

#include <platform/sql/query.h>

#include <QJsonArray>
#include <QJsonValue>
#include <cmath>

namespace korva::materia_prima {

MateriaPrimaDados::MateriaPrimaDados(sql::Database& database) : db_(&database)
{
    Q_ResumoPorPrazoPagamento = novoResumoPorPrazo();
}

sql::DataSet MateriaPrimaDados::abrir(const QString& instrucao, const ParametrosRelatorio& p, bool filtros)
{
    sql::Query q(*db_);
    q.setSql(instrucaoSql(instrucao));
    q.bindValue(QStringLiteral("CODIGO_EMPRESA"), p.codigoEmpresa);
    q.bindValue(QStringLiteral("DATA_INICIAL"), p.dataInicial);
    q.bindValue(QStringLiteral("DATA_FINAL"), p.dataFinal);
    if (filtros) {
        q.bindValue(QStringLiteral("CODIGO_FORNECEDOR"), p.codigoFornecedor);
        q.bindValue(QStringLiteral("ID_ESPECIE_GADO"), p.idEspecieGado);
        q.bindValue(QStringLiteral("CIDADE"), p.cidade);
        q.bindValue(QStringLiteral("UF"), p.uf.isNull() ? QStringLiteral("") : p.uf);
        q.bindValue(QStringLiteral("CODIGO_PRODUTO"), p.codigoProduto);
    }
    return q.open();
}

void MateriaPrimaDados::abrirRelatorio(const ParametrosRelatorio& p)
{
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
    Q_ResumoPorPrazoPagamento = novoResumoPorPrazo();
    abrirValorPorPrazo(p);
    Q_ResumoPorPrazoPagamento = materia_prima::GerarResumoPorPrazo(Q_ValorPorPrazo, faixas);
}

void MateriaPrimaDados::GerarResumoPorPrazo(const ParametrosRelatorio& p, Mensagens& mensagens)
{
    PrazoPagamento prazos(*db_, mensagens);
    prazos.abrir();
    if (prazos.Q_PrazoPagamento().isEmpty())
        prazos.CriarFaixasPadrao();
    GerarResumoPorPrazo(p, prazos.faixas());
    prazos.fechar();
}

void MateriaPrimaDados::abrirAnalitico(const ParametrosRelatorio& p)
{
    Q_Analitico = sql::DataSet();
    Q_Analitico = abrir(QStringLiteral("q_analitico"), p, true);
}

QJsonArray paraJson(const sql::DataSet& ds)
{
    QJsonArray linhas;
    const QStringList nomes = ds.fieldNames();
    for (int r = 0; r < ds.rowCount(); ++r) {
        QJsonObject o;
        for (int c = 0; c < ds.fieldCount(); ++c) {
            const QVariant v = ds.value(r, c);
            QJsonValue j;
            if (v.isNull()) {
                j = QJsonValue(QJsonValue::Null);
            } else {
                switch (v.typeId()) {
                case QMetaType::Double:
                case QMetaType::Float:
                case QMetaType::Int:
                case QMetaType::LongLong:
                case QMetaType::UInt:
                case QMetaType::ULongLong: {
                    const double d = v.toDouble();
                    j = std::isfinite(d) ? QJsonValue(d) : QJsonValue(QJsonValue::Null);
                    break;
                }
                case QMetaType::QDateTime:
                    j = v.toDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss"));
                    break;
                case QMetaType::QDate:
                    j = v.toDate().toString(Qt::ISODate);
                    break;
                case QMetaType::Bool:
                    j = v.toBool();
                    break;
                case QMetaType::QByteArray:
                    j = QString::fromLatin1(v.toByteArray().toBase64());
                    break;
                default:
                    j = v.toString();
                }
            }
            o.insert(nomes.at(c).toUpper(), j);
        }
        linhas.append(o);
    }
    return linhas;
}

} // namespace korva::materia_prima
