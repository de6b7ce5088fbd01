// korva-report data: the raw-material report's data sets as JSON.
#include "command.h"

#include <data/suite_session.h>
#include <reports/materia_prima/materia_prima_dados.h>
#include <reports/materia_prima/prazo_pagamento.h>

#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <cstdio>

namespace korva::cli {
namespace {

const QString kUsage = QStringLiteral(
    "data --db URL --style summary|analytic --company N --from YYYY-MM-DD --to YYYY-MM-DD "
    "[--supplier N --species N --city N --state UF --product N] --json");

QDate dateArg(const CommandArgs& a, const QString& name)
{
    const QString text = a.required(name);
    static const QRegularExpression iso(QStringLiteral("^\\d{4}-\\d{2}-\\d{2}$"));
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!iso.match(text).hasMatch() || !d.isValid())
        throw UsageError(QStringLiteral("--%1 deve ser uma data AAAA-MM-DD válida: %2").arg(name, text));
    return d;
}

// No one to ask on the command line: warnings go to stderr, questions are answered No.
class MensagensDaLinhaDeComando : public materia_prima::Mensagens {
public:
    void aviso(const QString& texto) override { std::fprintf(stderr, "%s\n", texto.toUtf8().constData()); }
    bool confirmacao(const QString&) override { return false; }
};

int runData(const QStringList& args, QTextStream& out)
{
    const CommandArgs a(args,
                        {QStringLiteral("db"), QStringLiteral("style"), QStringLiteral("company"), QStringLiteral("from"),
                         QStringLiteral("to"), QStringLiteral("supplier"), QStringLiteral("species"),
                         QStringLiteral("city"), QStringLiteral("state"), QStringLiteral("product")},
                        {QStringLiteral("json")});
    const QString url = a.required(QStringLiteral("db"));
    const QString style = a.required(QStringLiteral("style"));
    if (style != QLatin1String("summary") && style != QLatin1String("analytic"))
        throw UsageError(QStringLiteral("--style deve ser summary ou analytic: %1").arg(style));
    if (!a.has(QStringLiteral("company")))
        throw UsageError(QStringLiteral("falta a opção --company"));
    constexpr qint64 kMaxCode = 999999999;
    materia_prima::ParametrosRelatorio p;
    p.codigoEmpresa = double(a.integer(QStringLiteral("company"), 0, 0, kMaxCode));
    p.dataInicial = dateArg(a, QStringLiteral("from"));
    p.dataFinal = dateArg(a, QStringLiteral("to"));
    if (p.dataFinal < p.dataInicial)
        throw UsageError(QStringLiteral("--to não pode ser anterior a --from"));
    const bool analitico = style == QLatin1String("analytic");
    for (const char* filtro : {"supplier", "species", "city", "state", "product"})
        if (!analitico && a.has(QString::fromLatin1(filtro)))
            throw UsageError(QStringLiteral("--%1 vale só para --style analytic").arg(QString::fromLatin1(filtro)));
    p.codigoFornecedor = double(a.integer(QStringLiteral("supplier"), 0, 0, kMaxCode));
    p.idEspecieGado = double(a.integer(QStringLiteral("species"), 0, 0, kMaxCode));
    p.cidade = double(a.integer(QStringLiteral("city"), 0, 0, kMaxCode));
    p.codigoProduto = double(a.integer(QStringLiteral("product"), 0, 0, kMaxCode));
    p.uf = a.value(QStringLiteral("state"), QStringLiteral("E")).trimmed();
    static const QRegularExpression uf(QStringLiteral("^[A-Za-z]{1,2}$"));
    if (!uf.match(p.uf).hasMatch())
        throw UsageError(QStringLiteral("--state deve ser a sigla de um estado (ou E para todos): %1").arg(p.uf));
    if (!a.has(QStringLiteral("json")))
        throw UsageError(QStringLiteral("falta a opção --json (o único formato de saída)"));

    data::SuiteSession sessao(url);
    sql::Database& database = sessao.database();
    materia_prima::MateriaPrimaDados dados(database);
    QJsonObject saida;
    if (analitico) {
        dados.abrirAnalitico(p);
        saida.insert(QStringLiteral("Q_Analitico"), materia_prima::paraJson(dados.Q_Analitico));
    } else {
        dados.abrirSintetico(p);
        if (dados.temDadosSinteticos()) {
            // The ranges as stored, the defaults written when the table is empty.
            MensagensDaLinhaDeComando mensagens;
            materia_prima::PrazoPagamento prazos(database, mensagens);
            prazos.abrir();
            if (prazos.Q_PrazoPagamento().isEmpty())
                prazos.CriarFaixasPadrao();
            dados.GerarResumoPorPrazo(p, prazos.faixas());
        }
        saida.insert(QStringLiteral("Q_Relatorio"), materia_prima::paraJson(dados.Q_Relatorio));
        saida.insert(QStringLiteral("Q_Abate"), materia_prima::paraJson(dados.Q_Abate));
        saida.insert(QStringLiteral("Q_Compras"), materia_prima::paraJson(dados.Q_Compras));
        saida.insert(QStringLiteral("Q_ResumoPorPrazoPagamento"),
                     materia_prima::paraJson(dados.Q_ResumoPorPrazoPagamento));
    }
    out << QString::fromUtf8(QJsonDocument(saida).toJson(QJsonDocument::Indented));
    return 0;
}

const bool registered = registerCommand({QStringLiteral("data"), kUsage,
                                         QStringLiteral("os conjuntos de dados do relatório Matéria-Prima em JSON"),
                                         runData});

} // namespace
} // namespace korva::cli
