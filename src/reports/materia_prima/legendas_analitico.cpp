/*
 * Builds the caption texts of the analytic report from its parameters. The functions that format
 * or choose a text take a BuscarNome callback for names, and the "DoBanco" variants supply one
 * that queries the database. Code 0 means no filter and yields a fixed text without a look-up.
 */
#include "legendas_analitico.h"

#include <data/query_helpers.h>
#include <platform/sql/dataset.h>

#include <QLocale>

namespace korva::materia_prima {

namespace {

QString kTodos()
{
    return QStringLiteral("<Todos>");
}

// The callback holds a reference to db, so it must not outlive the connection; here it is used
// within the call that creates it.
BuscarNome buscaNoBanco(sql::Database& db)
{
    return [&db](const QString& tabela, const QString& coluna, const QString& chave, double codigo) {
        return data::BuscaValor(db, tabela, coluna, chave, QString(), QVariant(codigo));
    };
}

// Fixed notation in the C locale: 12.0 gives "12" and 12.5 gives "12.5", with no grouping and no
// exponent for large codes.
QString numeroCurto(double v)
{
    return QLocale::c().toString(v, 'f', QLocale::FloatingPointShortest);
}

} // namespace

const OrigemFiltro& origemFiltro(FiltroAnalitico filtro)
{
    // Indexed by the enum's numeric value, so the rows must stay in the order of FiltroAnalitico:
    // Fornecedor, Especie, Municipio, Produto.
    static constexpr OrigemFiltro kOrigens[] = {
        {"KORVA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", "<Todos>"},
        {"KORVA_PEC.ESPECIE_GADO", "DESCRICAO", "ID_ESPECIE_GADO", "<Todas>"},
        {"korva_fin.cidade", "DESCRICAO", "codigo", "<Todos>"},
        {"KORVA_VEN.PRODUTO", "DESCRICAO", "CODIGO_PRODUTO", "<Todos>"},
    };
    return kOrigens[static_cast<int>(filtro)];
}

QString legendaFiltro(FiltroAnalitico filtro, double codigo, const BuscarNome& buscar)
{
    const OrigemFiltro& o = origemFiltro(filtro);
    if (codigo == 0)
        return QString::fromUtf8(o.todos);
    const QVariant nome = buscar(QString::fromLatin1(o.tabela), QString::fromLatin1(o.colunaNome),
                                 QString::fromLatin1(o.chave), codigo);
    return nome.isNull() ? QString() : sql::DataSet::toText(nome);
}

QString legendaFiltroDoBanco(sql::Database& db, FiltroAnalitico filtro, double codigo)
{
    return legendaFiltro(filtro, codigo, buscaNoBanco(db));
}

QString rotuloEmpresaLista(double codigo, const QString& razaoSocial)
{
    if (codigo == 0)
        return QStringLiteral("< Todas >");
    QString prefixo = numeroCurto(codigo);
    // Code 7 becomes "(07) - ", 12 stays "(12) - " and 123 is cut to "(12) - ".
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
    // For code 5 with the name X this gives "5 - X"; if no name was found the label is empty and
    // "5 - " remains.
    if (codigo > 0)
        return numeroCurto(codigo) + QStringLiteral(" - ") + rotuloProduto;
    return rotuloProduto;
}

LegendasAnalitico montarLegendasAnalitico(const ParametrosRelatorio& p, const BuscarNome& buscar)
{
    LegendasAnalitico l;
    // The company does not use legendaFiltro because its caption carries the code as well as the
    // name.
    if (p.codigoEmpresa == 0) {
        l.ppEmpresa = rotuloEmpresaLista(0, {});
    } else {
        const QVariant nome = buscar(QStringLiteral("KORVA_FIS.EMPRESA"), QStringLiteral("RAZAO_SOCIAL"),
                                     QStringLiteral("CODIGO_EMPRESA"), p.codigoEmpresa);
        // A company missing from the list shows nothing in the window's combo box.
        l.ppEmpresa = nome.isNull() ? QString() : rotuloEmpresaLista(p.codigoEmpresa, nome.toString());
    }
    l.ppPeriodo = textoPeriodo(p.dataInicial, p.dataFinal);
    l.ppFornecedor = legendaFiltro(FiltroAnalitico::Fornecedor, p.codigoFornecedor, buscar);
    l.ppEspecie = legendaFiltro(FiltroAnalitico::Especie, p.idEspecieGado, buscar);
    l.ppMunicipio = legendaFiltro(FiltroAnalitico::Municipio, p.cidade, buscar);
    // An empty state and "E" in either case both mean no state filter.
    l.ppUF = (p.uf.isEmpty() || p.uf.compare(QLatin1String("E"), Qt::CaseInsensitive) == 0) ? kTodos() : p.uf;
    l.ppProdutos = textoProdutos(p.codigoProduto, legendaFiltro(FiltroAnalitico::Produto, p.codigoProduto, buscar));
    return l;
}

LegendasAnalitico legendasAnaliticoDoBanco(sql::Database& db, const ParametrosRelatorio& p)
{
    return montarLegendasAnalitico(p, buscaNoBanco(db));
}

CabecalhoAnalitico cabecalhoAnaliticoDoBanco(sql::Database& db, const ParametrosRelatorio& p)
{
    // The captions are read first, so a failed name look-up raises before the logo is requested.
    return {legendasAnaliticoDoBanco(db, p), data::LogotipoEmpresa(db)};
}

} // namespace korva::materia_prima
