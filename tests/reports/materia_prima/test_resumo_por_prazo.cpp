/*
 * Checks how amounts per payment term are spread over ranges of days and turned into whole
 * percentages, without a database. valorPorPrazo builds the input rows in memory,
 * GerarResumoPorPrazo turns them and a list of ranges into a summary, and esperarLinhas compares
 * that summary row by row. Percentages round halves to even, and a lowest range that holds an
 * amount takes what the others leave of 100. A last test sends warnings and confirmations through
 * a scripted presenter and looks at what it recorded.
 */
#include <reports/materia_prima/resumo_por_prazo.h>

#include <gtest/gtest.h>
#include <algorithm>
#include <tuple>

using namespace korva;
using namespace korva::materia_prima;

namespace {

struct Termo {
    QVariant prazo; // null: an order without payment forms reaches here as 0, but a null must read as 0 too
    double abate;
    double compra;
};

// Q_ValorPorPrazo as the database delivers it: one row per term, longest first,
// grand totals on every row.
sql::DataSet valorPorPrazo(QList<Termo> termos)
{
    // Sorts the function's own copy, as the list is passed by value. A null term counts as 0 here
    // and goes to the end with the zero terms; equal terms keep the order in which the test wrote
    // them.
    std::stable_sort(termos.begin(), termos.end(),
                     [](const Termo& a, const Termo& b) { return a.prazo.toDouble() > b.prazo.toDouble(); });
    // The totals must be complete before the first row is added, because each row carries them. An
    // empty list yields no row and so no totals at all.
    double ta = 0, tc = 0;
    for (const Termo& t : termos) {
        ta += t.abate;
        tc += t.compra;
    }
    sql::DataSet ds;
    // appendRow below fills the fields by position, so this order and the order of its values have
    // to change together.
    for (const char* n : {"VALOR_ABATE", "VALOR_COMPRA", "VALOR_RESUMO", "VALOR_TOTAL_ABATE", "VALOR_TOTAL_COMPRA",
                          "VALOR_TOTAL_RESUMO", "PRAZO_MEDIO"})
        ds.addField(QString::fromLatin1(n), sql::FieldType::Number);
    for (const Termo& t : termos)
        ds.appendRow({QVariant(t.abate), QVariant(t.compra), QVariant(t.abate + t.compra), QVariant(ta), QVariant(tc),
                      QVariant(ta + tc), t.prazo});
    return ds;
}

// Ranges in whole days with both ends included, leaving no gap between 0 and 9999.
QList<FaixaPrazo> faixasPadrao()
{
    return {{QStringLiteral("À Vista"), 0, 0},
            {QStringLiteral("5 Dias"), 1, 5},
            {QStringLiteral("10 Dias"), 6, 10},
            {QStringLiteral("28 Dias"), 11, 28},
            {QStringLiteral("Acima de 28 Dias"), 29, 9999}};
}

// Percentages are expected as whole numbers from 0 to 100, not as fractions.
struct Linha {
    QString descricao;
    double abate, compra, resumo;
    double pAbate, pCompra, pResumo;
};

void esperarLinhas(const sql::DataSet& r, const QList<Linha>& esperado)
{
    // Stops here on a different count, since the loop below indexes esperado with the row numbers
    // of the result.
    ASSERT_EQ(r.rowCount(), esperado.size());
    EXPECT_EQ(r.fieldNames(), (QStringList{"ORDEM", "DESCRICAO", "VALOR_ABATE", "VALOR_COMPRA", "PERCENTUAL_ABATE",
                                           "PERCENTUAL_COMPRA", "VALOR_RESUMO", "PERCENTUAL_RESUMO"}));
    for (int i = 0; i < r.rowCount(); ++i) {
        SCOPED_TRACE(esperado[i].descricao.toStdString());
        // ORDEM counts from 1 in the order of the output rows, which runs by the start of the
        // range and not by the order in which the ranges were given.
        EXPECT_EQ(r.number(i, "ORDEM"), i + 1);
        EXPECT_EQ(r.text(i, "DESCRICAO"), esperado[i].descricao);
        EXPECT_DOUBLE_EQ(r.number(i, "VALOR_ABATE"), esperado[i].abate);
        EXPECT_DOUBLE_EQ(r.number(i, "VALOR_COMPRA"), esperado[i].compra);
        EXPECT_DOUBLE_EQ(r.number(i, "VALOR_RESUMO"), esperado[i].resumo);
        // Percentages are whole numbers, which a double holds exactly, so they are compared
        // without the tolerance that the amounts get.
        EXPECT_EQ(r.number(i, "PERCENTUAL_ABATE"), esperado[i].pAbate);
        EXPECT_EQ(r.number(i, "PERCENTUAL_COMPRA"), esperado[i].pCompra);
        EXPECT_EQ(r.number(i, "PERCENTUAL_RESUMO"), esperado[i].pResumo);
    }
}

// Rounding halves away from zero would turn 12.5 into 13 and -2.5 into -3; here both go to the
// even neighbour, 12 and -2. Values off the half, such as 2.4999, round as usual.
TEST(ArredondarPar, HalvesGoToTheEvenNeighbour)
{
    const std::vector<std::pair<double, double>> casos = {
        {12.5, 12}, {13.5, 14}, {0.5, 0}, {1.5, 2}, {-2.5, -2}, {-3.5, -4}, {2.4999, 2}, {2.5001, 3}, {66.6667, 67}, {7, 7}};
    for (const auto& [valor, esperado] : casos)
        EXPECT_EQ(arredondarPar(valor), esperado) << valor;
}

TEST(GerarResumoPorPrazo, SharesOfTwoRangesAndTheEmptyLowestRangeGetsNoRemainder)
{
    // 1 of 3 is 33.3 % and 2 of 3 is 66.7 %, giving 33 and 67. The purchase total is 0, so its
    // percentages must come out as 0 and not as the result of a division by zero.
    const auto r = GerarResumoPorPrazo(valorPorPrazo({{5.0, 1, 0}, {28.0, 2, 0}}), faixasPadrao());
    esperarLinhas(r, {{"À Vista", 0, 0, 0, 0, 0, 0},
                      {"5 Dias", 1, 0, 1, 33, 0, 33},
                      {"10 Dias", 0, 0, 0, 0, 0, 0},
                      {"28 Dias", 2, 0, 2, 67, 0, 67},
                      {"Acima de 28 Dias", 0, 0, 0, 0, 0, 0}});
}

TEST(GerarResumoPorPrazo, TheLowestRangeTakesTheRemainder)
{
    const QList<FaixaPrazo> faixas = {{"A", 0, 0}, {"B", 1, 10}, {"C", 11, 20}};
    const auto r = GerarResumoPorPrazo(valorPorPrazo({{0.0, 1, 1}, {5.0, 1, 1}, {15.0, 1, 1}}), faixas);
    // Each range holds a third, 33.3 %. B and C round to 33, and A gets 100 - 33 - 33 = 34 in all
    // three percentage columns.
    esperarLinhas(r, {{"A", 1, 1, 2, 34, 34, 34}, {"B", 1, 1, 2, 33, 33, 33}, {"C", 1, 1, 2, 33, 33, 33}});
}

TEST(GerarResumoPorPrazo, PercentagesRoundHalvesToEven)
{
    // upper share 1/8 = 12.5 % -> 12; 27/200 = 13.5 % -> 14
    const QList<FaixaPrazo> faixas = {{"Baixa", 0, 10}, {"Alta", 11, 99}};
    struct Caso { double alto, baixo, pAlto, pBaixo; };
    for (const Caso& c : {Caso{1, 7, 12, 88}, Caso{27, 173, 14, 86}}) {
        const auto r = GerarResumoPorPrazo(valorPorPrazo({{20.0, c.alto, 0}, {3.0, c.baixo, 0}}), faixas);
        ASSERT_EQ(r.rowCount(), 2);
        // "Alta" is row 1 because the rows ascend by the start of the range. The lower row gets
        // the rest, 100 - 12 = 88 and 100 - 14 = 86.
        EXPECT_EQ(r.number(1, "PERCENTUAL_ABATE"), c.pAlto) << c.alto;
        EXPECT_EQ(r.number(0, "PERCENTUAL_ABATE"), c.pBaixo) << c.alto;
    }
}

TEST(GerarResumoPorPrazo, NoRangesGiveAnEmptySummary)
{
    const auto r = GerarResumoPorPrazo(valorPorPrazo({{5.0, 10, 20}}), {});
    EXPECT_EQ(r.rowCount(), 0);
    // The eight columns exist even without rows, so code that looks fields up by name still finds
    // them.
    EXPECT_EQ(r.fieldCount(), 8);
}

TEST(GerarResumoPorPrazo, EachTermFallsInTheRangeThatHoldsIt)
{
    // 30 days in "Acima de 28 Dias", 28 in "28 Dias", 5 in "5 Dias", a null term in "À Vista";
    // fractional terms are whole numbers by rounding halves to even (5.5 -> 6, 4.5 -> 4).
    const auto r = GerarResumoPorPrazo(
        valorPorPrazo({{30.0, 0, 100}, {28.0, 0, 50}, {5.0, 0, 25}, {QVariant(), 0, 5}, {5.5, 0, 10}, {4.5, 0, 10}}),
        faixasPadrao());
    // "5 Dias" holds 35 of 200 = 17.5 % -> 18; "À Vista" takes 100 - 50 - 25 - 5 - 18.
    esperarLinhas(r, {{"À Vista", 0, 5, 5, 0, 2, 2},
                      {"5 Dias", 0, 35, 35, 0, 18, 18},
                      {"10 Dias", 0, 10, 10, 0, 5, 5},
                      {"28 Dias", 0, 50, 50, 0, 25, 25},
                      {"Acima de 28 Dias", 0, 100, 100, 0, 50, 50}});
}

TEST(GerarResumoPorPrazo, TermsOutsideEveryRangeArePassedOverButStayInTheTotals)
{
    // "Longo" ends at 60: the 100-day term lies above every range; 8 days lies in the gap
    // between 5 and 11. Both are passed over; the lower ranges still get their amounts.
    const QList<FaixaPrazo> faixas = {{"À Vista", 0, 0}, {"5 Dias", 1, 5}, {"28 Dias", 11, 28}, {"Longo", 29, 60}};
    const auto r = GerarResumoPorPrazo(valorPorPrazo({{100.0, 40, 0}, {8.0, 10, 0}, {20.0, 25, 0}, {3.0, 25, 0}}),
                                       faixas);
    // The total stays 100 with the two skipped terms, so each 25 is 25 % and the column adds up to
    // 50. The missing 50 is not given to "À Vista", which holds no amount.
    esperarLinhas(r, {{"À Vista", 0, 0, 0, 0, 0, 0},
                      {"5 Dias", 25, 0, 25, 25, 0, 25},
                      {"28 Dias", 25, 0, 25, 25, 0, 25},
                      {"Longo", 0, 0, 0, 0, 0, 0}});
}

TEST(GerarResumoPorPrazo, RangesAreTakenInOrderOfStartAndDescriptionsCutTo30)
{
    const QString longa = QStringLiteral("Prazo muito longo para caber na coluna");
    const QList<FaixaPrazo> grade = {{"5 Dias", 1, 5}, {longa, 6, 9999}, {"À Vista", 0, 0}};
    const auto r = GerarResumoPorPrazo(valorPorPrazo({{0.0, 3, 0}, {2.0, 1, 0}}), grade);
    // The total is 4, so 3 makes 75 % and 1 makes 25 %. The long range was given second but starts
    // last, and keeps the first 30 characters of its description.
    esperarLinhas(r, {{"À Vista", 3, 0, 3, 75, 0, 75}, {"5 Dias", 1, 0, 1, 25, 0, 25}, {longa.left(30), 0, 0, 0, 0, 0, 0}});
}

TEST(GerarResumoPorPrazo, NoTermRowsGiveZeroRows)
{
    const auto r = GerarResumoPorPrazo(valorPorPrazo({}), faixasPadrao());
    // Without input rows there is no total to read, yet each range still gets its row, with zeros
    // throughout.
    esperarLinhas(r, {{"À Vista", 0, 0, 0, 0, 0, 0},
                      {"5 Dias", 0, 0, 0, 0, 0, 0},
                      {"10 Dias", 0, 0, 0, 0, 0, 0},
                      {"28 Dias", 0, 0, 0, 0, 0, 0},
                      {"Acima de 28 Dias", 0, 0, 0, 0, 0, 0}});
}

} // namespace

#include <reports/materia_prima/mensagens_presenter.h>

namespace {

TEST(MensagensDoPresenter, WarningsAndConfirmationsGoThroughThePresenter)
{
    korva::ui::ScriptedMessagePresenter presenter;
    MensagensDoPresenter m(presenter);
    m.aviso(QStringLiteral("Operação não Permitida! Faixa Cadastrada."));
    // Queues a single answer, which the first confirmation uses up. The warning before it needs
    // none.
    presenter.answer(korva::ui::MessageResult::Yes);
    EXPECT_TRUE(m.confirmacao(QStringLiteral("Gravar?")));
    EXPECT_FALSE(m.confirmacao(QStringLiteral("Gravar de novo?"))); // no answer queued: No
    // Has to hold before the messages are picked out by index; the unanswered question is recorded
    // too.
    ASSERT_EQ(presenter.shown().size(), 3);
    EXPECT_EQ(presenter.shown()[0].kind, korva::ui::MessageKind::Warning);
    EXPECT_EQ(presenter.shown()[0].buttons, korva::ui::MessageButtons::Ok);
    EXPECT_EQ(presenter.shown()[1].kind, korva::ui::MessageKind::Confirmation);
    EXPECT_EQ(presenter.shown()[1].buttons, korva::ui::MessageButtons::YesNo);
    EXPECT_EQ(presenter.shown()[2].text, QStringLiteral("Gravar de novo?"));
}

} // namespace
