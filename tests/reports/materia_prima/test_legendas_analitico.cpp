// The header captions of the analytic layout, as the report window shows its
// parameters; names come from a look-up that the test answers.
#include <reports/materia_prima/estilo_relatorio.h>
#include <reports/materia_prima/legendas_analitico.h>

#include <QDir>
#include <QFileInfo>

#include <gtest/gtest.h>
#include <map>
#include <tuple>

using namespace korva::materia_prima;

namespace {

// Names by table, name column, key column and code; a missing code (or a
// look-up in another column) has no name (null).
QVariant buscar(const QString& tabela, const QString& coluna, const QString& chave, double codigo)
{
    using Chave = std::tuple<QString, QString, QString, double>;
    // Keys match exactly, letter case included, so the mixed case of "korva_fin.cidade" and
    // "codigo" against the upper-case rows is part of what the look-up must be asked. The code is
    // compared as a double without tolerance, which holds for whole numbers like these.
    static const std::map<Chave, QString> nomes = {
        {{"KORVA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", 7}, "FRIGORIFICO MODELO"},
        {{"KORVA_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", 123}, "FRIGORIFICO CENTRAL"},
        {{"KORVA_MAT.FORNECEDOR", "RAZAO_SOCIAL", "CODIGO_FORNECEDOR", 11}, "JOAO DA SILVA"},
        {{"KORVA_PEC.ESPECIE_GADO", "DESCRICAO", "ID_ESPECIE_GADO", 2}, "VACA"},
        {{"korva_fin.cidade", "DESCRICAO", "codigo", 5002704}, "CAMPO GRANDE"},
        {{"KORVA_VEN.PRODUTO", "DESCRICAO", "CODIGO_PRODUTO", 123}, "SEBO BOVINO"},
    };
    const auto it = nomes.find({tabela, coluna, chave, codigo});
    // A null QVariant, not an empty string, marks a missing name.
    return it == nomes.end() ? QVariant() : QVariant(it->second);
}

// The period is fixed to March 2026, so each case expects the same period text. Species comes
// before city here, while the expected captions list city and state before species.
ParametrosRelatorio parametros(double empresa, double fornecedor, double especie, double cidade, QString uf,
                               double produto)
{
    ParametrosRelatorio p;
    p.codigoEmpresa = empresa;
    p.dataInicial = QDate(2026, 3, 1);
    p.dataFinal = QDate(2026, 3, 31);
    p.codigoFornecedor = fornecedor;
    p.idEspecieGado = especie;
    p.cidade = cidade;
    p.uf = uf;
    p.codigoProduto = produto;
    return p;
}

TEST(LegendasAnalitico, FromParameters)
{
    struct Caso {
        const char* nome;
        ParametrosRelatorio p;
        LegendasAnalitico esperado;
    };
    // A code of 0 means no filter, and so does "E" or "e" as the state. The "all" texts differ on
    // purpose: the company's has inner spaces, "< Todas >", and the species' is feminine,
    // "<Todas>". An unlisted company such as 55 gives an empty label, without the "(55) - "
    // prefix.
    const Caso casos[] = {
        {"everything", parametros(0, 0, 0, 0, "E", 0),
         {"< Todas >", "01/03/2026 a 31/03/2026", "<Todos>", "<Todos>", "<Todos>", "<Todas>", "<Todos>"}},
        {"every filter", parametros(7, 11, 2, 5002704, "MS", 123),
         {"(07) - FRIGORIFICO MODELO", "01/03/2026 a 31/03/2026", "JOAO DA SILVA", "CAMPO GRANDE", "MS", "VACA",
          "123 - SEBO BOVINO"}},
        // A longer company code keeps its first two digits; codes without a
        // name leave their label empty and the product reads "code - ".
        {"unknown codes", parametros(123, 99, 98, 97, "SP", 456),
         {"(12) - FRIGORIFICO CENTRAL", "01/03/2026 a 31/03/2026", "", "", "SP", "", "456 - "}},
        {"company not listed", parametros(55, 0, 0, 0, "e", 0),
         {"", "01/03/2026 a 31/03/2026", "<Todos>", "<Todos>", "<Todos>", "<Todas>", "<Todos>"}},
    };
    for (const Caso& c : casos) {
        // Names the failing case in the output, since all cases share the same checks.
        SCOPED_TRACE(c.nome);
        // The look-up is passed in as a function, so the captions are built without a database.
        const LegendasAnalitico l = montarLegendasAnalitico(c.p, buscar);
        EXPECT_EQ(l.ppEmpresa, c.esperado.ppEmpresa);
        EXPECT_EQ(l.ppPeriodo, c.esperado.ppPeriodo);
        EXPECT_EQ(l.ppFornecedor, c.esperado.ppFornecedor);
        EXPECT_EQ(l.ppMunicipio, c.esperado.ppMunicipio);
        EXPECT_EQ(l.ppUF, c.esperado.ppUF);
        EXPECT_EQ(l.ppEspecie, c.esperado.ppEspecie);
        EXPECT_EQ(l.ppProdutos, c.esperado.ppProdutos);
    }
}

TEST(LegendasAnalitico, CompanyListPrefixAndPeriodText)
{
    // Code 0 wins over the name: "X" is ignored.
    EXPECT_EQ(rotuloEmpresaLista(0, "X"), "< Todas >");
    // The prefix has two digits: 7 is padded to 07, 10 stays, and 123 is cut to 12.
    EXPECT_EQ(rotuloEmpresaLista(7, "A"), "(07) - A");
    EXPECT_EQ(rotuloEmpresaLista(10, "B"), "(10) - B");
    EXPECT_EQ(rotuloEmpresaLista(123, "C"), "(12) - C");
    EXPECT_EQ(textoPeriodo(QDate(2026, 1, 5), QDate(2026, 12, 25)), "05/01/2026 a 25/12/2026");
    // For code 0 the given text passes through with no "0 - " in front.
    EXPECT_EQ(textoProdutos(0, "<Todos>"), "<Todos>");
    // A long code keeps all seven digits, neither rounded nor cut as the company's is.
    EXPECT_EQ(textoProdutos(1234567, "X"), "1234567 - X");
}

// The name a printed copy is offered under says what it holds, and holds
// nothing a file name on a shared folder cannot.
TEST(NomeArquivoRelatorio, StyleCompanyAndPeriodWithoutCharactersAFolderRefuses)
{
    // In the third case slash, colon and bar become hyphens, while quotes, asterisk and question
    // mark are dropped along with the spaces left at the end: A/B gives A-B and Filial|2 gives
    // Filial-2. Angle brackets vanish too, so "< Todas >" gives "Todas". In the last case the dots
    // stay, but without slashes "../../etc" is plain text, "..-..-etc".
    const struct {
        const char* estilo;
        const char* empresa;
        const char* nome;
    } casos[] = {
        {"Analítico", "(01) - Frigorifico Alfa",
         "Reporting Matéria-Prima - Analítico - (01) - Frigorifico Alfa - 01-03-2026 a 31-03-2026.pdf"},
        {"Sintético", "< Todas >", "Reporting Matéria-Prima - Sintético - Todas - 01-03-2026 a 31-03-2026.pdf"},
        {"Sintético", "(02) - Carnes A/B \"Sul\": Filial|2 * ?",
         "Reporting Matéria-Prima - Sintético - (02) - Carnes A-B Sul- Filial-2 - 01-03-2026 a 31-03-2026.pdf"},
        {"Analítico", "(03) - ../../etc", "Reporting Matéria-Prima - Analítico - (03) - ..-..-etc - 01-03-2026 a 31-03-2026.pdf"},
    };
    for (const auto& c : casos) {
        // The literals hold accented letters, so they are read as UTF-8. The dates appear with
        // hyphens, since the slashes used on screen would split the path.
        const QString caminho = estilo::nomeArquivoRelatorio(QString::fromUtf8(c.estilo), QString::fromUtf8(c.empresa),
                                                             QDate(2026, 3, 1), QDate(2026, 3, 31));
        const QFileInfo f(caminho);
        EXPECT_EQ(f.fileName(), QString::fromUtf8(c.nome)) << c.empresa;
        // A separator left in the name would move the file to another folder; comparing with the
        // default name's folder catches that even if the last part looks right.
        EXPECT_EQ(f.absolutePath(), QFileInfo(estilo::nomeArquivoPadrao()).absolutePath()) << "one folder";
        // The suggested folder must already exist, so the name can be offered as it stands.
        EXPECT_TRUE(QDir(f.absolutePath()).exists());
    }
}

} // namespace
