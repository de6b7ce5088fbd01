/*
 * Produces the report for a headless request, as a PDF file or as JSON. Every entry point opens a
 * session on the request's database and checks the company code before the report is run. The JSON
 * functions drive an ExecucaoRelatorio themselves: abrir() comes first, then the summary is taken
 * from dados() and the analytic rows from the stream of abrirLinhasAnaliticas(). The analytic JSON
 * can be built whole or passed on row by row.
 */
#include "relatorio_sem_janela.h"

#include "execucao_relatorio.h"

#include <data/query_helpers.h>
#include <data/suite_session.h>

#include <platform/sql/row_stream.h>

#include <QJsonDocument>

namespace korva::materia_prima {

// Format 'f' with no decimals keeps a long code readable: 1234567 is shown as such, not as
// 1.23457e+06.
EmpresaInexistente::EmpresaInexistente(double codigo)
    : korva::OptionError(QStringLiteral("a empresa %1 não existe").arg(codigo, 0, 'f', 0))
{
}

namespace {

// The chosen company must exist (0 means all companies), whatever the output.
void verificarEmpresa(sql::Database& db, const PedidoRelatorio& pedido)
{
    const double empresa = pedido.parametros.codigoEmpresa;
    // A null lookup result is taken as "no such company"; code 0 skips the lookup.
    if (empresa != 0
        && data::BuscaValor(db, QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                            QStringLiteral("CODIGO_EMPRESA"), QString(), empresa).isNull())
        throw EmpresaInexistente(empresa);
}

} // namespace

std::unique_ptr<data::SuiteSession> abrirSessao(const PedidoRelatorio& pedido)
{
    auto sessao = std::make_unique<data::SuiteSession>(pedido.url);
    verificarEmpresa(sessao->database(), pedido);
    if (pedido.empresaDaSessao() > 0)
        sessao->setCompany(pedido.empresaDaSessao());
    return sessao;
}

ResultadoPdf gerarRelatorioPdf(const PedidoRelatorio& pedido, const QString& arquivo, const OpcoesPdf& opcoes)
{
    // The file first: a folder that cannot take it fails before any query.
    ArquivoPdf destino(arquivo);
    // The report works on a reference to this session's database, so the session has to stay in
    // scope until the PDF is written.
    const auto sessao = abrirSessao(pedido);
    return gerarRelatorioPdf(sessao->database(), pedido.estilo, pedido.parametros, destino, opcoes);
}

QJsonObject dadosRelatorioJson(const PedidoRelatorio& pedido)
{
    data::SuiteSession sessao(pedido.url);
    verificarEmpresa(sessao.database(), pedido);
    ExecucaoRelatorio execucao(sessao.database(), pedido.estilo, pedido.parametros);
    // A summary period without data gives its empty data sets.
    execucao.abrir();
    QJsonObject saida;
    if (pedido.estilo == EstiloRelatorio::Analitico) {
        QJsonArray linhas;
        const auto fluxo = execucao.abrirLinhasAnaliticas();
        QStringList nomes;
        // linhaJson receives names and values as two parallel lists, so the names are gathered in
        // the stream's field order.
        for (const sql::FieldDef& f : fluxo->fields())
            nomes << f.name;
        std::vector<QVariant> valores;
        while (fluxo->next(valores))
            linhas.append(linhaJson(nomes, valores));
        saida.insert(QStringLiteral("Q_Analitico"), linhas);
        return saida;
    }
    const MateriaPrimaDados& dados = execucao.dados();
    saida.insert(QStringLiteral("Q_Relatorio"), paraJson(dados.Q_Relatorio));
    saida.insert(QStringLiteral("Q_Abate"), paraJson(dados.Q_Abate));
    saida.insert(QStringLiteral("Q_Compras"), paraJson(dados.Q_Compras));
    saida.insert(QStringLiteral("Q_ResumoPorPrazoPagamento"), paraJson(dados.Q_ResumoPorPrazoPagamento));
    return saida;
}

void escreverDadosRelatorioJson(const PedidoRelatorio& pedido, const std::function<void(const QByteArray&)>& saida)
{
    // Leaves before a session is opened here, because dadosRelatorioJson opens its own.
    if (pedido.estilo != EstiloRelatorio::Analitico) {
        saida(QJsonDocument(dadosRelatorioJson(pedido)).toJson(QJsonDocument::Indented));
        return;
    }
    data::SuiteSession sessao(pedido.url);
    verificarEmpresa(sessao.database(), pedido);
    ExecucaoRelatorio execucao(sessao.database(), pedido.estilo, pedido.parametros);
    execucao.abrir();
    const auto fluxo = execucao.abrirLinhasAnaliticas();
    sql::RowStream& linhas = *fluxo;
    QStringList nomes;
    for (const sql::FieldDef& f : linhas.fields())
        nomes << f.name;
    // {"Q_Analitico": [ row, row ... ]} with QJsonDocument's indentation: each
    // row is written as a document of its own, its lines moved in by two
    // levels (eight blanks).
    saida(QByteArrayLiteral("{\n    \"Q_Analitico\": ["));
    std::vector<QVariant> valores;
    QByteArray texto;
    bool primeira = true;
    while (linhas.next(valores)) {
        const QByteArray linha = QJsonDocument(linhaJson(nomes, valores)).toJson(QJsonDocument::Indented);
        texto.clear();
        // The comma goes before each row except the first, so the loop needn't know which row is
        // the last.
        texto += primeira ? QByteArrayLiteral("\n") : QByteArrayLiteral(",\n");
        primeira = false;
        qsizetype inicio = 0;
        while (inicio < linha.size()) {
            // JSON escapes line breaks inside strings, so each '\n' found here is layout. The
            // document's closing '\n' sets inicio to linha.size() and ends the loop, which leaves
            // no blank line: "{\n    \"A\": 1\n}\n" gives three indented lines.
            qsizetype fim = linha.indexOf('\n', inicio);
            if (fim < 0)
                fim = linha.size();
            if (inicio > 0)
                texto += '\n';
            texto += QByteArrayLiteral("        ");
            texto += QByteArrayView(linha).sliced(inicio, fim - inicio);
            inicio = fim + 1;
        }
        saida(texto);
    }
    // With no rows this directly follows the opening bracket, and the result is still a valid
    // empty array.
    saida(QByteArrayLiteral("\n    ]\n}\n"));
}

} // namespace korva::materia_prima
