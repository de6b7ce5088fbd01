// The analytic layout, read back through the recording renderer. The data
// set is filled by hand with the totals worked out on paper.
#include "layout_fixture.h"
#include <platform/report/report_output.h>
#include <reports/materia_prima/estilo_relatorio.h>

#include <reports/materia_prima/rb_analitico.h>

#include <algorithm>
#include <map>

using namespace korva;
using namespace korva::materia_prima;
using namespace korva::materia_prima::test;

namespace {

// The columns of the pages' statement (the layout adds its totals up).
const QStringList kCamposLinha = {"SEXO", "QUEBRA", "DATA", "CODIGO_FORNECEDOR", "NOME_FORNECEDOR",
                                  "CIDADE_FORNECEDOR", "UF_FORNECEDOR", "RASTREADO", "QTDE_NOTA", "PESO_NOTA",
                                  "DESCRICAO_PRODUTO", "VALOR_UNITARIO", "PRAZO_MEDIO", "ARROBA_CABECA",
                                  "VALOR_COMPRA_BRUTO", "VALOR_ICMS", "KM_NEGOCIADO", "VALOR_FRETE", "ASSESSOR",
                                  "COMISSAO", "TOTAL", "VALOR_CABECA", "VALOR_ARROBA", "VALOR_KG", "P_USUARIO", "TIPO"};
// The full statement's totals repeated on every row (TotaisAnaliticos::DaInstrucao).
const QStringList kCamposTotais = {
    "QUANTIDADE_TOTAL_SEXO", "PESO_TOTAL_SEXO", "ARROBA_CABECA_TOTAL_SEXO", "VALOR_COMPRA_BRUTO_TOTAL_SEXO",
    "VALOR_ICMS_TOTAL_SEXO", "VALOR_FRETE_TOTAL_SEXO", "COMISSAO_TOTAL_SEXO", "TOTAL_TOTAL_SEXO",
    "MEDIA_VALOR_CABECA_TOTAL_SEXO", "MEDIA_VALOR_ARROBA_TOTAL_SEXO", "MEDIA_VALOR_KG_TOTAL_SEXO",
    "QUANTIDADE_TOTAL_GERAL", "PESO_TOTAL_GERAL", "ARROBA_CABECA_TOTAL_GERAL", "VALOR_COMPRA_BRUTO_TOTAL_GERAL",
    "VALOR_ICMS_TOTAL_GERAL", "VALOR_FRETE_TOTAL_GERAL", "COMISSAO_TOTAL_GERAL", "TOTAL_TOTAL_GERAL",
    "MEDIA_VALOR_CABECA_TOTAL_GERAL", "MEDIA_VALOR_ARROBA_TOTAL_GERAL", "MEDIA_VALOR_KG_TOTAL_GERAL"};

// One statement row in short form, which linha() expands to the full column list. An empty sexo
// marks a purchase and also switches the tracking flag, assessor, unit price, section caption and
// type. The term is a QVariant so that a row can come without one, as kF2 does.
struct Linha {
    const char* sexo;   // "" for a purchase
    QDate data;
    double fornecedor;
    const char* nome;
    double qtde, peso;
    const char* produto;
    QVariant prazo;
    double bruto, icms, km, frete, comissao, total;
};

// Returns the values in the exact order of kCamposLinha, 26 of them, since addField and appendRow
// are matched by position alone. A column added to that list needs its value at the same place
// here, or the later values shift under the wrong names.
std::vector<QVariant> linha(const Linha& l)
{
    // True when the first character is the terminator, so the empty string decides it. Passing a
    // null pointer for sexo would be undefined behaviour.
    const bool compra = !*l.sexo;
    const QString sexo = QString::fromLatin1(l.sexo);
    // Any sexo other than "" and "F" falls into the males' caption; the fixture rows use just "F",
    // "M" and "".
    const QString quebra = compra ? QStringLiteral("COMPRAS")
                                  : (sexo == QLatin1String("F") ? QStringLiteral("FÊMEAS ABATIDAS")
                                                                : QStringLiteral("MACHOS ABATIDOS"));
    // The purchase test comes before the division by quantity, so kC1 with quantity 0 never
    // reaches weight / quantity / 15. The cost per head has its own zero guard and gives 0.0
    // there. Weight has no guard, so a row needs a weight above zero. For kF1: 2,400 / 10 / 15 =
    // 16.00 arrobas per head and 35,900 / 10 = 3,590.00 per head.
    return {compra ? QVariant() : QVariant(sexo), quebra, QDateTime(l.data, QTime(0, 0)), l.fornecedor,
            QString::fromUtf8(l.nome), QStringLiteral("CAMPO GRANDE"), QStringLiteral("MS"),
            compra ? QVariant() : QVariant(QStringLiteral("S")), l.qtde, l.peso, QString::fromUtf8(l.produto),
            compra ? 2.5 : 250.0, l.prazo, compra ? 0.0 : l.peso / l.qtde / 15, l.bruto, l.icms, l.km, l.frete,
            compra ? QVariant() : QVariant(QStringLiteral("PEDRO ASSESSOR")), l.comissao, l.total,
            l.qtde ? l.total / l.qtde : 0.0, l.total / (l.peso / 15), l.total / l.peso, QStringLiteral("korva"),
            compra ? QStringLiteral("C") : QStringLiteral("A")};
}

// The section and overall figures of the fixture below, worked out by hand:
//   F: heads 10 + 12 = 22, weight 2,400 + 2,880 = 5,280, @/head 5,280/22/15 = 16.00,
//      gross 40,000 + 48,000, ICMS 4,800 + 5,760, freight 500 + 600, commission 200 + 240,
//      total 35,900 + 43,080; terms 30 and empty -> average (30 + 0) / 2 = 15;
//      S = gross + freight + commission = 89,540: per head 89,540 / 22 = 4,070.00,
//      per arroba 89,540 / (5,280 / 15) = 254.375 -> 254.38, per kg 16.958.. -> 16.96
//   M: heads 20, weight 5,400, @/head 18.00, term 28; S = 98,600: 4,930.00, 273.89, 18.26
//   C: quantity 0 + 5, weight 1,000 + 250.5; terms 10 and 20 -> 15; @/head 0 (no
//      slaughter row); S = 3,126.25: 625.25, 37.50, 2.50
//   all: 47 heads, 11,930.5 kg, terms (30 + 0 + 28 + 10 + 20) / 5 = 17.6 -> 18;
//      S = 191,266.25: 4,069.49, 240.48, 16.03
// The full statement's columns below carry other averages on purpose (4,020.01 ...):
// with TotaisAnaliticos::DaInstrucao the layout prints them as delivered.
const std::map<QString, std::vector<QVariant>> kTotaisSecao = {
    {"F", {22.0, 5280.0, 16.0, 88000.0, 10560.0, 1100.0, 440.0, 78980.0, 4020.01, 251.25, 16.75}},
    {"M", {20.0, 5400.0, 18.0, 97200.0, 11664.0, 1000.0, 400.0, 86936.0, 4930.02, 273.89, 18.26}},
    {"", {5.0, 1250.5, 0.0, 3126.25, 300.0, 0.0, 0.0, 2826.25, 565.25, 33.90, 2.26}},
};
// Eleven values in the order of the _TOTAL_GERAL names, the second half of kCamposTotais. The
// amounts agree with the sums of the five rows, for example 78,980 + 86,936 + 2,826.25 =
// 168,742.25, while the averages are set apart from what the rows would give.
const std::vector<QVariant> kTotaisGerais = {47.0,      11930.5, 17.0,   188326.25, 22524.0, 2100.0,
                                             840.0,     168742.25, 4007.28, 236.94,    15.80};

// The pages' statement: the line columns alone.
sql::DataSet analitico(const std::vector<Linha>& linhas)
{
    // Fields are declared before the first row goes in, because the rows carry no names of their
    // own. With an empty list the result still has its columns and simply no rows, which is the
    // input of the blank page test.
    sql::DataSet ds;
    for (const QString& c : kCamposLinha)
        ds.addField(c);
    for (const Linha& l : linhas)
        ds.appendRow(linha(l));
    return ds;
}

// The full statement: the line columns and the totals on every row.
sql::DataSet analiticoComTotais(const std::vector<Linha>& linhas)
{
    // Works on a copy, so the shared kCamposLinha stays as it is for analitico(). The totals go
    // behind the line columns, which lets linha() serve both data sets unchanged.
    QStringList campos = kCamposLinha;
    campos += kCamposTotais;
    sql::DataSet ds;
    for (const QString& c : campos)
        ds.addField(c);
    for (const Linha& l : linhas) {
        std::vector<QVariant> v = linha(l);
        // Looks the section up by the same key that linha() reads, "" standing for purchases. at()
        // throws on a key that is not in the map, so a new kind of row without totals stops the
        // test instead of printing zeros.
        const auto& secao = kTotaisSecao.at(QString::fromLatin1(l.sexo));
        // Section figures first, overall figures second, as in kCamposTotais. Both blocks hold
        // eleven values, so swapping them would go unnoticed by the column count and only show up
        // in the printed figures.
        v.insert(v.end(), secao.begin(), secao.end());
        v.insert(v.end(), kTotaisGerais.begin(), kTotaisGerais.end());
        ds.appendRow(v);
    }
    return ds;
}

// Each row's total is gross less ICMS plus freight and commission: 40,000 - 4,800 + 500 + 200 =
// 35,900. The costs per head, arroba and kg in the footers start from the sum without the ICMS
// deduction, so the two must not be mixed up when figures change.
const Linha kF1 = {"F", QDate(2026, 3, 2), 11, "JOAO DA SILVA", 10, 2400, "Vaca", 30.0, 40000, 4800, 120, 500, 200, 35900};
// The row without a term. It prints nothing in the term column yet still counts in the divisor of
// the females' average, which is why 15 and not 30 is expected there.
const Linha kF2 = {"F", QDate(2026, 3, 3), 12, "MARIA SOUZA", 12, 2880, "Novilha", QVariant(), 48000, 5760, 80, 600, 240, 43080};
const Linha kM1 = {"M", QDate(2026, 3, 2), 11, "JOAO DA SILVA", 20, 5400, "Boi", 28.0, 97200, 11664, 120, 1000, 400, 86936};
// Quantity 0 with a weight, the case that would divide by zero per head. Together with kC2 the
// section has 5 heads, so its cost per head is 3,126.25 / 5 = 625.25.
const Linha kC1 = {"", QDate(2026, 3, 4), 31, "CURTUME NORTE", 0, 1000, "SEBO", 10.0, 2500, 300, 0, 0, 0, 2200};
const Linha kC2 = {"", QDate(2026, 3, 5), 32, "GRAXARIA SUL", 5, 250.5, "OSSO", 20.0, 626.25, 0, 0, 0, 0, 626.25};

struct Logotipo {
    int chamadas = 0;
    std::optional<QImage> imagem;
    RB_Analitico::FonteLogotipo fonte()
    {
        // Captures the object by pointer, so a change to imagem is seen at the next call, and the
        // Logotipo has to outlive the report that holds the function. Assigning a new value to the
        // fixture's member keeps its address and therefore keeps the function valid.
        return [this] {
            ++chamadas;
            return imagem;
        };
    }
};

// Holds the data set and the logo source that the tests alter before a run. One gerar() runs a
// report the test built itself, for settings, captions or repeated runs; the other builds a fresh
// one from the current members, so changes to ds must come before the call.
class AnaliticoLayout : public ::testing::Test {
protected:
    report::RecordingRenderer gerar(RB_Analitico& rb) { return gravar(rb.report()); }
    report::RecordingRenderer gerar()
    {
        RB_Analitico rb(ds, logo.fonte());
        return gravar(rb.report());
    }
    Logotipo logo;
    // Rows stand in section order, females, males, purchases, with two, one and two rows, so that
    // sums over several rows and a section of a single row are both covered.
    sql::DataSet ds = analitico({kF1, kF2, kM1, kC1, kC2});
};

// Gives the top edge in page millimetres, or -1 when the text was not printed. As -1 lies above
// every real position, a missing text on the left of a "less than" check would pass, hence the
// separate yF > 0 assertion in the section order test. Pages count from 1; the default 0 asks for
// no particular one.
double topo(const report::RecordingRenderer& rec, const QString& t, int pagina = 0)
{
    const auto x = rec.first(t, pagina);
    return x ? x->text.boxMm.top() : -1;
}

TEST_F(AnaliticoLayout, PageHeaderWithCaptionsAndColumnHeadings)
{
    // Built by hand here because the page setup is read and the captions are set before the run.
    RB_Analitico rb(ds, logo.fonte());
    EXPECT_EQ(rb.report().pageSetup().orientation(), report::Orientation::Landscape);
    EXPECT_NEAR(rb.report().pageSetup().printableWidthMm(), 284.3, 0.001);
    EXPECT_FALSE(rb.report().cachePages());
    EXPECT_TRUE(estilo::saidaPadrao().allowPrintToFile());
    const LegendasAnalitico legendas{"(07) - FRIGORIFICO MODELO", "01/03/2026 a 31/03/2026", "<Todos>", "DOURADOS", "MS",
                                     "<Todas>", "123 - SEBO"};
    // Has to precede gerar(rb), since the captions are printed in the page header. The seven
    // values all differ from one another, so looking a text up by its content finds one caption
    // and not another's.
    rb.definirLegendas(legendas);
    EXPECT_EQ(rb.legendas(), legendas);
    const auto rec = gerar(rb);
    ASSERT_EQ(rec.pageCount(), 1);

    const auto titulo = rec.first(QStringLiteral("Relatório Analítico (Abate / Matéria Prima)"));
    ASSERT_TRUE(titulo);
    EXPECT_CAIXA(*titulo, kMargem + 169.1, kMargem + 10.3, 110.6);
    EXPECT_EQ(titulo->text.font, (report::ReportFont{"Arial", 16, true, false, Qt::black}));

    struct Caso {
        QString texto;
        double left, top, width;
        report::HAlign align;
    };
    // Left, top and width in millimetres from the printable area; kMargem is added when comparing
    // with the page positions. The label boxes on the left end near 21.2 and are right-aligned,
    // which puts the labels against the values that start at 22.0.
    const Caso legendasCasos[] = {
        {"Empresa:", 8.2, 20.9, 13.0, report::HAlign::Right},
        {"(07) - FRIGORIFICO MODELO", 22.0, 20.9, 138.9, report::HAlign::Left},
        {"Período:", 9.8, 25.1, 11.4, report::HAlign::Right},
        {"01/03/2026 a 31/03/2026", 22.0, 25.1, 78.8, report::HAlign::Left},
        {"Fornecedor:", 4.8, 28.8, 16.4, report::HAlign::Right},
        {"<Todos>", 22.0, 28.8, 78.8, report::HAlign::Left},
        {"Município:", 117.5, 28.8, 13.8, report::HAlign::Left},
        {"DOURADOS", 131.8, 28.8, 61.1, report::HAlign::Left},
        {"UF:", 201.9, 28.8, 5.0, report::HAlign::Left},
        {"MS", 207.4, 28.8, 11.6, report::HAlign::Left},
        {"Espécie:", 9.5, 33.1, 11.6, report::HAlign::Right},
        {"<Todas>", 22.0, 33.1, 78.8, report::HAlign::Left},
        {"Produto:", 9.5, 37.8, 11.6, report::HAlign::Right},
        {"123 - SEBO", 22.0, 37.8, 78.8, report::HAlign::Left},
    };
    for (const Caso& c : legendasCasos) {
        const auto t = rec.first(c.texto);
        ASSERT_TRUE(t) << c.texto.toStdString();
        EXPECT_CAIXA(*t, kMargem + c.left, kMargem + c.top, c.width);
        EXPECT_EQ(t->text.font, (report::ReportFont{"Arial", 8, false, true, Qt::black})) << c.texto.toStdString();
        EXPECT_EQ(t->text.align, c.align) << c.texto.toStdString();
    }
    const auto codigo = rec.first(QStringLiteral("ABT010"));
    ASSERT_TRUE(codigo);
    EXPECT_CAIXA(*codigo, kMargem + 269.1, kMargem + 40.2, 10.6);
    EXPECT_TRUE(caixaPrata(rec, 1, kMargem + 269.1, kMargem + 40.2, 10.6));

    // Headings share the top 51.6 except "@", which sits at 51.4. The list is a selection:
    // "Prazo", "Rastr." and "Assessor" are met in the column checks of the other tests.
    const Caso colunas[] = {
        {"Data", 7.1, 51.6, 4.5, report::HAlign::Right},         {"Fornecedor", 14.3, 51.6, 11.6, report::HAlign::Left},
        {"Município", 44.3, 51.6, 10.1, report::HAlign::Left},   {"Qtde", 74.0, 51.6, 5.3, report::HAlign::Right},
        {"Peso", 91.5, 51.6, 5.8, report::HAlign::Right},        {"Preço", 126.4, 51.6, 5.8, report::HAlign::Left},
        {"@ / Cab", 140.9, 51.6, 7.7, report::HAlign::Right},    {"ICMS", 169.7, 51.6, 6.3, report::HAlign::Right},
        {"Km", 180.0, 51.6, 3.2, report::HAlign::Left},          {"Vlr Frete", 185.8, 51.6, 7.9, report::HAlign::Left},
        {"Custo Total", 230.7, 51.6, 10.3, report::HAlign::Left}, {"@", 266.6, 51.4, 2.1, report::HAlign::Left},
        {"KG", 274.6, 51.6, 2.9, report::HAlign::Left},
    };
    for (const Caso& c : colunas) {
        const auto t = rec.first(c.texto);
        ASSERT_TRUE(t) << c.texto.toStdString();
        EXPECT_CAIXA(*t, kMargem + c.left, kMargem + c.top, c.width);
        EXPECT_EQ(t->text.align, c.align) << c.texto.toStdString();
        EXPECT_EQ(t->text.font.pointSize, 6) << c.texto.toStdString();
        // Bold for columns 1 to 14 ("Data" .. "ICMS"), regular from "Km" on.
        EXPECT_EQ(t->text.font.bold, c.left < 178.0) << c.texto.toStdString();
    }
    // The two group captions lie 4 mm above the column headings. They print at 8 pt against the
    // headings' 6 pt, so they get their own font check.
    for (const Caso& c : {Caso{"Frete", 178.4, 47.6, 15.6, report::HAlign::Center},
                          Caso{"Custo", 221.8, 47.6, 56.9, report::HAlign::Center}}) {
        const auto t = rec.first(c.texto);
        ASSERT_TRUE(t) << c.texto.toStdString();
        EXPECT_CAIXA(*t, kMargem + c.left, kMargem + c.top, c.width);
        EXPECT_EQ(t->text.font, (report::ReportFont{"Arial", 8, false, false, Qt::black}));
    }
    // Rules: 18.3, 43.9, 51.3 and 54.8 across the page, 47.6 over the groups.
    std::map<int, double> regras;
    // Keys are tenths of a millimetre as whole numbers, 18.3 becoming 183, because doubles would
    // not compare reliably as map keys. Two horizontal lines at the same height share a key and
    // the later one's length stays.
    for (const auto& l : rec.lines(1))
        if (l.lineMm.y1() == l.lineMm.y2())
            regras[int(std::lround((l.lineMm.y1() - kMargem) * 10))] = l.lineMm.length();
    // Indexing a missing height inserts 0.0, so an absent rule fails against 279.7 with its height
    // in the message.
    for (int y : {183, 439, 513, 548})
        EXPECT_NEAR(regras[y], 279.7, 0.01) << y;
    // The short rule runs from 178.5 to 279.4, 100.9 mm, and so passes under neither "ICMS" nor
    // the columns before it, starting with the freight group.
    EXPECT_NEAR(regras[476], 279.4 - 178.5, 0.01);
}

TEST_F(AnaliticoLayout, SectionsInOrderWithTheirFootersAndTheGrandTotal)
{
    const auto rec = gerar();
    ASSERT_EQ(rec.pageCount(), 1) << rec.pageText(1).toStdString();
    // The three captions split the page into ranges, and the product names checked below show
    // which rows landed in which range.
    const double yF = topo(rec, "FÊMEAS ABATIDAS"), yM = topo(rec, "MACHOS ABATIDOS"), yC = topo(rec, "COMPRAS");
    ASSERT_GT(yF, 0);
    // The page header takes 55.3 mm and the caption sits 2.4 mm into its own band, so the first
    // section starts right under the header with no gap.
    EXPECT_NEAR(yF, kMargem + 55.3 + 2.4, 0.01);
    EXPECT_LT(yF, topo(rec, "Vaca"));
    EXPECT_LT(topo(rec, "Novilha"), yM);
    EXPECT_LT(yM, topo(rec, "Boi"));
    EXPECT_LT(topo(rec, "Boi"), yC);
    EXPECT_LT(yC, topo(rec, "SEBO"));
    const auto quebra = rec.first(QStringLiteral("COMPRAS"));
    EXPECT_EQ(quebra->text.font, (report::ReportFont{"Arial", 8, true, true, Qt::black}));
    EXPECT_CAIXA(*quebra, kMargem + 2.9, quebra->text.boxMm.top(), 95.5);

    // Column of quantities: rows, then the section figure after each section,
    // then the grand total.
    struct Caso {
        double left;
        QStringList textos;
    };
    // Texts of one column from top to bottom, picked by the left edge of their boxes. Section
    // weights (81.2) and row weights (80.9) are listed apart although they lie 0.3 mm from each
    // other, so a box moved by that little changes lists. Where no heading shows in a list, its
    // box starts at another left edge. Km has no sums at all, and "@ / Cab" has section figures
    // but no overall one.
    const Caso casos[] = {
        {66.7, {"22", "20", "5", "47"}},                                   // section and grand quantities
        {74.0, {"Qtde", "10", "12", "20", "0", "5"}},                       // detail quantities
        {81.2, {"5.280,000", "5.400,000", "1.250,500"}},                    // section weights
        {80.9, {"2.400,000", "2.880,000", "5.400,000", "1.000,000", "250,500", "11.930,500"}},
        {133.0, {"Prazo", "30", "15", "28", "28", "10", "20", "15", "18"}},
        {139.9, {"16,00", "16,00", "16,00", "18,00", "18,00", "0,00", "0,00", "0,00"}},
        {169.7, {"ICMS", "4.800,00", "5.760,00", "10.560,00", "11.664,00", "11.664,00", "300,00", "0,00", "300,00",
                 "22.524,00"}},
        {177.6, {"120", "80", "120", "0", "0"}},                             // km: purchases print 0
        {196.1, {"Assessor", "PEDRO ASSESSOR", "PEDRO ASSESSOR", "PEDRO ASSESSOR"}},
        {208.6, {"200,00", "240,00", "440,00", "400,00", "400,00", "0,00", "0,00", "0,00", "840,00"}},
        {220.6, {"168.742,25"}},                                            // grand total cost
        {242.4, {"4.069,49"}},
        {259.3, {"240,48"}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(textosDe(coluna(rec, kMargem + c.left)), c.textos) << "column at " << c.left;

    // Weights: ICMS and the average term print regular, the rest bold.
    const auto prazo = coluna(rec, kMargem + 133.0);
    // Index 2 is the average because kF2 leaves no entry: 0 is the heading, 1 the "30" of kF1, 2
    // the "15". The size is asserted first since the next lines index into the vector.
    ASSERT_GE(prazo.size(), 3u);
    EXPECT_FALSE(prazo[2].text.font.bold);  // the females' average term
    EXPECT_FALSE(prazo.back().text.font.bold);
    EXPECT_FALSE(coluna(rec, kMargem + 169.7).back().text.font.bold);
    EXPECT_TRUE(coluna(rec, kMargem + 66.7).back().text.font.bold);
    // Figures of a section footer sit 0.5 mm under its rule, the grand total's
    // at 2.6 (weight and cost per head at 2.9), under the "Total" caption.
    const auto totalGeral = rec.first(QStringLiteral("Total"));
    ASSERT_TRUE(totalGeral);
    EXPECT_CAIXA(*totalGeral, kMargem + 0.0, totalGeral->text.boxMm.top(), 7.9);
    EXPECT_EQ(totalGeral->text.font, (report::ReportFont{"Arial", 8, true, false, Qt::black}));
    // Goes back from the caption to the top of the grand total's band, the base for the offsets
    // below. Finding the band through a printed text keeps the check independent of how many rows
    // come before it.
    const double y0 = totalGeral->text.boxMm.top() - 2.6;
    EXPECT_NEAR(coluna(rec, kMargem + 66.7).back().text.boxMm.top(), y0 + 2.6, 0.01);
    EXPECT_NEAR(coluna(rec, kMargem + 80.9).back().text.boxMm.top(), y0 + 2.9, 0.01);
    EXPECT_NEAR(coluna(rec, kMargem + 242.4).back().text.boxMm.top(), y0 + 2.9, 0.01);
    // No "@ / Cab" figure in the grand total: the last text of that column is
    // the purchases' section figure, above the grand total.
    EXPECT_LT(coluna(rec, kMargem + 139.9).back().text.boxMm.top(), y0);
}

TEST_F(AnaliticoLayout, OnlyPurchasesGiveOneSection)
{
    // Set before gerar(), which builds the report from the member as it is then.
    ds = analitico({kC1, kC2});
    const auto rec = gerar();
    EXPECT_FALSE(rec.first(QStringLiteral("FÊMEAS ABATIDAS")));
    EXPECT_FALSE(rec.first(QStringLiteral("MACHOS ABATIDOS")));
    // One caption for two rows: the caption belongs to the section and is not repeated per line.
    EXPECT_EQ(rec.find(QStringLiteral("COMPRAS")).size(), 1u);
    // The section's and the grand total's quantity: the purchases' 0 + 5 both times.
    EXPECT_EQ(textosDe(coluna(rec, kMargem + 66.7)), (QStringList{"5", "5"}));
    // Purchase rows: empty "Rastr." and "Assessor", zero km and commission.
    EXPECT_EQ(textosDe(coluna(rec, kMargem + 67.9)), (QStringList{"Rastr."}));
    // The zero kilometres of a purchase are printed as 0, whereas its missing assessor and
    // tracking flag leave the cell out.
    EXPECT_EQ(textosDe(coluna(rec, kMargem + 177.6)), (QStringList{"0", "0"}));
}

TEST_F(AnaliticoLayout, EmptyDataSetGivesOneBlankPage)
{
    // Without rows the run still yields a page, but neither the header, the footer nor a grand
    // total of zeros may appear on it.
    ds = analitico({});
    const auto rec = gerar();
    ASSERT_EQ(rec.pageCount(), 1);
    EXPECT_TRUE(rec.texts(1).empty()) << rec.pageText(1).toStdString();
    EXPECT_TRUE(rec.images(1).empty());
}

TEST_F(AnaliticoLayout, LongSectionRepeatsPageHeaderAndSectionCaption)
{
    std::vector<Linha> linhas;
    // Seventy rows of 2.9 mm need 203 mm, more than a landscape page has. Page 1 takes 44 of them,
    // 55.3 + 7.4 + 44 x 2.9 = 190.3 mm, and 26 are left for page 2.
    for (int i = 0; i < 70; ++i)
        linhas.push_back(kF1);
    // A second section behind the long one shows that its caption prints once, while the females'
    // caption is repeated on the page their section continues on.
    linhas.push_back(kM1);
    ds = analitico(linhas);
    const auto rec = gerar();
    ASSERT_EQ(rec.pageCount(), 2);
    for (int p = 1; p <= 2; ++p) {
        EXPECT_NEAR(topo(rec, "Relatório Analítico (Abate / Matéria Prima)", p), kMargem + 10.3, 0.01) << p;
        EXPECT_NEAR(topo(rec, "Data", p), kMargem + 51.6, 0.01) << p;
        EXPECT_NEAR(topo(rec, "FÊMEAS ABATIDAS", p), kMargem + 55.3 + 2.4, 0.01) << p;
        // Searches for the bare page number. The fixture's figures must not contain a lone "1" or
        // "2", or this would find a cell of the table.
        const auto pag = rec.first(QString::number(p), p);
        ASSERT_TRUE(pag) << p;
        EXPECT_EQ(pag->text.align, report::HAlign::Right);
        EXPECT_TRUE(rec.first(QStringLiteral("Pag.:"), p));
    }
    // On page 2 the first line comes right under the repeated section caption.
    double primeira = 1e9;
    // Takes the smallest top itself and does not rely on the order of the column. The huge start
    // value makes the comparison fail if nothing was printed in that column on page 2.
    for (const Texto& t : coluna(rec, kMargem + 0.3, 2))
        primeira = std::min(primeira, t.text.boxMm.top());
    EXPECT_NEAR(primeira, kMargem + 55.3 + 7.4, 0.01);
    // 70 rows of 2.9 mm, 44 of them on page 1: every one printed once.
    EXPECT_EQ(rec.find(QStringLiteral("Vaca")).size(), 70u);
    EXPECT_EQ(rec.find(QStringLiteral("Vaca"), 1).size(), 44u);
    EXPECT_EQ(rec.find(QStringLiteral("MACHOS ABATIDOS")).size(), 1u);
}

TEST_F(AnaliticoLayout, LogoOnEveryPageReadOncePerRun)
{
    // The picture is 2:1 but its box is 48.2 x 16.4 mm; the recorded rectangle is expected to be
    // the whole box, whatever the shape of the picture.
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::red);
    struct Caso {
        const char* nome;
        std::optional<QImage> imagem;
    };
    for (const Caso& c : {Caso{"present", img}, Caso{"absent", std::nullopt}}) {
        SCOPED_TRACE(c.nome);
        // Eighty equal rows spread over two pages, 44 and 36, so that a logo fetched once per page
        // would be counted twice.
        std::vector<Linha> linhas(80, kF1);
        ds = analitico(linhas);
        // Resets the counter for each case and must stand before the run. The report built next
        // takes its source from this same object.
        logo = Logotipo{0, c.imagem};
        RB_Analitico rb(ds, logo.fonte());
        const auto rec = gerar(rb);
        ASSERT_EQ(rec.pageCount(), 2);
        for (int p = 1; p <= 2; ++p) {
            const auto imagens = rec.images(p);
            ASSERT_EQ(imagens.size(), c.imagem ? 1u : 0u) << p;
            if (c.imagem) {
                EXPECT_NEAR(imagens[0].rectMm.left(), kMargem + 0.8, 0.01);
                EXPECT_NEAR(imagens[0].rectMm.top(), kMargem + 0.8, 0.01);
                EXPECT_NEAR(imagens[0].rectMm.width(), 48.2, 0.01);
                EXPECT_NEAR(imagens[0].rectMm.height(), 16.4, 0.01);
                EXPECT_EQ(imagens[0].image.pixelColor(5, 5), QColor(Qt::red));
            }
        }
        // Counts construction and a run of two pages together: building the report alone asks for
        // nothing, and the second page reuses the picture of the first.
        EXPECT_EQ(logo.chamadas, 1);
        gerar(rb);
        EXPECT_EQ(logo.chamadas, 2);  // a new run reads it again
    }
}

TEST_F(AnaliticoLayout, LogoGoneBetweenRunsIsCleared)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::blue);
    logo.imagem = img;
    // The same report object serves both runs. A picture remembered from the first run would still
    // be drawn in the second, when the source returns nothing.
    RB_Analitico rb(ds, logo.fonte());
    EXPECT_EQ(gerar(rb).images(1).size(), 1u);
    logo.imagem.reset();
    EXPECT_TRUE(gerar(rb).images(1).empty());
}

TEST_F(AnaliticoLayout, HeaderReadBeforehandShowsItsCaptionsAndTheSameLogoOnEveryRun)
{
    QImage img(40, 20, QImage::Format_RGB32);
    img.fill(Qt::green);
    const LegendasAnalitico legendas{"(02) - FRIGORIFICO BETA", "01/02/2026 a 28/02/2026", "JOAO DA SILVA", "<Todos>",
                                     "<Todos>", "BOVINOS", "<Todos>"};
    // This constructor takes captions and picture ready-made, with no source to call, so the
    // captions are in place without definirLegendas().
    RB_Analitico rb(ds, CabecalhoAnalitico{legendas, img});
    EXPECT_EQ(rb.legendas(), legendas);
    // The second pass makes sure that a run does not use up or clear the picture handed over, in
    // contrast to the sourced logo, which is fetched anew.
    for (int execucao = 1; execucao <= 2; ++execucao) {
        SCOPED_TRACE(execucao);
        const auto rec = gerar(rb);
        EXPECT_TRUE(rec.first(QStringLiteral("(02) - FRIGORIFICO BETA")));
        EXPECT_TRUE(rec.first(QStringLiteral("BOVINOS")));
        const auto imagens = rec.images(1);
        ASSERT_EQ(imagens.size(), 1u);
        EXPECT_EQ(imagens[0].image.pixelColor(5, 5), QColor(Qt::green));
    }
    RB_Analitico semLogo(ds, CabecalhoAnalitico{legendas, std::nullopt});
    EXPECT_TRUE(gerar(semLogo).images(1).empty());
}

TEST_F(AnaliticoLayout, PageFooter)
{
    const auto rec = gerar();
    const auto fabricante = rec.first(QStringLiteral("Korva - Sistemas Corporativos"));
    ASSERT_TRUE(fabricante);
    EXPECT_EQ(fabricante->text.font, (report::ReportFont{"Verdana", 9, false, false, Qt::black}));
    // Landscape height less the bottom margin and the 5.8 mm footer band gives the top of that
    // band. The footer therefore stays at the foot of the page even though the five rows fill
    // little of it.
    const double y0 = 210.0 - kMargem - 5.8;
    EXPECT_CAIXA(*fabricante, kMargem + 0.0, y0 + 1.6, 56.5);
    struct Caso {
        QString texto;
        double left, top, pt;
    };
    // The user name comes from P_USUARIO of the data rows. Tops differ slightly within the band
    // (1.1, 1.3, 1.6), so a common top for all texts would fail.
    for (const Caso& c : {Caso{"korva", 74.6, 1.6, 8}, Caso{"Emissão:", 159.8, 1.3, 10}, Caso{"31/03/2026", 176.5, 1.3, 10},
                          Caso{"14:05", 195.8, 1.3, 10}, Caso{"Pag.:", 260.1, 1.1, 10}, Caso{"1", 269.6, 1.1, 10}}) {
        const auto t = rec.first(c.texto);
        ASSERT_TRUE(t) << c.texto.toStdString();
        EXPECT_NEAR(t->text.boxMm.left(), kMargem + c.left, 0.01) << c.texto.toStdString();
        EXPECT_NEAR(t->text.boxMm.top(), y0 + c.top, 0.01) << c.texto.toStdString();
        EXPECT_EQ(t->text.font.pointSize, c.pt) << c.texto.toStdString();
    }
}

} // namespace

namespace {

// The texts printed on a line of page 1 (tops from y to y + 0.35 mm, so a
// row's figures set 0.3 mm lower count too), left to right.
std::vector<Texto> linhaEm(const report::RecordingRenderer& rec, double y)
{
    std::vector<Texto> r;
    for (const Texto& t : rec.texts(1))
        if (t.text.boxMm.top() > y - 0.01 && t.text.boxMm.top() < y + 0.35 && !t.text.text.isEmpty())
            r.push_back(t);
    // Sorting by left edge makes the result independent of the order in which the layout prints,
    // and lets conferirFiguras() compare position by position.
    std::sort(r.begin(), r.end(), [](const Texto& a, const Texto& b) { return a.text.boxMm.left() < b.text.boxMm.left(); });
    return r;
}

// One expected figure with its box relative to the printable area's left edge and the band's top,
// so the same table form serves bands at any height.
struct Figura {
    const char* texto;
    double left, width, top;   // top: mm below the top of the band
    bool negrito;
};

// Compares a printed line with the expected figures one to one. The size assertion leaves just
// this helper on failure, not the calling test; it keeps the loop from indexing past the shorter
// list, and it prints the texts found. All figures are taken to be 6 pt and right-aligned, so
// captions have to be removed from the line beforehand.
void conferirFiguras(const std::vector<Texto>& linha, const std::vector<Figura>& esperadas, double yBanda)
{
    ASSERT_EQ(linha.size(), esperadas.size()) << qPrintable(textosDe(linha).join(QLatin1Char('|')));
    for (size_t i = 0; i < esperadas.size(); ++i) {
        const Figura& f = esperadas[i];
        const Texto& t = linha[i];
        EXPECT_EQ(t.text.text, QString::fromUtf8(f.texto));
        EXPECT_CAIXA(t, kMargem + f.left, yBanda + f.top, f.width);
        EXPECT_EQ(t.text.font, (report::ReportFont{"Arial", 6, f.negrito, false, Qt::black})) << f.texto;
        EXPECT_EQ(t.text.align, report::HAlign::Right) << f.texto;
    }
}

TEST_F(AnaliticoLayout, EveryFigureOfASectionFooterAndOfTheGrandTotalInItsBox)
{
    const auto rec = gerar();
    // The females' footer: its rule is the top of the band.
    const auto peso = rec.first(QStringLiteral("5.280,000"));
    ASSERT_TRUE(peso);
    const double yRodape = peso->text.boxMm.top() - 0.5;
    conferirFiguras(linhaEm(rec, yRodape + 0.5),
                    {{"22", 66.7, 13.0, 0.5, true},         {"5.280,000", 81.2, 16.3, 0.5, true},
                     {"15", 133.0, 5.8, 0.5, false},        {"16,00", 139.9, 8.7, 0.5, true},
                     {"88.000,00", 149.1, 19.2, 0.5, true}, {"10.560,00", 169.7, 6.3, 0.5, false},
                     {"1.100,00", 182.1, 11.6, 0.5, true},  {"440,00", 208.6, 11.1, 0.5, true},
                     {"78.980,00", 222.7, 18.4, 0.5, true}, {"4.070,00", 243.0, 15.3, 0.5, true},
                     {"254,38", 259.8, 9.3, 0.5, true},     {"16,96", 270.1, 7.4, 0.5, true}},
                    yRodape);

    // The grand total, under the "Total" caption; nothing under "@ / Cab".
    const auto total = rec.first(QStringLiteral("Total"));
    ASSERT_TRUE(total);
    const double yTotal = total->text.boxMm.top() - 2.6;
    std::vector<Texto> linha = linhaEm(rec, yTotal + 2.6);
    ASSERT_FALSE(linha.empty());
    EXPECT_EQ(linha.front().text.text, QStringLiteral("Total"));
    // The caption is 8 pt while conferirFiguras() expects 6 pt figures, so it is checked for being
    // leftmost and then dropped.
    linha.erase(linha.begin());
    // Eleven figures against twelve in a section footer, the missing one being "@ / Cab" between
    // 133.0 and 149.1. The two figures at 2.9 are still caught, being 0.3 mm below the line
    // searched for and thus inside the 0.35 mm window of linhaEm().
    conferirFiguras(linha,
                    {{"47", 66.7, 13.0, 2.6, true},          {"11.930,500", 80.9, 16.4, 2.9, true},
                     {"18", 133.0, 5.8, 2.6, false},         {"188.326,25", 149.1, 19.2, 2.6, true},
                     {"22.524,00", 169.7, 6.3, 2.6, false},  {"2.100,00", 182.1, 11.6, 2.6, true},
                     {"840,00", 208.6, 11.1, 2.6, true},     {"168.742,25", 220.6, 20.3, 2.6, true},
                     {"4.069,49", 242.4, 16.1, 2.9, true},   {"240,48", 259.3, 9.8, 2.6, true},
                     {"16,03", 270.1, 7.4, 2.6, true}},
                    yTotal);
}

TEST_F(AnaliticoLayout, TotalsFromTheStatementsColumnsOnlyWhenAskedFor)
{
    // What ships adds the totals up; the full statement's columns print only
    // with DaInstrucao, as delivered (their averages differ from the lines' on purpose).
    EXPECT_EQ(RB_Analitico(ds, logo.fonte()).totais(), TotaisAnaliticos::DoRelatorio);
    EXPECT_EQ(RB_Analitico(ds, CabecalhoAnalitico{}).totais(), TotaisAnaliticos::DoRelatorio);
    ds = analiticoComTotais({kF1, kF2, kM1, kC1, kC2});
    // The data set with the extra columns is put in place first; the plain one has none of the
    // columns this mode reads.
    RB_Analitico rb(ds, logo.fonte(), TotaisAnaliticos::DaInstrucao);
    const auto rec = gerar(rb);
    const auto peso = rec.first(QStringLiteral("5.280,000"));
    ASSERT_TRUE(peso);
    const double yRodape = peso->text.boxMm.top() - 0.5;
    // The last three figures tell the modes apart: 4.020,01, 251,25 and 16,75 here against
    // 4.070,00, 254,38 and 16,96 when added up. The average term stays 15, as kCamposTotais has no
    // column for it and it still comes from the rows.
    EXPECT_EQ(textosDe(linhaEm(rec, yRodape + 0.5)),
              (QStringList{"22", "5.280,000", "15", "16,00", "88.000,00", "10.560,00", "1.100,00", "440,00",
                           "78.980,00", "4.020,01", "251,25", "16,75"}));
    EXPECT_EQ(textosDe(coluna(rec, kMargem + 242.4)), (QStringList{"4.007,28"}));
    EXPECT_EQ(textosDe(coluna(rec, kMargem + 259.3)), (QStringList{"236,94"}));
}

} // namespace
