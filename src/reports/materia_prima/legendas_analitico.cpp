#include "legendas_analitico.h"

#include <data/query_helpers.h>

#include <QLocale>

namespace korva::materia_prima {

namespace {

QString kTodas()
{
    return QStringLiteral("<Todas>");
}
QString kTodos()
{
    return QStringLiteral("<Todos>");
}

QString numeroCurto(double v)
{
    return QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
}

// The value label of a code filter: the *all* text for 0, otherwise the name
// found (empty when none).
QString rotuloFiltro(double codigo, const QString& todos, const BuscarNome& buscar, const char* tabela,
                     const char* coluna, const char* chave)
{
    if (codigo == 0)
        return todos;
    const QVariant nome = buscar(QString::fromLatin1(tabela), QString::fromLatin1(coluna), QString::fromLatin1(chave), codigo);
    return nome.isNull() ? QString() : nome.toString();
}

} // namespace

QString rotuloEmpresaLista(double codigo, const QString& razaoSocial)
{
    if (codigo == 0)
        return QStringLiteral("< Todas >");
    QString prefixo = numeroCurto(codigo);
    prefixo = prefixo.size() >= 2 ? prefixo.left(2) : prefixo.rightJustified(2, QLatin1Char('0'));
    return QStringLiteral("(") + prefixo + QStringLiteral(") - ") + razaoSocial;
}

QString textoPeriodo(const QDate& inicial, const QDate& final_)
{
    const QString f = QStringLiteral("dd/MM/yyyy");
    return inicial.toString(f) + QStringLiteral(" a ") + final_.toString(f);
}

QString textoProdutos(double codigo, const QString& rotuloProduto)
{
    if (codigo > 0)
        return numeroCurto(codigo) + QStringLiteral(" - ") + rotuloProduto;
    return rotuloProduto;
}

LegendasAnalitico montarLegendasAnalitico(const ParametrosRelatorio& p, const BuscarNome& buscar)
{
    LegendasAnalitico l;
    if (p.codigoEmpresa == 0) {
        l.ppEmpresa = rotuloEmpresaLista(0, {});
    } else {
        const QVariant nome = buscar(QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                     QStringLiteral("CODIGO_EMPRESA"), p.codigoEmpresa);
        // A company missing from the list shows nothing in the window's combo box.
        l.ppEmpresa = nome.isNull() ? QString() : rotuloEmpresaLista(p.codigoEmpresa, nome.toString());
    }
    l.ppPeriodo = textoPeriodo(p.dataInicial, p.dataFinal);
    l.ppFornecedor = rotuloFiltro(p.codigoFornecedor, kTodos(), buscar, "KORVA_MAT.FORNECEDOR", "RAZAO_SOCIAL",
                                  "CODIGO_FORNECEDOR");
    l.ppEspecie = rotuloFiltro(p.idEspecieGado, kTodas(), buscar, "KORVA_PEC.ESPECIE_GADO", "DESCRICAO", "ID_ESPECIE_GADO");
    l.ppMunicipio = rotuloFiltro(p.cidade, kTodos(), buscar, "korva_fin.cidade", "DESCRICAO", "codigo");
    l.ppUF = (p.uf.isEmpty() || p.uf.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0) ? kTodos() : p.uf;
    const QString produto = rotuloFiltro(p.codigoProduto, kTodos(), buscar, "KORVA_VEN.PRODUTO", "DESCRICAO", "CODIGO_PRODUTO");
    l.ppProdutos = textoProdutos(p.codigoProduto, produto);
    return l;
}

LegendasAnalitico legendasAnaliticoDoBanco(sql::Database& db, const ParametrosRelatorio& p)
{
    return montarLegendasAnalitico(p, [&db](const QString& tabela, const QString& coluna, const QString& chave, double codigo) {
        return data::BuscaValor(db, tabela, coluna, chave, QString(), QVariant(codigo));
    });
}

CabecalhoAnalitico cabecalhoAnaliticoDoBanco(sql::Database& db, const ParametrosRelatorio& p)
{
    return {legendasAnaliticoDoBanco(db, p), data::LogotipoEmpresa(db)};
}

} // namespace korva::materia_prima
