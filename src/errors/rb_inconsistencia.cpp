/*
 * Builds the inconsistency listing: paper and margins first, then the header, detail and footer
 * bands. One table of columns feeds both the headings, which go into the header band, and the data
 * cells of the detail line, so the two stay in step. The caller gets back pointers to the two
 * header labels whose text it has to supply; they point into the report and are of use only while
 * it lives.
 */
#include "rb_inconsistencia.h"

#include <platform/report/item_container.h>

#include <QMarginsF>
#include <QSizeF>

namespace korva::errors {

using report::BandHeight;
using report::HAlign;
using report::ReportFont;

namespace {

// Millimetres from the band's top-left corner; fonts in points; Arial.
constexpr double kLarguraPapel = 210.079, kAlturaPapel = 296.863;
constexpr double kMargem = 6.35, kMargemInferior = 19.05;
constexpr double kLarguraRegra = 202.142;

constexpr double kAlturaCabecalho = 38.1;
constexpr double kTituloLeft = 99.748, kTituloTop = 11.377, kTituloWidth = 97.102;
struct Regra {
    double left, top;
};
// The last two rules frame the headings: these start at 33.338, between 32.808 and 37.306, and the
// band ends just below, at 38.1.
constexpr Regra kRegrasCabecalho[] = {{0.265, 18.256}, {0, 32.808}, {0, 37.306}};
constexpr double kEmpresaTop = 20.638, kPeriodoTop = 25.400;
constexpr double kValorLeft = 15.610, kEmpresaWidth = 113.242, kPeriodoWidth = 67.733;
// Heading and value have a left edge each, since a right-aligned value ends at left + width: CHAVE
// fills 30.956 to 48.419, and its heading starts at 40.217, over the right-hand part of that box.
struct Coluna {
    const char* titulo;
    double tituloLeft;
    const char* campo;
    double left, width;
    HAlign alinhamento;
};
constexpr double kTitulosTop = 33.338;
// Rows have to stay in left-to-right order, because a heading's width is taken from the row after
// it. Headings are read as UTF-8, field names as Latin-1.
const Coluna kColunas[] = {
    {"Empresa", 0.794, "CODIGO_EMPRESA", 0.529, 11.113, HAlign::Right},
    {"Data", 13.229, "DATA", 13.229, 16.933, HAlign::Left},
    {"Chave", 40.217, "CHAVE", 30.956, 17.463, HAlign::Right},
    {"Espécie", 49.477, "ESPECIE", 49.213, 35.983, HAlign::Left},
    {"Documento", 86.519, "DOCUMENTO", 86.519, 20.638, HAlign::Left},
    {"Descrição", 107.950, "DESCRICAO_ERRO", 107.950, 85.461, HAlign::Left},
};
constexpr double kAlturaDetalhe = 3.704;

constexpr double kAlturaRodape = 5.027, kRodapeTextoTop = 0.794;
// Each left edge also ends the item before it: the date gets 178.859 - 153.723 = 25.136 mm, so
// moving one edge resizes its neighbour.
constexpr double kEmissaoLeft = 138.377, kDataLeft = 153.723, kPagLeft = 178.859, kPaginaLeft = 194.998;

ReportFont arial(double pt, bool negrito = false, bool italico = false)
{
    ReportFont f{QStringLiteral("Arial"), pt, negrito};
    f.italic = italico;
    return f;
}

} // namespace

RelatorioInconsistencia montarRelatorioInconsistencia(report::Report& rep)
{
    RelatorioInconsistencia r;
    rep.setName(QStringLiteral("Relatorio"));
    rep.pageSetup().setPaperSizeMm(QSizeF(kLarguraPapel, kAlturaPapel));
    rep.pageSetup().setOrientation(report::Orientation::Portrait);
    rep.pageSetup().setMargins(QMarginsF(kMargem, kMargem, kMargem, kMargemInferior));
    rep.setPageCaption(QString());

    report::Band& ph = rep.pageHeader();
    ph.setHeightMm(kAlturaCabecalho);
    ph.addLabel(QStringLiteral("Relação Inconsistências Contabilização"), {kTituloLeft, kTituloTop, kTituloWidth, 0},
                arial(14, true), HAlign::Right, QStringLiteral("ppTitulo"));
    for (const Regra& g : kRegrasCabecalho)
        ph.addHLine(g.left, g.top, kLarguraRegra);
    ph.addLabel(QStringLiteral("Empresa:"), {0.794, kEmpresaTop, 14.023, 0}, arial(9, false, true));
    // The dash is what prints when the caller leaves the label alone.
    r.pplbEmpresa = &ph.addLabel(QStringLiteral("-"), {kValorLeft, kEmpresaTop, kEmpresaWidth, 0},
                                 arial(9, false, true), HAlign::Left, QStringLiteral("pplbEmpresa"));
    ph.addLabel(QStringLiteral("Período:"), {2.117, kPeriodoTop, 12.700, 0}, arial(9, false, true));
    r.pplbPeriodo = &ph.addLabel(QStringLiteral("-"), {kValorLeft, kPeriodoTop, kPeriodoWidth, 0},
                                 arial(9, false, true), HAlign::Left, QStringLiteral("pplbPeriodo"));

    report::Band& d = rep.detail();
    d.setHeightMm(kAlturaDetalhe);
    d.setHeightMode(BandHeight::Grow);
    const int n = int(std::size(kColunas));
    for (int i = 0; i < n; ++i) {
        const Coluna& c = kColunas[i];
        // A heading runs up to the next one: Empresa gets 13.229 - 0.794 = 12.435 mm. The last
        // column has no successor and runs to the end of the rule, 202.142 - 107.950 = 94.192 mm.
        const double proximo = i + 1 < n ? kColunas[i + 1].tituloLeft : kLarguraRegra;
        ph.addLabel(QString::fromUtf8(c.titulo), {c.tituloLeft, kTitulosTop, proximo - c.tituloLeft, 0}, arial(8));
        report::DBText& t = d.addDBText(QString::fromLatin1(c.campo), {c.left, 0, c.width, 0}, arial(8), c.alinhamento,
                                        QString(), QString::fromLatin1(c.campo));
        // Only the description may wrap: past 85.461 mm it continues on further lines, and the
        // band's Grow mode makes room for them.
        if (QByteArrayView(c.campo) == "DESCRICAO_ERRO") {
            t.setWordWrap(true);
            t.setStretch(true);
        }
    }

    report::Band& pf = rep.pageFooter();
    pf.setHeightMm(kAlturaRodape);
    pf.addHLine(0, 0, kLarguraRegra);
    pf.addLabel(QStringLiteral("Korva - Sistemas Corporativos - RB"), {0, kRodapeTextoTop, 80, 0}, arial(9));
    pf.addLabel(QStringLiteral("Emissão:"), {kEmissaoLeft, kRodapeTextoTop, kDataLeft - kEmissaoLeft, 0}, arial(9));
    pf.addSystemVariable(report::SystemVariableKind::Date, {kDataLeft, kRodapeTextoTop, kPagLeft - kDataLeft, 0},
                         arial(9), HAlign::Left, QStringLiteral("ppEmissao"));
    pf.addLabel(QStringLiteral("Pag.:"), {kPagLeft, kRodapeTextoTop, kPaginaLeft - kPagLeft, 0}, arial(9));
    pf.addSystemVariable(report::SystemVariableKind::PageNumber,
                         {kPaginaLeft, kRodapeTextoTop, kLarguraRegra - kPaginaLeft, 0}, arial(9), HAlign::Right,
                         QStringLiteral("ppPagina"));
    return r;
}

} // namespace korva::errors
