// Every table, view and column that the report module and the suite routines
// read or write exists on both backends, and dual answers unqualified.
#include <support/suite_fixture.h>

#include <platform/sql/sql_error.h>

#include <gtest/gtest.h>

using namespace korva;
using korva::test::SuiteTest;

namespace {

// Holds one table or view and a comma-separated list of its columns. Both are pasted into a SELECT
// as they stand, so they must be valid SQL on each backend.
struct TableColumns {
    const char* table;
    const char* columns;
};

// The list to extend when a query starts using another table, view or column. Names may be in
// either case, since they go into the statement unquoted. dual has no schema here because it must
// be found without one.
const TableColumns kObjects[] = {
    {"korva.korva_session", "name, c_value, n_value"},
    {"dual", "dummy"},
    {"KORVA_FIS.EMPRESA", "CODIGO_EMPRESA, RAZAO_SOCIAL, LOGOTIPO"},
    {"KORVA_FIS.INCONSISTENCIA_CONTABILIZACAO", "CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO"},
    {"KORVA_FIS.CONTABILIZACAO_PENDENCIA", "CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO, SITUACAO"},
    {"KORVA_PEC.PARAM_REPORTING_MATERIAPRIMA", "DESCRICAO, VALOR_INICIAL, VALOR_FINAL"},
    {"KORVA_PEC.ORDEM_COMPRA_GADO",
     "ID_ORDEM_COMPRA_GADO, CODIGO_EMPRESA, PESO_MORTO, FUNRURAL_LIVRE, ID_ENTIDADE_ACESSOR, CODIGO_FORNECEDOR, DATA_ORDEM"},
    {"KORVA_PEC.ACERTO", "ID_ACERTO, ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL, CANCELADO, ALIQUOTA_FUNRURAL, DATA_ACERTO"},
    {"KORVA_PEC.ACERTO_NOTA_FISCAL", "ID_ACERTO_NOTA_FISCAL, ID_ACERTO, SEQUENCIAL_NOTA_ENTRADA, ALIQUOTA_ICMS"},
    {"KORVA_PEC.ACERTO_LOTE", "ID_ACERTO, ID_LOTE_ABATE"},
    {"KORVA_PEC.LOTE_ABATE", "ID_LOTE_ABATE, DATA, RASTREADO, ID_ORDEM_COMPRA_GADO"},
    {"KORVA_PEC.LOTE_ABATE_PRECO",
     "ID_LOTE_ABATE, ID_CLASSIFICACAO_PESAGEM, ID_TIPIFICACAO_GADO, TIPO_PESO, PESO_LIQUIDO, PESO, VALOR_UNITARIO, QUANTIDADE"},
    {"KORVA_PEC.CLASSIFICACAO_PESAGEM", "ID_CLASSIFICACAO_PESAGEM, ID_ESPECIE_GADO, DESCRICAO"},
    {"KORVA_PEC.TIPIFICACAO_GADO", "ID_TIPIFICACAO_GADO, SIGLA, DESCRICAO"},
    {"KORVA_PEC.ESPECIE_GADO", "ID_ESPECIE_GADO, DESCRICAO, SEXO, ID_GENERO"},
    {"KORVA_PEC.GENERO", "ID_GENERO, DESCRICAO"},
    {"KORVA_PEC.PROPRIEDADE_RURAL", "ID_PROPRIEDADE_RURAL, CEP"},
    {"KORVA_PEC.RECEBIMENTO_GADO", "ID_ORDEM_COMPRA_GADO, ID_PROPRIEDADE_RURAL, KM_NEGOCIADO, KM_NEGOCIADO_TERRA, VALOR_FRETE"},
    {"KORVA_PEC.FORMA_PAGAMENTO_ORDEM_COMPRA", "ID_ORDEM_COMPRA_GADO, CODIGO_FORMA_PAGAMENTO"},
    {"KORVA_PEC.ASSESSOR_PECUARIO", "ID_ENTIDADE, ID_TIPO_COMISSAO"},
    {"KORVA_PEC.TIPO_COMISSAO",
     "ID_TIPO_COMISSAO, METODO_CALCULO, VALOR_CABECA_FEMEA_VIVO, VALOR_CABECA_MACHO_VIVO, VALOR_CABECA_FEMEA_MORTO, "
     "VALOR_CABECA_MACHO_MORTO, PERCENTUAL_PRECO_PAGO"},
    {"KORVA_FIN.CEP", "CEP, CODIGO_CIDADE"},
    {"KORVA_FIN.CIDADE", "ID_CIDADE, CODIGO, DESCRICAO, UF"},
    {"KORVA_MAT.ESTADO", "UF"},
    {"KORVA_MAT.NOTA_ENTRADA", "SEQUENCIAL_NOTA_ENTRADA, CODIGO_FORNECEDOR, TIPO"},
    {"KORVA_MAT.FORNECEDOR", "CODIGO_FORNECEDOR, RAZAO_SOCIAL, CEP, CIDADE, UF"},
    {"KORVA_MAT.FORMA_PAGAMENTO", "CODIGO_FORMA_PAGAMENTO, DIAS"},
    {"KORVA_VEN.ENTIDADE", "ID_ENTIDADE, NOME"},
    {"KORVA_VEN.CONTA_CORRENTE_ENTIDADE", "ID_ENTIDADE, ID_ACERTO, VALOR"},
    {"KORVA_VEN.PRODUTO", "CODIGO_PRODUTO, SEQUENCIAL_PRODUTO, DESCRICAO"},
    {"KORVA_PEC.V_RELACAO_MATERIAPRIMA",
     "CODIGO_EMPRESA, DATA_RECEPCAO, TIPO_RECEPCAO, SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_PRODUTO, QTDE_NOTA, "
     "PESO_NOTA, VALOR_UNITARIO, QTDE_RECEPCAO, PESO_RECEPCAO, PRAZO_MEDIO"},
    {"KORVA_PEC.V_RELACAO_MATPRIMA_ANALITICO",
     "CODIGO_EMPRESA, DATA_RECEPCAO, TIPO_RECEPCAO, CODIGO_FORNECEDOR, SEQUENCIAL_NOTA_ENTRADA, NUMERO_NOTA_ENTRADA, "
     "SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO_PRODUTO, QTDE_NOTA, PESO_NOTA, QTDE_RECEPCAO, PESO_RECEPCAO, "
     "VALOR_ICMS, FRETE, VALOR_TOTAL, VALOR_UNITARIO, PRAZO_MEDIO"},
};

class SuiteSchema : public SuiteTest {};

// Has each object's names resolved by the database itself, so a missing table, a missing column or
// a misspelled name shows up as an error from the backend.
TEST_P(SuiteSchema, EveryObjectAndColumnTheModuleUsesIsThere)
{
    for (const TableColumns& t : kObjects) {
        SCOPED_TRACE(t.table);
        // The condition is never true, so the statement returns no rows and works on empty tables,
        // yet the database must still resolve each name. Passing both texts to one arg call fills
        // the two places in a single pass.
        const QString sql = QStringLiteral("SELECT %1 FROM %2 WHERE 1 = 0").arg(QLatin1String(t.columns), QLatin1String(t.table));
        // A failure doesn't end the loop, so one run reports each object with a problem. The trace
        // gives the table, and the printed statement shows the columns asked for.
        EXPECT_NO_THROW(suite().exec(sql)) << sql.toStdString();
    }
}

// Selecting a routine from dual calls it once per row: an empty dual would return nothing, and a
// second row would run routines that write twice.
TEST_P(SuiteSchema, DualHasExactlyOneRow)
{
    EXPECT_EQ(suite().query(QStringLiteral("select 'x' as x from dual")).rowCount(), 1);
}

TEST_P(SuiteSchema, MeasuresDivideAsDecimalsAndDatesReadBack)
{
    // The measures are passed as whole numbers on purpose. If a backend stored or divided them as
    // integers, 10 / 4 would come out as 2.
    suite().insert(QStringLiteral("korva_pec.lote_abate_preco"),
                   {{QStringLiteral("id_lote_abate_preco"), 1}, {QStringLiteral("id_lote_abate"), 1},
                    {QStringLiteral("id_classificacao_pesagem"), 1}, {QStringLiteral("tipo_peso"), QStringLiteral("V")},
                    {QStringLiteral("quantidade"), 4}, {QStringLiteral("peso"), 10}, {QStringLiteral("peso_liquido"), 10},
                    {QStringLiteral("valor_unitario"), 3}});
    // 10 / 4 must be 2.5 on both backends (no integer division of measures).
    EXPECT_DOUBLE_EQ(suite().scalar(QStringLiteral("select peso / quantidade from korva_pec.lote_abate_preco")).toDouble(), 2.5);
    suite().insert(QStringLiteral("korva_pec.lote_abate"),
                   {{QStringLiteral("id_lote_abate"), 1}, {QStringLiteral("id_ordem_compra_gado"), 1},
                    {QStringLiteral("data"), QDateTime(QDate(2026, 3, 31), QTime(0, 0))}, {QStringLiteral("rastreado"), 1}});
    // Both bounds are the same day, and between includes its ends. The row is found only if a
    // bound QDate compares equal to a stored midnight; a different stored form for dates and times
    // could lose it.
    const sql::DataSet ds = suite().query(QStringLiteral("select data from korva_pec.lote_abate where data between :a and :b"),
                                          {{QStringLiteral("a"), QDate(2026, 3, 31)}, {QStringLiteral("b"), QDate(2026, 3, 31)}});
    // Stops the test if the row wasn't found, as the next line reads row 0.
    ASSERT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.dateTime(0, QStringLiteral("DATA")), QDateTime(QDate(2026, 3, 31), QTime(0, 0)));
}

// Stores two receptions that differ in their ids, the numbers derived from them and the cancelled
// flag, then expects each view to return the line of the first one alone.
TEST_P(SuiteSchema, ReceptionViewsListLinesOfReceptionsNotCancelled)
{
    // Adds a reception and one item line with the same id, which also links the two. Invoice
    // numbers derive from the id, 5001 for reception 1 and 5002 for reception 2, so a result row
    // can be traced to its source.
    auto reception = [&](int id, int cancelled, const char* type) {
        suite().insert(QStringLiteral("korva_pec.recepcao_materia_prima"),
                       {{QStringLiteral("id_recepcao_materia_prima"), id}, {QStringLiteral("codigo_empresa"), 1},
                        {QStringLiteral("codigo_fornecedor"), 10}, {QStringLiteral("sequencial_nota_entrada"), 100 + id},
                        {QStringLiteral("numero_nota_entrada"), 5000 + id},
                        {QStringLiteral("data_recepcao"), QDateTime(QDate(2026, 2, 10), QTime(14, 30))},
                        {QStringLiteral("tipo_recepcao"), QString::fromLatin1(type)}, {QStringLiteral("prazo_medio"), 28},
                        {QStringLiteral("cancelado"), cancelled}});
        suite().insert(QStringLiteral("korva_pec.recepcao_materia_prima_item"),
                       {{QStringLiteral("id_recepcao_materia_prima_item"), id}, {QStringLiteral("id_recepcao_materia_prima"), id},
                        {QStringLiteral("sequencial_produto"), 7}, {QStringLiteral("codigo_produto"), 70},
                        {QStringLiteral("descricao_produto"), QStringLiteral("SEBO BOVINO")}, {QStringLiteral("qtde_nota"), 2},
                        {QStringLiteral("peso_nota"), 1000.5}, {QStringLiteral("valor_unitario"), 2.5},
                        {QStringLiteral("qtde_recepcao"), 2}, {QStringLiteral("peso_recepcao"), 990},
                        {QStringLiteral("aliquota_icms"), 12}, {QStringLiteral("valor_frete"), 80}});
    };
    reception(1, 0, "R");
    // The cancelled reception has a complete item line too, so its absence from the views comes
    // from the flag and not from missing data.
    reception(2, 1, "R");
    const sql::DataSet m = suite().query(QStringLiteral("select * from korva_pec.v_relacao_materiaprima"));
    ASSERT_EQ(m.rowCount(), 1);
    // The view must pass on the time of day: 14:30 has to survive, not just the date.
    EXPECT_EQ(m.dateTime(0, QStringLiteral("DATA_RECEPCAO")), QDateTime(QDate(2026, 2, 10), QTime(14, 30)));
    const sql::DataSet a = suite().query(QStringLiteral("select * from korva_pec.v_relacao_matprima_analitico"));
    // This view is checked separately, as it must leave out the cancelled reception as well and
    // also works out amounts from the item line. The total uses the invoice weight of 1000.5; the
    // received weight of 990 would give 2475.
    ASSERT_EQ(a.rowCount(), 1);
    EXPECT_DOUBLE_EQ(a.number(0, QStringLiteral("VALOR_TOTAL")), 2501.25);   // 2.5 x 1000.5
    EXPECT_DOUBLE_EQ(a.number(0, QStringLiteral("VALOR_ICMS")), 300.15);     // 12 % of 2501.25
    // Freight comes through as entered on the item, neither multiplied by the quantity of 2 nor
    // added to the total.
    EXPECT_DOUBLE_EQ(a.number(0, QStringLiteral("FRETE")), 80);
    // 5000 + 1 shows that the remaining line belongs to reception 1. If the filter were reversed
    // there would still be one row, but with 5002.
    EXPECT_DOUBLE_EQ(a.number(0, QStringLiteral("NUMERO_NOTA_ENTRADA")), 5001);
}

// Runs each test of the class once per backend, so a difference between the two schemas shows up
// under the name of the backend that has it.
INSTANTIATE_TEST_SUITE_P(B, SuiteSchema, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace
