#include "relatorio_sem_janela.h"

#include <data/query_helpers.h>
#include <data/suite_session.h>

#include <QLocale>

namespace korva::materia_prima {

EmpresaInexistente::EmpresaInexistente(double codigo)
    : std::runtime_error(QStringLiteral("a empresa %1 não existe").arg(codigo, 0, 'f', 0).toStdString())
{
}

ResultadoPdf gerarRelatorioPdf(const PedidoRelatorio& pedido, const QString& arquivo, const OpcoesPdf& opcoes)
{
    // The file first: a folder that cannot take it fails before any query.
    ArquivoPdf destino(arquivo);
    data::SuiteSession sessao(pedido.url);
    const double empresa = pedido.parametros.codigoEmpresa;
    if (empresa != 0
        && data::BuscaValor(sessao.database(), QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                            QStringLiteral("CODIGO_EMPRESA"), QString(), empresa).isNull())
        throw EmpresaInexistente(empresa);
    if (pedido.empresaDaSessao() > 0)
        sessao.setCompany(pedido.empresaDaSessao());
    return gerarRelatorioPdf(sessao.database(), pedido.estilo, pedido.parametros, destino, opcoes);
}

QJsonObject dadosRelatorioJson(const PedidoRelatorio& pedido)
{
    data::SuiteSession sessao(pedido.url);
    MateriaPrimaDados dados(sessao.database());
    const ParametrosRelatorio& p = pedido.parametros;
    QJsonObject saida;
    if (pedido.estilo == EstiloRelatorio::Analitico) {
        dados.abrirAnalitico(p);
        saida.insert(QStringLiteral("Q_Analitico"), paraJson(dados.Q_Analitico));
        return saida;
    }
    dados.abrirSintetico(p);
    if (dados.temDadosSinteticos()) {
        MensagensSemJanela mensagens;
        dados.GerarResumoPorPrazo(p, mensagens);
    }
    saida.insert(QStringLiteral("Q_Relatorio"), paraJson(dados.Q_Relatorio));
    saida.insert(QStringLiteral("Q_Abate"), paraJson(dados.Q_Abate));
    saida.insert(QStringLiteral("Q_Compras"), paraJson(dados.Q_Compras));
    saida.insert(QStringLiteral("Q_ResumoPorPrazoPagamento"), paraJson(dados.Q_ResumoPorPrazoPagamento));
    return saida;
}

} // namespace korva::materia_prima
