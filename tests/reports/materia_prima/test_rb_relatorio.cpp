// The summary layout, read back through the recording renderer: what each
// page shows, where, in which font and format. Figures worked out by hand.
#include "layout_fixture.h"
#include <platform/report/report_output.h>
#include <reports/materia_prima/estilo_relatorio.h>

#include <reports/materia_prima/rb_relatorio.h>

#include <algorithm>

using namespace korva;
using namespace korva::materia_prima;
using namespace korva::materia_prima::test;

namespace {

// Order matters: abate() fills these 19 columns by position. The last three are overall averages
// repeated on every row.
const QStringList kCamposAbate = {"SEXO", "TIPO_SEXO", "DESCRICAO_GENERO", "CABECAS", "PESO_VIVO", "PESO_MORTO",
                                  "QUEBRA_RENDIMENTO", "PESO_CABECA", "ARROBA_CABECA", "VALOR_COMPRA_BRUTO",
                                  "VALOR_FRETE", "COMISSAO", "VALOR_TOTAL", "VALOR_CABECA", "VALOR_ARROBA",
                                  "VALOR_PESO", "MEDIA_VALOR_CABECA_TOTAL_GERAL", "MEDIA_VALOR_ARROBA_TOTAL_GERAL",
                                  "MEDIA_VALOR_KG_TOTAL_GERAL"};
const QStringList kCamposCompras = {"SEQUENCIAL_PRODUTO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "QTDE_NOTA",
                                    "PESO_NOTA", "VALOR_NOTA"};
const QStringList kCamposResumo = {"ORDEM", "DESCRICAO", "VALOR_ABATE", "VALOR_COMPRA", "PERCENTUAL_ABATE",
                                   "PERCENTUAL_COMPRA", "VALOR_RESUMO", "PERCENTUAL_RESUMO"};

// Builds one slaughter row and works out the dependent columns from the six figures given. Heads
// and dead weight are divisors and must not be zero. For the cows: 2,400 - 4,500 = -2,100 loss,
// 2,400 / 10 = 240 kg and 240 / 15 = 16 arrobas per head.
std::vector<QVariant> abate(const char* sexo, const char* genero, double cab, double vivo, double morto, double compra,
                            double frete, double comissao)
{
    // Cost of the row and the numerator of its three unit costs. For the cows 38,400 + 510 + 200 =
    // 39,110, hence 3,911.00 per head, 39,110 / 160 = 244.44 per arroba and 39,110 / 2,400 = 16.30
    // per kg.
    const double total = compra + frete + comissao;
    // The three overall averages are arbitrary here: the layout must print
    // them as the data set delivers them, not compute them.
    return {QString::fromLatin1(sexo), QString::fromUtf8(sexo[0] == 'F' ? "FÊMEAS" : "MACHOS"),
            QString::fromUtf8(genero), cab, vivo, morto, morto - vivo, morto / cab, morto / cab / 15, compra, frete,
            comissao, total, total / cab, total / (morto / 15), total / morto, 4000.12, 260.55, 17.37};
}

sql::DataSet abateFixo()
{
    // Two rows for one sex and one for the other, with rows of a sex next to each other. This
    // separates a subtotal that adds up (10 + 5 = 15) from one that merely repeats its row (20).
    return dataSet(kCamposAbate, {abate("F", "Vaca", 10, 4500, 2400, 38400, 510, 200),
                                  abate("F", "Novilha", 5, 2000, 1050, 15750, 250, 100),
                                  abate("M", "Boi", 20, 10000, 5400, 97200, 1000, 400)});
}

sql::DataSet comprasFixas()
{
    // The zeros are placed crosswise: the first row lacks a quantity, the second a weight and a
    // value. Every figure column thus has one blank cell and one printed cell.
    return dataSet(kCamposCompras, {{1.0, 101.0, QStringLiteral("SEBO BOVINO"), 0.0, 1200.5, 3000.0},
                                    {2.0, 102.0, QStringLiteral("COURO"), 40.0, 0.0, 0.0}});
}

// The payment-term summary of the fixture: slaughter 153,800.00 (50,000.00 at
// 5 days, 103,800.00 at 28 days), purchases 3,000.00 cash.
sql::DataSet resumoFixo()
{
    // Amounts and percentages are typed in, not derived from abateFixo() or comprasFixas(), and
    // the layout is expected to print them as they come. The percentages are whole numbers chosen
    // to add up to 100 per column: 33 + 67, 100 alone, and 2 + 32 + 66. Ranges without any amount
    // keep their row.
    return dataSet(kCamposResumo, {
                                      {1.0, QStringLiteral("À Vista"), 0.0, 3000.0, 0.0, 100.0, 3000.0, 2.0},
                                      {2.0, QStringLiteral("5 Dias"), 50000.0, 0.0, 33.0, 0.0, 50000.0, 32.0},
                                      {3.0, QStringLiteral("10 Dias"), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
                                      {4.0, QStringLiteral("28 Dias"), 103800.0, 0.0, 67.0, 0.0, 103800.0, 66.0},
                                      {5.0, QStringLiteral("Acima de 28 Dias"), 0.0, 0.0, 0.0, 0.0, 0.0, 0.0},
                                  });
}

// The header data as a single row. The user name in it is the one expected in the page footer.
sql::DataSet relatorio(const QString& empresa = QStringLiteral("7 - FRIGORIFICO MODELO"))
{
    return dataSet({"P_EMPRESA", "P_PERIODO", "P_USUARIO"},
                   {{empresa, QStringLiteral("01/03/2026 a 31/03/2026"), QStringLiteral("korva")}});
}

// Holds the four data sets the report takes. A test replaces the one it is about and then calls
// gerar(), which builds a new report from the current members, so one test can run several cases
// in turn.
class ResumoLayout : public ::testing::Test {
protected:
    report::RecordingRenderer gerar()
    {
        RB_Relatorio rb(qRelatorio, qAbate, qCompras, qResumo);
        return gravar(rb.report());
    }
    sql::DataSet qRelatorio = relatorio();
    sql::DataSet qAbate = abateFixo();
    sql::DataSet qCompras = comprasFixas();
    sql::DataSet qResumo = resumoFixo();
};

// Top edge of the first hit, or -1 if the text was not printed. In a chain of "less than" checks a
// missing text fails as soon as it stands on the right-hand side.
double topo(const report::RecordingRenderer& rec, const QString& t)
{
    const auto x = rec.first(t);
    return x ? x->text.boxMm.top() : -1;
}

TEST_F(ResumoLayout, PageSetupAndHeaderAndFooter)
{
    // Built directly because the page setup and caching are read from the report itself before it
    // is run.
    RB_Relatorio rb(qRelatorio, qAbate, qCompras, qResumo);
    EXPECT_EQ(rb.report().pageSetup().paperSize(), 9);
    EXPECT_EQ(rb.report().pageSetup().orientation(), report::Orientation::Portrait);
    EXPECT_NEAR(rb.report().pageSetup().printableWidthMm(), 197.3, 0.001);
    EXPECT_TRUE(rb.report().cachePages());
    // The window's output starts on the screen, may print to a file, as "Report.pdf".
    const report::ReportOutput saida = estilo::saidaPadrao();
    EXPECT_EQ(saida.deviceType(), report::DeviceType::Screen);
    EXPECT_TRUE(saida.allowPrintToFile());
    EXPECT_TRUE(saida.fileName().endsWith(QStringLiteral("Report.pdf")));

    const auto rec = gravar(rb.report());
    ASSERT_EQ(rec.pageCount(), 1) << rec.pageText(1).toStdString();

    const auto titulo = rec.first(QStringLiteral("Reporting Matéria-Prima"));
    ASSERT_TRUE(titulo);
    EXPECT_CAIXA(*titulo, kMargem + 118.0, kMargem + 8.7, 78.3);
    EXPECT_EQ(titulo->text.font, (report::ReportFont{"Arial", 14, true, false, Qt::black}));
    EXPECT_EQ(titulo->text.align, report::HAlign::Right);

    struct Caso {
        QString texto;
        double left, top, width;
        report::HAlign align;
    };
    // Positions are relative to the printable area and get kMargem added. Labels are right-aligned
    // against values that start at 14.3.
    for (const Caso& c : {Caso{"Empresa:", 1.2, 16.9, 11.9, report::HAlign::Right},
                          Caso{"7 - FRIGORIFICO MODELO", 14.3, 16.9, 80.7, report::HAlign::Left},
                          Caso{"Período:", 2.6, 21.2, 10.4, report::HAlign::Right},
                          Caso{"01/03/2026 a 31/03/2026", 14.3, 21.2, 38.4, report::HAlign::Left}}) {
        const auto t = rec.first(c.texto);
        ASSERT_TRUE(t) << c.texto.toStdString();
        EXPECT_CAIXA(*t, kMargem + c.left, kMargem + c.top, c.width);
        EXPECT_EQ(t->text.font, (report::ReportFont{"Arial", 8, false, true, Qt::black})) << c.texto.toStdString();
        EXPECT_EQ(t->text.align, c.align) << c.texto.toStdString();
    }
    const auto codigo = rec.first(QStringLiteral("ABT010"));
    ASSERT_TRUE(codigo);
    EXPECT_CAIXA(*codigo, kMargem + 186.0, kMargem + 26.5, 10.6);
    EXPECT_TRUE(codigo->text.font.bold);
    EXPECT_TRUE(caixaPrata(rec, 1, kMargem + 186.0, kMargem + 26.5, 10.6));

    // The two full-width rules of the page header.
    int regras = 0;
    // Filters by left edge, length and one of the two known heights, then counts. Other lines on
    // the page, such as the column rules, do not match the length and are passed over.
    for (const auto& l : rec.lines(1))
        if (std::abs(l.lineMm.x1() - (kMargem + 0.3)) < 0.01 && std::abs(l.lineMm.length() - 196.3) < 0.01
            && (std::abs(l.lineMm.y1() - (kMargem + 15.6)) < 0.01 || std::abs(l.lineMm.y1() - (kMargem + 30.2)) < 0.01)) {
            EXPECT_NEAR(l.weightPt, 0.75, 1e-9);
            ++regras;
        }
    EXPECT_EQ(regras, 2);

    // Page footer: maker line, user, date, time, page caption.
    const auto fabricante = rec.first(QStringLiteral("Korva - Sistemas Corporativos"));
    ASSERT_TRUE(fabricante);
    EXPECT_EQ(fabricante->text.font.family, QStringLiteral("Verdana"));
    EXPECT_EQ(fabricante->text.font.pointSize, 8);
    // The top of the footer texts, not of the band: the band starts 4.8 mm above the bottom margin
    // and the text 0.8 mm into it. The texts after this one are compared with this value, so they
    // must stand on one line.
    const double rodape = fabricante->text.boxMm.top();
    EXPECT_NEAR(rodape, 297.0 - kMargem - 4.8 + 0.8, 0.01);
    // A width of -1 marks a box whose width is not checked; that is the user name.
    for (const Caso& c : {Caso{"korva", 74.6, 0.8, -1, report::HAlign::Left},
                          Caso{"Emissão:", 130.2, 0.8, 11.6, report::HAlign::Left},
                          Caso{"31/03/2026", 146.8, 0.8, 14.0, report::HAlign::Left},
                          Caso{"14:05", 165.6, 0.8, 7.1, report::HAlign::Left},
                          Caso{"Página 1", 185.5, 0.8, 11.2, report::HAlign::Left}}) {
        const auto t = rec.first(c.texto);
        ASSERT_TRUE(t) << c.texto.toStdString();
        EXPECT_NEAR(t->text.boxMm.left(), kMargem + c.left, 0.01) << c.texto.toStdString();
        EXPECT_NEAR(t->text.boxMm.top(), rodape, 0.01) << c.texto.toStdString();
        // Skips the entry with the negative width; its position and font are still compared.
        if (c.width > 0) {
            EXPECT_NEAR(t->text.boxMm.width(), c.width, 0.01) << c.texto.toStdString();
        }
        EXPECT_EQ(t->text.font, (report::ReportFont{"Arial", 8, false, false, Qt::black})) << c.texto.toStdString();
    }
}

TEST_F(ResumoLayout, SectionsFollowEachOtherInOrder)
{
    const auto rec = gerar();
    ASSERT_EQ(rec.pageCount(), 1);
    // "Abate" is the slaughter bar's caption (and the heading over the
    // slaughter amounts of the payment-term section, further down).
    const auto abates = rec.find(QStringLiteral("Abate"));
    // Exactly two hits are needed before the first is taken as the bar's caption. Without
    // slaughter rows the first hit would be the payment-term heading.
    ASSERT_EQ(abates.size(), 2u);
    const double yAbate = abates.front().text.boxMm.top();
    EXPECT_EQ(abates.front().text.font, (report::ReportFont{"Arial", 10, true, false, Qt::white}));
    // A missing entry yields -1, which cannot lie below the one before it, so this list checks
    // presence as well as order. The first entry was already secured by the count above.
    const double ordem[] = {yAbate, topo(rec, "Cabeças"), topo(rec, "Vaca"), topo(rec, "Bovinos"),
                            topo(rec, "Compras"), topo(rec, "Produto"), topo(rec, "SEBO BOVINO"),
                            topo(rec, "Resumo por Prazo de Pagamento"), topo(rec, "Prazo Pagamento"),
                            topo(rec, "À Vista"), topo(rec, "Acima de 28 Dias")};
    for (size_t i = 1; i < std::size(ordem); ++i)
        EXPECT_LT(ordem[i - 1], ordem[i]) << "item " << i << "\n" << rec.pageText(1).toStdString();

    // Three black title bars; the purchases block starts 4.0 mm below the
    // slaughter region's frame.
    std::vector<QRectF> barras, molduras;
    // Filled black rectangles are title bars, and outlined ones are the frames of the slaughter
    // and purchases regions. Other rectangles, such as the box behind the report code, are left
    // out unless they carry an outline.
    for (const auto& r : rec.rects(1)) {
        if (r.fill == QColor(Qt::black))
            barras.push_back(r.rectMm);
        else if (r.penWeightPt > 0)
            molduras.push_back(r.rectMm);
    }
    ASSERT_EQ(barras.size(), 3u);
    // Three bars but two frames, as the payment-term section has no frame around it.
    ASSERT_EQ(molduras.size(), 2u);
    std::sort(molduras.begin(), molduras.end(), [](const QRectF& a, const QRectF& b) { return a.top() < b.top(); });
    // The bracket comes to zero: a band of 6.6 mm holds a bar of 5.8 mm that starts 0.8 mm down,
    // so the frame begins exactly where the bar ends. The purchases bar, in contrast, lies inside
    // its frame, 0.6 mm from the top.
    EXPECT_NEAR(molduras[0].top(), barras[0].bottom() + (6.6 - 0.8 - 5.8), 0.01);
    EXPECT_NEAR(molduras[1].top(), molduras[0].bottom() + 4.0, 0.01);
    EXPECT_NEAR(barras[1].top(), molduras[1].top() + 0.6, 0.01);
    EXPECT_NEAR(barras[0].width(), 196.3, 0.01);
    EXPECT_NEAR(barras[0].height(), 5.8, 0.01);
    EXPECT_NEAR(barras[2].left(), kMargem + 0.3, 0.01);
    // Half a millimetre narrower than the slaughter bar: 195.8 mm against 196.3.
    EXPECT_NEAR(barras[2].width(), 196.1 - 0.3, 0.01);
}

TEST_F(ResumoLayout, SlaughterSexNameOnFirstRowOnlyWithSubtotalsAndBovinosTotal)
{
    const auto rec = gerar();
    const double xSexo = kMargem + 1.9, xCab = kMargem + 33.6;
    // The name appears once although the females have two rows; it must neither repeat per row nor
    // turn up on the subtotal lines.
    EXPECT_EQ(textosDe(coluna(rec, xSexo)), (QStringList{"Sexo", "FÊMEAS", "MACHOS"}));
    // Equal tops show that the name stands on the line of the group's first row and not on a line
    // of its own.
    EXPECT_NEAR(topo(rec, "FÊMEAS"), topo(rec, "Vaca"), 0.01);
    EXPECT_NEAR(topo(rec, "MACHOS"), topo(rec, "Boi"), 0.01);

    // Heads: detail rows, then the sex subtotal after each group, then the total.
    const auto cab = coluna(rec, xCab);
    // The indexes used below follow from this list: 0 heading, 1 and 2 the females' rows, 3 their
    // subtotal, 4 the males' row, 5 its subtotal, 6 the total. The list is asserted first because
    // a missing entry would shift them.
    ASSERT_EQ(textosDe(cab), (QStringList{"Cabeças", "10", "5", "15", "20", "20", "35"}));
    EXPECT_FALSE(cab[1].text.font.bold);
    EXPECT_TRUE(cab[3].text.font.bold);   // F subtotal
    EXPECT_TRUE(cab[5].text.font.bold);   // M subtotal
    EXPECT_TRUE(cab[6].text.font.bold);   // grand total
    EXPECT_GT(cab[3].text.boxMm.top(), topo(rec, "Novilha"));
    EXPECT_LT(cab[3].text.boxMm.top(), topo(rec, "Boi"));
    EXPECT_NEAR(cab[4].text.boxMm.top() - cab[3].text.boxMm.top(), 6.9, 0.01);  // the sex footer is 6.9 mm
    EXPECT_EQ(cab[1].text.font, (report::ReportFont{"Arial", 6, false, false, Qt::black}));
    EXPECT_EQ(cab[1].text.align, report::HAlign::Right);

    struct Caso {
        double left;
        QStringList textos;   // heading, rows, subtotals and total as printed
    };
    // Three kinds of column are mixed here. Weights and amounts have rows, subtotals and a total;
    // loss, kg per head and arrobas per head have rows alone, so -4.600,000 is the males' row
    // (5,400 - 10,000) and no sum; the unit costs have rows and then the delivered overall
    // average. Some headings take two lines, and "Custo Compra" shares its left edge with "Frete".
    const Caso casos[] = {
        {44.2, {"Peso Vivo", "4.500,000", "2.000,000", "6.500,000", "10.000,000", "10.000,000", "16.500,000"}},
        {56.1, {"Peso Morto", "2.400,000", "1.050,000", "3.450,000", "5.400,000", "5.400,000", "8.850,000"}},
        {68.5, {"Quebra / Rend.", "-2.100,000", "-950,000", "-4.600,000"}},
        {86.0, {"Kg / Cabeça", "240,000", "210,000", "270,000"}},
        {99.7, {"@ / Cabeça", "16,00", "14,00", "18,00"}},
        {113.8, {"Valor", "Compra", "38.400,00", "15.750,00", "54.150,00", "97.200,00", "97.200,00", "151.350,00"}},
        {127.5, {"Custo Compra", "Frete", "510,00", "250,00", "760,00", "1.000,00", "1.000,00", "1.760,00"}},
        {139.4, {"Comissão", "200,00", "100,00", "300,00", "400,00", "400,00", "700,00"}},
        {151.4, {"Total", "39.110,00", "16.100,00", "55.210,00", "98.600,00", "98.600,00", "153.810,00"}},
        {166.2, {" / Cab", "3.911,00", "3.220,00", "4.930,00", "4.000,12"}},
        {178.6, {" / @", "244,44", "230,00", "273,89", "260,55"}},
        {188.4, {" / KG", "16,30", "15,33", "18,26", "17,37"}},
    };
    for (const Caso& c : casos)
        EXPECT_EQ(textosDe(coluna(rec, kMargem + c.left)), c.textos) << "column at " << c.left;

    // The caption is set at the same height as the total of heads, which ties it to the total row
    // and not to a subtotal.
    const auto bovinos = rec.first(QStringLiteral("Bovinos"));
    ASSERT_TRUE(bovinos);
    EXPECT_CAIXA(*bovinos, kMargem + 1.3, cab[6].text.boxMm.top(), 11.6);
    EXPECT_EQ(bovinos->text.font, (report::ReportFont{"Arial", 8, true, false, Qt::black}));
    EXPECT_EQ(bovinos->text.align, report::HAlign::Right);
    // The averages of the total row print in regular weight.
    EXPECT_FALSE(rec.first(QStringLiteral("4.000,12"))->text.font.bold);
}

// The x of the vertical rules (mm from the printable area) that cross the
// line y on page 1.
std::vector<double> verticaisEm(const report::RecordingRenderer& rec, double y)
{
    std::vector<double> xs;
    // A line may be drawn upwards or downwards, so its ends are put in order before testing
    // whether y lies between them.
    for (const auto& l : rec.lines(1)) {
        const double y1 = std::min(l.lineMm.y1(), l.lineMm.y2()), y2 = std::max(l.lineMm.y1(), l.lineMm.y2());
        // A rule that merely ends at y does not count, thanks to the 0.01 mm margin on both sides.
        // Rounding to tenths makes the results equal to literals such as 13.8, so whole vectors
        // can be compared with ==.
        if (std::abs(l.lineMm.x1() - l.lineMm.x2()) < 1e-9 && y1 < y - 0.01 && y2 > y + 0.01)
            xs.push_back(std::round((l.lineMm.x1() - kMargem) * 10) / 10);
    }
    std::sort(xs.begin(), xs.end());
    return xs;
}

TEST_F(ResumoLayout, SlaughterColumnRules)
{
    const auto rec = gerar();
    // The fifteen rules shared by rows, sex footers and the lower heading line. The grand total
    // draws its own set, where the rule after the freight stands at 138.4 instead of 138.3.
    const std::vector<double> colunas = {13.8,  32.3,  43.1,  55.5,  67.4,  84.9,  98.9, 111.9,
                                         126.0, 138.3, 150.3, 165.1, 177.3, 187.6, 195.5};
    // Every detail row and the sex footer (the region's frame is a rectangle).
    EXPECT_EQ(verticaisEm(rec, topo(rec, "Vaca") + 1.0), colunas);
    // Four millimetres below the top of the last cow row is already past that row and within the
    // 6.9 mm footer, so the rules must run on without a break.
    EXPECT_EQ(verticaisEm(rec, topo(rec, "Novilha") + 4.0), colunas);   // inside the F footer
    // Title band: in the top heading row only the rules at 111.9, 126.0 and 195.5.
    EXPECT_EQ(verticaisEm(rec, topo(rec, "Custo Compra") + 0.5), (std::vector<double>{111.9, 126.0, 195.5}));
    EXPECT_EQ(verticaisEm(rec, topo(rec, "Cabeças") + 0.5), colunas);
    // Grand total: none left of 32.3 and none between 67.4 and 111.9.
    EXPECT_EQ(verticaisEm(rec, topo(rec, "Bovinos") + 1.0),
              (std::vector<double>{32.3, 43.1, 55.5, 67.4, 111.9, 126.0, 138.4, 150.3, 165.1, 177.3, 187.6, 195.5}));
}

TEST_F(ResumoLayout, SlaughterGroupOfOneRowStillGetsItsSubtotal)
{
    qAbate = dataSet(kCamposAbate, {abate("M", "Boi", 20, 10000, 5400, 97200, 1000, 400)});
    const auto rec = gerar();
    // Row, subtotal and total are all 20: neither sum may be dropped because it equals the line
    // above it.
    EXPECT_EQ(textosDe(coluna(rec, kMargem + 33.6)), (QStringList{"Cabeças", "20", "20", "20"}));
    EXPECT_EQ(textosDe(coluna(rec, kMargem + 1.9)), (QStringList{"Sexo", "MACHOS"}));
}

TEST_F(ResumoLayout, PurchasesLeaveZeroCellsBlankAndPrintZeroTotals)
{
    // Expected texts per figure column, with the column heading first where one shares the left
    // edge. The value list has none, because "Valor Total" starts at 125.1 and not at 125.4.
    struct Caso {
        const char* nome;
        sql::DataSet compras;
        QStringList qtde, peso, valor;
    };
    // In the mixed case the zero quantity of the first row leaves "40" for the second row and "40"
    // for the total. With everything zero, the row prints nothing and the totals still show 0,
    // 0,000 and 0,00, each with the decimals of its column.
    const Caso casos[] = {
        {"mixed", comprasFixas(), {"Quantidade", "40", "40"}, {"Peso", "1.200,500", "1.200,500"},
         {"3.000,00", "3.000,00"}},
        {"all zero",
         dataSet(kCamposCompras, {{1.0, 103.0, QStringLiteral("OSSO"), 0.0, 0.0, 0.0}}),
         {"Quantidade", "0"}, {"Peso", "0,000"}, {"0,00"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        qCompras = c.compras;
        const auto rec = gerar();
        // Drops empty texts so that a blank cell compares the same whether it was recorded as an
        // empty text or not at all.
        auto semVazios = [&](double left) {
            QStringList l = textosDe(coluna(rec, kMargem + left));
            l.removeAll(QString());
            return l;
        };
        EXPECT_EQ(semVazios(86.3), c.qtde);
        EXPECT_EQ(semVazios(105.3), c.peso);
        EXPECT_EQ(semVazios(125.4), c.valor);
        // The totals are bold 6 pt and sit next to the bold "Total" caption.
        const auto total = coluna(rec, kMargem + 125.4).back();
        EXPECT_EQ(total.text.font, (report::ReportFont{"Arial", 6, true, false, Qt::black}));
        // The purchases' "Total" is the first one in the column of the codes.
        std::vector<Texto> legendas;
        // The left edge 2.4 is shared with the product codes and with the payment-term section, so
        // the word itself has to be matched too.
        for (const Texto& t : coluna(rec, kMargem + 2.4))
            if (t.text.text == QLatin1String("Total"))
                legendas.push_back(t);
        ASSERT_FALSE(legendas.empty());
        EXPECT_EQ(legendas.front().text.font, (report::ReportFont{"Arial", 8, true, false, Qt::black}));
        EXPECT_EQ(legendas.front().text.align, report::HAlign::Left);
        // The difference is -0.3: figures are set 0.8 mm and the caption 1.1 mm into the band, so
        // the smaller figures start slightly higher than the 8 pt caption.
        EXPECT_NEAR(total.text.boxMm.top() - legendas.front().text.boxMm.top(), 0.8 - 1.1, 0.01);
    }
    // The product code prints as delivered, right-aligned in its box.
    qCompras = comprasFixas();
    const auto rec = gerar();
    // The code arrives as the double 101.0 and must print without decimals.
    const auto codigo = rec.first(QStringLiteral("101"));
    ASSERT_TRUE(codigo);
    EXPECT_CAIXA(*codigo, kMargem + 2.4, codigo->text.boxMm.top(), 8.5);
    EXPECT_EQ(codigo->text.align, report::HAlign::Right);
}

TEST_F(ResumoLayout, PaymentTermSectionPercentagesAddUpTo100)
{
    const auto rec = gerar();
    struct Caso {
        double left;
        QStringList textos;
    };
    // Zero amounts print as 0,00 and zero percentages as 0 here, unlike the purchases rows, which
    // leave zeros blank. The summary column joins the other two, as in 153.800,00 + 3.000,00 =
    // 156.800,00.
    const Caso casos[] = {
        {2.4, {"Prazo Pagamento", "À Vista", "5 Dias", "10 Dias", "28 Dias", "Acima de 28 Dias", "Total"}},
        {79.9, {"Valor", "0,00", "50.000,00", "0,00", "103.800,00", "0,00", "153.800,00"}},
        {104.0, {"%", "0", "33", "0", "67", "0", "100"}},
        {116.2, {"Valor", "3.000,00", "0,00", "0,00", "0,00", "0,00", "3.000,00"}},
        {141.6, {"%", "100", "0", "0", "0", "0", "100"}},
        {154.3, {"Valor", "3.000,00", "50.000,00", "0,00", "103.800,00", "0,00", "156.800,00"}},
        {179.1, {"%", "2", "32", "0", "66", "0", "100"}},
    };
    // Marks where the section starts. Some of its columns share a left edge with the purchases
    // above, so texts higher than the title are filtered out before comparing.
    const double yTitulo = topo(rec, "Resumo por Prazo de Pagamento");
    for (const Caso& c : casos) {
        std::vector<Texto> abaixo;
        for (const Texto& t : coluna(rec, kMargem + c.left))
            if (t.text.boxMm.top() > yTitulo)
                abaixo.push_back(t);
        EXPECT_EQ(textosDe(abaixo), c.textos) << "column at " << c.left;
        if (c.textos.first() == QLatin1String("%")) {
            EXPECT_TRUE(abaixo.front().text.font.bold);
        }
        // The last text of a column is its total and has to be bold. Column 2.4 ends with a
        // caption instead of a figure and is checked on its own below.
        EXPECT_TRUE(abaixo.back().text.font.bold || c.left == 2.4);
    }
    // Both the purchases and this section have a bold "Total"; the last one is meant, which is why
    // back() is used there. Its box is 6.6 mm wide and right-aligned, unlike the left-aligned
    // caption of the purchases.
    const auto total = textosNegrito(rec, QStringLiteral("Total"), true);
    ASSERT_FALSE(total.empty());
    EXPECT_CAIXA(total.back(), kMargem + 2.4, total.back().text.boxMm.top(), 6.6);
    EXPECT_EQ(total.back().text.align, report::HAlign::Right);
}

TEST_F(ResumoLayout, NoRangesNoPaymentTermSection)
{
    // Columns but no rows. The whole section has to vanish, title bar texts and headings included,
    // while the other two stay.
    qResumo = dataSet(kCamposResumo, {});
    const auto rec = gerar();
    for (const char* t : {"Resumo por Prazo de Pagamento", "Prazo Pagamento", "%", "Acima de 28 Dias"})
        EXPECT_FALSE(rec.first(QString::fromUtf8(t))) << t;
    EXPECT_EQ(rec.find(QStringLiteral("Abate")).size(), 1u);  // only the slaughter bar
    EXPECT_TRUE(rec.first(QStringLiteral("Compras")));
}

TEST_F(ResumoLayout, SectionVisibilityFollowsTheData)
{
    struct Caso {
        const char* nome;
        bool abate, compras;
    };
    // The data sets are rebuilt for each case, so no case depends on the one before. Having
    // neither slaughter nor purchases is not covered.
    for (const Caso& c : {Caso{"only purchases", false, true}, Caso{"only slaughter", true, false},
                          Caso{"both", true, true}}) {
        SCOPED_TRACE(c.nome);
        // An absent section is a data set with its columns and no rows, not a missing data set.
        qAbate = c.abate ? abateFixo() : dataSet(kCamposAbate, {});
        qCompras = c.compras ? comprasFixas() : dataSet(kCamposCompras, {});
        const auto rec = gerar();
        ASSERT_EQ(rec.pageCount(), 1);
        // The payment-term heading "Abate" is always there; the bar only with slaughter.
        EXPECT_EQ(rec.find(QStringLiteral("Abate")).size(), c.abate ? 2u : 1u);
        EXPECT_EQ(bool(rec.first(QStringLiteral("Cabeças"))), c.abate);
        EXPECT_EQ(bool(rec.first(QStringLiteral("Bovinos"))), c.abate);
        EXPECT_EQ(bool(rec.first(QStringLiteral("Compras"))), c.compras);
        EXPECT_EQ(bool(rec.first(QStringLiteral("SEBO BOVINO"))), c.compras);
        EXPECT_TRUE(rec.first(QStringLiteral("Resumo por Prazo de Pagamento")));
        int barras = 0;
        for (const auto& r : rec.rects(1))
            barras += r.fill == QColor(Qt::black);
        // The payment-term bar accounts for the 1, and each section with rows adds its own. For
        // purchases alone that makes 1 + 0 + 1 = 2.
        EXPECT_EQ(barras, 1 + int(c.abate) + int(c.compras));
        if (!c.abate) {
            // The purchases block comes first, its bar where the slaughter bar would be.
            EXPECT_LT(topo(rec, "Compras"), topo(rec, "Resumo por Prazo de Pagamento"));
            // Looks for the highest black bar on the page; the large start value fails the
            // comparison if there is none.
            double barra = 1e9;
            for (const auto& r : rec.rects(1))
                if (r.fill == QColor(Qt::black))
                    barra = std::min(barra, r.rectMm.top());
            // The first section starts 30.7 mm into the printable area, below the header's lower
            // rule at 30.2, and the bar lies 0.8 mm further down. The hidden slaughter region must
            // therefore leave no gap.
            EXPECT_NEAR(barra, kMargem + 30.7 + 0.8, 0.01);
        }
        if (!c.compras) {
            EXPECT_LT(topo(rec, "Bovinos"), topo(rec, "Resumo por Prazo de Pagamento"));
        }
    }
}

TEST_F(ResumoLayout, AllCompaniesHeader)
{
    // The company text comes ready-made in the data and is printed unchanged, in the same box as
    // that of a single company.
    qRelatorio = relatorio(QStringLiteral("0 - Todas"));
    const auto rec = gerar();
    const auto t = rec.first(QStringLiteral("0 - Todas"));
    ASSERT_TRUE(t);
    EXPECT_CAIXA(*t, kMargem + 14.3, kMargem + 16.9, 80.7);
}

TEST_F(ResumoLayout, LongSlaughterSectionRunsOntoNextPageUnderThePageHeader)
{
    std::vector<std::vector<QVariant>> linhas;
    // Forty equal rows per sex give totals that are easy to follow: 40 x 10 = 400 females and 40 x
    // 20 = 800 males, 1,200 heads in all.
    for (int i = 0; i < 40; ++i)
        linhas.push_back(abate("F", "Vaca", 10, 4500, 2400, 38400, 510, 200));
    for (int i = 0; i < 40; ++i)
        linhas.push_back(abate("M", "Boi", 20, 10000, 5400, 97200, 1000, 400));
    qAbate = dataSet(kCamposAbate, linhas);
    const auto rec = gerar();
    // The number of pages is left open upwards; what matters is that the section breaks at all and
    // that every resulting page gets its header and number.
    ASSERT_GE(rec.pageCount(), 2);
    // Every page has the page header and footer; the headings print once.
    for (int p = 1; p <= rec.pageCount(); ++p) {
        EXPECT_TRUE(rec.first(QStringLiteral("Reporting Matéria-Prima"), p)) << p;
        EXPECT_TRUE(rec.first(QStringLiteral("Página %1").arg(p), p)) << p;
    }
    EXPECT_EQ(rec.find(QStringLiteral("Cabeças")).size(), 1u);
    // The sex group is kept together: "MACHOS" starts a page of its own when
    // the females took most of the first one.
    const auto machos = rec.first(QStringLiteral("MACHOS"));
    ASSERT_TRUE(machos);
    // Page 2 exactly: the group moves as a whole to the page after the one the females fill.
    EXPECT_EQ(machos->page, 2);
    // A subtotal printed again after a page break, or one per page, would raise this count. A row
    // holds "10" or "20", so "400" can only be a sum.
    EXPECT_EQ(textosDe(coluna(rec, kMargem + 33.6)).count(QStringLiteral("400")), 1);  // F subtotal
    EXPECT_EQ(textosDe(coluna(rec, kMargem + 33.6)).count(QStringLiteral("1.200")), 1); // grand total
}

} // namespace

namespace {

TEST_F(ResumoLayout, PurchaseAndPaymentTermHeadingsInTheirBoxes)
{
    const auto rec = gerar();
    // Title bars, top to bottom: slaughter, purchases, payment terms.
    std::vector<double> barras;
    for (const auto& r : rec.rects(1))
        if (r.fill == QColor(Qt::black))
            barras.push_back(r.rectMm.top());
    // Sorted by height, so the indexes mean slaughter, purchases and payment terms whatever the
    // order of drawing. The offsets below rest on that, and on all three sections being present.
    std::sort(barras.begin(), barras.end());
    ASSERT_EQ(barras.size(), 3u);
    // The purchases sub-report starts 6.7 mm below its bar (27.3 - 20.6), the
    // payment-term one 3.4 mm above its bar.
    const double subCompras = barras[1] + 27.3 - 20.6, subResumo = barras[2] - 3.4;

    // A heading with its place inside a sub-report. sub holds the page position of that
    // sub-report's top, so headings of two sub-reports fit into one table.
    struct Caso {
        const char* texto;
        double left, top, width;   // top: mm below the top of the sub-report
        bool negrito;
        report::HAlign align;
        double sub;
    };
    // Words looked up by their first occurrence on the page. "Peso" works because the slaughter
    // headings read "Peso Vivo" and "Peso Morto", and the lookup is for the whole text.
    const Caso casos[] = {
        {"Produto", 2.4, 3.7, 79.9, false, report::HAlign::Left, subCompras},
        {"Quantidade", 86.3, 3.7, 14.6, false, report::HAlign::Left, subCompras},
        {"Peso", 105.3, 3.7, 17.2, false, report::HAlign::Center, subCompras},
        {"Valor Total", 125.1, 3.7, 33.1, false, report::HAlign::Center, subCompras},
        {"Prazo Pagamento", 2.4, 13.5, 65.9, false, report::HAlign::Left, subResumo},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.texto);
        const auto t = rec.first(QString::fromUtf8(c.texto));
        ASSERT_TRUE(t);
        EXPECT_CAIXA(*t, kMargem + c.left, c.sub + c.top, c.width);
        EXPECT_EQ(t->text.font, (report::ReportFont{"Arial", 8, c.negrito, false, Qt::black}));
        EXPECT_EQ(t->text.align, c.align);
    }
    // The first heading row and the "Valor" / "%" pairs of the payment-term
    // section (the same words print elsewhere on the page too).
    struct Cabecalho {
        const char* texto;
        double left, top, width;
        bool negrito;
        report::HAlign align;
    };
    // Group captions stand at 9.5 and the pairs under them at 13.5, level with "Prazo Pagamento".
    // The percent signs are bold and the words beside them regular.
    const Cabecalho cabecalhos[] = {
        {"Abate", 92.6, 9.5, 7.7, false, report::HAlign::Center},
        {"Compra", 128.1, 9.5, 9.8, false, report::HAlign::Center},
        {"Total", 168.9, 9.5, 5.8, false, report::HAlign::Center},
        {"Valor", 79.9, 13.5, 21.7, false, report::HAlign::Right},
        {"%", 104.0, 13.5, 6.3, true, report::HAlign::Right},
        {"Valor", 116.2, 13.5, 23.3, false, report::HAlign::Right},
        {"%", 141.6, 13.5, 6.3, true, report::HAlign::Right},
        {"Valor", 154.3, 13.5, 22.8, false, report::HAlign::Right},
        {"%", 179.1, 13.5, 6.3, true, report::HAlign::Right},
    };
    for (const Cabecalho& c : cabecalhos) {
        SCOPED_TRACE(std::string(c.texto) + " at " + std::to_string(c.left));
        std::vector<Texto> achados;
        // "Valor" and "%" occur several times, so every hit is collected and then narrowed by left
        // edge and top to within 0.01 mm.
        for (const Texto& t : rec.find(QString::fromUtf8(c.texto)))
            if (std::abs(t.text.boxMm.left() - (kMargem + c.left)) < 0.01
                && std::abs(t.text.boxMm.top() - (subResumo + c.top)) < 0.01)
                achados.push_back(t);
        // Exactly one hit: none means a moved or missing heading, two would mean the same text
        // printed twice in one place. It also guards the indexing that follows.
        ASSERT_EQ(achados.size(), 1u);
        EXPECT_NEAR(achados[0].text.boxMm.width(), c.width, 0.01);
        EXPECT_EQ(achados[0].text.font, (report::ReportFont{"Arial", 8, c.negrito, false, Qt::black}));
        EXPECT_EQ(achados[0].text.align, c.align);
    }
}

} // namespace
