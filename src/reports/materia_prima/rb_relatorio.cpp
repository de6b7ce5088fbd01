/*
 * Builds the fixed layout of a portrait purchase report and binds four data sets to it. The
 * constants and tables at the top hold the positions, captions, formats and totals flags; the
 * constructor hands them to one building method per part, so most layout changes are table edits.
 * The main set feeds the header, company group and footer, while slaughter, purchases and payment
 * terms each print through a sub-report with its own set. The company group must be built first,
 * because it creates the sub-reports that are filled next. A before-print handler then hides empty
 * blocks and closes the gap they leave.
 */
#include "rb_relatorio.h"
#include "estilo_relatorio.h"

#include <platform/report/item_container.h>

#include <array>
#include <initializer_list>

namespace korva::materia_prima {

using report::Band;
using report::BandHeight;
using report::CalcKind;
using report::HAlign;
using report::Report;
using report::ReportFont;
using estilo::arial;

namespace {

// ---------------------------------------------------------------------------
// The layout, figure by figure. Millimetres from the top-left corner of the
// band (or of the sub-report band) inside the margins; fonts in points.
// ---------------------------------------------------------------------------

constexpr double kMargem = 6.35;
// The code box in the page header ends where the rules end: 0.3 + 196.3 = 196.6, which equals
// 186.0 + 10.6. Change this width and the box has to move too.
constexpr double kLarguraRegra = 196.3;     // full-width rules, title bars, regions

// Page header (ppHeaderBand1), on every page.
constexpr double kAlturaCabecalho = 30.7;
using estilo::TextoFixo;
// Entry 0 is the title and the rest are captions. textosCabecalho reads them by index and
// montarCabecalho names entries 0, 1 and 2 directly, so a new caption needs a line in both places
// as well as a matching field.
const TextoFixo kCabecalhoTextos[] = {
    {"Reporting Matéria-Prima", 14, true, false, HAlign::Right, 118.0, 8.7, 78.3},
    {"Empresa:", 8, false, true, HAlign::Right, 1.2, 16.9, 11.9},
    {"Período:", 8, false, true, HAlign::Right, 2.6, 21.2, 10.4},
};
// A data field with its font and box. The members are in the same order as in the fixed texts,
// with the field name in place of the caption.
struct CampoFixo {
    const char* campo;
    double pt;
    bool negrito, italico;
    HAlign alinhamento;
    double left, top, width;
};
const CampoFixo kCabecalhoCampos[] = {
    {"P_EMPRESA", 8, false, true, HAlign::Left, 14.3, 16.9, 80.7},
    {"P_PERIODO", 8, false, true, HAlign::Left, 14.3, 21.2, 38.4},
};
// kCabecalhoTextos[0] is the title; each caption after it heads the field of
// the same place in kCabecalhoCampos.
static_assert(std::size(kCabecalhoTextos) == std::size(kCabecalhoCampos) + 1);
constexpr double kCodigoLeft = 186.0, kCodigoTop = 26.5, kCodigoWidth = 10.6;
using estilo::Regra;
// The rule at 15.6 parts the title from the captions. The one at 30.2 closes the header, half a
// millimetre above its 30.7 end.
const Regra kCabecalhoRegras[] = {{0.3, 15.6, kLarguraRegra}, {0.3, 30.2, kLarguraRegra}};

// Company group header (ppGroupHeaderBand1): designed 89.4 mm, printed as
// tall as its content (it grows and shrinks with it). The engine keeps the
// space a band has below its lowest item, so the band is given the height of
// its content as designed, which ends with the purchases region.
constexpr double kAlturaGrupoEmpresaDesenho = 89.4;
// Title bars: black, 5.8 mm high, caption in white 10 pt bold 2.6 mm from the
// bar's left end and 1 mm below its top.
constexpr double kAlturaBarra = 5.8;
constexpr double kBarraTextoDx = 2.6, kBarraTextoDy = 1.0;
// The bar ends at 0.8 + 5.8 = 6.6, exactly where ppRegion1 begins, so bar and frame touch.
constexpr double kBarraAbateTop = 0.8;                          // ppShape2 in ppRegion2
// Tops here are measured from the band, not from the region. The sub-report at 7.7 therefore
// starts 1.1 mm inside ppRegion1, whose top is 6.6.
constexpr double kRegiao1Top = 6.6, kRegiao1Altura = 9.4;       // ppRegion1, framed
constexpr double kSubAbateTop = 7.7;                            // ppSubReport1
// The purchases region holds its own title bar, 0.6 mm below its top, so hiding the region hides
// the bar as well. The slaughter bar lies outside ppRegion1 and has to be hidden separately.
constexpr double kRegiao3Top = 20.0, kRegiao3Altura = 9.4;      // ppRegion3, framed
constexpr double kBarraComprasTop = 20.6;
constexpr double kSubComprasTop = 27.3;                         // ppSubReport2
// Matches the designed gap: ppRegion1 ends at 6.6 + 9.4 = 16.0 and ppRegion3 starts at 20.0.
constexpr double kDistanciaRegiao3 = 4.0;                       // below ppRegion1's printed end
// Without slaughter the purchases block moves up to where the slaughter bar
// would have been: its bar at the slaughter bar's top.
constexpr double kDistanciaRegiao3SemAbate = (kBarraAbateTop - (kBarraComprasTop - kRegiao3Top)) - kRegiao1Top;
// 20.0 + 9.4 = 29.4 mm, well under the 89.4 mm of the design. A region added below ppRegion3 would
// have to be counted here.
constexpr double kAlturaGrupoEmpresa = kRegiao3Top + kRegiao3Altura;
static_assert(kAlturaGrupoEmpresa <= kAlturaGrupoEmpresaDesenho);

// Slaughter sub-report (ppSubReport1 on ppAbate).
constexpr double kAbateTitulo = 13.0, kAbateDetalhe = 3.4, kAbateRodapeSexo = 6.9, kAbateResumo = 4.8;
// The first heading row sits between the rules at 2.4 and 8.2, the second between those at 8.2 and
// 12.7.
constexpr double kAbateCabecalho1Top = 4.0, kAbateCabecalho2Top = 9.5;
constexpr double kAbateValorTop = 0.3;       // detail values and subtotals
constexpr double kAbateTotalTop = 1.3;       // grand total
// How the grand total of a column is made: left blank, added up by the report, or read ready-made
// from a field. The averages use the last way because adding up row averages would not give the
// overall average.
enum class Total { Nenhum, Soma, Media };
// One column of the slaughter table. montarAbate takes its heading, row value, sex subtotal and
// grand total from the same entry, so the four stay aligned.
struct ColunaAbate {
    const char* titulo;
    const char* campo;
    const char* formato;   // nullptr: as delivered
    HAlign alinhamento;
    double left, width;
    bool somaSexo;            // sex subtotal
    Total total;              // grand total
    // Must name a field when total is Total::Media, since it is turned into the field name there.
    // It stays nullptr in the other cases and is not read.
    const char* campoMedia;   // grand-total field read from the data set (Total::Media)
};
// The separators and rules are kept in tables of their own. Adding, moving or widening a column
// here means adjusting kAbateVerticais, kAbateVerticaisTotal and the spanning headings by hand.
const ColunaAbate kColunasAbate[] = {
    {"Sexo", "TIPO_SEXO", nullptr, HAlign::Left, 1.9, 11.4, false, Total::Nenhum, nullptr},
    {"Espécie", "DESCRICAO_GENERO", nullptr, HAlign::Left, 15.1, 16.9, false, Total::Nenhum, nullptr},
    {"Cabeças", "CABECAS", estilo::kInteiro, HAlign::Right, 33.6, 8.7, true, Total::Soma, nullptr},
    {"Peso Vivo", "PESO_VIVO", estilo::kTresCasas, HAlign::Right, 44.2, 10.6, true, Total::Soma, nullptr},
    {"Peso Morto", "PESO_MORTO", estilo::kTresCasas, HAlign::Right, 56.1, 11.1, true, Total::Soma, nullptr},
    {"Quebra / Rend.", "QUEBRA_RENDIMENTO", estilo::kTresCasas, HAlign::Right, 68.5, 15.6, false, Total::Nenhum, nullptr},
    {"Kg / Cabeça", "PESO_CABECA", estilo::kTresCasas, HAlign::Right, 86.0, 12.2, false, Total::Nenhum, nullptr},
    {"@ / Cabeça", "ARROBA_CABECA", estilo::kDuasCasas, HAlign::Right, 99.7, 11.4, false, Total::Nenhum, nullptr},
    {"Compra", "VALOR_COMPRA_BRUTO", estilo::kDuasCasas, HAlign::Right, 113.8, 10.6, true, Total::Soma, nullptr},
    {"Frete", "VALOR_FRETE", estilo::kDuasCasas, HAlign::Right, 127.5, 10.3, true, Total::Soma, nullptr},
    {"Comissão", "COMISSAO", estilo::kDuasCasas, HAlign::Right, 139.4, 10.6, true, Total::Soma, nullptr},
    {"Total", "VALOR_TOTAL", estilo::kDuasCasas, HAlign::Right, 151.4, 12.7, true, Total::Soma, nullptr},
    {" / Cab", "VALOR_CABECA", estilo::kDuasCasas, HAlign::Right, 166.2, 10.1, false, Total::Media, "MEDIA_VALOR_CABECA_TOTAL_GERAL"},
    {" / @", "VALOR_ARROBA", estilo::kDuasCasas, HAlign::Right, 178.6, 7.7, false, Total::Media, "MEDIA_VALOR_ARROBA_TOTAL_GERAL"},
    {" / KG", "VALOR_PESO", estilo::kDuasCasas, HAlign::Right, 188.4, 6.3, false, Total::Media, "MEDIA_VALOR_KG_TOTAL_GERAL"},
};
// Heading row 1: "Valor" above column 9, "Custo Compra" across columns 10 to 15.
const TextoFixo kAbateCabecalho1[] = {
    {"Valor", 6, true, false, HAlign::Center, 113.8, kAbateCabecalho1Top, 10.6},
    {"Custo Compra", 6, true, false, HAlign::Center, 127.5, kAbateCabecalho1Top, 68.0},
};
// Grand-total caption.
const TextoFixo kAbateBovinos = {"Bovinos", 8, true, false, HAlign::Right, 1.3, kAbateTotalTop, 11.6};
// Rules of the title band.
const Regra kAbateRegrasTitulo[] = {
    {111.9, 2.4, 195.5 - 111.9},   // over columns 9 to 15
    {1.3, 8.2, 111.8 - 1.3},       // over columns 1 to 8
    {126.1, 8.2, 195.8 - 126.1},   // under "Custo Compra"
    {1.3, 12.7, 195.8 - 1.3},      // under the headings
};
// Column separators (and the closing rule at 195.5), through title, rows and
// sex footers; in the title band the ones marked start at the top rule.
struct Vertical {
    // Distance from the left edge of the sub-report, in millimetres.
    double x;
    bool desdeTopo;
};
// The three tall lines, at 111.9, 126.0 and 195.5, box in the spanning headings \"Valor\" and
// \"Custo Compra\". The others begin under the first heading row, so they do not cut through it.
const Vertical kAbateVerticais[] = {
    {13.8, false}, {32.3, false}, {43.1, false}, {55.5, false}, {67.4, false}, {84.9, false}, {98.9, false},
    {111.9, true}, {126.0, true}, {138.3, false}, {150.3, false}, {165.1, false}, {177.3, false}, {187.6, false},
    {195.5, true},
};
// These repeat the tops of the title rules (2.4 and 8.2). If a rule moves, its value here must
// follow or the lines no longer meet.
constexpr double kAbateVerticalTopoAlto = 2.4, kAbateVerticalTopoBaixo = 8.2;
// Grand-total band: rule on top, rule under the totals, and its own verticals.
const Regra kAbateRegraTotalTopo = {1.3, 0.0, 195.0 - 1.3};
const Regra kAbateRegraTotalBaixo = {32.3, 4.5, 195.5 - 32.3};
// There are no lines between 67.4 and 111.9 because the three columns there (yield, kg per head,
// arrobas per head) have no grand total.
const double kAbateVerticaisTotal[] = {32.3, 43.1, 55.5, 67.4, 111.9, 126.0, 138.4, 150.3, 165.1, 177.3, 187.6, 195.5};

// Purchases sub-report (ppSubReport2 on ppCompras).
constexpr double kComprasTitulo = 7.7, kComprasDetalhe = 3.4, kComprasResumo = 6.9;
constexpr double kComprasCabecalhoTop = 3.7, kComprasValorTop = 0.3, kComprasTotalTop = 0.8;
// One column of the purchases table. There is no heading member because \"Produto\" spans two
// columns, so the headings live in kComprasCabecalho.
struct ColunaCompras {
    const char* campo;
    const char* formato;
    HAlign alinhamento;
    double left, width;
    // Does two jobs in montarCompras: it adds the column to the total line and leaves zero values
    // blank in the rows.
    bool somaTotal;
};
const ColunaCompras kColunasCompras[] = {
    {"CODIGO_PRODUTO", nullptr, HAlign::Right, 2.4, 8.5, false},
    {"DESCRICAO_PRODUTO", nullptr, HAlign::Left, 11.4, 70.9, false},
    {"QTDE_NOTA", estilo::kInteiro, HAlign::Right, 86.3, 17.2, true},
    {"PESO_NOTA", estilo::kTresCasas, HAlign::Right, 105.3, 17.2, true},
    {"VALOR_NOTA", estilo::kDuasCasas, HAlign::Right, 125.4, 32.8, true},
};
// \"Produto\" runs from 2.4 to 82.3, the right end of the description column (11.4 + 70.9).
const TextoFixo kComprasCabecalho[] = {
    {"Produto", 8, false, false, HAlign::Left, 2.4, kComprasCabecalhoTop, 82.3 - 2.4},   // over columns 1 and 2
    {"Quantidade", 8, false, false, HAlign::Left, 86.3, kComprasCabecalhoTop, 14.6},
    {"Peso", 8, false, false, HAlign::Center, 105.3, kComprasCabecalhoTop, 17.2},
    {"Valor Total", 8, false, false, HAlign::Center, 125.1, kComprasCabecalhoTop, 33.1},
};
const TextoFixo kComprasTotal = {"Total", 8, true, false, HAlign::Left, 2.4, 1.1, 8.5};
const Regra kComprasRegraSobreCabecalho = {2.4, 3.2, 159.8 - 2.4};
const Regra kComprasRegraSobCabecalho = {2.4, 7.4, 194.5 - 2.4};
const Regra kComprasRegraSobreTotal = {2.4, 0.0, 194.5 - 2.4};
const Regra kComprasRegraSobTotal = {84.1, 4.0, 159.8 - 84.1};
// The first three lines separate columns and the last, at 159.5, closes the table on the right.
const double kComprasVerticais[] = {84.1, 104.5, 123.6, 159.5};

// Summary band (ppSummaryBand1) with the payment-term sub-report (ppSubReport4 on ppResumo).
constexpr double kAlturaSumario = 6.1, kSubResumoTop = 0.5;
// The title band holds the bar (3.4 to 9.2), the group headings at 9.5 and the column headings at
// 13.5, so a taller bar would run into the headings.
constexpr double kResumoTitulo = 17.2, kResumoDetalhe = 3.2, kResumoTotal = 7.9;
constexpr double kResumoBarraLeft = 0.3, kResumoBarraRight = 196.1, kResumoBarraTop = 3.4;
const TextoFixo kResumoTituloTexto = {"Resumo por Prazo de Pagamento", 10, true, false, HAlign::Left, 2.6, 4.2, 100.0};
const TextoFixo kResumoCabecalho1[] = {
    {"Abate", 8, false, false, HAlign::Center, 92.6, 9.5, 7.7},
    {"Compra", 8, false, false, HAlign::Center, 128.1, 9.5, 9.8},
    {"Total", 8, false, false, HAlign::Center, 168.9, 9.5, 5.8},
};
constexpr double kResumoCabecalho2Top = 13.5, kResumoValorTop = 0.3, kResumoTotalTop = 1.1;
// One column of the payment-term table. Unlike the slaughter table, the heading follows the
// alignment of the values and may be bold on its own.
struct ColunaResumo {
    const char* titulo;
    bool tituloNegrito;
    const char* campo;
    const char* formato;
    HAlign alinhamento;
    double left, width;
    bool somaTotal;
};
// Amount and percentage columns alternate, one pair under each of \"Abate\", \"Compra\" and
// \"Total\". The percentages are summed in the total line just like the amounts.
const ColunaResumo kColunasResumo[] = {
    {"Prazo Pagamento", false, "DESCRICAO", nullptr, HAlign::Left, 2.4, 65.9, false},
    {"Valor", false, "VALOR_ABATE", estilo::kDuasCasas, HAlign::Right, 79.9, 21.7, true},
    {"%", true, "PERCENTUAL_ABATE", estilo::kInteiro, HAlign::Right, 104.0, 6.3, true},
    {"Valor", false, "VALOR_COMPRA", estilo::kDuasCasas, HAlign::Right, 116.2, 23.3, true},
    {"%", true, "PERCENTUAL_COMPRA", estilo::kInteiro, HAlign::Right, 141.6, 6.3, true},
    {"Valor", false, "VALOR_RESUMO", estilo::kDuasCasas, HAlign::Right, 154.3, 22.8, true},
    {"%", true, "PERCENTUAL_RESUMO", estilo::kInteiro, HAlign::Right, 179.1, 6.3, true},
};
const TextoFixo kResumoTotalTexto = {"Total", 8, true, false, HAlign::Right, 2.4, 1.3, 6.6};
const Regra kResumoRegrasCabecalho[] = {{2.4, 13.0, 193.1 - 2.4}, {2.4, 16.9, 193.1 - 2.4}};
const double kResumoVerticais[] = {77.8, 103.5, 114.3, 141.0, 151.6, 178.6, 193.1};
// The separators start at the rule at 13.0, which leaves the \"Abate\", \"Compra\" and \"Total\"
// headings above it undivided.
constexpr double kResumoVerticaisTopo = 13.0;        // from the first heading rule down
const double kResumoMoldura[] = {0.0, 196.1};        // frame: the two ends of the title bar
const Regra kResumoRegraSobreTotal = {2.4, 0.0, 193.4 - 2.4};
const Regra kResumoRegraSobTotal = {77.8, 4.5, 193.4 - 77.8};
// Closes the frame at the bottom. The outer verticals of the total band end at this top, 6.6,
// while the column separators stop earlier, at 4.5.
const Regra kResumoRegraFecho = {0.0, 6.6, 196.1};

// Page footer (ppFooterBand1), 8 pt regular.
constexpr double kAlturaRodape = 4.8;
const Regra kRodapeRegra = {0.3, 0.0, kLarguraRegra};
const TextoFixo kRodapeFabricante = {"Korva - Sistemas Corporativos", 8, false, false, HAlign::Left, 0.8, 0.8, 55.3};
constexpr double kRodapeUsuarioLeft = 74.6, kRodapeTop = 0.8;
const TextoFixo kRodapeEmissao = {"Emissão:", 8, false, false, HAlign::Left, 130.2, 0.8, 11.6};
constexpr double kRodapeDataLeft = 146.8, kRodapeDataWidth = 14.0;
constexpr double kRodapeHoraLeft = 165.6, kRodapeHoraWidth = 7.1;
constexpr double kRodapePaginaLeft = 185.5, kRodapePaginaWidth = 11.2;

// ---------------------------------------------------------------------------

QString txt(const char* s) { return QString::fromUtf8(s); }

// Draws one table entry with its own font and alignment. The tables hold no heights, so 0 is
// passed for the height.
report::Label& texto(report::ItemContainer& c, const TextoFixo& t, const QColor& cor = Qt::black)
{
    return c.addLabel(txt(t.texto), {t.left, t.top, t.width, 0}, arial(t.pt, t.negrito, t.italico, cor),
                      t.alinhamento);
}

void regra(report::ItemContainer& c, const Regra& r) { c.addHLine(r.left, r.top, r.width, estilo::kRegraPt); }

// Takes both end points, whereas the engine wants a top and a length: from 8.2 to 13.0 gives a
// line of 4.8 mm.
void vertical(report::ItemContainer& c, double x, double top, double bottom)
{
    c.addVLine(x, top, bottom - top, estilo::kRegraPt);
}

// A title bar with its caption: black bar, caption white 10 pt bold.
struct BarraTitulo {
    report::ShapeItem* barra;
    report::Label* legenda;
};
// Draws the bar before its caption, so the white text lies on the black. The caption box starts
// 2.6 mm in and is shortened by as much, so it ends with the bar.
BarraTitulo barraTitulo(report::ItemContainer& c, const QString& legenda, double left, double top, double width,
                        const QString& nomeBarra, const QString& nomeLegenda)
{
    auto& barra = c.addRect({left, top, width, kAlturaBarra}, Qt::black, nomeBarra);
    auto& texto = c.addLabel(legenda, {left + kBarraTextoDx, top + kBarraTextoDy, width - kBarraTextoDx, 0},
                             arial(10, true, false, Qt::white), HAlign::Left, nomeLegenda);
    return {&barra, &texto};
}

// A nullptr format becomes a null string, which stands for a value printed as delivered.
QString formato(const char* f) { return f ? QString::fromLatin1(f) : QString(); }

} // namespace

// The slaughter and purchases sets are kept by address for the before-print handler, so the caller
// must keep them alive as long as the report is used.
RB_Relatorio::RB_Relatorio(const sql::DataSet& qRelatorio, const sql::DataSet& qAbate, const sql::DataSet& qCompras,
                           const sql::DataSet& qResumoPorPrazoPagamento)
    : qAbate_(&qAbate), qCompras_(&qCompras)
{
    estilo::configurarFolha(report_, QStringLiteral("RB_Relatorio"), report::Orientation::Portrait, kMargem,
                            /*guardarPaginas*/ true);
    report_.setDataSet(&qRelatorio);  // ppBDEPipeline1

    // montarGrupoEmpresa sets ppGroup1_, ppSubReport1_ and ppSubReport2_, which the lines below
    // dereference. It has to run before them.
    montarCabecalho();
    montarGrupoEmpresa();

    ppSubReport1_->report().setDataSet(&qAbate);      // ppAbate
    ppSubReport2_->report().setDataSet(&qCompras);    // ppCompras
    montarAbate(ppSubReport1_->report());
    montarCompras(ppSubReport2_->report());

    // Detail and company footer: zero height, nothing printed.
    report_.detail().setHeightMm(0.0);
    ppGroup1_->footer().setHeightMm(0.0);

    // Summary band with the payment-term sub-report.
    Band& sumario = report_.summary();
    sumario.setHeightMm(kAlturaSumario);
    // The 6.1 mm are only the starting height; the band grows with the rows of the payment-term
    // sub-report.
    sumario.setHeightMode(BandHeight::Grow);
    ppSubReport4_ = &sumario.addSubReport({0.0, kSubResumoTop, report_.pageSetup().printableWidthMm(), 0.0},
                                          QStringLiteral("ppSubReport4"));
    ppSubReport4_->report().setDataSet(&qResumoPorPrazoPagamento);  // ppResumo
    montarResumo(ppSubReport4_->report());

    montarRodape();
}

QString RB_Relatorio::titulo()
{
    return txt(kCabecalhoTextos[0].texto);
}

// Pairs each caption with its value from the first row. The caption index is one ahead of the
// field index because entry 0 is the title. With an empty data set the captions are still
// returned, each with an empty text.
QList<std::pair<QString, QString>> RB_Relatorio::textosCabecalho(const sql::DataSet& qRelatorio)
{
    QList<std::pair<QString, QString>> textos;
    for (std::size_t i = 0; i < std::size(kCabecalhoCampos); ++i)
        textos.append({txt(kCabecalhoTextos[i + 1].texto),
                       qRelatorio.isEmpty() ? QString()
                                             : sql::DataSet::toText(qRelatorio.value(0, txt(kCabecalhoCampos[i].campo)))});
    return textos;
}

void RB_Relatorio::montarCabecalho()
{
    Band& b = report_.pageHeader();  // ppHeaderBand1
    b.setHeightMm(kAlturaCabecalho);
    b.setHeightMode(BandHeight::Grow);
    texto(b, kCabecalhoTextos[0]);
    regra(b, kCabecalhoRegras[0]);
    texto(b, kCabecalhoTextos[1]);
    for (const CampoFixo& c : kCabecalhoCampos)
        b.addDBText(txt(c.campo), {c.left, c.top, c.width, 0}, arial(c.pt, c.negrito, c.italico), c.alinhamento);
    texto(b, kCabecalhoTextos[2]);
    // This box gets an explicit height, unlike the other labels, because its background is filled
    // and the height shows.
    auto& codigo = b.addLabel(estilo::kCodigoRelatorio(), {kCodigoLeft, kCodigoTop, kCodigoWidth, estilo::kAlturaCaixaCodigo},
                              arial(8, true), HAlign::Left);
    codigo.setBackground(estilo::prata());
    regra(b, kCabecalhoRegras[1]);
}

// Stacks the slaughter bar, the slaughter region and the purchases region in one band. The
// pointers kept here are what the before-print handler later shows, hides and shifts.
void RB_Relatorio::montarGrupoEmpresa()
{
    ppGroup1_ = &report_.addGroup(QStringLiteral("P_EMPRESA"), QStringLiteral("ppGroup1"));
    Band& b = ppGroup1_->header();  // ppGroupHeaderBand1
    b.setHeightMm(kAlturaGrupoEmpresa);
    b.setHeightMode(BandHeight::GrowShrink);

    auto& regiao2 = b.addRegion({0.0, 0.0, kLarguraRegra, kBarraAbateTop + kAlturaBarra}, QStringLiteral("ppRegion2"));
    regiao2.setFrame(false);
    const BarraTitulo barraAbate = barraTitulo(regiao2, QStringLiteral("Abate"), 0.0, kBarraAbateTop, kLarguraRegra,
                                               QStringLiteral("ppShape2"), QStringLiteral("ppLabelAbate"));
    ppShape2_ = barraAbate.barra;
    ppLabelAbate_ = barraAbate.legenda;

    ppRegion1_ = &b.addRegion({0.0, kRegiao1Top, kLarguraRegra, kRegiao1Altura}, QStringLiteral("ppRegion1"));
    ppRegion1_->setFrame(true);
    ppRegion1_->setFrameWeightPt(estilo::kRegraPt);
    // The sub-report fills the rest of its region: 6.6 + 9.4 - 7.7 = 8.3 mm.
    ppSubReport1_ = &ppRegion1_->addSubReport(
        {0.0, kSubAbateTop, kLarguraRegra, kRegiao1Top + kRegiao1Altura - kSubAbateTop}, QStringLiteral("ppSubReport1"));

    ppRegion3_ = &b.addRegion({0.0, kRegiao3Top, kLarguraRegra, kRegiao3Altura}, QStringLiteral("ppRegion3"));
    ppRegion3_->setFrame(true);
    ppRegion3_->setFrameWeightPt(estilo::kRegraPt);
    // Ties the purchases region to the printed end of ppRegion1, so a long slaughter table pushes
    // it down instead of running into it.
    ppRegion3_->setShiftRelativeTo(ppRegion1_, kDistanciaRegiao3);
    barraTitulo(*ppRegion3_, QStringLiteral("Compras"), 0.0, kBarraComprasTop, kLarguraRegra,
                QStringLiteral("ppShapeCompras"), QStringLiteral("ppLabelCompras"));
    ppSubReport2_ = &ppRegion3_->addSubReport(
        {0.0, kSubComprasTop, kLarguraRegra, kRegiao3Top + kRegiao3Altura - kSubComprasTop}, QStringLiteral("ppSubReport2"));

    // The handler captures this, so the object must stay at the same address while its report can
    // still print.
    b.setBeforePrint([this](Band& sender) { ppGroupHeaderBand1BeforePrint(sender); });
}

// Decides what the company header shows, from whether the two sets have rows. It sets visibility
// and distance both ways each time, so a report run again with other data does not keep the
// earlier state.
void RB_Relatorio::ppGroupHeaderBand1BeforePrint(Band&)
{
    const bool temAbate = !qAbate_->isEmpty();
    for (report::ReportItem* item : {static_cast<report::ReportItem*>(ppShape2_),
                                     static_cast<report::ReportItem*>(ppLabelAbate_),
                                     static_cast<report::ReportItem*>(ppRegion1_)})
        item->setVisible(temAbate);
    ppRegion3_->setVisible(!qCompras_->isEmpty());
    // Without slaughter the distance is (0.8 - 0.6) - 6.6 = -6.4. Counted from the top of the
    // hidden ppRegion1 at 6.6, the purchases region lands at 0.2 and its bar at 0.8, where the
    // slaughter bar would have been.
    ppRegion3_->setShiftRelativeTo(ppRegion1_, temAbate ? kDistanciaRegiao3 : kDistanciaRegiao3SemAbate);
}

// Fills the bands of the slaughter sub-report from kColunasAbate. The sex group is created before
// the column loop because the row values and subtotals refer to it.
void RB_Relatorio::montarAbate(Report& sub)
{
    sub.setName(QStringLiteral("ppSubReport1"));
    const ReportFont cabecalho = arial(6, true);
    const ReportFont detalhe = arial(6);
    const ReportFont total = arial(6, true);

    // Title band: two heading rows and their rules.
    Band& titulo = sub.title();
    titulo.setHeightMm(kAbateTitulo);
    for (const Regra& r : kAbateRegrasTitulo)
        regra(titulo, r);
    for (const TextoFixo& t : kAbateCabecalho1)
        texto(titulo, t);
    // Headings are centred over their columns, whatever alignment the values have.
    for (const ColunaAbate& c : kColunasAbate)
        titulo.addLabel(txt(c.titulo), {c.left, kAbateCabecalho2Top, c.width, 0}, cabecalho, HAlign::Center);
    for (const Vertical& v : kAbateVerticais)
        vertical(titulo, v.x, v.desdeTopo ? kAbateVerticalTopoAlto : kAbateVerticalTopoBaixo, kAbateTitulo);

    // Sex group: kept together, no header, a footer with the subtotals.
    ppGroup2_ = &sub.addGroup(QStringLiteral("SEXO"), QStringLiteral("ppGroup2"));
    ppGroup2_->setKeepTogether(true);
    ppGroup2_->header().setHeightMm(0.0);
    Band& rodapeSexo = ppGroup2_->footer();
    rodapeSexo.setHeightMm(kAbateRodapeSexo);

    Band& det = sub.detail();
    det.setHeightMm(kAbateDetalhe);

    Band& resumo = sub.summary();
    resumo.setHeightMm(kAbateResumo);
    regra(resumo, kAbateRegraTotalTopo);
    texto(resumo, kAbateBovinos);

    for (const ColunaAbate& c : kColunasAbate) {
        const QRectF caixa(c.left, kAbateValorTop, c.width, 0);
        auto& valor = det.addDBText(txt(c.campo), caixa, detalhe, c.alinhamento, formato(c.formato));
        // QLatin1String compares the characters; a plain == on the two pointers would compare
        // addresses. The sex is printed on the first row of its group and left out on the
        // following ones.
        if (QLatin1String(c.campo) == QLatin1String("TIPO_SEXO"))
            valor.setFirstRowOfGroupOnly(ppGroup2_);
        if (c.somaSexo)
            rodapeSexo.addCalc(txt(c.campo), CalcKind::Sum, caixa, total, c.alinhamento, formato(c.formato), ppGroup2_);
        const QRectF caixaTotal(c.left, kAbateTotalTop, c.width, 0);
        // No group is passed, unlike for the subtotal above, so the sum runs over the whole
        // sub-report.
        if (c.total == Total::Soma)
            resumo.addCalc(txt(c.campo), CalcKind::Sum, caixaTotal, total, c.alinhamento, formato(c.formato));
        else if (c.total == Total::Media)
            resumo.addDBText(txt(c.campoMedia), caixaTotal, detalhe, c.alinhamento, formato(c.formato));
    }
    // The lines span the full height of each band, so they join up from the title through the rows
    // and subtotals without gaps.
    for (const Vertical& v : kAbateVerticais) {
        vertical(det, v.x, 0.0, kAbateDetalhe);
        vertical(rodapeSexo, v.x, 0.0, kAbateRodapeSexo);
    }
    regra(resumo, kAbateRegraTotalBaixo);
    for (double x : kAbateVerticaisTotal)
        vertical(resumo, x, 0.0, kAbateRegraTotalBaixo.top);
}

void RB_Relatorio::montarCompras(Report& sub)
{
    sub.setName(QStringLiteral("ppSubReport2"));
    Band& titulo = sub.title();
    titulo.setHeightMm(kComprasTitulo);
    regra(titulo, kComprasRegraSobreCabecalho);
    for (const TextoFixo& t : kComprasCabecalho)
        texto(titulo, t);
    regra(titulo, kComprasRegraSobCabecalho);
    for (double x : kComprasVerticais)
        vertical(titulo, x, kComprasRegraSobreCabecalho.top, kComprasTitulo);

    Band& det = sub.detail();
    det.setHeightMm(kComprasDetalhe);
    Band& resumo = sub.summary();
    resumo.setHeightMm(kComprasResumo);
    regra(resumo, kComprasRegraSobreTotal);
    texto(resumo, kComprasTotal);
    for (const ColunaCompras& c : kColunasCompras) {
        // Product code and description have somaTotal false, so a product code of 0 would still be
        // printed.
        auto& valor = det.addDBText(txt(c.campo), {c.left, kComprasValorTop, c.width, 0}, arial(6), c.alinhamento,
                                    formato(c.formato));
        // Blank cells for zero figures; the totals print zero as a number.
        valor.setBlankWhenZero(c.somaTotal);
        if (c.somaTotal)
            resumo.addCalc(txt(c.campo), CalcKind::Sum, {c.left, kComprasTotalTop, c.width, 0}, arial(6, true),
                           c.alinhamento, formato(c.formato));
    }
    // In the total band the lines stop at the lower rule, 4.0, and leave the rest of its 6.9 mm
    // empty as spacing.
    for (double x : kComprasVerticais) {
        vertical(det, x, 0.0, kComprasDetalhe);
        vertical(resumo, x, 0.0, kComprasRegraSobTotal.top);
    }
    regra(resumo, kComprasRegraSobTotal);
}

void RB_Relatorio::montarResumo(Report& sub)
{
    sub.setName(QStringLiteral("ppSubReport4"));
    Band& titulo = sub.title();
    titulo.setHeightMm(kResumoTitulo);
    titulo.addRect({kResumoBarraLeft, kResumoBarraTop, kResumoBarraRight - kResumoBarraLeft, kAlturaBarra}, Qt::black,
                   QStringLiteral("ppShapeResumo"));
    // Must come after the bar is added, as the caption is white and is meant to lie on top of it.
    texto(titulo, kResumoTituloTexto, Qt::white);
    for (const TextoFixo& t : kResumoCabecalho1)
        texto(titulo, t);
    for (const Regra& r : kResumoRegrasCabecalho)
        regra(titulo, r);
    for (const ColunaResumo& c : kColunasResumo)
        titulo.addLabel(txt(c.titulo), {c.left, kResumoCabecalho2Top, c.width, 0}, arial(8, c.tituloNegrito),
                        c.alinhamento);
    for (double x : kResumoVerticais)
        vertical(titulo, x, kResumoVerticaisTopo, kResumoTitulo);
    for (double x : kResumoMoldura)
        vertical(titulo, x, kResumoBarraTop, kResumoTitulo);

    // One row per range: grouped on ORDEM, kept together, nothing printed by the group.
    ordem_ = &sub.addGroup(QStringLiteral("ORDEM"), QStringLiteral("ppGroupOrdem"));
    ordem_->setKeepTogether(true);
    ordem_->header().setHeightMm(0.0);
    ordem_->footer().setHeightMm(0.0);

    Band& det = sub.detail();
    det.setHeightMm(kResumoDetalhe);
    Band& total = sub.summary();
    total.setHeightMm(kResumoTotal);
    regra(total, kResumoRegraSobreTotal);
    texto(total, kResumoTotalTexto);
    // Row values and totals share left and width, so each sum stands under its own column.
    for (const ColunaResumo& c : kColunasResumo) {
        det.addDBText(txt(c.campo), {c.left, kResumoValorTop, c.width, 0}, arial(6), c.alinhamento, formato(c.formato));
        if (c.somaTotal)
            total.addCalc(txt(c.campo), CalcKind::Sum, {c.left, kResumoTotalTop, c.width, 0}, arial(6, true),
                          c.alinhamento, formato(c.formato));
    }
    for (double x : kResumoVerticais) {
        vertical(det, x, 0.0, kResumoDetalhe);
        vertical(total, x, 0.0, kResumoRegraSobTotal.top);
    }
    for (double x : kResumoMoldura) {
        vertical(det, x, 0.0, kResumoDetalhe);
        vertical(total, x, 0.0, kResumoRegraFecho.top);
    }
    regra(total, kResumoRegraSobTotal);
    regra(total, kResumoRegraFecho);
}

void RB_Relatorio::montarRodape()
{
    Band& b = report_.pageFooter();  // ppFooterBand1
    b.setHeightMm(kAlturaRodape);
    const ReportFont fonte = arial(8);
    regra(b, kRodapeRegra);
    // Font and alignment are given in this call, so only the text and box of kRodapeFabricante
    // count here. Changing its size or style in the table has no effect.
    b.addLabel(txt(kRodapeFabricante.texto), {kRodapeFabricante.left, kRodapeFabricante.top, kRodapeFabricante.width, 0},
               estilo::verdana(8));
    auto& usuario = b.addDBText(QStringLiteral("P_USUARIO"), {kRodapeUsuarioLeft, kRodapeTop, 0, 0}, fonte);
    // The user name has no set width (0 is passed), so the item takes its width from the text. A
    // very long name could reach the issue caption at 130.2.
    usuario.setAutoSize(true);
    texto(b, kRodapeEmissao);
    b.addSystemVariable(report::SystemVariableKind::Date, {kRodapeDataLeft, kRodapeTop, kRodapeDataWidth, 0}, fonte);
    b.addSystemVariable(report::SystemVariableKind::Time, {kRodapeHoraLeft, kRodapeTop, kRodapeHoraWidth, 0}, fonte);
    b.addSystemVariable(report::SystemVariableKind::PageCaption, {kRodapePaginaLeft, kRodapeTop, kRodapePaginaWidth, 0},
                        fonte);
}

} // namespace korva::materia_prima
