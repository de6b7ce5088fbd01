/*
 * Runs the spreadsheet writers on data from the test database and checks the saved workbooks by
 * reading them back as JSON. Each test opens its data through MateriaPrimaDados for March 2026,
 * hands it to a writer together with a Workbook, saves the file and only then reads it. Sheet
 * names, frozen panes and filter ranges are compared directly, and selected cells go through
 * esperarCelulas, which checks value, type and number format. The whole suite is repeated for each
 * backend that allBackends() returns.
 */
#include <support/fixture_materia_prima.h>

#include <platform/sql/row_stream.h>
#include <platform/xlsx/workbook.h>
#include <platform/xlsx/xlsx_readback.h>
#include <reports/materia_prima/materia_prima_dados.h>
#include <reports/materia_prima/relatorio_planilha.h>

#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korva;
using namespace korva::materia_prima;
using korva::test::cellOf;
using korva::test::readWorkbook;
using korva::test::sheetOf;

namespace {

class RelatorioPlanilha : public test::MateriaPrimaSuiteTest {
protected:
    // Returned by value, so a test can change its own copy: the empty-period case below keeps the
    // company and replaces the two dates. Both dates are meant to count, the 1st as well as the
    // 31st.
    static ParametrosRelatorio marco()
    {
        ParametrosRelatorio p;
        p.codigoEmpresa = 1;
        p.dataInicial = QDate(2026, 3, 1);
        p.dataFinal = QDate(2026, 3, 31);
        return p;
    }
    // gtest builds a new fixture object for each test, so each run gets its own directory. The
    // fixed file names used below therefore cannot collide between backends, and the files go when
    // the object is destroyed.
    QTemporaryDir dir_;
};

// An invalid QVariant in valor means that the cell must be empty; tipo and formato are then not
// looked at.
struct Celula {
    const char* ref;
    QVariant valor;
    const char* tipo;
    // Null skips the format check; it does not demand a cell without a format.
    const char* formato;
};

// cellOf gives value, type and format at positions 0, 1 and 2, or an empty array when the sheet
// has nothing at that reference.
void esperarCelulas(const QJsonObject& folha, std::initializer_list<Celula> celulas)
{
    for (const Celula& c : celulas) {
        const QJsonArray got = cellOf(folha, QString::fromLatin1(c.ref));
        if (!c.valor.isValid()) {
            EXPECT_TRUE(got.isEmpty()) << c.ref << " should be empty";
            continue;
        }
        // An ASSERT in a helper leaves only the helper: the remaining cells of the list go
        // unchecked while the calling test carries on.
        ASSERT_FALSE(got.isEmpty()) << c.ref;
        // The type of the expected value picks the comparison, so a number has to be written as a
        // double, 10.0 and not 10. An int would take the string branch, where toString() of a JSON
        // number is empty, and the check would fail.
        if (c.valor.metaType().id() == QMetaType::Double) {
            EXPECT_NEAR(got.at(0).toDouble(), c.valor.toDouble(), 1e-9) << c.ref;
        } else {
            EXPECT_EQ(got.at(0).toString(), c.valor.toString()) << c.ref;
        }
        EXPECT_EQ(got.at(1).toString(), QString::fromLatin1(c.tipo)) << c.ref;
        if (c.formato) {
            EXPECT_EQ(got.at(2).toString(), QString::fromLatin1(c.formato)) << c.ref;
        }
    }
}

TEST_P(RelatorioPlanilha, AnalyticSheetHasTheSectionAndThePrintedColumnsTyped)
{
    MateriaPrimaDados dados(suite().database());
    dados.abrirAnalitico(marco());
    // The row count fixes the references further down: six rows under a heading in row 1 end in
    // row 7, hence the filter A1:W7.
    ASSERT_EQ(dados.Q_Analitico.rowCount(), 6);
    const QString arquivo = dir_.filePath(QStringLiteral("analitico.xlsx"));
    {
        // The inner scope destroys the Workbook before the file is read back.
        xlsx::Workbook planilha(arquivo);
        EXPECT_EQ(escreverPlanilhaAnalitica(planilha, dados.Q_Analitico), 6);
        planilha.save();
    }
    const QJsonObject livro = readWorkbook(arquivo);
    ASSERT_EQ(livro.value("sheets").toArray().size(), 1);
    const QJsonObject f = sheetOf(livro, 0);
    EXPECT_EQ(f.value("name").toString(), QStringLiteral("Relatório"));
    EXPECT_EQ(f.value("freeze").toString(), QStringLiteral("A2"));
    EXPECT_EQ(f.value("autofilter").toString(), QStringLiteral("A1:W7"));
    const char* const duas = "#,##0.00;-#,##0.00";
    // W2 is the value of T2 divided by the kilos of I2: 79946.34 / 4500 = 17.76585... The cell
    // must hold the unrounded quotient, since the tolerance is 1e-9; the two decimals come from
    // its format alone.
    esperarCelulas(f, {
                          {"A1", QStringLiteral("Seção"), "s", nullptr},
                          {"B1", QStringLiteral("Data"), "s", nullptr},
                          {"D1", QStringLiteral("Nome do Fornecedor"), "s", nullptr},
                          {"W1", QStringLiteral("KG"), "s", nullptr},
                          {"A2", QStringLiteral("FÊMEAS ABATIDAS"), "s", nullptr},
                          {"B2", QStringLiteral("2026-03-10T00:00:00"), "d", "dd/mm/yyyy"},
                          {"C2", 101.0, "n", nullptr},
                          {"D2", QStringLiteral("Ana Pecuarista"), "s", nullptr},
                          {"F2", QStringLiteral("SP"), "s", nullptr},
                          {"H2", 10.0, "n", "#,##0;-#,##0"},
                          {"I2", 4500.0, "n", "#,##0.000;-#,##0.000"},
                          {"N2", 90000.0, "n", duas},
                          {"O2", 10800.0, "n", duas},
                          {"R2", QStringLiteral("Agente Paulo da Silv"), "s", nullptr},
                          {"T2", 79946.34, "n", duas},
                          {"W2", 79946.34 / 4500, "n", duas},
                          {"L3", QVariant(), "", nullptr},   // no payment term: an empty cell
                          {"A4", QStringLiteral("MACHOS ABATIDOS"), "s", nullptr},
                          {"A6", QStringLiteral("COMPRAS"), "s", nullptr},
                          {"J6", QStringLiteral("Sebo"), "s", nullptr},
                          {"R6", QVariant(), "", nullptr},
                      });

    // Stepped through instead of held: the same workbook, cell for cell.
    const QString arquivoFluxo = dir_.filePath(QStringLiteral("analitico-fluxo.xlsx"));
    {
        sql::RowStream linhas(dados.consultaAnalitico(marco()));
        linhas.open();
        xlsx::Workbook planilha(arquivoFluxo);
        EXPECT_EQ(escreverPlanilhaAnalitica(planilha, linhas), 6);
        planilha.save();
    }
    // Compares the complete read-back objects, so the sheet name, the frozen pane and the filter
    // have to agree as well as the cells.
    EXPECT_EQ(readWorkbook(arquivoFluxo), livro);

    // An empty period: the header row alone.
    ParametrosRelatorio vazio = marco();
    vazio.dataInicial = vazio.dataFinal = QDate(2025, 1, 1);
    // Reopens the data set that held six rows a moment ago, so the 0 below also shows that none of
    // them is left over.
    dados.abrirAnalitico(vazio);
    const QString arquivoVazio = dir_.filePath(QStringLiteral("vazio.xlsx"));
    {
        xlsx::Workbook planilha(arquivoVazio);
        EXPECT_EQ(escreverPlanilhaAnalitica(planilha, dados.Q_Analitico), 0);
        planilha.save();
    }
    const QJsonObject fv = sheetOf(readWorkbook(arquivoVazio), 0);
    // Columns A to W are 23 headings, and no other cell may exist. With no data rows the filter
    // shrinks to the heading row, A1:W1.
    EXPECT_EQ(fv.value("cells").toObject().size(), 23);
    EXPECT_EQ(fv.value("autofilter").toString(), QStringLiteral("A1:W1"));
}

TEST_P(RelatorioPlanilha, SummaryHasASheetPerSectionAndAChartOfThePaymentTerms)
{
    MateriaPrimaDados dados(suite().database());
    const ParametrosRelatorio p = marco();
    dados.abrirSintetico(p);
    // Both ends of a range belong to it. The five ranges fill rows 2 to 6 of the third sheet, in
    // ascending order of days.
    dados.GerarResumoPorPrazo(p, {{QStringLiteral("À Vista"), 0, 0},
                                  {QStringLiteral("5 Dias"), 1, 5},
                                  {QStringLiteral("10 Dias"), 6, 10},
                                  {QStringLiteral("28 Dias"), 11, 28},
                                  {QStringLiteral("Acima de 28 Dias"), 29, 9999}});
    const QString arquivo = dir_.filePath(QStringLiteral("sintetico.xlsx"));
    {
        xlsx::Workbook planilha(arquivo);
        escreverPlanilhaSintetica(planilha, dados.Q_Abate, dados.Q_Compras, dados.Q_ResumoPorPrazoPagamento);
        planilha.save();
    }
    const QJsonObject livro = readWorkbook(arquivo);
    ASSERT_EQ(livro.value("sheets").toArray().size(), 3);
    const QJsonObject abate = sheetOf(livro, 0);
    const QJsonObject compras = sheetOf(livro, 1);
    const QJsonObject resumo = sheetOf(livro, 2);
    EXPECT_EQ(abate.value("name").toString(), QStringLiteral("Abate"));
    EXPECT_EQ(compras.value("name").toString(), QStringLiteral("Compras"));
    EXPECT_EQ(resumo.value("name").toString(), QStringLiteral("Resumo por Prazo"));
    // The table, a blank row, then the totals of each sex and the grand total.
    const int ultimaLinha = dados.Q_Abate.rowCount() + 1;
    // The heading takes row 1, so the last data row is rowCount() + 1. The filter must stop there,
    // or sorting and filtering would take in the totals below.
    EXPECT_EQ(abate.value("autofilter").toString(), QStringLiteral("A1:Q%1").arg(ultimaLinha));
    EXPECT_TRUE(cellOf(abate, QStringLiteral("B%1").arg(ultimaLinha + 1)).isEmpty());
    EXPECT_EQ(cellOf(abate, QStringLiteral("B%1").arg(ultimaLinha + 2)).at(0).toString(), QStringLiteral("FÊMEAS"));
    EXPECT_EQ(cellOf(abate, QStringLiteral("B%1").arg(abate.value("max_row").toInt())).at(0).toString(),
              QStringLiteral("Bovinos"));
    EXPECT_EQ(abate.value("freeze").toString(), QStringLiteral("A2"));

    // The sums of the sheets agree with the hand-computed totals.
    double totalAbate = 0;
    // Stops at the last data row; going on to the total rows would count the same amounts again.
    for (int r = 2; r <= dados.Q_Abate.rowCount() + 1; ++r) {
        const QJsonArray c = cellOf(abate, QStringLiteral("M%1").arg(r));
        ASSERT_EQ(c.at(1).toString(), QStringLiteral("n"));
        EXPECT_EQ(c.at(2).toString(), QStringLiteral("#,##0.00;-#,##0.00"));
        totalAbate += c.at(0).toDouble();
    }
    EXPECT_NEAR(totalAbate, 203084.0, 1e-6);
    double totalCompras = 0;
    for (int r = 2; r <= dados.Q_Compras.rowCount() + 1; ++r)
        totalCompras += cellOf(compras, QStringLiteral("E%1").arg(r)).at(0).toDouble();
    EXPECT_NEAR(totalCompras, 5400.0, 1e-6);

    // Row 2 is the first range and row 6 the fifth, "Acima de 28 Dias". The 9 in C2 agrees with
    // 18336 of the 203084 summed above, which is 9.03 %.
    esperarCelulas(resumo, {
                               {"A1", QStringLiteral("Prazo Pagamento"), "s", nullptr},
                               {"A2", QStringLiteral("À Vista"), "s", nullptr},
                               {"B2", 18336.0, "n", "#,##0.00;-#,##0.00"},
                               {"C2", 9.0, "n", "#,##0;-#,##0"},
                               {"D6", 2500.0, "n", nullptr},
                               {"G6", 54.0, "n", nullptr},
                           });
    EXPECT_EQ(resumo.value("charts").toInt(), 1);
    EXPECT_EQ(abate.value("charts").toInt(), 0);
}

// The TEST_P bodies run only through this instantiation, once per backend, with BackendParamName
// supplying the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(B, RelatorioPlanilha, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
