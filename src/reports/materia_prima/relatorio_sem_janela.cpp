#include "relatorio_sem_janela.h"

#include <data/query_helpers.h>
#include <data/suite_session.h>


namespace korva::materia_prima {

EmpresaInexistente::EmpresaInexistente(double codigo)
    : std::runtime_error(QStringLiteral("a empresa %1 não existe").arg(codigo).toStdString())
{
}

ResultadoPdf gerarRelatorioPdf(const PedidoRelatorio& pedido, const QString& arquivo, const OpcoesPdf& opcoes)
{
    data::SuiteSession sessao(pedido.url);
    const double empresa = pedido.parametros.codigoEmpresa;
    if (empresa != 0
        && data::BuscaValor(sessao.database(), QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("CODIGO_EMPRESA"),
                            QStringLiteral("CODIGO_EMPRESA"), QString(), empresa).isNull())
        throw EmpresaInexistente(empresa);
    if (pedido.empresaDaSessao() > 0)
        sessao.setCompany(pedido.empresaDaSessao());
    return gerarRelatorioPdf(sessao.database(), pedido.estilo, pedido.parametros, arquivo, opcoes);
}

QJsonObject dadosRelatorioJson(const PedidoRelatorio& pedido)
{
    data::SuiteSession sessao(pedido.url);
    MateriaPrimaDados dados(sessao.database());
    const ParametrosRelatorio& p = pedido.parametros;
    QJsonObject saida;
    dados.abrir(pedido.estilo, p);
    if (pedido.estilo == EstiloRelatorio::Analitico) {
        saida.insert(QStringLiteral("Q_Analitico"), paraJson(dados.Q_Analitico));
        return saida;
    }
    saida.insert(QStringLiteral("Q_Relatorio"), paraJson(dados.Q_Relatorio));
    saida.insert(QStringLiteral("Q_Abate"), paraJson(dados.Q_Abate));
    saida.insert(QStringLiteral("Q_Compras"), paraJson(dados.Q_Compras));
    saida.insert(QStringLiteral("Q_ResumoPorPrazoPagamento"), paraJson(dados.Q_ResumoPorPrazoPagamento));
    return saida;
}

} // namespace korva::materia_prima
