/*
 * Fills an empty suite database with made-up demo rows, from the fixed catalogues down to invoices
 * and pending accounting postings, and then refreshes the planner statistics. createDemoDatabase
 * hands a callback to createSuite; the callback runs DemoDataGenerator::fill, which builds one
 * DemoFill and calls its run. The sections run in order because later ones pick from farmers_,
 * industries_ and propertiesOf_, which earlier ones filled, and because they share one random
 * source and the running invoice counters. Rows go through a BatchInserter per table, which must
 * be flushed before it goes out of scope. The constant tables at the top are both written as
 * catalogues and used for the draws, so their ids and positions matter to the later code.
 */
#include "demo_data_generator.h"

#include "batch_inserter.h"
#include "demo_random.h"
#include "suite_database.h"

#include <platform/sql/sql_error.h>

#include <QDate>
#include <QSqlError>
#include <QSqlQuery>
#include <QDateTime>
#include <QTime>

#include <array>
#include <cmath>
#include <vector>

namespace korva::data {

namespace {

// Bounds of the drawn working days, both included. Dates derived from such a day can lie outside:
// an order is dated 1 to 10 days before its slaughter, and a settlement 1 to 5 days after it.
const QDate kFirstDay(2026, 1, 2);
const QDate kLastDay(2026, 4, 30);

// Scales, rounds to a whole number and scales back: 12.346 becomes 1234.6, then 1235, then 12.35.
// Halves go away from zero. Prices and amounts use this one, weights use round1.
double round2(double v) { return std::round(v * 100.0) / 100.0; }
double round1(double v) { return std::round(v * 10.0) / 10.0; }

// Timestamps are handed over as fixed-width text, midnight unless a time is given, so their text
// order is also their time order. writeReceptions relies on the date taking exactly the first 10
// characters.
QString ts(const QDate& d, const QTime& t = QTime(0, 0))
{
    return d.toString(QStringLiteral("yyyy-MM-dd")) + QLatin1Char(' ') + t.toString(QStringLiteral("HH:mm:ss"));
}

// The weight is a relative share for the draw of a company, not a stored value. The logo flag
// decides whether the catalogue row gets the generated picture or a null.
struct Company {
    int code;
    const char* name;
    const char* tradeName;
    const char* cnpj;
    bool logo;
    double weight;
};
// Codes 1 and 2 are also written as literals in writeReceptions and writePendingPostings, so a
// change of code here has to be made there too.
const Company kCompanies[] = {
    {1, "FRIGORÍFICO KORVA LTDA", "KORVA CARNES", "12.345.678/0001-90", true, 45},
    {2, "KORVA ALIMENTOS S.A.", "KORVA ALIMENTOS", "23.456.789/0001-01", false, 30},
    {3, "FRIGORÍFICO VALE DO ARAGUAIA LTDA", "VALE DO ARAGUAIA", "34.567.890/0001-12", false, 20},
    {12, "ABATEDOURO SÃO JOSÉ DO RIO CLARO LTDA", "SÃO JOSÉ", "45.678.901/0001-23", false, 5},
};

struct State {
    const char* uf;
    const char* name;
};
// Mato Grosso do Sul is stored in small letters, as some old records are.
const State kStates[] = {
    {"SP", "SÃO PAULO"}, {"ms", "MATO GROSSO DO SUL"}, {"MT", "MATO GROSSO"}, {"GO", "GOIÁS"},
    {"MG", "MINAS GERAIS"}, {"PR", "PARANÁ"}, {"TO", "TOCANTINS"}, {"RS", "RIO GRANDE DO SUL"},
};

// The code is the key that postal codes refer to. The uf must be spelled exactly as in kStates,
// small letters included, because cities of one state are found with a case-sensitive comparison.
struct City {
    int code;
    const char* name;
    const char* uf;
};
// Positions in this array carry meaning: id_cidade is the index plus one, cityCep builds postal
// codes from the index, and writeSuppliers picks index 5 to get a city in "ms". Insert new rows at
// the end, and expect the drawn data to change even then, since the range of the city draw grows.
const City kCities[] = {
    {3550308, "SÃO PAULO", "SP"}, {3543402, "RIBEIRÃO PRETO", "SP"}, {3505500, "BARRETOS", "SP"},
    {3541406, "PRESIDENTE PRUDENTE", "SP"}, {3502804, "ARAÇATUBA", "SP"},
    {5002704, "CAMPO GRANDE", "ms"}, {5003702, "DOURADOS", "ms"}, {5008305, "TRÊS LAGOAS", "ms"}, {5003207, "CORUMBÁ", "ms"},
    {5103403, "CUIABÁ", "MT"}, {5107602, "RONDONÓPOLIS", "MT"}, {5108402, "VÁRZEA GRANDE", "MT"}, {5100250, "ALTA FLORESTA", "MT"},
    {5208707, "GOIÂNIA", "GO"}, {5218805, "RIO VERDE", "GO"}, {5211909, "JATAÍ", "GO"},
    {3170206, "UBERLÂNDIA", "MG"}, {3170107, "UBERABA", "MG"}, {3143302, "MONTES CLAROS", "MG"},
    {4113700, "LONDRINA", "PR"}, {4127700, "UMUARAMA", "PR"},
    {1721000, "PALMAS", "TO"}, {1702109, "ARAGUAÍNA", "TO"},
};
// cityCep gives a city a block of 1000 codes and steps by 10, so this may grow to 100 before the
// codes of one city run into the next block.
constexpr int kCepsPerCity = 3;
// Far above what cityCep yields for the present table (at most 10022020), so it can't clash with a
// city's postal code. Its catalogue row has a null city code.
constexpr int kCepWithoutCity = 99999000;

const char* const kFirstNames[] = {
    "JOÃO", "JOSÉ", "ANTÔNIO", "FRANCISCO", "CARLOS", "PAULO", "PEDRO", "LUCAS", "LUIZ", "MARCOS",
    "LUÍS", "GABRIEL", "RAFAEL", "MARIA", "ANA", "FRANCISCA", "ANTÔNIA", "ADRIANA", "JULIANA", "MÁRCIA",
    "FERNANDA", "PATRÍCIA", "ALINE", "SEBASTIÃO", "GERALDO", "RAIMUNDO", "OSVALDO", "ADEMIR", "VALDIR", "ÉLCIO",
};
// Entries with text end in a blank because the name is joined as first name, blank, middle name,
// last name, with nothing added between the last two.
const char* const kMiddleNames[] = {"", "", "", "AUGUSTO ", "BATISTA ", "CARLOS ", "HENRIQUE ", "APARECIDA ", "DE FÁTIMA ", "ROBERTO "};
const char* const kLastNames[] = {
    "DA SILVA", "DOS SANTOS", "DE OLIVEIRA", "DE SOUZA", "RODRIGUES", "FERREIRA", "ALVES", "PEREIRA", "LIMA", "GOMES",
    "RIBEIRO", "CARVALHO", "MARTINS", "ROCHA", "BARBOSA", "MENDES", "NOGUEIRA", "CAMARGO", "JUNQUEIRA", "QUEIROZ",
    "TEIXEIRA", "MOREIRA", "CAVALCANTI", "BRANDÃO", "FALCÃO",
};
const char* const kFarmNames[] = {
    "SANTA LUZIA", "BOA VISTA", "SÃO JOÃO", "TRÊS MARIAS", "SANTA FÉ", "PRIMAVERA", "BOA ESPERANÇA", "ÁGUA LIMPA",
    "SÃO SEBASTIÃO", "RECANTO", "SANTA RITA", "ESTRELA DALVA", "PONTAL", "SERRA AZUL", "CÓRREGO FUNDO", "BURITI",
};
const char* const kIndustryWords[] = {
    "PANTANAL", "CERRADO", "PLANALTO", "ARAGUAIA", "TIETÊ", "PARANAÍBA", "SUL", "CENTRO-OESTE", "PIRATININGA", "IPÊ",
    "GUARANI", "ITAPUÃ", "BANDEIRANTE", "NOVA ERA", "HORIZONTE",
};
const char* const kIndustryKinds[] = {
    "INDÚSTRIA E COMÉRCIO DE SEBO LTDA", "CURTUME LTDA", "COMÉRCIO DE SAL LTDA", "EMBALAGENS LTDA",
    "SUBPRODUTOS ANIMAIS LTDA", "DISTRIBUIDORA LTDA", "ALIMENTOS S.A.",
};

// A species stands for both a catalogue row and the limits of its drawn weights and prices. The
// live limits are kilograms per head. The two classes get the ids id * 10 + 1 and id * 10 + 2, so
// species 3 owns classes 31 and 32, and the ids must stay unique under that rule.
struct Species {
    int id;
    const char* name;
    const char* sex;
    int genus;
    double weight;      // share of the lines
    double liveMin, liveMax;
    double priceFactor; // on the price per arroba
    const char* classes[2];
};
const Species kSpecies[] = {
    {1, "BOI", "M", 1, 40, 470, 560, 1.00, {"BOI GORDO", "BOI CHINA"}},
    {2, "VACA", "F", 1, 28, 420, 500, 0.95, {"VACA GORDA", "VACA DESCARTE"}},
    {3, "NOVILHA", "F", 1, 14, 400, 480, 0.97, {"NOVILHA PRECOCE", "NOVILHA GORDA"}},
    {4, "TOURO", "M", 1, 6, 520, 620, 0.92, {"TOURO", "TOURUNO"}},
    {5, "BÚFALO", "M", 2, 6, 480, 600, 0.90, {"BÚFALO", "BÚFALO JOVEM"}},
    {6, "BÚFALA", "F", 2, 6, 450, 560, 0.88, {"BÚFALA", "BÚFALA DESCARTE"}},
};

struct Typing {
    int id;
    const char* sigla;
    const char* name;
    double weight;
};
// Blanks around some names are as the users typed them.
const Typing kTypings[] = {
    {1, "N", "NORMAL", 65}, {2, "A", "ANGUS  ", 10}, {3, "C", " CRUZAMENTO INDUSTRIAL", 10}, {4, "O", "ORGÂNICO", 5},
};
// Weight of the extra choice "no typing", which Purchases appends after the weights of kTypings.
// Together they make 65 + 10 + 10 + 5 + 10 = 100, so about one line in ten carries no typing id.
constexpr double kNoTypingWeight = 10;

// A zero amount or percentage means "not set" and is stored as null through orNull, so a real zero
// can't be expressed here.
struct CommissionType {
    int id;
    const char* name;
    const char* method; // nullptr: none
    double femLive, maleLive, femDead, maleDead, percent;
};
// Agents refer to these ids. Id 1 has a further role: writeSettlements tests for it and writes
// ledger entries for its agents alone, so renumbering it would leave the ledger with nothing but
// the advance.
const CommissionType kCommissionTypes[] = {
    {1, "CONTA CORRENTE DO ASSESSOR", "P", 0, 0, 0, 0, 0},
    {2, "POR QUILO", "K", 0.08, 0.10, 0.15, 0.18, 0},
    {3, "POR CABEÇA", "V", 12, 15, 18, 20, 0},
    {4, "PERCENTUAL DO PREÇO PAGO", "X", 0, 0, 0, 0, 0.8},
    {5, "SEM MÉTODO DEFINIDO", nullptr, 0, 0, 0, 0, 0.5},
};

struct Agent {
    int entity;
    const char* name;
    int commissionType; // 0: none
};
const Agent kAgents[] = {
    {9001, "ANTÔNIO CARLOS REPRESENTAÇÕES PECUÁRIAS LTDA", 1},
    {9002, "JOSÉ ROBERTO ASSESSORIA EM PECUÁRIA", 2},
    {9003, "MARCOS VINÍCIUS DA SILVA COMISSÕES", 3},
    {9004, "PAULO HENRIQUE CORRETAGEM DE GADO", 4},
    {9005, "SEBASTIÃO ALVES", 5},
    {9006, "RENATO FERREIRA INTERMEDIAÇÕES RURAIS", 2},
    {9007, "LUIZ FERNANDO NEGÓCIOS RURAIS", 3},
    {9008, "CARLOS EDUARDO PEREIRA", 1},
    {9009, "ODAIR JOSÉ BENTO", 0},
};

// Days of 0 are a real value and are stored as 0, while -1 becomes null. That is why this table
// tests for a negative number and doesn't use orNull.
struct PaymentForm {
    int code;
    const char* name;
    int days; // -1: none stored
    double weight;
};
const PaymentForm kPaymentForms[] = {
    {1, "À VISTA", 0, 20}, {2, "3 DIAS", 3, 8}, {3, "5 DIAS", 5, 12}, {4, "10 DIAS", 10, 12},
    {5, "28 DIAS", 28, 18}, {6, "30 DIAS", 30, 20}, {7, "45 DIAS", 45, 10}, {8, "A COMBINAR", -1, 3},
};

// Quantities are drawn in units and turned into kilograms with kgPerUnit, while the price is per
// kilogram. 100 units of product 102 weigh about 100 * 27 = 2700 kg, give or take 2 percent.
struct Product {
    int code;
    int sequential;
    const char* name;
    const char* unit;
    double kgPerUnit;
    double priceMin, priceMax; // per kg
    int unitsMin, unitsMax;
};
const Product kProducts[] = {
    {101, 5001, "SEBO BOVINO", "KG", 1, 2.80, 4.20, 2000, 28000},
    {102, 5002, "COURO VERDE SALGADO", "UN", 27, 1.50, 3.00, 80, 900},
    {103, 5003, "OSSO BOVINO", "KG", 1, 0.40, 0.90, 3000, 25000},
    {104, 5004, "SAL GROSSO", "SC", 25, 0.60, 1.10, 40, 600},
    {105, 5005, "CARNE INDUSTRIAL (CMS)", "KG", 1, 8.00, 14.00, 500, 12000},
    {106, 5006, "MIÚDOS BOVINOS", "KG", 1, 3.00, 6.00, 300, 6000},
    {107, 5007, "SANGUE BOVINO", "KG", 1, 0.20, 0.50, 1000, 15000},
    {108, 5008, "EMBALAGEM A VÁCUO", "CX", 12.5, 18.00, 30.00, 20, 400},
};

struct ReceptionType {
    const char* code;
    double weight;
};
// 'R' regular, 'C' complementary, 'M' mixed lot; 'D' returned and 'T' transfer
// are receptions too, but not purchases.
const ReceptionType kReceptionTypes[] = {{"R", 60}, {"C", 15}, {"M", 12}, {"D", 7}, {"T", 6}};

// Read in parallel with kTermWeights: the index drawn from the weights selects the term. Both
// arrays must keep the same length and order.
const int kTerms[] = {0, 3, 5, 10, 28, 30, 45};
const double kTermWeights[] = {20, 8, 12, 12, 18, 20, 10};

// Draws a day of the range and moves a Sunday to the Monday after it, so Mondays come up more
// often than other days. Sunday 4 January 2026, for example, becomes 5 January.
QDate randomWorkday(DemoRandom& rnd)
{
    QDate d = kFirstDay.addDays(rnd.between(0, kFirstDay.daysTo(kLastDay)));
    // Qt numbers the days from Monday = 1 to Sunday = 7. If the range ended on a Sunday, that day
    // would step back to Saturday, which keeps the result within kLastDay.
    if (d.dayOfWeek() == 7)
        d = d.addDays(d < kLastDay ? 1 : -1);
    return d;
}

// Takes one draw per digit, so a change of length shifts the draws that follow. The digits are
// independent of each other: no check digits are computed for the document numbers made from them.
// Leading zeros stay, since the result is text.
QString digits(DemoRandom& rnd, int n)
{
    QString s;
    for (int i = 0; i < n; ++i)
        s += QChar(u'0' + int(rnd.between(0, 9)));
    return s;
}

// What later sections need to know of a supplier already written. The cityIndex is a position in
// kCities, not the city code stored in the database.
struct SupplierRow {
    int code;
    int cityIndex; // -1: postal code without city
    int cep;
};

} // namespace

// Builds an uncompressed 24-bit BMP in memory: a 14-byte file header, a 40-byte info header and
// the pixel rows. With 160 by 64 pixels a row takes 480 bytes, the image 30720 and the whole file
// 30774.
QByteArray demoLogoBmp()
{
    const int w = 160, h = 64;
    // BMP rows are padded to a multiple of four bytes. 160 * 3 = 480 already is one, so no padding
    // is added now, but a width of 161 would give 483 and be rounded up to 484.
    const int rowBytes = (w * 3 + 3) & ~3;
    const int imageBytes = rowBytes * h;
    QByteArray b;
    // BMP fields are little-endian. Writing them byte by byte gives the same file on a machine of
    // either byte order and avoids the padding a struct could bring.
    auto le16 = [&](int v) { b.append(char(v & 0xff)).append(char((v >> 8) & 0xff)); };
    auto le32 = [&](qint64 v) { for (int i = 0; i < 4; ++i) b.append(char((v >> (8 * i)) & 0xff)); };
    b.append("BM");
    le32(54 + imageBytes);
    le32(0);
    le32(54);
    le32(40);
    le32(w);
    le32(h);
    le16(1);
    le16(24);
    le32(0);
    le32(imageBytes);
    le32(2835);
    le32(2835);
    le32(0);
    le32(0);
    for (int y = 0; y < h; ++y) { // bottom row first
        QByteArray row(rowBytes, '\0');
        for (int x = 0; x < w; ++x) {
            // A positive height in the header means the rows are stored from the bottom up. The
            // drawing is thought out from the top, so the first stored row, y = 0, is row 63 of
            // the picture.
            const int top = h - 1 - y;
            // A dark red band with a white "K" on the left.
            int r = 140 + x / 4, g = 20, bl = 30;
            const bool stem = x >= 14 && x < 24 && top >= 10 && top < 54;
            const int dx = x - 24, dy = top - 32;
            // The two arms start at the right edge of the stem and mirror each other around row
            // 32. A pixel belongs to an arm when its distance to the right differs from its
            // vertical distance by less than 6: on row 42, where dy is 10, dx runs from 5 to 15.
            const bool arm = x >= 24 && x < 56 && (std::abs(dx - std::abs(dy)) < 6);
            if (stem || arm)
                r = g = bl = 255;
            // A 24-bit BMP stores a pixel as blue, green, red, so the red part goes last.
            row[x * 3] = char(bl);
            row[x * 3 + 1] = char(g);
            row[x * 3 + 2] = char(r);
        }
        b.append(row);
    }
    return b;
}

namespace {

// Gives the k-th postal code of a city: index 5 with k = 2 yields 10000000 + 5000 + 20 = 10005020.
// The catalogue and the draws for suppliers and properties both use it, so a drawn code has its
// row in the postal code table as long as k stays below kCepsPerCity.
int cityCep(int cityIndex, int k) { return 10000000 + cityIndex * 1000 + k * 10; }

// The draw weights of a table of rows with a `weight`.
template <class Row, std::size_t N>
std::vector<double> weightsOf(const Row (&rows)[N])
{
    std::vector<double> w;
    for (const Row& r : rows)
        w.push_back(r.weight);
    return w;
}

// A catalogue as it is written: its table, its columns and its rows.
struct CatalogueTable {
    const char* table;
    std::vector<const char*> columns;
    std::vector<std::vector<QVariant>> rows;
};

// For the commission catalogue, where zero means that the type doesn't use the value. The exact
// comparison is fine because the numbers come straight from literals and not from a calculation.
QVariant orNull(double v) { return v == 0 ? QVariant() : QVariant(v); }

// The fixed catalogues, in the order they are written (a table before the
// ones that refer to it).
std::vector<CatalogueTable> catalogueTables()
{
    std::vector<CatalogueTable> t;
    auto& empresa = t.emplace_back(CatalogueTable{"korva_fis.empresa", {"codigo_empresa", "razao_social", "nome_fantasia", "cnpj", "logotipo"}, {}});
    for (const Company& c : kCompanies)
        empresa.rows.push_back({c.code, QString::fromUtf8(c.name), QString::fromUtf8(c.tradeName), QString::fromLatin1(c.cnpj),
                                c.logo ? QVariant(demoLogoBmp()) : QVariant(QMetaType(QMetaType::QByteArray))});

    auto& estado = t.emplace_back(CatalogueTable{"korva_mat.estado", {"uf", "descricao"}, {}});
    for (const State& s : kStates)
        estado.rows.push_back({QString::fromLatin1(s.uf), QString::fromUtf8(s.name)});

    auto& cidade = t.emplace_back(CatalogueTable{"korva_fin.cidade", {"id_cidade", "codigo", "descricao", "uf"}, {}});
    auto& cep = t.emplace_back(CatalogueTable{"korva_fin.cep", {"cep", "codigo_cidade", "logradouro"}, {}});
    for (int i = 0; i < int(std::size(kCities)); ++i) {
        cidade.rows.push_back({i + 1, kCities[i].code, QString::fromUtf8(kCities[i].name), QString::fromLatin1(kCities[i].uf)});
        for (int k = 0; k < kCepsPerCity; ++k)
            cep.rows.push_back({cityCep(i, k), kCities[i].code, QStringLiteral("RODOVIA KM %1").arg(10 + k * 17)});
    }
    cep.rows.push_back({kCepWithoutCity, QVariant(), QStringLiteral("ZONA RURAL (SEM MUNICÍPIO CADASTRADO)")});

    t.push_back({"korva_pec.genero", {"id_genero", "descricao"}, {{1, QStringLiteral("BOVINO")}, {2, QStringLiteral("BUBALINO")}}});

    auto& especie = t.emplace_back(CatalogueTable{"korva_pec.especie_gado", {"id_especie_gado", "descricao", "sexo", "id_genero"}, {}});
    auto& classe = t.emplace_back(
        CatalogueTable{"korva_pec.classificacao_pesagem", {"id_classificacao_pesagem", "id_especie_gado", "descricao"}, {}});
    for (const Species& s : kSpecies) {
        especie.rows.push_back({s.id, QString::fromUtf8(s.name), QString::fromLatin1(s.sex), s.genus});
        for (int k = 0; k < 2; ++k)
            classe.rows.push_back({s.id * 10 + k + 1, s.id, QString::fromUtf8(s.classes[k])});
    }

    auto& tipificacao = t.emplace_back(CatalogueTable{"korva_pec.tipificacao_gado", {"id_tipificacao_gado", "sigla", "descricao"}, {}});
    for (const Typing& x : kTypings)
        tipificacao.rows.push_back({x.id, QString::fromLatin1(x.sigla), QString::fromUtf8(x.name)});

    auto& tipoComissao = t.emplace_back(CatalogueTable{
        "korva_pec.tipo_comissao",
        {"id_tipo_comissao", "descricao", "metodo_calculo", "valor_cabeca_femea_vivo", "valor_cabeca_macho_vivo",
         "valor_cabeca_femea_morto", "valor_cabeca_macho_morto", "percentual_preco_pago"},
        {}});
    for (const CommissionType& c : kCommissionTypes)
        tipoComissao.rows.push_back({c.id, QString::fromUtf8(c.name), c.method ? QVariant(QString::fromLatin1(c.method)) : QVariant(),
                                     orNull(c.femLive), orNull(c.maleLive), orNull(c.femDead), orNull(c.maleDead),
                                     orNull(c.percent)});

    auto& entidade = t.emplace_back(CatalogueTable{"korva_ven.entidade", {"id_entidade", "nome"}, {}});
    auto& assessor = t.emplace_back(CatalogueTable{"korva_pec.assessor_pecuario", {"id_entidade", "id_tipo_comissao"}, {}});
    for (const Agent& a : kAgents) {
        entidade.rows.push_back({a.entity, QString::fromUtf8(a.name)});
        assessor.rows.push_back({a.entity, a.commissionType ? QVariant(a.commissionType) : QVariant()});
    }

    auto& formaPagamento = t.emplace_back(CatalogueTable{"korva_mat.forma_pagamento", {"codigo_forma_pagamento", "descricao", "dias"}, {}});
    for (const PaymentForm& f : kPaymentForms)
        formaPagamento.rows.push_back({f.code, QString::fromUtf8(f.name), f.days < 0 ? QVariant() : QVariant(double(f.days))});

    auto& produto = t.emplace_back(CatalogueTable{"korva_ven.produto", {"codigo_produto", "sequencial_produto", "descricao", "unidade"}, {}});
    for (const Product& x : kProducts)
        produto.rows.push_back({x.code, x.sequential, QString::fromUtf8(x.name), QString::fromLatin1(x.unit)});
    return t;
}

// One fill of an empty suite: the random source, the running ids and the
// suppliers and properties that later rows refer to. The sections run in a
// fixed order, so the data depend on the options alone.
class DemoFill {
public:
    // Keeps a reference to the connection, so the caller's object must outlive the fill. Of the
    // options, the seed goes into the random source and the line count is copied.
    DemoFill(QSqlDatabase& db, const DemoDataOptions& options) : db_(db), rnd_(options.seed), n_(options.lines) {}

    // The order is a dependency chain. Properties need farmers_, purchases need propertiesOf_, and
    // receptions need industries_ and continue the invoice counters. A section moved or added in
    // between also shifts the random sequence for the ones after it. The statistics come last so
    // that they describe the filled tables.
    DemoDataSummary run()
    {
        writeCatalogues();
        writeSuppliers();
        writeRuralProperties();
        writeCattlePurchases();
        writeReceptions();
        writePendingPostings();
        analyze();
        return sum_;
    }

private:
    // Column names are matched to values by position alone, so the values given to add must follow
    // the order of this list. The batch size is left at the default of 250 rows.
    BatchInserter inserter(const char* table, const std::vector<const char*>& columns)
    {
        QStringList cols;
        for (const char* c : columns)
            cols << QString::fromLatin1(c);
        return BatchInserter(db_, QString::fromLatin1(table), cols);
    }

    void writeCatalogues()
    {
        // The range-based for keeps the returned vector alive for the whole loop, so its rows can
        // be moved out, the logo bytes included. Flushing inside the loop finishes a table before
        // one that refers to it is begun.
        for (CatalogueTable& t : catalogueTables()) {
            BatchInserter b = inserter(t.table, t.columns);
            for (auto& row : t.rows)
                b.add(std::move(row));
            b.flush();
        }
        sum_.companies = qint64(std::size(kCompanies));
    }

    // Cattle farmers and raw-material suppliers.
    void writeSuppliers();
    // One or two per farmer, in the farmer's state.
    void writeRuralProperties();
    // Orders, payment forms, lots and priced lines, freight, settlements,
    // invoices and agents' ledger entries.
    void writeCattlePurchases();
    struct Purchases;
    struct Order;
    Order drawOrder(Purchases& w);
    void writePaymentForms(Purchases& w, const Order& o);
    qint64 writeLotsAndLines(Purchases& w, Order& o, qint64 remaining);  // returns the lines still to write
    void writeFreight(Purchases& w, const Order& o);
    void writeSettlements(Purchases& w, const Order& o);
    // Receptions of other raw material, with their invoices.
    void writeReceptions();
    // Failed accounting postings waiting to be listed.
    void writePendingPostings();
    // Statistics for the query planner, so that the first report runs well.
    void analyze();

    QSqlDatabase& db_;
    DemoRandom rnd_;
    const qint64 n_;
    DemoDataSummary sum_;
    // Filled by writeSuppliers and read by index later. Orders draw from farmers_ and receptions
    // from industries_. Entries of farmers_ always have a city, while the first of industries_ has
    // none.
    std::vector<SupplierRow> farmers_, industries_;
    // Runs parallel to farmers_: element f holds the property ids of farmer f. Each farmer gets at
    // least one, which drawOrder relies on when it draws an index up to size - 1.
    std::vector<std::vector<int>> propertiesOf_;
    // These two counters belong to the fill and not to one section, because purchases and
    // receptions both write to korva_mat.nota_entrada. Restarting them in a section would repeat
    // keys. Both are incremented before use, so the first invoice has key 1 and number 120001.
    qint64 invoiceSeq_ = 0;
    int invoiceNumber_ = 120000;
    std::vector<double> companyWeights_ = weightsOf(kCompanies);
};

void DemoFill::writeSuppliers()
{
    BatchInserter fornecedor = inserter("korva_mat.fornecedor", {"codigo_fornecedor", "razao_social", "cpf_cnpj", "cep", "cidade", "uf"});
    auto addSupplier = [&](int code, const QString& name, const QString& doc, int cityIndex, int cepCode) {
        if (cityIndex >= 0)
            fornecedor.add({code, name, doc, cepCode, QString::fromUtf8(kCities[cityIndex].name), QString::fromLatin1(kCities[cityIndex].uf)});
        else
            fornecedor.add({code, name, doc, cepCode, QStringLiteral("ZONA RURAL"), QStringLiteral("MT")});
        ++sum_.suppliers;
    };
    const int cityCount = int(std::size(kCities));
    // One farmer for 50 requested lines, kept between 25 and 4000: 1000 lines would give 20 and
    // are raised to 25, while 10000 give 200. The lower limit also guarantees the farmer with
    // index 3, which writeRuralProperties singles out. Codes run from 10001 to 14000 at most and
    // so stay clear of the industries, which start at 50001.
    const int farmerCount = int(std::clamp<qint64>(n_ / 50, 25, 4000));
    for (int i = 0; i < farmerCount; ++i) {
        const int city = int(rnd_.between(0, cityCount - 1));
        const int code = 10001 + i;
        // One draw per statement: the order of draws must not depend on the compiler.
        const auto first = rnd_.between(0, std::size(kFirstNames) - 1);
        const auto middle = rnd_.between(0, std::size(kMiddleNames) - 1);
        const auto last = rnd_.between(0, std::size(kLastNames) - 1);
        const QString name = QString::fromUtf8(kFirstNames[first]) + QLatin1Char(' ') + QString::fromUtf8(kMiddleNames[middle])
                             + QString::fromUtf8(kLastNames[last]);
        const int c = cityCep(city, int(rnd_.between(0, kCepsPerCity - 1)));
        addSupplier(code, name, digits(rnd_, 11), city, c);
        farmers_.push_back({code, city, c});
    }
    const int industryCount = int(std::clamp<qint64>(n_ / 200, 8, 400));
    for (int i = 0; i < industryCount; ++i) {
        const int code = 50001 + i;
        // The first word goes round with i, so names repeat their start after 15 suppliers. From
        // then on a branch number is added: i = 17 takes the third word and the suffix "- FILIAL
        // 2", since 17 / 15 + 1 is 2.
        const QString name = QString::fromUtf8(kIndustryWords[i % std::size(kIndustryWords)]) + QLatin1Char(' ')
                             + QString::fromUtf8(kIndustryKinds[rnd_.between(0, std::size(kIndustryKinds) - 1)])
                             + (i >= int(std::size(kIndustryWords)) ? QStringLiteral(" - FILIAL %1").arg(i / std::size(kIndustryWords) + 1) : QString());
        // An index of -1 may go into industries_ but not into farmers_, because
        // writeRuralProperties uses a farmer's index to look into kCities without a check.
        if (i == 0) {
            // A supplier whose postal code leads to no city.
            addSupplier(code, name, digits(rnd_, 14), -1, kCepWithoutCity);
            industries_.push_back({code, -1, kCepWithoutCity});
            continue;
        }
        // The second one sits in Mato Grosso do Sul (state code in small letters).
        const int city = i == 1 ? 5 : int(rnd_.between(0, cityCount - 1));
        const int c = cityCep(city, int(rnd_.between(0, kCepsPerCity - 1)));
        addSupplier(code, name, digits(rnd_, 14), city, c);
        industries_.push_back({code, city, c});
    }
    fornecedor.flush();
}

void DemoFill::writeRuralProperties()
{
    BatchInserter propriedade = inserter("korva_pec.propriedade_rural", {"id_propriedade_rural", "codigo_fornecedor", "descricao", "cep"});
    // Sized before the loop so that propertiesOf_[f] exists for each farmer. Only ids are kept, as
    // orders need nothing else of a property.
    propertiesOf_.assign(farmers_.size(), {});
    int nextProperty = 1;
    for (size_t f = 0; f < farmers_.size(); ++f) {
        const int count = rnd_.chance(0.3) ? 2 : 1;
        for (int k = 0; k < count; ++k) {
            int cepCode;
            if (f == 3 && k == 0) {
                cepCode = kCepWithoutCity; // a property whose postal code has no city
            } else {
                // Collects the cities that share the farmer's state. The list can't be empty,
                // since the farmer's own city is always in it, so the index drawn below has a
                // valid range.
                std::vector<int> sameState;
                for (int c = 0; c < int(std::size(kCities)); ++c)
                    if (qstrcmp(kCities[c].uf, kCities[farmers_[f].cityIndex].uf) == 0)
                        sameState.push_back(c);
                const int city = sameState[size_t(rnd_.between(0, qint64(sameState.size()) - 1))];
                cepCode = cityCep(city, int(rnd_.between(0, kCepsPerCity - 1)));
            }
            propriedade.add({nextProperty, farmers_[f].code,
                             QStringLiteral("FAZENDA ") + QString::fromUtf8(kFarmNames[rnd_.between(0, std::size(kFarmNames) - 1)]), cepCode});
            propertiesOf_[f].push_back(nextProperty++);
        }
    }
    propriedade.flush();
}

// What the cattle purchases write into, and their running ids.
struct DemoFill::Purchases {
    // Appends the "no typing" choice behind the weights copied from kTypings. An index equal to
    // the size of kTypings therefore means none, which writeLotsAndLines tests for.
    explicit Purchases(DemoFill& fill) : fill(fill) { typingWeights.push_back(kNoTypingWeight); }
    // Must stay the first member. Members are initialised in the order of declaration, and the
    // inserters below are created through this reference.
    DemoFill& fill;
    BatchInserter ordem = fill.inserter("korva_pec.ordem_compra_gado", {"id_ordem_compra_gado", "codigo_empresa", "codigo_fornecedor",
                                                                   "data_ordem", "peso_morto", "funrural_livre", "id_entidade_acessor"});
    BatchInserter fpOrdem = fill.inserter("korva_pec.forma_pagamento_ordem_compra",
                                     {"id_forma_pagamento_ordem_compra", "id_ordem_compra_gado", "codigo_forma_pagamento", "percentual"});
    BatchInserter recebimento = fill.inserter("korva_pec.recebimento_gado",
                                         {"id_recebimento_gado", "id_ordem_compra_gado", "id_propriedade_rural", "data_recebimento",
                                          "quantidade", "km_negociado", "km_negociado_terra", "valor_frete"});
    BatchInserter acerto = fill.inserter("korva_pec.acerto", {"id_acerto", "id_ordem_compra_gado", "id_propriedade_rural", "data_acerto",
                                                         "cancelado", "aliquota_funrural"});
    BatchInserter nota = fill.inserter("korva_mat.nota_entrada", {"sequencial_nota_entrada", "codigo_empresa", "codigo_fornecedor",
                                                             "numero_nota", "serie", "data_emissao", "tipo"});
    BatchInserter acertoNota = fill.inserter("korva_pec.acerto_nota_fiscal",
                                        {"id_acerto_nota_fiscal", "id_acerto", "sequencial_nota_entrada", "aliquota_icms"});
    BatchInserter lote = fill.inserter("korva_pec.lote_abate", {"id_lote_abate", "id_ordem_compra_gado", "data", "rastreado"});
    BatchInserter acertoLote = fill.inserter("korva_pec.acerto_lote", {"id_acerto_lote", "id_acerto", "id_lote_abate"});
    BatchInserter preco = fill.inserter("korva_pec.lote_abate_preco",
                                   {"id_lote_abate_preco", "id_lote_abate", "id_classificacao_pesagem", "id_tipificacao_gado",
                                    "tipo_peso", "quantidade", "peso", "peso_liquido", "valor_unitario"});
    BatchInserter contaCorrente = fill.inserter("korva_ven.conta_corrente_entidade",
                                           {"id_conta_corrente_entidade", "id_entidade", "id_acerto", "data", "historico", "valor"});
    const std::vector<double> speciesWeights = weightsOf(kSpecies);
    std::vector<double> typingWeights = weightsOf(kTypings);
    const std::vector<double> formWeights = weightsOf(kPaymentForms);
    // Last id given out per table, starting at 0 and incremented before use, so ids start at 1.
    // This fits the empty database the fill expects; with rows already present the ids could
    // collide.
    qint64 orderId = 0, settlementId = 0, settlementInvoiceId = 0, lotId = 0, lotLinkId = 0, lineId = 0;
    qint64 freightId = 0, formLinkId = 0, ledgerId = 0;

    // Sends the last, partly filled batch of each inserter. BatchInserter declares no destructor
    // that would do so, so an inserter added to this struct but not to this list would lose its
    // remaining rows without an error.
    void flush()
    {
        for (BatchInserter* b : {&ordem, &fpOrdem, &recebimento, &acerto, &nota, &acertoNota, &lote, &acertoLote, &preco, &contaCorrente})
            b->flush();
    }
};

// One cattle purchase order as drawn.
struct DemoFill::Order {
    qint64 id = 0;
    int company = 0;
    size_t farmer = 0;
    int property = 0;
    QDate slaughter;
    bool deadWeight = false;
    int agentIndex = -1;
    std::vector<qint64> lots;
    double heads = 0;
};

// Draws the head of an order and writes its row at once. The farmer is kept as an index rather
// than a code, because the index leads to both farmers_ and propertiesOf_. About a quarter of the
// orders have no agent: agentIndex stays -1 and the column is null.
DemoFill::Order DemoFill::drawOrder(Purchases& w)
{
    Order o;
    o.id = ++w.orderId;
    ++sum_.orders;
    o.company = kCompanies[rnd_.weighted(companyWeights_)].code;
    o.farmer = size_t(rnd_.between(0, qint64(farmers_.size()) - 1));
    o.property = propertiesOf_[o.farmer][size_t(rnd_.between(0, qint64(propertiesOf_[o.farmer].size()) - 1))];
    o.slaughter = randomWorkday(rnd_);
    o.deadWeight = rnd_.chance(0.4);
    const bool funruralFree = rnd_.chance(0.3);
    o.agentIndex = rnd_.chance(0.75) ? int(rnd_.between(0, std::size(kAgents) - 1)) : -1;
    w.ordem.add({o.id, o.company, farmers_[o.farmer].code, ts(o.slaughter.addDays(-rnd_.between(1, 10))), o.deadWeight ? 1 : 0,
               funruralFree ? 1 : 0, o.agentIndex >= 0 ? QVariant(kAgents[o.agentIndex].entity) : QVariant()});
    return o;
}

void DemoFill::writePaymentForms(Purchases& w, const Order& o)
{
    // Payment forms: none for some orders, one or two for the others.
    if (!rnd_.chance(0.12)) {
        const size_t first = rnd_.weighted(w.formWeights);
        const bool two = rnd_.chance(0.15);
        w.fpOrdem.add({++w.formLinkId, o.id, kPaymentForms[first].code, two ? 50.0 : 100.0});
        if (two) {
            // Picks a second form that differs from the first without drawing again. The step from
            // the first is 1 to 7 in a ring of 8, so it never comes back to its start: first = 6
            // and a drawn 3 give (6 + 1 + 3) % 8 = 2.
            const size_t second = (first + 1 + size_t(rnd_.between(0, std::size(kPaymentForms) - 2))) % std::size(kPaymentForms);
            w.fpOrdem.add({++w.formLinkId, o.id, kPaymentForms[second].code, 50.0});
        }
    }
}

// Takes 1 to 5 of the lines still to write, but no more than are left, so the slaughter lines of
// the whole fill add up to exactly the requested number. One such line can become two rows in the
// price table, one by live and one by dead weight, so the row count there is higher.
qint64 DemoFill::writeLotsAndLines(Purchases& w, Order& o, qint64 remaining)
{
    // Lots and their priced lines.
    const qint64 planned = std::min<qint64>(remaining, rnd_.between(1, 5));
    remaining -= planned;
    // A second lot needs at least two lines. As the lines are dealt to the lots in turn by k %
    // lotCount, both lots then get at least one and no lot stays without a price. The second lot
    // is dated a day after the first.
    const int lotCount = planned >= 2 && rnd_.chance(0.25) ? 2 : 1;
    for (int l = 0; l < lotCount; ++l) {
        o.lots.push_back(++w.lotId);
        w.lote.add({w.lotId, o.id, ts(o.slaughter.addDays(l)), rnd_.chance(0.4) ? 1 : 0});
    }
    const double basePrice = rnd_.real(230, 320);
    for (qint64 k = 0; k < planned; ++k) {
        const qint64 lot = o.lots[size_t(k % lotCount)];
        const Species& sp = kSpecies[rnd_.weighted(w.speciesWeights)];
        // Rebuilds the class id that catalogueTables assigned, id * 10 + 1 or + 2. The two places
        // must use the same formula.
        const int classification = sp.id * 10 + int(rnd_.between(1, 2));
        const size_t typing = rnd_.weighted(w.typingWeights);
        const QVariant typingId = typing < std::size(kTypings) ? QVariant(kTypings[typing].id) : QVariant();
        const int q = int(rnd_.between(1, 60));
        // Total for all q heads and not per head. With q = 20 and 500 kg each, live is 10000; a
        // yield of 0.54 makes dead 5400, and a fasting discount of 2 percent makes liveNet 9800.
        const double live = std::round(q * rnd_.real(sp.liveMin, sp.liveMax));
        const double dead = round1(live * rnd_.real(0.52, 0.56));
        // One base price is drawn per order, and the lines vary around it by species and by at
        // most 2 percent either way. A base of 300 for species 2 with a factor of 1.01 gives 300 *
        // 0.95 * 1.01 = 287.85.
        const double price = round2(basePrice * sp.priceFactor * rnd_.real(0.98, 1.02));
        const double liveNet = round1(live * (1 - rnd_.real(0, 0.03))); // fasting discount
        // The order's own kind of weight is written first: "M" rows hold the dead weight, "V" rows
        // the live one. An order by dead weight lacks the live row in about 15 percent of its
        // lines, so weighingLines counts only lines that have both rows and can be lower than
        // slaughterLines.
        if (o.deadWeight) {
            w.preco.add({++w.lineId, lot, classification, typingId, QStringLiteral("M"), q, dead, dead, price});
            if (!rnd_.chance(0.15)) {
                w.preco.add({++w.lineId, lot, classification, typingId, QStringLiteral("V"), q, live, liveNet, price});
                ++sum_.weighingLines;
            }
        } else {
            w.preco.add({++w.lineId, lot, classification, typingId, QStringLiteral("V"), q, live, liveNet, price});
            w.preco.add({++w.lineId, lot, classification, typingId, QStringLiteral("M"), q, dead, dead, price});
            ++sum_.weighingLines;
        }
        ++sum_.slaughterLines;
        o.heads += q;
    }
    return remaining;
}

void DemoFill::writeFreight(Purchases& w, const Order& o)
{
    // Cattle reception with freight.
    const double trucks = rnd_.chance(0.08) ? 0 : (rnd_.chance(0.05) ? 2 : 1);
    for (int t = 0; t < int(trucks); ++t) {
        const double km = std::round(rnd_.real(30, 650));
        const QVariant kmDirt = rnd_.chance(0.4) ? QVariant() : QVariant(std::round(rnd_.real(0, 60)));
        const int hour = int(rnd_.between(5, 20));
        const int minute = int(rnd_.between(0, 59));
        w.recebimento.add({++w.freightId, o.id, o.property, ts(o.slaughter.addDays(-1), QTime(hour, minute)),
                         std::round(o.heads / trucks), km, kmDirt, round2(km * rnd_.real(4.5, 7.5))});
    }
}

void DemoFill::writeSettlements(Purchases& w, const Order& o)
{
    // Settlements: normally one; some were cancelled and done again, a
    // few are only cancelled.
    const double kind = rnd_.unit();
    const int settlements = kind < 0.04 ? 2 : 1;
    const bool onlyCancelled = kind >= 0.04 && kind < 0.05;
    const double funrural = rnd_.chance(0.8) ? 1.5 : 2.05;
    const double icmsRates[] = {0, 7, 12};
    const double icmsWeights[] = {35, 25, 40};
    for (int s = 0; s < settlements; ++s) {
        const bool cancelled = onlyCancelled || (settlements == 2 && s == 0);
        const qint64 sid = ++w.settlementId;
        ++sum_.settlements;
        w.acerto.add({sid, o.id, o.property, ts(o.slaughter.addDays(rnd_.between(1, 5))), cancelled ? 1 : 0, funrural});
        for (qint64 lot : o.lots)
            w.acertoLote.add({++w.lotLinkId, sid, lot});
        // The rate of the settlement's first invoice. Further invoices draw their own, so one
        // settlement can mix rates.
        const double icms = icmsRates[rnd_.weighted(icmsWeights)];
        const double invoiceKind = rnd_.unit();
        const int invoices = invoiceKind < 0.7 ? 1 : (invoiceKind < 0.9 ? 2 : 3);
        for (int v = 0; v < invoices; ++v) {
            // Stays null for an ordinary invoice. Only the first invoice can become "D" and only
            // the later ones "C", so a settlement has at most one returned invoice.
            QVariant type;
            if (v == 0 && rnd_.chance(0.02))
                type = QStringLiteral("D"); // returned: the whole settlement stays out of the report
            else if (v > 0)
                type = rnd_.chance(0.7) ? QVariant(QStringLiteral("C")) : QVariant();
            w.nota.add({++invoiceSeq_, o.company, farmers_[o.farmer].code, ++invoiceNumber_, QStringLiteral("1"), ts(o.slaughter), type});
            w.acertoNota.add({++w.settlementInvoiceId, sid, invoiceSeq_, v == 0 ? icms : icmsRates[rnd_.weighted(icmsWeights)]});
        }
        // Only agents with commission type 1 get ledger entries, and they get them for cancelled
        // settlements too. The amount is 8 to 16 per head, and about one in five entries is
        // followed by a negative adjustment a day later.
        if (o.agentIndex >= 0 && kAgents[o.agentIndex].commissionType == 1) {
            w.contaCorrente.add({++w.ledgerId, kAgents[o.agentIndex].entity, sid, ts(o.slaughter.addDays(2)),
                               QStringLiteral("COMISSÃO ORDEM %1").arg(o.id), round2(o.heads * rnd_.real(8, 16))});
            if (rnd_.chance(0.2))
                w.contaCorrente.add({++w.ledgerId, kAgents[o.agentIndex].entity, sid, ts(o.slaughter.addDays(3)),
                                   QStringLiteral("AJUSTE DE COMISSÃO ORDEM %1").arg(o.id), round2(-rnd_.real(20, 150))});
        }
    }
}

void DemoFill::writeCattlePurchases()
{
    Purchases w(*this);
    qint64 remaining = n_;
    // Ends because an order uses up at least one line: remaining is above 0 here and the drawn
    // count is at least 1. The steps pass the same Order along and must keep this sequence.
    while (remaining > 0) {
        Order o = drawOrder(w);
        writePaymentForms(w, o);
        remaining = writeLotsAndLines(w, o, remaining);
        writeFreight(w, o);
        writeSettlements(w, o);
    }
    // An advance to an agent, tied to no settlement.
    w.contaCorrente.add({++w.ledgerId, kAgents[0].entity, QVariant(), ts(kFirstDay), QStringLiteral("ADIANTAMENTO DE COMISSÃO"), 1500.0});
    w.flush();
}

void DemoFill::writeReceptions()
{
    BatchInserter nota = inserter("korva_mat.nota_entrada", {"sequencial_nota_entrada", "codigo_empresa", "codigo_fornecedor",
                                                             "numero_nota", "serie", "data_emissao", "tipo"});
    const std::vector<double> typeWeights = weightsOf(kReceptionTypes);
    BatchInserter recepcao = inserter("korva_pec.recepcao_materia_prima",
                                      {"id_recepcao_materia_prima", "codigo_empresa", "codigo_fornecedor", "sequencial_nota_entrada",
                                       "numero_nota_entrada", "data_recepcao", "tipo_recepcao", "prazo_medio", "cancelado"});
    BatchInserter recepcaoItem = inserter("korva_pec.recepcao_materia_prima_item",
                                          {"id_recepcao_materia_prima_item", "id_recepcao_materia_prima", "sequencial_produto",
                                           "codigo_produto", "descricao_produto", "qtde_nota", "peso_nota", "valor_unitario",
                                           "qtde_recepcao", "peso_recepcao", "aliquota_icms", "valor_frete"});
    qint64 receptionId = 0, receptionLineId = 0;
    // Writes a reception with its invoice and its 1 to 3 lines. It captures the counters and
    // inserters by reference, so the drawn receptions and the fixed ones at the end share one run
    // of ids.
    auto addReception = [&](int company, const QString& when, const char* type) {
        const SupplierRow& supplier = industries_[size_t(rnd_.between(0, qint64(industries_.size()) - 1))];
        const qint64 rid = ++receptionId;
        ++sum_.receptions;
        const int number = ++invoiceNumber_;
        // The invoice is dated at midnight of the reception day, cut from the front of the
        // timestamp, even when the reception has a time of day.
        nota.add({++invoiceSeq_, company, supplier.code, number, QStringLiteral("1"), when.left(10) + QStringLiteral(" 00:00:00"), QVariant()});
        const QVariant term = rnd_.chance(0.05) ? QVariant() : QVariant(double(kTerms[rnd_.weighted(kTermWeights)]));
        recepcao.add({rid, company, supplier.code, invoiceSeq_, number, when, QString::fromLatin1(type), term, rnd_.chance(0.03) ? 1 : 0});
        const int lines = int(rnd_.between(1, 3));
        for (int l = 0; l < lines; ++l) {
            const Product& p = kProducts[rnd_.between(0, std::size(kProducts) - 1)];
            const double units = double(rnd_.between(p.unitsMin, p.unitsMax));
            const double weight = round1(units * p.kgPerUnit * rnd_.real(0.98, 1.02));
            // In about one line of ten fewer units arrive than were invoiced. The received weight
            // is drawn apart from this, at 97 to 100 percent of the invoiced weight, so the two
            // differences needn't agree.
            const double receivedUnits = rnd_.chance(0.9) ? units : std::floor(units * rnd_.real(0.9, 1.0));
            const double receivedWeight = round1(weight * rnd_.real(0.97, 1.0));
            const double icmsRates[] = {0, 7, 12, 18};
            // Values in braces are evaluated from left to right, so the price, the rate and the
            // freight are drawn in the order written. Swapping columns here would change the
            // generated data.
            recepcaoItem.add({++receptionLineId, rid, p.sequential, p.code, QString::fromUtf8(p.name), units, weight,
                              round2(rnd_.real(p.priceMin, p.priceMax)), receivedUnits, receivedWeight,
                              icmsRates[rnd_.between(0, 3)], rnd_.chance(0.3) ? 0.0 : round2(rnd_.real(50, 900))});
            ++sum_.receptionLines;
        }
    };
    // An eighth of the requested lines, but at least 30: 100 lines still give 30 receptions, 1000
    // give 125. The nine fixed ones below come on top.
    const qint64 receptions = std::max<qint64>(30, n_ / 8);
    for (qint64 r = 0; r < receptions; ++r) {
        const QDate day = randomWorkday(rnd_);
        QTime time(0, 0);
        if (rnd_.chance(0.35)) {
            const int hour = int(rnd_.between(6, 18));
            const int minute = int(rnd_.between(0, 59));
            const int second = int(rnd_.between(0, 59));
            time = QTime(hour, minute, second);
        }
        addReception(kCompanies[rnd_.weighted(companyWeights_)].code, ts(day, time), kReceptionTypes[rnd_.weighted(typeWeights)].code);
    }
    // Receptions stamped with a time of day on the last day of a month.
    for (const Company& c : kCompanies) {
        // A pair per company on the same day: 16:40 lies after an upper limit of "2026-03-31
        // 00:00:00" and midnight lies exactly on it. A query that ends at the bare date finds the
        // second and misses the first.
        addReception(c.code, ts(QDate(2026, 3, 31), QTime(16, 40)), "R");
        addReception(c.code, ts(QDate(2026, 3, 31)), "C");
    }
    addReception(1, ts(QDate(2026, 1, 31), QTime(23, 15)), "M");
    nota.flush();
    recepcao.flush();
    recepcaoItem.flush();
}

void DemoFill::writePendingPostings()
{
    BatchInserter pendencia = inserter("korva_fis.contabilizacao_pendencia",
                                       {"id_contabilizacao_pendencia", "codigo_empresa", "data", "chave", "especie", "documento",
                                        "descricao_erro", "situacao"});
    QString longText = QStringLiteral("Conta contábil de ICMS a recuperar não parametrizada para a operação de entrada de gado. ");
    // Repeats the sentence until the text has at least 600 characters and then cuts it to exactly
    // 600, so the length doesn't depend on the wording. The cut may fall inside a word.
    while (longText.size() < 600)
        longText += QStringLiteral("Verifique a parametrização contábil da natureza de operação e do produto. ");
    longText.truncate(600);
    // These rows are fixed and use no random draw, so they are the same for any seed and line
    // count. Their ids are literals, which requires the table to be empty.
    pendencia.add({1, 1, ts(QDate(2026, 3, 30)), 120010, QStringLiteral("NF ENTRADA"), QStringLiteral("120010/1"),
                   QStringLiteral("Centro de custo inativo para a empresa 1."), QStringLiteral("P")});
    pendencia.add({2, 1, ts(QDate(2026, 3, 31)), 120011, QStringLiteral("ACERTO GADO"), QStringLiteral("ACERTO 11"), longText,
                   QStringLiteral("P")});
    pendencia.add({3, 2, ts(QDate(2026, 3, 31)), 120012, QStringLiteral("NF ENTRADA"), QStringLiteral("120012/1"),
                   QStringLiteral("Período contábil fechado."), QStringLiteral("P")});
    pendencia.flush();
}

void DemoFill::analyze()
{
    analyzeSuiteTables(db_);
}

} // namespace

DemoDataSummary DemoDataGenerator::fill(QSqlDatabase& db)
{
    // Checked before anything is written. With zero or fewer lines the purchase loop wouldn't run
    // at all and the result would be a suite without orders.
    if (options_.lines < 1)
        throw sql::SqlError(QStringLiteral("O número de linhas de abate deve ser ao menos 1."));
    return DemoFill(db, options_).run();
}

void analyzeSuiteTables(QSqlDatabase& db)
{
    // Statistics for the query planner, so that the first report runs well.
    // SQLite's ANALYZE covers the attached schema files, which are all the
    // suite's. On PostgreSQL a plain ANALYZE walks every table of the database,
    // and a non-superuser owner gets a warning for each system table it may
    // not analyse: only the suite's own tables are named.
    QString statement = QStringLiteral("ANALYZE");
    // ANALYZE takes table names as part of the statement and not as bound values. The names are
    // therefore read from the catalogue and quoted by the server with quote_ident, which keeps
    // names in mixed case or with special characters intact. The kinds 'r' and 'p' are ordinary
    // and partitioned tables.
    if (sql::backendOf(db) == sql::Backend::PostgreSQL) {
        QSqlQuery tables(db);
        if (!tables.exec(QStringLiteral(
                "SELECT quote_ident(n.nspname) || '.' || quote_ident(c.relname) FROM pg_class c "
                "JOIN pg_namespace n ON n.oid = c.relnamespace "
                "WHERE c.relkind IN ('r', 'p') AND n.nspname IN "
                "('korva', 'korva_pec', 'korva_mat', 'korva_fin', 'korva_ven', 'korva_fis', 'korva_priv') "
                "ORDER BY 1")))
            throw sql::SqlError::from(QStringLiteral("ANALYZE"), tables.lastError());
        QStringList names;
        while (tables.next())
            names << tables.value(0).toString();
        // Must return here: with no names the statement would remain a plain ANALYZE, which on
        // PostgreSQL covers the whole database.
        if (names.isEmpty())
            return;
        statement += QLatin1Char(' ') + names.join(QStringLiteral(", "));
    }
    QSqlQuery analyze(db);
    if (!analyze.exec(statement))
        throw sql::SqlError::from(QStringLiteral("ANALYZE"), analyze.lastError());
}

DemoDataSummary createDemoDatabase(const QString& url, const DemoDataOptions& options, const QString& rolePassword)
{
    DemoDataSummary summary;
    SuiteCreateOptions create;
    create.rolePassword = rolePassword;
    // The callback holds references to summary and options, both alive until this function
    // returns, so createSuite has to call it before it returns and must not keep it. An exception
    // from the fill passes through the callback into createSuite. The summary stays at its initial
    // values until the fill has finished.
    create.populate = [&](QSqlDatabase& db) { summary = DemoDataGenerator(options).fill(db); };
    createSuite(url, create);
    return summary;
}

} // namespace korva::data
