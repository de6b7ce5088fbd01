/*
 * Builds the landscape layout of the analytic report from tables of positions and ties it to a
 * data set. The constructor creates the header, section, grand total and footer once; later calls
 * only change captions, and a run only changes the logo. Totals take one of two paths chosen by
 * totais_: columns the statement already delivers on the current row, or sums and formulas worked
 * out by the report. Both paths read the same tables of figures, so a figure keeps its place on
 * the page either way.
 */
#include "rb_analitico.h"
#include "estilo_relatorio.h"

#include <platform/report/display_format.h>
#include <platform/report/item_container.h>
#include <platform/report/report_run.h>

#include <iterator>
#include <memory>
#include <optional>

namespace korva::materia_prima {

using report::Band;
using report::BandHeight;
using report::CalcKind;
using report::HAlign;
using report::ReportFont;
using estilo::arial;

namespace {

// ---------------------------------------------------------------------------
// The layout, figure by figure. Millimetres from the top-left corner of the
// band inside the margins; fonts in points.
// ---------------------------------------------------------------------------

constexpr double kMargem = 6.35;
constexpr double kLarguraRegra = 279.7;     // every full-width rule

using estilo::TextoFixo;
using estilo::Regra;

// Page header (ppHeaderBand2), fixed height, on every page.
constexpr double kAlturaCabecalho = 55.3;
constexpr double kLogoLeft = 0.8, kLogoTop = 0.8, kLogoWidth = 48.2, kLogoHeight = 16.4;   // ppImage1
const TextoFixo kTitulo = {"Relatório Analítico (Abate / Matéria Prima)", 16, true, false, HAlign::Left, 169.1, 10.3, 110.6};
const Regra kRegraTitulo = {0.0, 18.3, kLarguraRegra};
// Filter captions and the labels the report window fills (8 pt italic).
struct Filtro {
    const char* legenda;
    HAlign alinhamentoLegenda;
    double legendaLeft, top, legendaWidth;
    const char* rotulo;          // the label item the window writes
    // The pointer to member ties a label to its text, so textosCabecalho, definirLegendas and
    // legendas can walk this one table and agree on the order.
    QString LegendasAnalitico::*valor;
    double rotuloLeft, rotuloWidth;
};
const Filtro kFiltros[] = {
    {"Empresa:", HAlign::Right, 8.2, 20.9, 13.0, "ppEmpresa", &LegendasAnalitico::ppEmpresa, 22.0, 138.9},
    {"Período:", HAlign::Right, 9.8, 25.1, 11.4, "ppPeriodo", &LegendasAnalitico::ppPeriodo, 22.0, 78.8},
    {"Fornecedor:", HAlign::Right, 4.8, 28.8, 16.4, "ppFornecedor", &LegendasAnalitico::ppFornecedor, 22.0, 78.8},
    {"Município:", HAlign::Left, 117.5, 28.8, 13.8, "ppMunicipio", &LegendasAnalitico::ppMunicipio, 131.8, 61.1},
    {"UF:", HAlign::Left, 201.9, 28.8, 5.0, "ppUF", &LegendasAnalitico::ppUF, 207.4, 11.6},
    {"Espécie:", HAlign::Right, 9.5, 33.1, 11.6, "ppEspecie", &LegendasAnalitico::ppEspecie, 22.0, 78.8},
    {"Produto:", HAlign::Right, 9.5, 37.8, 11.6, "ppProdutos", &LegendasAnalitico::ppProdutos, 22.0, 78.8},
};
// The labels are kept in rotulos_ by their position in this table, so a filter added or removed
// without changing kLegendas has to stop the build.
static_assert(std::size(kFiltros) == RB_Analitico::kLegendas);
constexpr double kCodigoLeft = 269.1, kCodigoTop = 40.2, kCodigoWidth = 10.6;
const Regra kRegraFiltros = {0.0, 43.9, kLarguraRegra};
// Column group headings (8 pt regular, centred) and their box.
const TextoFixo kGruposColunas[] = {
    {"Frete", 8, false, false, HAlign::Center, 178.4, 47.6, 15.6},      // over columns 15 and 16
    {"Comissão", 8, false, false, HAlign::Center, 195.3, 47.6, 24.5},   // over columns 17 and 18
    {"Custo", 8, false, false, HAlign::Center, 221.8, 47.6, 56.9},      // over columns 19 to 22
};
// A rule takes a left edge and a width, so the width comes from the two edges: 279.4 - 178.5 =
// 100.9 mm.
const Regra kRegraGrupos = {178.5, 47.6, 279.4 - 178.5};
// Four lines close three boxes: Frete from 178.5 to 194.3, Comissão on to 220.6 and Custo on to
// 279.1.
const double kVerticaisGrupos[] = {178.5, 194.3, 220.6, 279.1};
constexpr double kVerticaisGruposTopo = 47.9;
// Column headings (6 pt; bold for columns 1 to 14) between two full-width rules.
constexpr double kCabecalhoColunasTop = 51.6;
const Regra kRegraSobreColunas = {0.0, 51.3, kLarguraRegra};
const Regra kRegraSobColunas = {0.0, 54.8, kLarguraRegra};

// Columns: heading box and alignment, then the detail value.
struct Coluna {
    // Column 3, the supplier's name, is the one without: the heading "Fornecedor" of column 2
    // serves the code and the name.
    const char* titulo;          // nullptr: no heading of its own
    double tituloLeft, tituloWidth;
    HAlign tituloAlinhamento;
    double tituloTop;
    const char* campo;
    const char* formato;      // nullptr: as delivered
    HAlign alinhamento;
    double left, width;
};
// The shared top keeps the headings on one line. Only "@" in column 21 gives its own, 51.4, which
// is 0.2 mm higher.
constexpr double T = kCabecalhoColunasTop;
// The order matters: montarCabecalho counts the entries as it goes and sets the first
// kColunasNegrito headings in bold, so a column inserted among the first 14 pushes another one out
// of bold.
const Coluna kColunas[] = {
    /*  1 */ {"Data", 7.1, 4.5, HAlign::Right, T, "DATA", estilo::kData, HAlign::Right, 0.3, 11.4},
    /*  2 */ {"Fornecedor", 14.3, 11.6, HAlign::Left, T, "CODIGO_FORNECEDOR", nullptr, HAlign::Right, 13.0, 6.3},
    /*  3 */ {nullptr, 0, 0, HAlign::Left, T, "NOME_FORNECEDOR", nullptr, HAlign::Left, 20.1, 22.5},
    /*  4 */ {"Município", 44.3, 10.1, HAlign::Left, T, "CIDADE_FORNECEDOR", nullptr, HAlign::Left, 44.3, 19.4},
    /*  5 */ {"UF", 63.4, 3.4, HAlign::Left, T, "UF_FORNECEDOR", nullptr, HAlign::Left, 63.4, 3.4},
    /*  6 */ {"Rastr.", 67.9, 5.0, HAlign::Left, T, "RASTREADO", nullptr, HAlign::Left, 67.9, 5.0},
    /*  7 */ {"Qtde", 74.0, 5.3, HAlign::Right, T, "QTDE_NOTA", estilo::kInteiro, HAlign::Right, 74.0, 5.5},
    /*  8 */ {"Peso", 91.5, 5.8, HAlign::Right, T, "PESO_NOTA", estilo::kTresCasas, HAlign::Right, 80.9, 16.3},
    /*  9 */ {"Descrição", 98.6, 10.1, HAlign::Left, T, "DESCRICAO_PRODUTO", nullptr, HAlign::Left, 98.3, 21.4},
    /* 10 */ {"Preço", 126.4, 5.8, HAlign::Left, T, "VALOR_UNITARIO", estilo::kDuasCasas, HAlign::Right, 121.1, 11.1},
    /* 11 */ {"Prazo", 133.0, 5.8, HAlign::Right, T, "PRAZO_MEDIO", estilo::kInteiro, HAlign::Right, 133.0, 5.8},
    /* 12 */ {"@ / Cab", 140.9, 7.7, HAlign::Right, T, "ARROBA_CABECA", estilo::kDuasCasas, HAlign::Right, 139.9, 8.7},
    /* 13 */ {"Valor", 157.1, 10.3, HAlign::Right, T, "VALOR_COMPRA_BRUTO", estilo::kDuasCasas, HAlign::Right, 149.1, 19.2},
    /* 14 */ {"ICMS", 169.7, 6.3, HAlign::Right, T, "VALOR_ICMS", estilo::kDuasCasas, HAlign::Right, 169.7, 6.3},
    /* 15 */ {"Km", 180.0, 3.2, HAlign::Left, T, "KM_NEGOCIADO", estilo::kInteiro, HAlign::Right, 177.6, 5.6},
    /* 16 */ {"Vlr Frete", 185.8, 7.9, HAlign::Left, T, "VALOR_FRETE", estilo::kDuasCasas, HAlign::Right, 184.5, 9.3},
    /* 17 */ {"Assessor", 196.1, 8.7, HAlign::Left, T, "ASSESSOR", nullptr, HAlign::Left, 196.1, 11.0},
    /* 18 */ {"Comissão", 210.8, 9.0, HAlign::Left, T, "COMISSAO", estilo::kDuasCasas, HAlign::Right, 208.6, 11.1},
    /* 19 */ {"Custo Total", 230.7, 10.3, HAlign::Left, T, "TOTAL", estilo::kDuasCasas, HAlign::Right, 222.7, 18.4},
    /* 20 */ {"Cabeça", 251.6, 6.9, HAlign::Left, T, "VALOR_CABECA", estilo::kDuasCasas, HAlign::Right, 243.0, 15.3},
    /* 21 */ {"@", 266.6, 2.1, HAlign::Left, 51.4, "VALOR_ARROBA", estilo::kDuasCasas, HAlign::Right, 259.8, 9.3},
    /* 22 */ {"KG", 274.6, 2.9, HAlign::Left, T, "VALOR_KG", estilo::kDuasCasas, HAlign::Right, 270.1, 7.4},
};
constexpr int kColunasNegrito = 14;   // headings of columns 1 to 14 are bold
constexpr double kAlturaDetalhe = 2.9, kDetalheTop = 0.0;

// Section header (ppGroupHeaderBand4) and footer (ppGroupFooterBand4).
constexpr double kAlturaSecao = 7.4;
constexpr double kQuebraLeft = 2.9, kQuebraTop = 2.4, kQuebraWidth = 95.5;
// Lies at the band's full height of 7.4 mm and so closes the section heading just above the first
// detail line.
const Regra kRegraSecao = {0.0, 7.4, kLarguraRegra};
constexpr double kAlturaRodapeSecao = 3.7, kRodapeSecaoTop = 0.5;
const Regra kRegraRodapeSecao = {0.0, 0.0, kLarguraRegra};

// What a figure of a total row shows.
enum class Total {
    // Tells the report's own totals how to get a figure: some are plain sums with a column in
    // campoSomado, Prazo is an average of the rows, and the remaining ones are formulas over the
    // sums.
    Quantidade, Peso, Prazo, ArrobaCabeca, Bruto, Icms, Frete, Comissao, Custo, MediaCabeca, MediaArroba, MediaKg
};

// A figure of a total row: with TotaisAnaliticos::DaInstrucao a field of the
// current row (the average payment term is the report's own either way).
struct Figura {
    Total total;
    const char* campo;           // the statement's column; nullptr: average of PRAZO_MEDIO over the scope
    const char* formato;
    bool negrito;
    double left, width;
    double top;
};
constexpr double S = kRodapeSecaoTop;
// Quantidade, Peso, Bruto, Frete and Comissao must stay in this table and in kFigurasGerais. With
// the report's own totals, each of them registers a sum that the averages read, and an average
// whose sum is not registered would follow a null pointer.
const Figura kFigurasSecao[] = {
    {Total::Quantidade, "QUANTIDADE_TOTAL_SEXO", estilo::kInteiro, true, 66.7, 13.0, S},
    {Total::Peso, "PESO_TOTAL_SEXO", estilo::kTresCasas, true, 81.2, 16.3, S},
    {Total::Prazo, nullptr, estilo::kInteiro, false, 133.0, 5.8, S},
    {Total::ArrobaCabeca, "ARROBA_CABECA_TOTAL_SEXO", estilo::kDuasCasas, true, 139.9, 8.7, S},
    {Total::Bruto, "VALOR_COMPRA_BRUTO_TOTAL_SEXO", estilo::kDuasCasas, true, 149.1, 19.2, S},
    {Total::Icms, "VALOR_ICMS_TOTAL_SEXO", estilo::kDuasCasas, false, 169.7, 6.3, S},
    {Total::Frete, "VALOR_FRETE_TOTAL_SEXO", estilo::kDuasCasas, true, 182.1, 11.6, S},
    {Total::Comissao, "COMISSAO_TOTAL_SEXO", estilo::kDuasCasas, true, 208.6, 11.1, S},
    {Total::Custo, "TOTAL_TOTAL_SEXO", estilo::kDuasCasas, true, 222.7, 18.4, S},
    {Total::MediaCabeca, "MEDIA_VALOR_CABECA_TOTAL_SEXO", estilo::kDuasCasas, true, 243.0, 15.3, S},
    {Total::MediaArroba, "MEDIA_VALOR_ARROBA_TOTAL_SEXO", estilo::kDuasCasas, true, 259.8, 9.3, S},
    {Total::MediaKg, "MEDIA_VALOR_KG_TOTAL_SEXO", estilo::kDuasCasas, true, 270.1, 7.4, S},
};

// Grand totals (ppSummaryBand3). No figure under "@ / Cab".
constexpr double kAlturaTotalGeral = 6.35;
const Regra kRegraTotalGeral = {0.0, 2.4, kLarguraRegra};
const TextoFixo kTotalGeral = {"Total", 8, true, false, HAlign::Left, 0.0, 2.6, 7.9};
constexpr double G = 2.6, G2 = 2.9;
// As ArrobaCabeca is absent, the sums over slaughter rows are not created for the grand total.
// Their pointers in Somas stay null there, and no formula of this table reads them.
const Figura kFigurasGerais[] = {
    {Total::Quantidade, "QUANTIDADE_TOTAL_GERAL", estilo::kInteiro, true, 66.7, 13.0, G},
    {Total::Peso, "PESO_TOTAL_GERAL", estilo::kTresCasas, true, 80.9, 16.4, G2},
    {Total::Prazo, nullptr, estilo::kInteiro, false, 133.0, 5.8, G},
    {Total::Bruto, "VALOR_COMPRA_BRUTO_TOTAL_GERAL", estilo::kDuasCasas, true, 149.1, 19.2, G},
    {Total::Icms, "VALOR_ICMS_TOTAL_GERAL", estilo::kDuasCasas, false, 169.7, 6.3, G},
    {Total::Frete, "VALOR_FRETE_TOTAL_GERAL", estilo::kDuasCasas, true, 182.1, 11.6, G},
    {Total::Comissao, "COMISSAO_TOTAL_GERAL", estilo::kDuasCasas, true, 208.6, 11.1, G},
    {Total::Custo, "TOTAL_TOTAL_GERAL", estilo::kDuasCasas, true, 220.6, 20.3, G},
    {Total::MediaCabeca, "MEDIA_VALOR_CABECA_TOTAL_GERAL", estilo::kDuasCasas, true, 242.4, 16.1, G2},
    {Total::MediaArroba, "MEDIA_VALOR_ARROBA_TOTAL_GERAL", estilo::kDuasCasas, true, 259.3, 9.8, G},
    {Total::MediaKg, "MEDIA_VALOR_KG_TOTAL_GERAL", estilo::kDuasCasas, true, 270.1, 7.4, G},
};

// The line column each sum of a total row adds up (TotaisAnaliticos::DoRelatorio).
const char* campoSomado(Total t)
{
    // A null answer means the figure is not a plain sum, and figurasDoRelatorio then treats it as
    // the average term or as a formula.
    switch (t) {
    case Total::Quantidade: return "QTDE_NOTA";
    case Total::Peso: return "PESO_NOTA";
    case Total::Bruto: return "VALOR_COMPRA_BRUTO";
    case Total::Icms: return "VALOR_ICMS";
    case Total::Frete: return "VALOR_FRETE";
    case Total::Comissao: return "COMISSAO";
    case Total::Custo: return "TOTAL";
    default: return nullptr;
    }
}

// Page footer (ppFooterBand2).
constexpr double kAlturaRodape = 5.8;
const Regra kRegraRodape = {0.0, 0.0, kLarguraRegra};
constexpr double kFabricanteLeft = 0.0, kFabricanteTop = 1.6, kFabricanteWidth = 56.5, kFabricantePt = 9;
constexpr double kUsuarioLeft = 74.6, kUsuarioTop = 1.6, kUsuarioPt = 8;
const TextoFixo kEmissao = {"Emissão:", 10, false, false, HAlign::Left, 159.8, 1.3, 14.6};
constexpr double kDataLeft = 176.5, kDataTop = 1.3, kDataWidth = 16.9;
constexpr double kHoraLeft = 195.8, kHoraTop = 1.3, kHoraWidth = 12.7;
const TextoFixo kPag = {"Pag.:", 10, false, false, HAlign::Left, 260.1, 1.1, 8.2};
constexpr double kPaginaLeft = 269.6, kPaginaTop = 1.1, kPaginaWidth = 8.2;

// ---------------------------------------------------------------------------

QString txt(const char* s) { return QString::fromUtf8(s); }

void texto(report::ItemContainer& c, const TextoFixo& t)
{
    c.addLabel(txt(t.texto), {t.left, t.top, t.width, 0}, arial(t.pt, t.negrito, t.italico), t.alinhamento);
}

void regra(report::ItemContainer& c, const Regra& r) { c.addHLine(r.left, r.top, r.width, estilo::kRegraPt); }

QString formato(const char* f) { return f ? QString::fromLatin1(f) : QString(); }

// A null escopo stands for the whole report. The name follows the scope, so that the section
// average and the overall one can be told apart in the same layout.
report::CalcValue& mediaPrazo(Band& b, const Figura& f, const report::Group* escopo)
{
    // Average payment term: an empty term counts as zero and still counts as a row.
    auto& media = b.addCalc(QStringLiteral("PRAZO_MEDIO"), CalcKind::Average, {f.left, f.top, f.width, 0},
                            arial(6, f.negrito), HAlign::Right, formato(f.formato), escopo,
                            escopo ? QStringLiteral("mediaPrazoSecao") : QStringLiteral("mediaPrazoGeral"));
    // Terms of 30, empty and 60 thus average 30, where leaving the empty one out would give 45.
    media.setNullAsZero(true);
    return media;
}

// The statement's totals, printed from the current row.
void figurasDaInstrucao(Band& b, const Figura* inicio, const Figura* fim, const report::Group* escopo)
{
    // The statement repeats its totals on the rows, so nothing is added up here. Only the figure
    // with a null column, the average payment term, is calculated.
    for (const Figura* f = inicio; f != fim; ++f) {
        if (f->campo)
            b.addDBText(txt(f->campo), {f->left, f->top, f->width, 0}, arial(6, f->negrito), HAlign::Right,
                        formato(f->formato));
        else
            mediaPrazo(b, *f, escopo);
    }
}

// The sums the averages of a total row are made of.
struct Somas {
    // The pointers are set while the figures are created and read only when a formula runs, so an
    // average may stand before or after its sums in the table. They point at items of the band,
    // which have to live as long as the formulas do.
    const report::CalcValue* quantidade = nullptr;
    const report::CalcValue* peso = nullptr;
    const report::CalcValue* bruto = nullptr;
    const report::CalcValue* frete = nullptr;
    const report::CalcValue* comissao = nullptr;
    const report::CalcValue* quantidadeAbate = nullptr;   // slaughter rows only
    const report::CalcValue* pesoAbate = nullptr;
};

// S = gross + freight + commission over the scope; no value when any of the
// three has none (SQL's NULL in a sum).
std::optional<double> custoDaSecao(const report::ReportRun& run, const Somas& s)
{
    // Gross 1000, freight 50 and commission 20 give 1070. This cost serves the averages only; the
    // printed Custo figure is a separate sum of the column TOTAL.
    const auto bruto = run.calcFigure(*s.bruto);
    const auto frete = run.calcFigure(*s.frete);
    const auto comissao = run.calcFigure(*s.comissao);
    if (!bruto || !frete || !comissao)
        return std::nullopt;
    return *bruto + *frete + *comissao;
}

// An average as the statement writes it: 0 when the divisor is 0, else S over
// the divisor (over divisor / fator: the arroba is 15 kg) rounded to 2 places as
// ROUND does; a divisor of no value gives no value (NULL = 0 is not true in SQL).
std::optional<double> media(const report::ReportRun& run, const Somas& s, const report::CalcValue* divisor, double fator)
{
    const auto d = run.calcFigure(*divisor);
    if (!d)
        return std::nullopt;
    // Tested before the cost is read, so a divisor of zero gives 0 even where the cost has no
    // value.
    if (*d == 0.0)
        return 0.0;
    const auto custo = custoDaSecao(run, s);
    if (!custo)
        return std::nullopt;
    // With a cost of 3000 and a weight of 300 kg, fator 1 gives 10.00 per kg, and fator 15 gives
    // 300 / 15 = 20 arrobas and so 150.00 each.
    return report::roundDecimal(fator == 1.0 ? *custo / *d : *custo / (*d / fator), 2);
}

// The report's own totals: sums of the line columns over the scope and the
// figures made of them.
void figurasDoRelatorio(Band& b, const Figura* inicio, const Figura* fim, const report::Group* escopo)
{
    // Keeps the names apart between the two bands, as in soma_QTDE_NOTASecao and
    // soma_QTDE_NOTAGeral.
    const QString sufixo = escopo ? QStringLiteral("Secao") : QStringLiteral("Geral");
    // The formulas run long after this function has returned, so they share ownership of the sums.
    // Sharing one object also lets a formula see pointers that are set later in the loop.
    auto somas = std::make_shared<Somas>();
    auto soma = [&](const char* campo, const QString& nome, const QRectF& caixa, const ReportFont& fonte,
                    const QString& fmt) -> report::CalcValue& {
        auto& c = b.addCalc(txt(campo), CalcKind::Sum, caixa, fonte, HAlign::Right, fmt, escopo, nome + sufixo);
        // Asks for an empty figure instead of 0 when the scope holds no value, in line with SUM in
        // SQL, which gives NULL there.
        c.setEmptyWhenNoValue(true);
        return c;
    };
    for (const Figura* f = inicio; f != fim; ++f) {
        const QRectF caixa(f->left, f->top, f->width, 0);
        const ReportFont fonte = arial(6, f->negrito);
        const QString fmt = formato(f->formato);
        // A figure with a column to add up is finished within this block, and its sum is noted for
        // the averages.
        if (const char* campo = campoSomado(f->total)) {
            auto& c = soma(campo, QStringLiteral("soma_") + txt(campo), caixa, fonte, fmt);
            switch (f->total) {
            case Total::Quantidade: somas->quantidade = &c; break;
            case Total::Peso: somas->peso = &c; break;
            case Total::Bruto: somas->bruto = &c; break;
            case Total::Frete: somas->frete = &c; break;
            case Total::Comissao: somas->comissao = &c; break;
            // ICMS and total cost are printed sums that no average needs, so they are not noted.
            default: break;
            }
            continue;
        }
        if (f->total == Total::Prazo) {
            mediaPrazo(b, *f, escopo);
            continue;
        }
        // What is left at this point are the four formulas: arrobas per head and the average
        // values per head, per arroba and per kg. They have no column of their own, hence the
        // empty field name.
        auto& c = b.addCalc(QString(), CalcKind::Formula, caixa, fonte, HAlign::Right, fmt, escopo);
        switch (f->total) {
        case Total::ArrobaCabeca: {
            // Over the slaughter rows alone: hidden sums with the condition TIPO = 'A'.
            for (auto [campo, destino] : {std::pair{"QTDE_NOTA", &somas->quantidadeAbate},
                                          std::pair{"PESO_NOTA", &somas->pesoAbate}}) {
                // The prefix keeps these apart from the plain sums of the same two columns, which
                // take in the purchase rows as well.
                auto& abate = soma(campo, QStringLiteral("somaAbate_") + txt(campo), caixa, fonte, fmt);
                abate.setCondition(QStringLiteral("TIPO"), QStringLiteral("A"));
                abate.setVisible(false);
                *destino = &abate;
            }
            c.setName(QStringLiteral("arrobaCabeca") + sufixo);
            c.setFormula([somas](const report::ReportRun& run) -> std::optional<double> {
                const auto cabecas = run.calcFigure(*somas->quantidadeAbate);
                // A section without slaughter heads shows 0. This differs from media, where a
                // divisor without a value leaves the figure empty.
                if (!cabecas || *cabecas == 0.0)
                    return 0.0;
                const auto peso = run.calcFigure(*somas->pesoAbate);
                if (!peso)
                    return std::nullopt;
                // With 20 heads and 6000 kg, 6000 / 20 is 300 kg per head, and dividing by 15
                // gives 20 arrobas. The result is not rounded here; the display format takes care
                // of the places.
                return *peso / *cabecas / 15;
            });
            break;
        }
        // The three average values share the same cost and differ only in the divisor: heads,
        // weight in arrobas or weight in kg.
        case Total::MediaCabeca:
            c.setName(QStringLiteral("mediaValorCabeca") + sufixo);
            c.setFormula([somas](const report::ReportRun& run) { return media(run, *somas, somas->quantidade, 1.0); });
            break;
        case Total::MediaArroba:
            c.setName(QStringLiteral("mediaValorArroba") + sufixo);
            c.setFormula([somas](const report::ReportRun& run) { return media(run, *somas, somas->peso, 15.0); });
            break;
        case Total::MediaKg:
            c.setName(QStringLiteral("mediaValorKg") + sufixo);
            c.setFormula([somas](const report::ReportRun& run) { return media(run, *somas, somas->peso, 1.0); });
            break;
        default:
            break;
        }
    }
}

} // namespace

QString RB_Analitico::titulo()
{
    return txt(kTitulo.texto);
}

QList<std::pair<QString, QString>> RB_Analitico::textosCabecalho(const LegendasAnalitico& legendas)
{
    // Read from the table the printed header is made of, so the pairs have the page's captions in
    // the table's order.
    QList<std::pair<QString, QString>> textos;
    for (const Filtro& f : kFiltros)
        textos.append({txt(f.legenda), legendas.*(f.valor)});
    return textos;
}

// Wraps the given logo in a source function and hands over to the other constructor, so the layout
// is built in one place. The captions can be set only in the body, because the labels they go to
// are created by that other constructor.
RB_Analitico::RB_Analitico(const sql::DataSet& qAnalitico, const CabecalhoAnalitico& cabecalho,
                           TotaisAnaliticos totais)
    : RB_Analitico(qAnalitico, [logotipo = cabecalho.logotipo] { return logotipo; }, totais)
{
    definirLegendas(cabecalho.legendas);
}

RB_Analitico::RB_Analitico(const sql::DataSet& qAnalitico, FonteLogotipo logotipo, TotaisAnaliticos totais)
    : logotipo_(std::move(logotipo)), totais_(totais)
{

    estilo::configurarFolha(report_, QStringLiteral("RB_Analitico"), report::Orientation::Landscape, kMargem,
                            /*guardarPaginas*/ false);
    // Only the address is handed over, so the caller has to keep the data set alive for as long as
    // the report is in use.
    report_.setDataSet(&qAnalitico);  // ppAnalitico

    montarCabecalho();
    montarSecao();
    montarTotalGeral();
    montarRodape();

    // Each run starts anew and reads the logo again. (An empty data set gives
    // a single blank page: the engine prints no band for it.)
    report_.setBeforePrint([this](report::Report&) {
        // Clearing the flag is what makes the next page header ask the source again. The handler
        // holds this, so the object has to stay at the same address once it is built.
        logotipoLido_ = false;
        logotipoDaExecucao_ = QImage();
    });
}

void RB_Analitico::montarCabecalho()
{
    Band& b = report_.pageHeader();  // ppHeaderBand2
    b.setHeightMm(kAlturaCabecalho);
    b.setHeightMode(BandHeight::Fixed);
    // Created empty; the pointer is kept because the picture is put in only when a page header is
    // about to print.
    ppImage1_ = &b.addImage({kLogoLeft, kLogoTop, kLogoWidth, kLogoHeight}, QImage(), QStringLiteral("ppImage1"));
    texto(b, kTitulo);
    regra(b, kRegraTitulo);
    const ReportFont italico = arial(8, false, true);
    for (std::size_t i = 0; i < kLegendas; ++i) {
        const Filtro& f = kFiltros[i];
        b.addLabel(txt(f.legenda), {f.legendaLeft, f.top, f.legendaWidth, 0}, italico, f.alinhamentoLegenda);
        // The label starts blank and its address is kept, so definirLegendas can write the text at
        // a later time without touching the layout.
        rotulos_[i] = &b.addLabel(QString(), {f.rotuloLeft, f.top, f.rotuloWidth, 0}, italico, HAlign::Left, txt(f.rotulo));
    }
    auto& codigo = b.addLabel(estilo::kCodigoRelatorio(), {kCodigoLeft, kCodigoTop, kCodigoWidth, estilo::kAlturaCaixaCodigo},
                              arial(8, true), HAlign::Left);
    codigo.setBackground(estilo::prata());
    regra(b, kRegraFiltros);
    for (const TextoFixo& t : kGruposColunas)
        texto(b, t);
    regra(b, kRegraGrupos);
    for (double x : kVerticaisGrupos)
        b.addVLine(x, kVerticaisGruposTopo, kRegraSobColunas.top - kVerticaisGruposTopo, estilo::kRegraPt);
    regra(b, kRegraSobreColunas);
    int n = 0;
    for (const Coluna& c : kColunas) {
        // Counted before the heading is tested, so column 3, which has none, still takes its
        // number and the limit for bold stays at column 14.
        ++n;
        if (c.titulo)
            b.addLabel(txt(c.titulo), {c.tituloLeft, c.tituloTop, c.tituloWidth, 0}, arial(6, n <= kColunasNegrito),
                       c.tituloAlinhamento);
    }
    regra(b, kRegraSobColunas);

    b.setBeforePrint([this](Band& sender) { ppHeaderBand2BeforePrint(sender); });
}

void RB_Analitico::ppHeaderBand2BeforePrint(Band&)
{
    // Only the first page header of a run asks for the logo; the later pages reuse the image that
    // was kept.
    if (!logotipoLido_) {
        // Set before the call, so a source that delivers nothing is not asked again on the
        // following pages.
        logotipoLido_ = true;
        std::optional<QImage> recebido = logotipo_ ? logotipo_() : std::nullopt;
        // A QImage may share its pixels with another image or with a buffer it does not own. The
        // deep copy makes the kept logo independent of whatever the source does with its own.
        logotipoDaExecucao_ = recebido ? recebido->copy() : QImage();
        // `recebido` is released here.
    }
    // The image item outlasts a run, so without a logo it has to be cleared or it would go on
    // showing the previous picture.
    if (logotipoDaExecucao_.isNull())
        ppImage1_->clearPicture();
    else
        ppImage1_->setPicture(logotipoDaExecucao_);
}

void RB_Analitico::montarSecao()
{
    // Sections follow the changes of SEXO from row to row, so the rows must arrive ordered by it;
    // scattered values would split one section into several.
    ppGroup4_ = &report_.addGroup(QStringLiteral("SEXO"), QStringLiteral("ppGroup4"));
    // A section can be longer than a page, so it is allowed to break, and its heading is repeated
    // where it continues.
    ppGroup4_->setKeepTogether(false);
    ppGroup4_->setReprintHeaderOnNewPage(true);

    Band& cab = ppGroup4_->header();  // ppGroupHeaderBand4
    cab.setHeightMm(kAlturaSecao);
    cab.addDBText(QStringLiteral("QUEBRA"), {kQuebraLeft, kQuebraTop, kQuebraWidth, 0}, arial(8, true, true));
    regra(cab, kRegraSecao);

    Band& det = report_.detail();
    det.setHeightMm(kAlturaDetalhe);
    for (const Coluna& c : kColunas)
        det.addDBText(txt(c.campo), {c.left, kDetalheTop, c.width, 0}, arial(6), c.alinhamento, formato(c.formato));

    Band& rod = ppGroup4_->footer();  // ppGroupFooterBand4
    rod.setHeightMm(kAlturaRodapeSecao);
    regra(rod, kRegraRodapeSecao);
    // The group passed as scope limits these figures to one section; montarTotalGeral passes
    // nullptr to the same functions to cover the whole report.
    if (totais_ == TotaisAnaliticos::DoRelatorio)
        figurasDoRelatorio(rod, std::begin(kFigurasSecao), std::end(kFigurasSecao), ppGroup4_);
    else
        figurasDaInstrucao(rod, std::begin(kFigurasSecao), std::end(kFigurasSecao), ppGroup4_);
}

void RB_Analitico::montarTotalGeral()
{
    Band& b = report_.summary();  // ppSummaryBand3
    b.setHeightMm(kAlturaTotalGeral);
    b.setHeightMode(BandHeight::Grow);
    regra(b, kRegraTotalGeral);
    texto(b, kTotalGeral);
    if (totais_ == TotaisAnaliticos::DoRelatorio)
        figurasDoRelatorio(b, std::begin(kFigurasGerais), std::end(kFigurasGerais), nullptr);
    else
        figurasDaInstrucao(b, std::begin(kFigurasGerais), std::end(kFigurasGerais), nullptr);
    // The second rule, at the band's set height of 6.35 mm, closes the totals that began under the
    // rule at 2.4 mm.
    regra(b, {0.0, kAlturaTotalGeral, kLarguraRegra});
}

void RB_Analitico::montarRodape()
{
    Band& b = report_.pageFooter();  // ppFooterBand2
    b.setHeightMm(kAlturaRodape);
    regra(b, kRegraRodape);
    b.addLabel(estilo::kLinhaFabricante(), {kFabricanteLeft, kFabricanteTop, kFabricanteWidth, 0},
               estilo::verdana(kFabricantePt));
    // Taken from the analytic rows, the one data set given to this report, so a statement used
    // here has to deliver P_USUARIO.
    auto& usuario = b.addDBText(QStringLiteral("P_USUARIO"), {kUsuarioLeft, kUsuarioTop, 0, 0}, arial(kUsuarioPt));
    // The box was given no width, so it has to take its size from the text.
    usuario.setAutoSize(true);
    texto(b, kEmissao);
    const ReportFont fonte = arial(10);
    b.addSystemVariable(report::SystemVariableKind::Date, {kDataLeft, kDataTop, kDataWidth, 0}, fonte);
    b.addSystemVariable(report::SystemVariableKind::Time, {kHoraLeft, kHoraTop, kHoraWidth, 0}, fonte);
    texto(b, kPag);
    b.addSystemVariable(report::SystemVariableKind::PageNumber, {kPaginaLeft, kPaginaTop, kPaginaWidth, 0}, fonte,
                        HAlign::Right);
}

void RB_Analitico::definirLegendas(const LegendasAnalitico& l)
{
    // The member access on the table entry binds more tightly than the pointer-to-member operator,
    // so the field is picked from the entry first and then applied to the captions.
    for (std::size_t i = 0; i < kLegendas; ++i)
        rotulos_[i]->setCaption(l.*kFiltros[i].valor);
}

LegendasAnalitico RB_Analitico::legendas() const
{
    // The captions are read back from the labels themselves, with no second copy kept, so the
    // result is what the page would print.
    LegendasAnalitico l;
    for (std::size_t i = 0; i < kLegendas; ++i)
        l.*kFiltros[i].valor = rotulos_[i]->caption();
    return l;
}

} // namespace korva::materia_prima
