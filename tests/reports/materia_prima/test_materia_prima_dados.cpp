/*
 * Checks the figures of the raw-material purchasing report against hand-computed amounts, on each
 * database backend the support library offers. A test starts from the rows of the shared fixture,
 * may add purchase orders of its own through suite().exec, then hands a ParametrosRelatorio to one
 * of the abrir methods of MateriaPrimaDados and reads the public Q_ data sets that the call fills.
 * Added rows must be in the database before the data set that reads them is opened. The term
 * summary is a second step, generated after abrirSintetico with the same parameters. Many tests
 * share the fixture's orders and receptions, so changing one of those rows moves expected sums in
 * several of them.
 */
#include <support/fixture_materia_prima.h>

#include <data/query_helpers.h>
#include <reports/materia_prima/legendas_analitico.h>
#include <reports/materia_prima/materia_prima_dados.h>
#include <platform/sql/query.h>
#include <support/suite_fixture.h>

#include <QBuffer>
#include <QImage>
#include <QJsonArray>
#include <QJsonObject>
#include <gtest/gtest.h>
#include <map>

using namespace korva;
using namespace korva::materia_prima;

namespace {

// The suite is parameterized by backend, so its tests are written with TEST_P and reach the
// database through suite(). Four of them insert a company 3 with the same code and then expect
// only their own rows in it, so they count on every test starting from the fixture's data alone.
class MateriaPrimaDadosTest : public test::MateriaPrimaSuiteTest {
protected:
    // Company 0 stands for all companies. The other filters stay at their defaults, which let all
    // rows through: marco(1) lists the same six analytic rows as the unfiltered case of the filter
    // table.
    static ParametrosRelatorio marco(double empresa)
    {
        // Both ends of the period belong to it. The fixture has an order dated 31 March and a
        // reception at 18:30 on that day, and both are expected in the results.
        ParametrosRelatorio p;
        p.codigoEmpresa = empresa;
        p.dataInicial = QDate(2026, 3, 1);
        p.dataFinal = QDate(2026, 3, 31);
        return p;
    }
};

using Valores = std::map<QString, QVariant>;

// Compares the named columns of one row; numbers within a millionth.
void esperarLinha(const sql::DataSet& ds, int linha, const Valores& esperado)
{
    // Only the columns named in the map are looked at, so a row may be checked in several calls,
    // and a column left out is not verified at all.
    for (const auto& [campo, valor] : esperado) {
        // The trace adds the row number and the column name to a failure message; without it a
        // mismatch inside this loop could not be told from that of another column.
        SCOPED_TRACE(QStringLiteral("linha %1, %2").arg(linha).arg(campo).toStdString());
        const QVariant v = ds.value(linha, campo);
        // A default-constructed QVariant in the expected map asks for a database null. This has to
        // be tested first, as a null has no type for the branches below to select on, and it keeps
        // null apart from zero: PESO_VIVO of order 4 must be null, not 0.
        if (valor.isNull()) {
            EXPECT_TRUE(v.isNull()) << v.toString().toStdString();
        } else if (valor.typeId() == QMetaType::Double || valor.typeId() == QMetaType::Int) {
            // A fatal assertion leaves only this helper: the remaining columns of the row are
            // skipped, while the calling test goes on with its next statement. It also requires
            // the helper to return void.
            ASSERT_FALSE(v.isNull());
            // Backends may deliver numbers in different types; the data set has to hand them over
            // as double in all cases, even where the expectation is written as an integer.
            EXPECT_EQ(v.typeId(), QMetaType::Double);
            // The tolerance is far below a cent, so the expectation must carry the same rounding
            // as the column: 7994.63 in the slaughter summary, but 7994.634 in the analytic row
            // built from the same 79946.34.
            EXPECT_NEAR(v.toDouble(), valor.toDouble(), 1e-6);
        } else if (valor.typeId() == QMetaType::QDate) {
            // Dates are compared by day, without the time part.
            EXPECT_EQ(ds.date(linha, campo), valor.toDate());
        } else {
            // The remaining types are compared as text. A null column reads as an empty string
            // here and so fails against a non-empty expectation.
            EXPECT_EQ(v.toString(), valor.toString());
        }
    }
}

// The header has one row whatever the company. Code 0 gives the fixed caption for all companies,
// and code 9 finds no name, which leaves P_EMPRESA null without losing the row or its period.
TEST_P(MateriaPrimaDadosTest, SummaryHeaderNamesTheCompanyThePeriodAndTheUser)
{
    MateriaPrimaDados dados(suite().database());
    // The user is asked from the same database connection, as it depends on the login that the
    // backend runs under.
    const QString usuario = suite().scalar(QStringLiteral("SELECT usuario_banco() FROM dual")).toString();
    const std::vector<std::pair<double, QVariant>> casos = {
        {1, QStringLiteral("1 - Frigorifico Alfa")}, {0, QStringLiteral("0 - Todas")}, {9, QVariant()}};
    for (const auto& [empresa, esperado] : casos) {
        // The same object is opened again for each company; the row count of 1 below also shows
        // that a new call replaces the former row instead of adding to it.
        dados.abrirRelatorio(marco(empresa));
        ASSERT_EQ(dados.Q_Relatorio.rowCount(), 1);
        EXPECT_EQ(dados.Q_Relatorio.fieldNames(), (QStringList{"P_EMPRESA", "P_PERIODO", "P_USUARIO"}));
        esperarLinha(dados.Q_Relatorio, 0,
                     {{"P_EMPRESA", esperado}, {"P_PERIODO", QStringLiteral("01/03/2026 a 31/03/2026")}, {"P_USUARIO", usuario}});
    }
}

// VALOR_TOTAL is the gross value less ICMS plus freight and commission. For the first row that is
// 90000 - 10800 + 600 + 146.34 = 79946.34. FUNRURAL is not taken off: order 2 gives 19200 - 1344 +
// 480 = 18336. An arroba is 15 kg, so 4500 kg are 300 @ and VALOR_ARROBA is 79946.34 / 300 =
// 266.49.
TEST_P(MateriaPrimaDadosTest, SlaughterFiguresOfOneCompany)
{
    MateriaPrimaDados dados(suite().database());
    dados.abrirAbate(marco(1));
    const sql::DataSet& a = dados.Q_Abate;
    // Names and order are both compared, so a renamed, added or moved column fails here before the
    // amounts are looked at.
    EXPECT_EQ(a.fieldNames(),
              (QStringList{"ID_GRUPO_ESPECIE", "DESCRICAO_GRUPO_ESPECIE", "ID_GENERO", "SEXO", "DESCRICAO_GENERO",
                           "CABECAS", "PESO_VIVO", "PESO_MORTO", "PESO_BRUTO", "QUEBRA_RENDIMENTO", "PESO_CABECA",
                           "ARROBA_CABECA", "VALOR_TOTAL", "VALOR_COMPRA_BRUTO", "COMISSAO", "VALOR_FRETE",
                           "VALOR_CABECA", "VALOR_ARROBA", "VALOR_PESO", "TIPO_NEGOCIACAO", "TIPO_SEXO",
                           "TOTAL_CABECAS_SEXO", "MEDIA_VALOR_CABECA_TOTAL_GERAL", "MEDIA_VALOR_ARROBA_TOTAL_GERAL",
                           "MEDIA_VALOR_KG_TOTAL_GERAL"}));
    // A row stands for one species group, sex and kind of negotiation. Females come before males,
    // then the group and live before dead weight decide: cow live, cow dead, heifer live, steer
    // live, steer dead. The last three columns repeat the overall averages on every row; they use
    // the gross value plus commission and freight, with ICMS left in: 223200 + 768 + 1100 =
    // 225068.
    ASSERT_EQ(a.rowCount(), 5);
    // Females: order 1's cow (live), order 2's cow (dead), order 3's heifer (live).
    // Order 1: 90000 gross, ICMS 12 % of the lowest invoice, freight 900 / 30 head x 20,
    // commission 200 (both settlements' account entries) x 90000 / 123000.
    esperarLinha(a, 0, {{"ID_GRUPO_ESPECIE", 11.0}, {"DESCRICAO_GRUPO_ESPECIE", "Vaca"}, {"ID_GENERO", 1.0}, {"SEXO", "F"},
                        {"DESCRICAO_GENERO", "Bovino"}, {"CABECAS", 10.0}, {"PESO_VIVO", 4800.0}, {"PESO_MORTO", 2400.0},
                        {"PESO_BRUTO", 4500.0}, {"QUEBRA_RENDIMENTO", -2400.0}, {"PESO_CABECA", 450.0},
                        {"ARROBA_CABECA", 30.0}, {"VALOR_TOTAL", 79946.34}, {"VALOR_COMPRA_BRUTO", 90000.0},
                        {"COMISSAO", 146.34}, {"VALOR_FRETE", 600.0}, {"VALOR_CABECA", 7994.63},
                        {"VALOR_ARROBA", 266.49}, {"VALOR_PESO", 17.77}, {"TIPO_NEGOCIACAO", 0.0},
                        {"TIPO_SEXO", "FÊMEAS"}, {"TOTAL_CABECAS_SEXO", 16.0}});
    // Order 2: dead weight, 19200 less 2 % FUNRURAL for the share, commission 0.5 x 960 kg,
    // ICMS 7 %, no freight; its own dead weight and the order's live weight.
    esperarLinha(a, 1, {{"ID_GRUPO_ESPECIE", 11.0}, {"SEXO", "F"}, {"CABECAS", 4.0}, {"PESO_VIVO", 1800.0},
                        {"PESO_MORTO", 960.0}, {"PESO_BRUTO", 960.0}, {"QUEBRA_RENDIMENTO", -840.0},
                        {"PESO_CABECA", 240.0}, {"ARROBA_CABECA", 16.0}, {"VALOR_TOTAL", 18336.0},
                        {"VALOR_COMPRA_BRUTO", 19200.0}, {"COMISSAO", 480.0}, {"VALOR_FRETE", 0.0},
                        {"VALOR_CABECA", 4584.0}, {"VALOR_ARROBA", 286.5}, {"VALOR_PESO", 19.1},
                        {"TIPO_NEGOCIACAO", 1.0}, {"TOTAL_CABECAS_SEXO", 16.0}});
    // Order 3's heifer: 900 of the order's 2400 kg net, so 3/8 of its 1290 kg dead weight.
    esperarLinha(a, 2, {{"ID_GRUPO_ESPECIE", 13.0}, {"DESCRICAO_GRUPO_ESPECIE", "Novilha"}, {"SEXO", "F"},
                        {"CABECAS", 2.0}, {"PESO_VIVO", 900.0}, {"PESO_MORTO", 483.75}, {"PESO_BRUTO", 900.0},
                        {"QUEBRA_RENDIMENTO", -416.25}, {"ARROBA_CABECA", 30.0}, {"VALOR_TOTAL", 15940.0},
                        {"VALOR_COMPRA_BRUTO", 18000.0}, {"COMISSAO", 20.0}, {"VALOR_FRETE", 80.0},
                        {"VALOR_CABECA", 7970.0}, {"VALOR_ARROBA", 265.67}, {"VALOR_PESO", 17.71}});
    // Males, live: order 1's steer (1/4 of the order's weights) and order 3's steer (5/8).
    esperarLinha(a, 3, {{"ID_GRUPO_ESPECIE", 12.0}, {"DESCRICAO_GRUPO_ESPECIE", "Boi"}, {"SEXO", "M"}, {"CABECAS", 8.0},
                        {"PESO_VIVO", 3100.0}, {"PESO_MORTO", 1606.25}, {"PESO_BRUTO", 3000.0},
                        {"QUEBRA_RENDIMENTO", -1493.75}, {"PESO_CABECA", 375.0}, {"ARROBA_CABECA", 25.0},
                        {"VALOR_TOTAL", 56829.66}, {"VALOR_COMPRA_BRUTO", 64000.0}, {"COMISSAO", 89.66},
                        {"VALOR_FRETE", 420.0}, {"VALOR_CABECA", 7103.71}, {"VALOR_ARROBA", 284.15},
                        {"VALOR_PESO", 18.94}, {"TIPO_NEGOCIACAO", 0.0}, {"TIPO_SEXO", "MACHOS"},
                        {"TOTAL_CABECAS_SEXO", 13.0}});
    // Order 4: dead weight, only the lot of the last day; no live weight in the period.
    esperarLinha(a, 4, {{"ID_GRUPO_ESPECIE", 12.0}, {"SEXO", "M"}, {"CABECAS", 5.0}, {"PESO_VIVO", QVariant()},
                        {"PESO_MORTO", 1500.0}, {"PESO_BRUTO", 1500.0}, {"QUEBRA_RENDIMENTO", 0.0},
                        {"PESO_CABECA", 300.0}, {"ARROBA_CABECA", 20.0}, {"VALOR_TOTAL", 32032.0},
                        {"VALOR_COMPRA_BRUTO", 32000.0}, {"COMISSAO", 32.0}, {"VALOR_FRETE", 0.0},
                        {"VALOR_CABECA", 6406.4}, {"VALOR_ARROBA", 320.32}, {"VALOR_PESO", 21.35},
                        {"TIPO_NEGOCIACAO", 1.0}, {"TOTAL_CABECAS_SEXO", 13.0}});
    // Overall averages on the gross value: 225068 over 29 head and 10860 kg.
    for (int i = 0; i < a.rowCount(); ++i)
        esperarLinha(a, i, {{"MEDIA_VALOR_CABECA_TOTAL_GERAL", 7760.97}, {"MEDIA_VALOR_ARROBA_TOTAL_GERAL", 310.87},
                            {"MEDIA_VALOR_KG_TOTAL_GERAL", 20.72}});
}

// Order 5 belongs to company 2 and has weight and value but no head. It falls into the group of
// steers bought live, so the row count stays at 5 and only that row grows.
TEST_P(MateriaPrimaDadosTest, AllCompaniesAddOrderFiveWhoseLineHasNoHead)
{
    MateriaPrimaDados dados(suite().database());
    dados.abrirAbate(marco(0));
    const sql::DataSet& a = dados.Q_Abate;
    // Compared with company 1 alone, the steer row gains 300 kg, 6000 gross and 5280 in total,
    // which is 6000 less 12 % ICMS: 56829.66 + 5280 = 62109.66. Heads, freight and commission stay
    // at 8, 420 and 89.66.
    ASSERT_EQ(a.rowCount(), 5);
    esperarLinha(a, 3, {{"ID_GRUPO_ESPECIE", 12.0}, {"TIPO_NEGOCIACAO", 0.0}, {"CABECAS", 8.0}, {"PESO_BRUTO", 3300.0},
                        {"PESO_VIVO", 3400.0}, {"VALOR_TOTAL", 62109.66}, {"VALOR_COMPRA_BRUTO", 70000.0},
                        {"VALOR_FRETE", 420.0}, {"COMISSAO", 89.66}});
}

// Databases differ in where they sort nulls, so the place of a species with no sex has to be fixed
// by the query itself. The test adds such a species and expects it at the end.
TEST_P(MateriaPrimaDadosTest, SlaughterOfASpeciesWithoutSexComesAfterFemalesAndMalesOnEveryBackend)
{
    // Order 7: company 1, live weight, no agent, no reception; one line of a species whose
    // sex is not recorded: 2 head, 600 kg net at 300/@ -> 12000, no ICMS.
    for (const char* s : {
             "INSERT INTO korva_pec.especie_gado (id_especie_gado, descricao, sexo, id_genero) VALUES (14, 'Mestico', NULL, 1)",
             "INSERT INTO korva_pec.classificacao_pesagem (id_classificacao_pesagem, id_especie_gado, descricao) VALUES (24, 14, 'Mestico Comum')",
             "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (7, 1, 101, '2026-03-01 00:00:00', 0, 1, NULL)",
             "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1008, 7, 501, '2026-03-26 00:00:00', 0, 0)",
             "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4009, 1, 101, 19, '2026-03-25 00:00:00', NULL)",
             "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3009, 1008, 4009, 0)",
             "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2008, 7, '2026-03-25 00:00:00', 0)",
             "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (9, 1008, 2008)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (15, 2008, 24, 31, 'V', 2, 600, 600, 300)",
         })
        suite().exec(QString::fromLatin1(s));
    // The data set is opened only after the inserts, so that it can see order 7.
    MateriaPrimaDados dados(suite().database());
    dados.abrirAbate(marco(1));
    const sql::DataSet& a = dados.Q_Abate;
    // The five rows of company 1 plus one for the new species.
    ASSERT_EQ(a.rowCount(), 6);
    QStringList ordem;
    // Each row is shortened to its sex and group number. A null sex contributes no letter, which
    // is why the last entry is the bare number 14.
    for (int i = 0; i < a.rowCount(); ++i)
        ordem << a.text(i, "SEXO") + a.text(i, "ID_GRUPO_ESPECIE");
    // One string for the whole sequence shows a wrong order at a glance. If nulls sorted first, 14
    // would lead the list.
    EXPECT_EQ(ordem.join(QLatin1Char(',')), QStringLiteral("F11,F11,F13,M12,M12,14"));
    // A missing sex forms a section of its own, whose head total of 2 is not mixed with the 16
    // females or 13 males. 600 kg are 40 @, at 300 each 12000; with no ICMS, freight or commission
    // the total equals the gross value.
    esperarLinha(a, 5, {{"SEXO", QVariant()}, {"TIPO_SEXO", QVariant()}, {"DESCRICAO_GRUPO_ESPECIE", "Mestico"},
                        {"CABECAS", 2.0}, {"PESO_VIVO", 600.0}, {"PESO_BRUTO", 600.0}, {"VALOR_TOTAL", 12000.0},
                        {"TOTAL_CABECAS_SEXO", 2.0}});
}

TEST_P(MateriaPrimaDadosTest, OrderWeightIsSharedOverAllItsSlaughterLinesEvenThoseOfASpeciesWithoutGenus)
{
    // Order 8 (company 3, live weight): a steer line and a line of a species with no genus,
    // 300 kg net each; the order's live weight is 800 kg and its dead weight 500 kg. The
    // species without genus has no row in Q_Abate, so the steer row carries its own half
    // (300 of the 600 kg net), not the whole order.
    for (const char* s : {
             "INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (3, 'Frigorifico Gama')",
             "INSERT INTO korva_pec.especie_gado (id_especie_gado, descricao, sexo, id_genero) VALUES (15, 'Bufalo', 'M', NULL)",
             "INSERT INTO korva_pec.classificacao_pesagem (id_classificacao_pesagem, id_especie_gado, descricao) VALUES (25, 15, 'Bufalo Comum')",
             "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (8, 3, 101, '2026-03-01 00:00:00', 0, 1, NULL)",
             "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1009, 8, 501, '2026-03-26 00:00:00', 0, 0)",
             "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4010, 3, 101, 20, '2026-03-25 00:00:00', NULL)",
             "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3010, 1009, 4010, 0)",
             "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2009, 8, '2026-03-25 00:00:00', 0)",
             "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (10, 1009, 2009)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (16, 2009, 22, 31, 'V', 1, 400, 300, 300)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (17, 2009, 25, 31, 'V', 1, 400, 300, 300)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (18, 2009, 22, 31, 'M', 1, 250, 250, 0)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (19, 2009, 25, 31, 'M', 1, 250, 250, 0)",
         })
        suite().exec(QString::fromLatin1(s));
    // Company 3 exists only through these inserts, so the figures below come from order 8 alone.
    MateriaPrimaDados dados(suite().database());
    dados.abrirAbate(marco(3));
    // One row, although the order has four price lines. The two lines of the species without genus
    // give none, and the steer's line of type 'M' only supplies dead weight: it adds neither a row
    // nor a head, so CABECAS stays 1.
    ASSERT_EQ(dados.Q_Abate.rowCount(), 1);
    // Live weight is 800 x 300 / 600 = 400 and dead weight 500 x 300 / 600 = 250, hence the
    // difference of -150. If the species without genus were dropped before the weights are shared
    // out, the steer would carry 800 and 500. The value needs no sharing: 300 kg are 20 @ at 300.
    esperarLinha(dados.Q_Abate, 0, {{"ID_GRUPO_ESPECIE", 12.0}, {"CABECAS", 1.0}, {"PESO_BRUTO", 300.0},
                                    {"PESO_VIVO", 400.0}, {"PESO_MORTO", 250.0}, {"QUEBRA_RENDIMENTO", -150.0},
                                    {"VALOR_TOTAL", 6000.0}});
}

TEST_P(MateriaPrimaDadosTest, CommissionByWeightIsEachLinesOwnRateTimesItsNetWeightNotItsShareOfTheOrder)
{
    // Order 9 (company 3, live weight, FUNRURAL withheld but live, ICMS 5 %, no reception so
    // no freight, term 28), agent "Por kg" (female live 0.1, male live 0.2 per kg). Three lines
    // of different weights, two sexes, two lots; gross weight (PESO) differs from net weight
    // (PESO_LIQUIDO), which is the one that counts:
    //   line 20, cow,   18 Mar: 3 head, 1200 kg net at 300/@ -> 1200/15 x 300 = 24000;
    //            commission 0.1 x 1200 = 120; ICMS 1200; net of ICMS 22800; total 22920
    //   line 21, steer, 18 Mar: 4 head, 1800 kg net at 315/@ -> 1800/15 x 315 = 37800;
    //            commission 0.2 x 1800 = 360; ICMS 1890; net of ICMS 35910; total 36270
    //   line 22, cow,   19 Mar: 2 head,  600 kg net at 290/@ ->  600/15 x 290 = 11600;
    //            commission 0.1 x  600 =  60; ICMS  580; net of ICMS 11020; total 11080
    // The order's net value is 73400, so the lines' shares are 0.327, 0.515 and 0.158: a
    // commission weighed by them (39.24, 185.39, 9.48) or taken on gross weight, head count,
    // the other sex's or the dead-weight rate would change every figure below.
    for (const char* s : {
             "INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (3, 'Frigorifico Gama')",
             "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (9, 3, 102, '2026-03-01 00:00:00', 0, 0, 62)",
             "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1010, 9, 502, '2026-03-20 00:00:00', 0, 1.5)",
             "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4011, 3, 102, 21, '2026-03-18 00:00:00', NULL)",
             "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3011, 1010, 4011, 5)",
             "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2010, 9, '2026-03-18 00:00:00', 0)",
             "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2011, 9, '2026-03-19 00:00:00', 0)",
             "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (11, 1010, 2010)",
             "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (12, 1010, 2011)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (20, 2010, 21, 31, 'V', 3, 1400, 1200, 300)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (21, 2010, 22, 31, 'V', 4, 1900, 1800, 315)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (22, 2011, 21, 31, 'V', 2, 700, 600, 290)",
             "INSERT INTO korva_pec.forma_pagamento_ordem_compra (id_forma_pagamento_ordem_compra, id_ordem_compra_gado, codigo_forma_pagamento) VALUES (7, 9, 74)",
         })
        suite().exec(QString::fromLatin1(s));
    // Opened after the inserts; the same object then serves the analytic listing, the summary and
    // the payment terms, so the three views of order 9 can be compared with each other.
    MateriaPrimaDados dados(suite().database());
    // Kept in a variable because the listing, the summary and the term summary must be asked for
    // the same company and period to agree.
    const ParametrosRelatorio p = marco(3);

    // Each line: the analytic rows, females by date first.
    dados.abrirAnalitico(p);
    const sql::DataSet& an = dados.Q_Analitico;
    // One analytic row per priced line: the two cow lines stay apart here, while the summary
    // further down merges them.
    ASSERT_EQ(an.rowCount(), 3);
    // Unit figures are not rounded in the listing, so the second cow's value per kg is written as
    // the quotient 11080 / 600 instead of 18.47. The divisors are the line's own heads, arrobas
    // and net kilos, for example 22920 / 3 = 7640 and 22920 / 80 = 286.5.
    const std::vector<Valores> linhas = {
        {{"SEXO", "F"}, {"DATA", QDate(2026, 3, 18)}, {"QTDE_NOTA", 3.0}, {"PESO_NOTA", 1200.0},
         {"ASSESSOR", "Agente Kilo"}, {"COMISSAO", 120.0}, {"VALOR_COMPRA_BRUTO", 24000.0}, {"VALOR_ICMS", 1200.0},
         {"VALOR_COMPRA", 22800.0}, {"VALOR_FRETE", 0.0}, {"TOTAL", 22920.0}, {"VALOR_CABECA", 7640.0},
         {"VALOR_ARROBA", 286.5}, {"VALOR_KG", 19.1}},
        {{"SEXO", "F"}, {"DATA", QDate(2026, 3, 19)}, {"QTDE_NOTA", 2.0}, {"PESO_NOTA", 600.0}, {"COMISSAO", 60.0},
         {"VALOR_COMPRA_BRUTO", 11600.0}, {"VALOR_ICMS", 580.0}, {"TOTAL", 11080.0}, {"VALOR_CABECA", 5540.0},
         {"VALOR_ARROBA", 277.0}, {"VALOR_KG", 11080.0 / 600}},
        {{"SEXO", "M"}, {"DATA", QDate(2026, 3, 18)}, {"QTDE_NOTA", 4.0}, {"PESO_NOTA", 1800.0}, {"COMISSAO", 360.0},
         {"VALOR_COMPRA_BRUTO", 37800.0}, {"VALOR_ICMS", 1890.0}, {"TOTAL", 36270.0}, {"VALOR_CABECA", 9067.5},
         {"VALOR_ARROBA", 302.25}, {"VALOR_KG", 20.15}},
    };
    // Rows are addressed by position, so this also checks the order: both females by date, then
    // the male, although he was slaughtered on the earlier of the two days.
    for (int i = 0; i < 3; ++i)
        esperarLinha(an, i, linhas[size_t(i)]);
    // The sections of the analytic report: females 120 + 60, males 360; 540 in all.
    for (int i = 0; i < 3; ++i)
        esperarLinha(an, i, {{"COMISSAO_TOTAL_SEXO", i < 2 ? 180.0 : 360.0},
                             {"TOTAL_TOTAL_SEXO", i < 2 ? 34000.0 : 36270.0},
                             {"COMISSAO_TOTAL_GERAL", 540.0}, {"TOTAL_TOTAL_GERAL", 70270.0}});

    // The summary's slaughter section: both cow lines in one row.
    dados.abrirSintetico(p);
    // A reference to the member, so it shows what the last opening call has put there.
    const sql::DataSet& a = dados.Q_Abate;
    // The cow lines share species, sex and kind of negotiation and therefore make one row, in
    // spite of their different lots, days and prices.
    ASSERT_EQ(a.rowCount(), 2);
    // cows: 5 head, 1800 kg; total 34000 -> 6800 a head, 34000 / 120 @ = 283.33, 34000 / 1800 = 18.89
    esperarLinha(a, 0, {{"ID_GRUPO_ESPECIE", 11.0}, {"SEXO", "F"}, {"CABECAS", 5.0}, {"PESO_BRUTO", 1800.0},
                        {"PESO_CABECA", 360.0}, {"ARROBA_CABECA", 24.0}, {"VALOR_COMPRA_BRUTO", 35600.0},
                        {"COMISSAO", 180.0}, {"VALOR_FRETE", 0.0}, {"VALOR_TOTAL", 34000.0}, {"VALOR_CABECA", 6800.0},
                        {"VALOR_ARROBA", 283.33}, {"VALOR_PESO", 18.89}});
    // steer: 36270 / 4 = 9067.5, / 120 @ = 302.25, / 1800 kg = 20.15
    esperarLinha(a, 1, {{"ID_GRUPO_ESPECIE", 12.0}, {"SEXO", "M"}, {"CABECAS", 4.0}, {"PESO_BRUTO", 1800.0},
                        {"COMISSAO", 360.0}, {"VALOR_TOTAL", 36270.0}, {"VALOR_CABECA", 9067.5},
                        {"VALOR_ARROBA", 302.25}, {"VALOR_PESO", 20.15}});
    // Overall averages on the gross value: 35600 + 180 + 37800 + 360 = 73940 over 9 head and
    // 3600 kg: 8215.56 a head, 73940 / 240 @ = 308.08, 20.54 a kg.
    for (int i = 0; i < 2; ++i)
        esperarLinha(a, i, {{"MEDIA_VALOR_CABECA_TOTAL_GERAL", 8215.56}, {"MEDIA_VALOR_ARROBA_TOTAL_GERAL", 308.08},
                            {"MEDIA_VALOR_KG_TOTAL_GERAL", 20.54}});

    // The payment-term summary: the whole 70270 in "28 Dias".
    ASSERT_TRUE(dados.temDadosSinteticos());
    // Each range has a caption and its first and last day, both included. The list leaves no gap
    // between ranges, so a term of 28 belongs to the fourth and one of 29 to the fifth.
    dados.GerarResumoPorPrazo(p, {{QStringLiteral("À Vista"), 0, 0},
                                  {QStringLiteral("5 Dias"), 1, 5},
                                  {QStringLiteral("10 Dias"), 6, 10},
                                  {QStringLiteral("28 Dias"), 11, 28},
                                  {QStringLiteral("Acima de 28 Dias"), 29, 9999}});
    // There is one row per distinct term, and company 3 has only the 28 days of order 9's payment
    // form.
    ASSERT_EQ(dados.Q_ValorPorPrazo.rowCount(), 1);
    // Company 3 bought no raw material in the period; its purchase amount must then be 0, not
    // null, so that the sum of both amounts still works.
    esperarLinha(dados.Q_ValorPorPrazo, 0, {{"PRAZO_MEDIO", 28.0}, {"VALOR_ABATE", 70270.0}, {"VALOR_COMPRA", 0.0},
                                            {"VALOR_TOTAL_ABATE", 70270.0}});
    const sql::DataSet& r = dados.Q_ResumoPorPrazoPagamento;
    // Every range passed in gives a row, including the four that receive no amount.
    ASSERT_EQ(r.rowCount(), 5);
    // Index 3 is the range of 11 to 28 days. As it holds the whole amount its percentage is 100,
    // and the others must show plain zeros.
    for (int i = 0; i < 5; ++i)
        esperarLinha(r, i, {{"VALOR_ABATE", i == 3 ? 70270.0 : 0.0}, {"VALOR_RESUMO", i == 3 ? 70270.0 : 0.0},
                            {"PERCENTUAL_ABATE", i == 3 ? 100.0 : 0.0}});
}

TEST_P(MateriaPrimaDadosTest, CommissionAsAPercentOfThePriceIsNetOfFunruralAndSharedByTheLinesValue)
{
    // Order 10 (company 3, live weight, FUNRURAL 1.5 % withheld, no ICMS, no freight), agent
    // "Percentual" (2 % of the price). Per line the base is U x 2 % x Q less FUNRURAL, rounded;
    // the commission is that base times the line's share of the order's value (24000 + 37800):
    //   cow:   300 x 0.02 x 3 = 18.00 - 0.27 = 17.73; x 24000 / 61800 = 6.885 -> 6.89
    //   steer: 315 x 0.02 x 4 = 25.20 - 0.378 = 24.822 -> 24.82; x 37800 / 61800 = 15.181 -> 15.18
    // Without the FUNRURAL: 6.99 and 15.41; without the share: 17.73 and 24.82; shared by
    // heads (3/7, 4/7): 7.60 and 14.18.
    for (const char* s : {
             "INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (3, 'Frigorifico Gama')",
             "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (10, 3, 102, '2026-03-01 00:00:00', 0, 0, 64)",
             "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1011, 10, 502, '2026-03-20 00:00:00', 0, 1.5)",
             "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4012, 3, 102, 22, '2026-03-18 00:00:00', NULL)",
             "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3012, 1011, 4012, 0)",
             "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2012, 10, '2026-03-18 00:00:00', 0)",
             "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (13, 1011, 2012)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (23, 2012, 21, 31, 'V', 3, 1400, 1200, 300)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (24, 2012, 22, 31, 'V', 4, 1900, 1800, 315)",
         })
        suite().exec(QString::fromLatin1(s));
    // Opened after the inserts, and used for both the listing and the summary so that they read
    // the same order.
    MateriaPrimaDados dados(suite().database());
    dados.abrirAnalitico(marco(3));
    ASSERT_EQ(dados.Q_Analitico.rowCount(), 2);
    // With neither ICMS nor freight the total is value plus commission: 24000 + 6.89. The FUNRURAL
    // lowers the commission only; 1.5 % of the price itself, 360, is not taken off. The overall
    // commission is the sum of both lines, 6.89 + 15.18 = 22.07.
    esperarLinha(dados.Q_Analitico, 0, {{"SEXO", "F"}, {"ASSESSOR", "Agente Outro"}, {"COMISSAO", 6.89},
                                        {"TOTAL", 24006.89}, {"COMISSAO_TOTAL_GERAL", 22.07}});
    esperarLinha(dados.Q_Analitico, 1, {{"SEXO", "M"}, {"COMISSAO", 15.18}, {"TOTAL", 37815.18}});
    // The summary has to reach the same commissions as the listing. Each of its two groups holds a
    // single line here, so the amounts can be compared directly, with no sum in between to hide a
    // difference.
    dados.abrirAbate(marco(3));
    ASSERT_EQ(dados.Q_Abate.rowCount(), 2);
    esperarLinha(dados.Q_Abate, 0, {{"SEXO", "F"}, {"COMISSAO", 6.89}, {"VALOR_TOTAL", 24006.89}});
    esperarLinha(dados.Q_Abate, 1, {{"SEXO", "M"}, {"COMISSAO", 15.18}, {"VALOR_TOTAL", 37815.18}});
}

TEST_P(MateriaPrimaDadosTest, DeadWeightOrdersTakeTheDeadWeightRateOfEachLinesSex)
{
    // Company 3, both orders bought by dead weight, FUNRURAL free, no ICMS, 25 March:
    //   order 11, agent "Por kg":     steer 2 head, 600 kg -> male dead rate 0.6 x 600 = 360
    //   order 12, agent "Por cabeca": cow   3 head, 720 kg -> female dead rate 14 x 3 = 42
    //                                 steer 2 head, 560 kg -> male dead rate   16 x 2 = 32
    for (const char* s : {
             "INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (3, 'Frigorifico Gama')",
             "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (11, 3, 102, '2026-03-01 00:00:00', 1, 1, 62)",
             "INSERT INTO korva_pec.ordem_compra_gado (id_ordem_compra_gado, codigo_empresa, codigo_fornecedor, data_ordem, peso_morto, funrural_livre, id_entidade_acessor) VALUES (12, 3, 102, '2026-03-01 00:00:00', 1, 1, 63)",
             "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1012, 11, 502, '2026-03-26 00:00:00', 0, 1.5)",
             "INSERT INTO korva_pec.acerto (id_acerto, id_ordem_compra_gado, id_propriedade_rural, data_acerto, cancelado, aliquota_funrural) VALUES (1013, 12, 502, '2026-03-26 00:00:00', 0, 1.5)",
             "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4013, 3, 102, 23, '2026-03-25 00:00:00', NULL)",
             "INSERT INTO korva_mat.nota_entrada (sequencial_nota_entrada, codigo_empresa, codigo_fornecedor, numero_nota, data_emissao, tipo) VALUES (4014, 3, 102, 24, '2026-03-25 00:00:00', NULL)",
             "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3013, 1012, 4013, 0)",
             "INSERT INTO korva_pec.acerto_nota_fiscal (id_acerto_nota_fiscal, id_acerto, sequencial_nota_entrada, aliquota_icms) VALUES (3014, 1013, 4014, 0)",
             "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2013, 11, '2026-03-25 00:00:00', 0)",
             "INSERT INTO korva_pec.lote_abate (id_lote_abate, id_ordem_compra_gado, data, rastreado) VALUES (2014, 12, '2026-03-25 00:00:00', 0)",
             "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (14, 1012, 2013)",
             "INSERT INTO korva_pec.acerto_lote (id_acerto_lote, id_acerto, id_lote_abate) VALUES (15, 1013, 2014)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (25, 2013, 22, 31, 'M', 2, 620, 600, 320)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (26, 2014, 21, 31, 'M', 3, 750, 720, 300)",
             "INSERT INTO korva_pec.lote_abate_preco (id_lote_abate_preco, id_lote_abate, id_classificacao_pesagem, id_tipificacao_gado, tipo_peso, quantidade, peso, peso_liquido, valor_unitario) VALUES (27, 2014, 22, 31, 'M', 2, 580, 560, 320)",
         })
        suite().exec(QString::fromLatin1(s));
    // Company 3 has nothing but orders 11 and 12, so each commission below can be traced to one
    // agent.
    MateriaPrimaDados dados(suite().database());
    dados.abrirAnalitico(marco(3));
    const sql::DataSet& a = dados.Q_Analitico;
    // One row for each priced line: one of order 11 and two of order 12.
    ASSERT_EQ(a.rowCount(), 3);
    // NOTA holds the purchase order's number in slaughter rows. The female comes first; the two
    // males have the same date, and order 11 stands before order 12. Each commission is the full
    // rate times the line's own kilos or heads: the 42 and 32 of order 12 are not weighed by the
    // lines' shares of its value.
    const std::vector<Valores> linhas = {
        {{"SEXO", "F"}, {"NOTA", 12.0}, {"ASSESSOR", "Agente Cabeca"}, {"COMISSAO", 42.0}},
        {{"SEXO", "M"}, {"NOTA", 11.0}, {"ASSESSOR", "Agente Kilo"}, {"COMISSAO", 360.0}},
        {{"SEXO", "M"}, {"NOTA", 12.0}, {"ASSESSOR", "Agente Cabeca"}, {"COMISSAO", 32.0}},
    };
    for (int i = 0; i < 3; ++i)
        esperarLinha(a, i, linhas[size_t(i)]);
}

// Receptions are summed per product, once as invoiced and once as received, and the DIFERENCA
// columns hold invoiced minus received.
TEST_P(MateriaPrimaDadosTest, PurchasesCountTheWholeLastDayAndOnlyReceptionTypesRCM)
{
    MateriaPrimaDados dados(suite().database());
    dados.abrirCompras(marco(1));
    const sql::DataSet& c = dados.Q_Compras;
    // The comparison includes the column order, not just the names.
    EXPECT_EQ(c.fieldNames(), (QStringList{"SEQUENCIAL_PRODUTO", "CODIGO_PRODUTO", "DESCRICAO_PRODUTO", "QTDE_NOTA",
                                           "PESO_NOTA", "VALOR_NOTA", "QTDE_RECEPCAO", "PESO_RECEPCAO",
                                           "VALOR_RECEPCAO", "QTDE_DIFERENCA", "PESO_DIFERENCA", "VALOR_DIFERENCA"}));
    // Couro precedes Sebo although its sequence number is the higher one: the rows go by
    // description, and Osso takes the place between them once all companies are asked for.
    ASSERT_EQ(c.rowCount(), 2);
    // The 2400 include 2000 received at 18:30 on 31 March. A period that ended at midnight at the
    // start of its last day would leave 400.
    esperarLinha(c, 0, {{"SEQUENCIAL_PRODUTO", 2.0}, {"CODIGO_PRODUTO", 701.0}, {"DESCRICAO_PRODUTO", "Couro"},
                        {"QTDE_NOTA", 24.0}, {"PESO_NOTA", 600.0}, {"VALOR_NOTA", 2400.0}, {"QTDE_RECEPCAO", 24.0},
                        {"PESO_RECEPCAO", 600.0}, {"VALOR_RECEPCAO", 2400.0}, {"QTDE_DIFERENCA", 0.0},
                        {"PESO_DIFERENCA", 0.0}, {"VALOR_DIFERENCA", 0.0}});
    // Invoice and reception may disagree: 1200 - 1180 gives 20 kg and 3000 - 2950 gives a value of
    // 50, while the 15 pieces match.
    esperarLinha(c, 1, {{"SEQUENCIAL_PRODUTO", 1.0}, {"CODIGO_PRODUTO", 700.0}, {"DESCRICAO_PRODUTO", "Sebo"},
                        {"QTDE_NOTA", 15.0}, {"PESO_NOTA", 1200.0}, {"VALOR_NOTA", 3000.0}, {"QTDE_RECEPCAO", 15.0},
                        {"PESO_RECEPCAO", 1180.0}, {"VALOR_RECEPCAO", 2950.0}, {"QTDE_DIFERENCA", 0.0},
                        {"PESO_DIFERENCA", 20.0}, {"VALOR_DIFERENCA", 50.0}});

    // Asking for all companies brings in the bone reception, which has no pieces on its invoice
    // but a value of 400. A count of zero must not remove the product.
    dados.abrirCompras(marco(0));
    ASSERT_EQ(dados.Q_Compras.rowCount(), 3);
    esperarLinha(dados.Q_Compras, 1, {{"DESCRICAO_PRODUTO", "Osso"}, {"QTDE_NOTA", 0.0}, {"VALOR_NOTA", 400.0}});
}

// The summary by term is computed apart from the slaughter and purchase sections, so the test
// holds both against each other before it looks at the split into ranges.
TEST_P(MateriaPrimaDadosTest, AmountsPerTermAgreeWithTheSectionsAndAreDistributedOverTheRanges)
{
    MateriaPrimaDados dados(suite().database());
    const ParametrosRelatorio p = marco(1);
    // Fills Q_Abate and Q_Compras, whose sums are needed further down; the term summary is
    // generated from the same parameters afterwards.
    dados.abrirSintetico(p);
    ASSERT_TRUE(dados.temDadosSinteticos());
    // The ranges follow on from one another from 0 to 9999 days, so every term of the fixture
    // falls into exactly one of them. Their position in this list is what ORDEM returns, counted
    // from 1.
    const QList<FaixaPrazo> padrao = {{QStringLiteral("À Vista"), 0, 0},
                                      {QStringLiteral("5 Dias"), 1, 5},
                                      {QStringLiteral("10 Dias"), 6, 10},
                                      {QStringLiteral("28 Dias"), 11, 28},
                                      {QStringLiteral("Acima de 28 Dias"), 29, 9999}};
    dados.GerarResumoPorPrazo(p, padrao);

    const sql::DataSet& v = dados.Q_ValorPorPrazo;
    // The totals over all terms are columns of their own, repeated on each row.
    EXPECT_EQ(v.fieldNames(), (QStringList{"VALOR_ABATE", "VALOR_COMPRA", "VALOR_RESUMO", "VALOR_TOTAL_ABATE",
                                           "VALOR_TOTAL_COMPRA", "VALOR_TOTAL_RESUMO", "PRAZO_MEDIO"}));
    // Rows run from the longest term to the shortest. An order without a payment form or a
    // reception without a term is counted at 0 days instead of being dropped, though the analytic
    // listing shows a null term for that same order 2.
    ASSERT_EQ(v.rowCount(), 4);
    // Term 30: orders 1 (both lines) and R1; 28: order 3 and R8; 5: order 4 and R2 (18:30 on
    // the last day); 0: order 2 (no payment form) and R4 (no term).
    const std::vector<std::array<double, 4>> porPrazo = {
        {30, 109340, 2500, 111840}, {28, 43376, 400, 43776}, {5, 32032, 2000, 34032}, {0, 18336, 500, 18836}};
    // Term 30 gathers both lines of order 1, 79946.34 + 29393.66 = 109340, and the 2500 of R1.
    // VALOR_RESUMO is the sum of slaughter and purchases for the term, 111840.
    for (int i = 0; i < 4; ++i)
        esperarLinha(v, i, {{"PRAZO_MEDIO", porPrazo[i][0]}, {"VALOR_ABATE", porPrazo[i][1]},
                            {"VALOR_COMPRA", porPrazo[i][2]}, {"VALOR_RESUMO", porPrazo[i][3]},
                            {"VALOR_TOTAL_ABATE", 203084.0}, {"VALOR_TOTAL_COMPRA", 5400.0},
                            {"VALOR_TOTAL_RESUMO", 208484.0}});
    // Adding up the displayed rows proves that no order or reception is lost or counted twice in
    // the grouping by term. The two sides hold only if both take the commissions with the same
    // rounding.
    double totalAbate = 0, totalCompras = 0;
    for (int i = 0; i < dados.Q_Abate.rowCount(); ++i)
        totalAbate += dados.Q_Abate.number(i, "VALOR_TOTAL");
    for (int i = 0; i < dados.Q_Compras.rowCount(); ++i)
        totalCompras += dados.Q_Compras.number(i, "VALOR_NOTA");
    // The same 203084 and 5400 that the rows by term carry as their totals.
    EXPECT_NEAR(totalAbate, 203084.0, 1e-6);
    EXPECT_NEAR(totalCompras, 5400.0, 1e-6);

    const sql::DataSet& r = dados.Q_ResumoPorPrazoPagamento;
    // The range of 6 to 10 days receives nothing but keeps its row, so the count is that of the
    // ranges and not of the terms found.
    ASSERT_EQ(r.rowCount(), 5);
    // Percentages are whole numbers that add up to 100. The purchases round to 9, 37, 0, 7 and 46,
    // which makes 99; the missing point goes to the first range, so 500 of 5400 shows as 10 and
    // not as 9.26 rounded. The other two columns already reach 100 by rounding and need no such
    // step.
    const std::vector<Valores> esperado = {
        {{"ORDEM", 1.0}, {"DESCRICAO", "À Vista"}, {"VALOR_ABATE", 18336.0}, {"VALOR_COMPRA", 500.0},
         {"VALOR_RESUMO", 18836.0}, {"PERCENTUAL_ABATE", 9.0}, {"PERCENTUAL_COMPRA", 10.0}, {"PERCENTUAL_RESUMO", 9.0}},
        {{"ORDEM", 2.0}, {"DESCRICAO", "5 Dias"}, {"VALOR_ABATE", 32032.0}, {"VALOR_COMPRA", 2000.0},
         {"PERCENTUAL_ABATE", 16.0}, {"PERCENTUAL_COMPRA", 37.0}, {"PERCENTUAL_RESUMO", 16.0}},
        {{"ORDEM", 3.0}, {"DESCRICAO", "10 Dias"}, {"VALOR_RESUMO", 0.0}, {"PERCENTUAL_RESUMO", 0.0}},
        {{"ORDEM", 4.0}, {"DESCRICAO", "28 Dias"}, {"VALOR_ABATE", 43376.0}, {"VALOR_COMPRA", 400.0},
         {"PERCENTUAL_ABATE", 21.0}, {"PERCENTUAL_COMPRA", 7.0}, {"PERCENTUAL_RESUMO", 21.0}},
        {{"ORDEM", 5.0}, {"DESCRICAO", "Acima de 28 Dias"}, {"VALOR_ABATE", 109340.0}, {"VALOR_COMPRA", 2500.0},
         {"PERCENTUAL_ABATE", 54.0}, {"PERCENTUAL_COMPRA", 46.0}, {"PERCENTUAL_RESUMO", 54.0}}};
    for (int i = 0; i < 5; ++i)
        esperarLinha(r, i, esperado[size_t(i)]);
}

// A period without orders or receptions must still pass through the whole sequence of calls,
// although its totals are zero and would be the divisors of the percentages.
TEST_P(MateriaPrimaDadosTest, EmptyPeriodHasNoSummaryData)
{
    MateriaPrimaDados dados(suite().database());
    ParametrosRelatorio p = marco(1);
    // One single day, outside the period of the fixture's rows.
    p.dataInicial = p.dataFinal = QDate(2025, 1, 1);
    dados.abrirSintetico(p);
    // The header does not count as data: it has its row even here, as the next check shows, and so
    // cannot be what this answer rests on.
    EXPECT_FALSE(dados.temDadosSinteticos());
    EXPECT_EQ(dados.Q_Relatorio.rowCount(), 1);
    // Generating the term summary is allowed with nothing to summarize.
    dados.GerarResumoPorPrazo(p, {{QStringLiteral("À Vista"), 0, 0}});
    EXPECT_EQ(dados.Q_ValorPorPrazo.rowCount(), 0);
    // No terms were found, yet the range passed in still gives its row.
    ASSERT_EQ(dados.Q_ResumoPorPrazoPagamento.rowCount(), 1);
    // The total is zero, so the percentage has to stay 0. Filling up the first range until the
    // column reaches 100, as is done when there are amounts, would show 100 here.
    EXPECT_EQ(dados.Q_ResumoPorPrazoPagamento.number(0, "PERCENTUAL_RESUMO"), 0.0);
}

// ---- analytic listing

struct CasoFiltro {
    // Appears in the failure trace only and takes no part in the filtering.
    const char* nome;
    // A 0 leaves the filter off; in the company it means all companies. The cases are initialized
    // by position, so the order of these five fields must match the columns of the table below.
    double empresa, fornecedor, especie, cidade, produto;
    // "E" leaves the state filter off.
    const char* uf;
    // expected rows in order: TIPO + NOTA (+ product for purchases)
    QStringList linhas;
};

// Adds nothing to its base. It gives the filter test a suite name of its own, which therefore
// needs its own instantiation at the end.
class AnaliticoFiltros : public MateriaPrimaDadosTest {};

// The listing joins slaughter rows (A) and purchase rows (C). Some filters act on both halves and
// others on only one, leaving the rows of the other half in place; the table pins down which does
// what.
TEST_P(AnaliticoFiltros, EveryFilterKeepsItsRows)
{
    // The rows of company 1 with no filter: females, males, then purchases. A letter for the kind
    // is followed by the order or reception number and the description.
    const QStringList todas = {"A1 Vaca Gorda", "A2 Vaca ()", "A1 Boi (Premium)", "A4 Boi (Premium)", "C9001 Sebo",
                               "C9008 Couro"};
    // Species 12 removes slaughter rows only, and product 700 removes purchase rows only. City 20
    // is compared with a city code in slaughter rows and with a city id in purchases, so one
    // number keeps the farmer of Araras and the supplier of Bonito together. The state in the
    // filter may be given in lower case, as "sp" shows; the "go" case expects that a state stored
    // in lower case is not found.
    const std::vector<CasoFiltro> casos = {
        {"tudo", 1, 0, 0, 0, 0, "E", todas},
        {"estado em minusculas", 1, 0, 0, 0, 0, "sp", {"A1 Vaca Gorda", "A1 Boi (Premium)", "A4 Boi (Premium)", "C9008 Couro"}},
        {"estado gravado em minusculas", 1, 0, 0, 0, 0, "go", {}},
        {"cidade: codigo no abate, id nas compras", 1, 0, 0, 20, 0, "E",
         {"A1 Vaca Gorda", "A1 Boi (Premium)", "A4 Boi (Premium)", "C9001 Sebo"}},
        {"pecuarista", 1, 101, 0, 0, 0, "E", {"A1 Vaca Gorda", "A1 Boi (Premium)", "A4 Boi (Premium)"}},
        {"fornecedor de materia-prima", 1, 201, 0, 0, 0, "E", {"C9001 Sebo"}},
        {"especie deixa as compras", 1, 0, 12, 0, 0, "E", {"A1 Boi (Premium)", "A4 Boi (Premium)", "C9001 Sebo", "C9008 Couro"}},
        {"produto deixa o abate", 1, 0, 0, 0, 700, "E",
         {"A1 Vaca Gorda", "A2 Vaca ()", "A1 Boi (Premium)", "A4 Boi (Premium)", "C9001 Sebo"}},
        {"todas as empresas", 0, 0, 0, 0, 0, "E",
         {"A1 Vaca Gorda", "A2 Vaca ()", "A5 Boi ()", "A1 Boi (Premium)", "A4 Boi (Premium)", "C9001 Sebo", "C9005 Osso",
          "C9008 Couro"}},
    };
    // One object serves all the cases, so they also show that each opening replaces the rows of
    // the one before.
    MateriaPrimaDados dados(suite().database());
    for (const CasoFiltro& c : casos) {
        SCOPED_TRACE(c.nome);
        // Built anew for each case, so that no filter carries over from the previous one.
        ParametrosRelatorio p = marco(c.empresa);
        p.codigoFornecedor = c.fornecedor;
        p.idEspecieGado = c.especie;
        p.cidade = c.cidade;
        p.codigoProduto = c.produto;
        p.uf = QString::fromLatin1(c.uf);
        // The parameters are complete before this call, which is where they take effect.
        dados.abrirAnalitico(p);
        // The rows are turned into the short form used in the table. Comparing whole lists checks
        // presence, absence and order in one step.
        QStringList linhas;
        for (int i = 0; i < dados.Q_Analitico.rowCount(); ++i)
            linhas << dados.Q_Analitico.text(i, "TIPO") + dados.Q_Analitico.text(i, "NOTA") + " " +
                          dados.Q_Analitico.text(i, "DESCRICAO_PRODUTO");
        // Not fatal, so the remaining cases still run after a mismatch, each under its own trace.
        EXPECT_EQ(linhas, c.linhas);
    }
}

// Company 1 with no further filter. The listing does not add up to the summary: order 3 and the
// receptions R2 and R4 have no row here, which accounts for the gap between 162608 and 208484,
// namely 43376 + 2000 + 500.
TEST_P(MateriaPrimaDadosTest, AnalyticRowsCarryTheirFiguresSumsAndAverages)
{
    MateriaPrimaDados dados(suite().database());
    ParametrosRelatorio p = marco(1);
    dados.abrirAnalitico(p);
    const sql::DataSet& a = dados.Q_Analitico;
    // Trimmed, unlike in the header test: the listing is expected to give the user without
    // surrounding blanks.
    const QString usuario = suite().scalar(QStringLiteral("SELECT usuario_banco() FROM dual")).toString().trimmed();
    // The 33 columns of a row itself; the loops below append the 26 sums and then the last 7
    // columns, 66 in all.
    QStringList colunas = {"SEXO", "CODIGO_EMPRESA", "DATA", "CODIGO_FORNECEDOR", "NOTA", "NOME_FORNECEDOR",
                           "CIDADE_FORNECEDOR", "UF_FORNECEDOR", "RASTREADO", "SEQUENCIAL_PRODUTO",
                           "DESCRICAO_PRODUTO", "NUMERO_NOTA_ENTRADA", "QTDE_NOTA", "PESO_NOTA", "QTDE_RECEPCAO",
                           "PESO_RECEPCAO", "VALOR_ICMS", "VALOR_FRETE", "TOTAL", "VALOR_UNITARIO", "PRAZO_MEDIO",
                           "TIPO", "ARROBA_CABECA", "VALOR_COMPRA", "KM_NEGOCIADO", "ASSESSOR", "COMISSAO",
                           "VALOR_CABECA", "VALOR_ARROBA", "VALOR_KG", "VALOR_COMPRA_BRUTO", "P_USUARIO",
                           "CODIGO_PRODUTO"};
    // The suffix is the outer loop, so the 13 section sums come first as a block, followed by the
    // 13 overall sums. Swapping the loops would alternate them and no longer match the column
    // order.
    for (const char* sufixo : {"_TOTAL_SEXO", "_TOTAL_GERAL"})
        for (const char* m : {"QUANTIDADE", "PESO", "VALOR_UNITARIO", "ARROBA_CABECA", "VALOR_COMPRA_BRUTO",
                              "KM_NEGOCIADO", "VALOR_FRETE", "COMISSAO", "TOTAL", "VALOR_CABECA", "VALOR_ARROBA",
                              "VALOR_KG", "VALOR_ICMS"})
            colunas << QString::fromLatin1(m) + QString::fromLatin1(sufixo);
    // Here the section and overall variants do alternate, which is why these names are written out
    // instead of being produced by the loop.
    colunas << "QUEBRA" << "MEDIA_VALOR_CABECA_TOTAL_SEXO" << "MEDIA_VALOR_CABECA_TOTAL_GERAL"
            << "MEDIA_VALOR_ARROBA_TOTAL_SEXO" << "MEDIA_VALOR_ARROBA_TOTAL_GERAL" << "MEDIA_VALOR_KG_TOTAL_SEXO"
            << "MEDIA_VALOR_KG_TOTAL_GERAL";
    EXPECT_EQ(a.fieldNames(), colunas);
    // Later steps address rows by index: 0 and 1 are females, 2 and 3 males, 4 and 5 purchases.
    ASSERT_EQ(a.rowCount(), 6);

    // VALOR_COMPRA is the gross value less ICMS, 90000 - 10800, and TOTAL adds freight and
    // commission to it. The columns that belong to purchases hold 0 in a slaughter row, with
    // CODIGO_PRODUTO as the text "0". The agent's name is expected to end after 20 characters, in
    // the middle of a word.
    esperarLinha(a, 0, {{"SEXO", "F"}, {"CODIGO_EMPRESA", 1.0}, {"DATA", QDate(2026, 3, 10)}, {"CODIGO_FORNECEDOR", 101.0},
                        {"NOTA", 1.0}, {"NOME_FORNECEDOR", "Ana Pecuarista"}, {"CIDADE_FORNECEDOR", "Araras"},
                        {"UF_FORNECEDOR", "SP"}, {"RASTREADO", "S"}, {"SEQUENCIAL_PRODUTO", 0.0},
                        {"NUMERO_NOTA_ENTRADA", 0.0}, {"QTDE_NOTA", 10.0}, {"PESO_NOTA", 4500.0},
                        {"QTDE_RECEPCAO", 0.0}, {"PESO_RECEPCAO", 0.0}, {"VALOR_ICMS", 10800.0}, {"VALOR_FRETE", 600.0},
                        {"TOTAL", 79946.34}, {"VALOR_UNITARIO", 300.0}, {"PRAZO_MEDIO", 30.0}, {"ARROBA_CABECA", 30.0},
                        {"VALOR_COMPRA", 79200.0}, {"KM_NEGOCIADO", 120.0}, {"ASSESSOR", "Agente Paulo da Silv"},
                        {"COMISSAO", 146.34}, {"VALOR_CABECA", 7994.634}, {"VALOR_ARROBA", 79946.34 / 300},
                        {"VALOR_KG", 79946.34 / 4500}, {"VALOR_COMPRA_BRUTO", 90000.0}, {"P_USUARIO", usuario},
                        {"CODIGO_PRODUTO", "0"}, {"QUEBRA", "FÊMEAS ABATIDAS"}});
    // Order 2 has no payment form and no agreed distance, and the listing keeps both as null where
    // the purchase rows show 0 for the distance.
    esperarLinha(a, 1, {{"NOTA", 2.0}, {"RASTREADO", "N"}, {"PRAZO_MEDIO", QVariant()}, {"KM_NEGOCIADO", QVariant()},
                        {"ASSESSOR", "Agente Kilo"}, {"ARROBA_CABECA", 16.0}, {"TOTAL", 18336.0}});
    // The second line of order 1 takes the rest of the commission, 200 x 33000 / 123000 = 53.66:
    // 33000 - 3960 + 300 + 53.66 = 29393.66.
    esperarLinha(a, 2, {{"SEXO", "M"}, {"NOTA", 1.0}, {"QUEBRA", "MACHOS ABATIDOS"}, {"TOTAL", 29393.66}});
    // Dated on the last day of the period, which is still inside it.
    esperarLinha(a, 3, {{"NOTA", 4.0}, {"DATA", QDate(2026, 3, 31)}, {"ASSESSOR", "Agente Outro"}, {"COMISSAO", 32.0}});
    // In a purchase row TOTAL is the invoice value alone, while the unit figures include the
    // freight: 2550 / 10 pieces = 255, 2550 / 1000 kg = 2.55, and 15 times that per arroba.
    // VALOR_COMPRA stays 0 although VALOR_COMPRA_BRUTO is filled, and the slaughter-only columns
    // are 0 or null.
    esperarLinha(a, 4, {{"SEXO", QVariant()}, {"CODIGO_EMPRESA", 1.0}, {"DATA", QDate(2026, 3, 2)},
                        {"CODIGO_FORNECEDOR", 201.0}, {"NOTA", 9001.0}, {"NOME_FORNECEDOR", "Delta Insumos"},
                        {"CIDADE_FORNECEDOR", "Bonito"}, {"UF_FORNECEDOR", "MS"}, {"RASTREADO", QVariant()},
                        {"SEQUENCIAL_PRODUTO", 1.0}, {"DESCRICAO_PRODUTO", "Sebo"}, {"NUMERO_NOTA_ENTRADA", 555.0},
                        {"QTDE_NOTA", 10.0}, {"PESO_NOTA", 1000.0}, {"QTDE_RECEPCAO", 10.0}, {"PESO_RECEPCAO", 980.0},
                        {"VALOR_ICMS", 300.0}, {"VALOR_FRETE", 50.0}, {"TOTAL", 2500.0}, {"VALOR_UNITARIO", 2.5},
                        {"PRAZO_MEDIO", 30.0}, {"TIPO", "C"}, {"ARROBA_CABECA", 0.0}, {"VALOR_COMPRA", 0.0},
                        {"KM_NEGOCIADO", 0.0}, {"ASSESSOR", QVariant()}, {"COMISSAO", 0.0}, {"VALOR_CABECA", 255.0},
                        {"VALOR_ARROBA", 38.25}, {"VALOR_KG", 2.55}, {"VALOR_COMPRA_BRUTO", 2500.0},
                        {"CODIGO_PRODUTO", "700"}, {"QUEBRA", "COMPRAS"}});
    // The same rule with 400 plus 10 of freight: 410 / 4 = 102.5 a piece and 410 / 100 kg = 4.1.
    esperarLinha(a, 5, {{"NOTA", 9008.0}, {"VALOR_CABECA", 102.5}, {"VALOR_ARROBA", 61.5}, {"VALOR_KG", 4.1},
                        {"VALOR_ICMS", 48.0}});

    // Sums per section (females, males, purchases) and overall; the arrobas per head of a
    // section are its slaughter rows' weight over their heads.
    const Valores femeas = {{"QUANTIDADE_TOTAL_SEXO", 14.0}, {"PESO_TOTAL_SEXO", 5460.0},
                            {"VALOR_UNITARIO_TOTAL_SEXO", 600.0}, {"ARROBA_CABECA_TOTAL_SEXO", 26.0},
                            {"VALOR_COMPRA_BRUTO_TOTAL_SEXO", 109200.0}, {"KM_NEGOCIADO_TOTAL_SEXO", 120.0},
                            {"VALOR_FRETE_TOTAL_SEXO", 600.0}, {"COMISSAO_TOTAL_SEXO", 626.34},
                            {"TOTAL_TOTAL_SEXO", 98282.34}, {"VALOR_CABECA_TOTAL_SEXO", 7994.634 + 4584.0},
                            {"VALOR_ICMS_TOTAL_SEXO", 12144.0}, {"MEDIA_VALOR_CABECA_TOTAL_SEXO", 7887.60},
                            {"MEDIA_VALOR_ARROBA_TOTAL_SEXO", 303.37}, {"MEDIA_VALOR_KG_TOTAL_SEXO", 20.22}};
    // The MEDIA columns are weighted and built on gross value plus freight and commission, not on
    // TOTAL: 65000 + 300 + 85.66 = 65385.66, divided by 10 head gives 6538.57 and by 200 @ gives
    // 326.93.
    const Valores machos = {{"QUANTIDADE_TOTAL_SEXO", 10.0}, {"PESO_TOTAL_SEXO", 3000.0},
                            {"ARROBA_CABECA_TOTAL_SEXO", 20.0}, {"VALOR_COMPRA_BRUTO_TOTAL_SEXO", 65000.0},
                            {"VALOR_FRETE_TOTAL_SEXO", 300.0}, {"COMISSAO_TOTAL_SEXO", 85.66},
                            {"TOTAL_TOTAL_SEXO", 61425.66}, {"MEDIA_VALOR_CABECA_TOTAL_SEXO", 6538.57},
                            {"MEDIA_VALOR_ARROBA_TOTAL_SEXO", 326.93}, {"MEDIA_VALOR_KG_TOTAL_SEXO", 21.80}};
    // A null sex is the purchases' section. Its arrobas per head are 0, as the section has no
    // slaughter rows, but its averages are still worked out: (2900 + 60) / 14 = 211.43.
    const Valores compras = {{"QUANTIDADE_TOTAL_SEXO", 14.0}, {"PESO_TOTAL_SEXO", 1100.0},
                             {"ARROBA_CABECA_TOTAL_SEXO", 0.0}, {"VALOR_COMPRA_BRUTO_TOTAL_SEXO", 2900.0},
                             {"VALOR_FRETE_TOTAL_SEXO", 60.0}, {"COMISSAO_TOTAL_SEXO", 0.0}, {"TOTAL_TOTAL_SEXO", 2900.0},
                             {"VALOR_ICMS_TOTAL_SEXO", 348.0}, {"MEDIA_VALOR_CABECA_TOTAL_SEXO", 211.43},
                             {"MEDIA_VALOR_ARROBA_TOTAL_SEXO", 40.36}, {"MEDIA_VALOR_KG_TOTAL_SEXO", 2.69}};
    // Arrobas per head leave the purchases out: 8460 kg / 15 / 24 head = 23.5. The three averages
    // do include them: 177100 + 960 + 712 = 178772, over 38 heads and pieces is 4704.53, and over
    // 9560 kg is 18.7.
    const Valores geral = {{"QUANTIDADE_TOTAL_GERAL", 38.0}, {"PESO_TOTAL_GERAL", 9560.0},
                           {"ARROBA_CABECA_TOTAL_GERAL", 23.5}, {"VALOR_COMPRA_BRUTO_TOTAL_GERAL", 177100.0},
                           {"KM_NEGOCIADO_TOTAL_GERAL", 240.0}, {"VALOR_FRETE_TOTAL_GERAL", 960.0},
                           {"COMISSAO_TOTAL_GERAL", 712.0}, {"TOTAL_TOTAL_GERAL", 162608.0},
                           {"VALOR_ICMS_TOTAL_GERAL", 16452.0}, {"MEDIA_VALOR_CABECA_TOTAL_GERAL", 4704.53},
                           {"MEDIA_VALOR_ARROBA_TOTAL_GERAL", 280.5}, {"MEDIA_VALOR_KG_TOTAL_GERAL", 18.7}};
    // Each row carries the sums of its own section next to the overall ones, so both are checked
    // on all six rows and not just at the end of a section.
    for (int i = 0; i < 6; ++i) {
        esperarLinha(a, i, i < 2 ? femeas : i < 4 ? machos : compras);
        esperarLinha(a, i, geral);
    }
}

// Company 2 holds the slaughter line and the purchase whose quantity is 0. Amounts per head must
// then be 0; a plain division would fail or give null, depending on the database.
TEST_P(MateriaPrimaDadosTest, AnalyticLineWithoutHeadsDoesNotFail)
{
    MateriaPrimaDados dados(suite().database());
    ParametrosRelatorio p = marco(2);
    dados.abrirAnalitico(p);
    // Order 5 and reception 9005, one of each kind.
    ASSERT_EQ(dados.Q_Analitico.rowCount(), 2);
    // Only the figures per head collapse to 0. The weight is there, 300 kg or 20 @, so the average
    // per arroba is still 6000 / 20 = 300, on the gross value. TOTAL is 6000 less 12 % ICMS, with
    // no freight or commission.
    esperarLinha(dados.Q_Analitico, 0, {{"NOTA", 5.0}, {"QTDE_NOTA", 0.0}, {"ARROBA_CABECA", 0.0},
                                        {"VALOR_CABECA", 0.0}, {"VALOR_FRETE", 0.0}, {"COMISSAO", 0.0},
                                        {"ASSESSOR", QVariant()}, {"KM_NEGOCIADO", 10.0}, {"TOTAL", 5280.0},
                                        {"ARROBA_CABECA_TOTAL_SEXO", 0.0}, {"MEDIA_VALOR_CABECA_TOTAL_SEXO", 0.0},
                                        {"MEDIA_VALOR_ARROBA_TOTAL_SEXO", 6000.0 / 20}});
    // The purchase side needs the same care: no pieces, so no value per piece.
    esperarLinha(dados.Q_Analitico, 1, {{"NOTA", 9005.0}, {"CODIGO_PRODUTO", "702"}, {"VALOR_CABECA", 0.0}});
}

// The captions follow the company chosen for the report, while the logo follows the company set on
// the database session. The test makes the two differ to tell them apart.
TEST_P(MateriaPrimaDadosTest, AnalyticHeaderIsReadUpFrontWithTheLogoOfTheSessionCompany)
{
    // Small, of one colour and not square, so that width and height cannot be mixed up unnoticed
    // in the corner check below.
    QImage logo(6, 4, QImage::Format_RGB32);
    logo.fill(QColor(10, 20, 200));
    QByteArray bmp;
    QBuffer buffer(&bmp);
    buffer.open(QIODevice::WriteOnly);
    // BMP stores the pixels without loss, so the colour read back can be compared exactly. If the
    // image cannot be written there is nothing to test, hence the fatal assertion.
    ASSERT_TRUE(logo.save(&buffer, "BMP"));
    // Removes the logos of all companies first; afterwards company 2 is the only one with an
    // image.
    suite().exec(QStringLiteral("UPDATE korva_fis.empresa SET logotipo = NULL"));
    {
        // The block ends the life of the query before the header is read.
        sql::Query q(suite().database());
        q.setSql(QStringLiteral("UPDATE korva_fis.empresa SET logotipo = :logo WHERE codigo_empresa = 2"));
        // The image is binary data and cannot be written into the SQL text like the other values,
        // so it goes in as a parameter, named here without its colon.
        q.bindValue(QStringLiteral("logo"), bmp);
        q.exec();
    }
    ParametrosRelatorio p = marco(1);
    p.uf = QStringLiteral("MS");

    // The report's company is 1; the logo follows the session's company.
    data::SetEmpresa(suite().database(), 1);
    // The session is at company 1, whose logo has just been set to null.
    CabecalhoAnalitico c = cabecalhoAnaliticoDoBanco(suite().database(), p);
    // The company code is padded to two digits in this caption, unlike the "1 - ..." form of the
    // summary header.
    EXPECT_EQ(c.legendas.ppEmpresa, QStringLiteral("(01) - Frigorifico Alfa"));
    EXPECT_EQ(c.legendas.ppPeriodo, QStringLiteral("01/03/2026 a 31/03/2026"));
    EXPECT_EQ(c.legendas.ppUF, QStringLiteral("MS"));
    // The supplier filter was left off, and the caption then shows the fixed text for all instead
    // of an empty string.
    EXPECT_EQ(c.legendas.ppFornecedor, QStringLiteral("<Todos>"));
    EXPECT_FALSE(c.logotipo.has_value()) << "company 1 has no logo";

    // Only the session changes; p still asks for company 1.
    data::SetEmpresa(suite().database(), 2);
    c = cabecalhoAnaliticoDoBanco(suite().database(), p);
    // The caption must not move with the session.
    EXPECT_EQ(c.legendas.ppEmpresa, QStringLiteral("(01) - Frigorifico Alfa"));
    // Fatal because the next line dereferences the optional.
    ASSERT_TRUE(c.logotipo.has_value());
    // The last pixel of a 6 x 4 image: its being there and having the right colour shows that the
    // image was decoded to its full size.
    EXPECT_EQ(c.logotipo->pixelColor(5, 3), QColor(10, 20, 200));
}

// Each caption is looked up by the value of one filter, so all the filters are set at once to
// values that lead to different names.
TEST_P(MateriaPrimaDadosTest, AnalyticCaptionsNameEveryFilterFromItsOwnColumn)
{
    // City 20 is the code of "Araras" and the id of "Bonito": the caption looks the code up.
    suite().exec(QStringLiteral("INSERT INTO korva_ven.produto (codigo_produto, sequencial_produto, descricao) VALUES (700, 1, 'Sebo')"));
    // Company 2 here, so that a caption fixed to the first company would be noticed.
    ParametrosRelatorio p = marco(2);
    p.codigoFornecedor = 101;
    p.idEspecieGado = 12;
    p.cidade = 20;
    p.uf = QStringLiteral("sp");
    p.codigoProduto = 700;
    // The captions can be read on their own, without opening a data set or loading the logo.
    const LegendasAnalitico l = legendasAnaliticoDoBanco(suite().database(), p);
    EXPECT_EQ(l.ppEmpresa, QStringLiteral("(02) - Frigorifico Beta"));
    EXPECT_EQ(l.ppFornecedor, QStringLiteral("Ana Pecuarista"));
    EXPECT_EQ(l.ppEspecie, QStringLiteral("Boi"));
    // A lookup by id would return Bonito instead.
    EXPECT_EQ(l.ppMunicipio, QStringLiteral("Araras"));
    // The state is shown as it was typed, although the filter itself takes it in either case.
    EXPECT_EQ(l.ppUF, QStringLiteral("sp"));
    // Code and description are joined, and the description comes from the product row inserted at
    // the start of the test.
    EXPECT_EQ(l.ppProdutos, QStringLiteral("700 - Sebo"));
}

// The JSON form must keep what the data set knows of its types: numbers, texts and nulls may not
// be blurred into strings.
TEST_P(MateriaPrimaDadosTest, DataSetsAsJson)
{
    MateriaPrimaDados dados(suite().database());
    dados.abrirAnalitico(marco(1));
    // One object per row, in the order of the data set.
    const QJsonArray linhas = paraJson(dados.Q_Analitico);
    ASSERT_EQ(linhas.size(), 6);
    const QJsonObject primeira = linhas.at(0).toObject();
    EXPECT_TRUE(primeira.value("QTDE_NOTA").isDouble());
    EXPECT_EQ(primeira.value("QTDE_NOTA").toDouble(), 10.0);
    // A date is written as ISO text with a time part, which is midnight for a plain day.
    EXPECT_EQ(primeira.value("DATA").toString(), QStringLiteral("2026-03-10T00:00:00"));
    // The product code is text in the data set and stays a string, even where it looks like a
    // number.
    EXPECT_EQ(primeira.value("CODIGO_PRODUTO").toString(), QStringLiteral("0"));
    // Row 4 is the first purchase, which has no sex. A key that is absent would read as undefined,
    // for which isNull is false, so this also proves that null columns are written out.
    EXPECT_TRUE(linhas.at(4).toObject().value("SEXO").isNull());
    // Keys are unique in a JSON object, so equal counts mean that no column was skipped and no two
    // columns share a name.
    EXPECT_EQ(primeira.size(), dados.Q_Analitico.fieldCount());
}

// Runs each test of the suite once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(B, MateriaPrimaDadosTest, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());
// The derived suite is not covered by the line above and would not run without this one. The
// prefix B can be used again because the suite names differ.
INSTANTIATE_TEST_SUITE_P(B, AnaliticoFiltros, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
