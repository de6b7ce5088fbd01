// demo-db: deterministic per seed, the asked number of slaughter lines, and
// every case the report must show present in the data.
#include <support/suite_fixture.h>

#include <data/demo_data_generator.h>
#include <data/suite_database.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>

#include <QCryptographicHash>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace korva;
using korva::test::ScratchDatabase;
using korva::test::TestBackend;

namespace {

// Every table the generator writes, with an order that makes the dump stable.
const char* const kTables[] = {
    "korva_fis.empresa order by codigo_empresa",
    "korva_mat.estado order by uf",
    "korva_fin.cidade order by id_cidade",
    "korva_fin.cep order by cep",
    "korva_mat.fornecedor order by codigo_fornecedor",
    "korva_pec.propriedade_rural order by id_propriedade_rural",
    "korva_pec.ordem_compra_gado order by id_ordem_compra_gado",
    "korva_pec.forma_pagamento_ordem_compra order by id_forma_pagamento_ordem_compra",
    "korva_pec.recebimento_gado order by id_recebimento_gado",
    "korva_pec.acerto order by id_acerto",
    "korva_pec.acerto_nota_fiscal order by id_acerto_nota_fiscal",
    "korva_mat.nota_entrada order by sequencial_nota_entrada",
    "korva_pec.lote_abate order by id_lote_abate",
    "korva_pec.acerto_lote order by id_acerto_lote",
    "korva_pec.lote_abate_preco order by id_lote_abate_preco",
    "korva_ven.conta_corrente_entidade order by id_conta_corrente_entidade",
    "korva_pec.recepcao_materia_prima order by id_recepcao_materia_prima",
    "korva_pec.recepcao_materia_prima_item order by id_recepcao_materia_prima_item",
};

// A digest of every row of every demo table, values as the database gives them back.
QByteArray digestOf(const QString& url)
{
    // Connection names are global to the process in Qt; a random one keeps several digests in one
    // test from replacing each other's connection.
    const QString name = QStringLiteral("demo-") + QUuid::createUuid().toString(QUuid::Id128);
    QCryptographicHash h(QCryptographicHash::Sha256);
    {
        // The inner block ends the life of the connection handle and of the queries on it. Qt
        // wants no handle left when removeDatabase is called, which is why that call stands after
        // the block.
        QSqlDatabase db = data::openSuiteConnection(url, name);
        sql::Database database(QStringLiteral("Demo_Digest"));
        // The wrapper gets a pointer to db, so it is closed before db is.
        database.bind(&db);
        for (const char* t : kTables) {
            sql::Query q(database);
            // The table list carries its own order by clauses; without them the same rows in
            // another order would give another digest.
            q.setSql(QStringLiteral("select * from %1").arg(QLatin1String(t)));
            const sql::DataSet ds = q.open();
            for (int r = 0; r < ds.rowCount(); ++r)
                for (int c = 0; c < ds.fieldCount(); ++c) {
                    // The same text on both backends: SQLite keeps dates as ISO text.
                    const QVariant v = ds.value(r, c);
                    // Each value becomes text by its type so that the way a backend stores it does
                    // not count. Null has its own mark and so differs from an empty string, and 15
                    // significant digits hide noise in the last bits: 0.30000000000000004 and 0.3
                    // both give "0.3".
                    QByteArray text;
                    if (v.isNull())
                        text = "<null>";
                    else if (v.typeId() == QMetaType::QDateTime)
                        text = v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")).toUtf8();
                    else if (v.typeId() == QMetaType::Double)
                        text = QByteArray::number(v.toDouble(), 'g', 15);
                    else if (v.typeId() == QMetaType::QByteArray)
                        text = v.toByteArray().toHex();
                    else
                        text = v.toString().toUtf8();
                    h.addData(text);
                    // The separator keeps neighbouring values apart: without it "ab", "c" and "a",
                    // "bc" would feed the same bytes to the digest.
                    h.addData("|");
                }
        }
        database.close();
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
    return h.result();
}

class DemoData : public ::testing::TestWithParam<TestBackend> {
protected:
    // Skipping in SetUp keeps the test body from running, so no scratch database is asked of a
    // cluster that is not there.
    void SetUp() override
    {
        if (!test::backendAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL test cluster";
    }
};

TEST_P(DemoData, SameSeedSameDataOtherSeedOtherData)
{
    // Three databases side by side: the first two get the same line count and seed, and the third
    // differs in the seed alone, 8 instead of 7, so a different digest can come from nothing else.
    ScratchDatabase a(GetParam()), b(GetParam()), c(GetParam());
    data::createDemoDatabase(a.url(), {300, 7});
    data::createDemoDatabase(b.url(), {300, 7});
    data::createDemoDatabase(c.url(), {300, 8});
    const QByteArray da = digestOf(a.url());
    EXPECT_EQ(da, digestOf(b.url()));
    EXPECT_NE(da, digestOf(c.url()));
}


TEST(DemoDataOnBothBackends, TheSameSeedGivesTheSameRowsOnSqliteAndPostgres)
{
    // A plain TEST, because it needs both backends at once and is not run per backend. It
    // therefore makes the availability check that the fixture makes for the others.
    if (!test::backendAvailable(TestBackend::PostgreSQL))
        GTEST_SKIP() << "no PostgreSQL test cluster";
    ScratchDatabase lite(TestBackend::SQLite), pg(TestBackend::PostgreSQL);
    data::createDemoDatabase(lite.url(), {250, 11});
    data::createDemoDatabase(pg.url(), {250, 11});
    // In hexadecimal, so that a mismatch is printed readably.
    EXPECT_EQ(digestOf(lite.url()).toHex(), digestOf(pg.url()).toHex());
}

TEST_P(DemoData, TheAskedNumberOfPricedSlaughterLines)
{
    // From the smallest possible count to one that is not round, so that a generator working in
    // whole lots or fixed batches would miss the number.
    for (qint64 n : {1, 123, 400}) {
        SCOPED_TRACE(n);
        ScratchDatabase s(GetParam());
        const data::DemoDataSummary sum = data::createDemoDatabase(s.url(), {n, 3});
        // The summary is what the generator claims; the query below counts what is really stored.
        EXPECT_EQ(sum.slaughterLines, n);
        const QString name = QStringLiteral("demo-") + QUuid::createUuid().toString(QUuid::Id128);
        {
            QSqlDatabase db = data::openSuiteConnection(s.url(), name);
            QSqlQuery q(db);
            // A weighing can be stored twice, as dead weight 'M' and live weight 'V', so counting
            // every row would give too many. The condition takes the one that prices the order:
            // 'M' where peso_morto is 1, otherwise 'V'.
            ASSERT_TRUE(q.exec(QStringLiteral(
                "select count(*) from korva_pec.lote_abate_preco lap "
                "join korva_pec.lote_abate la on la.id_lote_abate = lap.id_lote_abate "
                "join korva_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = la.id_ordem_compra_gado "
                "where lap.tipo_peso = case when oc.peso_morto = 1 then 'M' else 'V' end")));
            ASSERT_TRUE(q.next());
            EXPECT_EQ(q.value(0).toLongLong(), n);
            // Closed while the query object is still in scope; both are destroyed at the end of
            // the block, before the connection is removed.
            db.close();
        }
        QSqlDatabase::removeDatabase(name);
    }
}

TEST_P(DemoData, AFailureWhileFillingLeavesNoSuite)
{
    ScratchDatabase s(GetParam());
    data::SuiteCreateOptions o;
    // The hook fills in real data first and throws afterwards, so the failure comes when there is
    // something to undo and not before the first row.
    o.populate = [](QSqlDatabase& db) {
        data::DemoDataGenerator({100, 1}).fill(db);
        throw sql::SqlError(QStringLiteral("falha simulada"));
    };
    EXPECT_THROW(data::createSuite(s.url(), o), sql::SqlError);
    const QString name = QStringLiteral("demo-") + QUuid::createUuid().toString(QUuid::Id128);
    try {
        // Opening must be refused with the message for a database that holds no suite; any success
        // means that tables were left behind.
        data::openSuiteConnection(s.url(), name);
        ADD_FAILURE() << "a suite was left behind";
    } catch (const sql::SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não contém uma base Korva"))) << e.what();
    }
    // The name may stay registered although opening threw. Removing one that is not registered
    // does no harm.
    QSqlDatabase::removeDatabase(name);
    // The same place can be used again right away, so the failure left nothing that blocks a new
    // creation.
    EXPECT_NO_THROW(data::createDemoDatabase(s.url(), {20, 1}));
}

TEST_P(DemoData, AnExistingSuiteIsNotOverwritten)
{
    ScratchDatabase s(GetParam());
    // An existing suite without any data. It is told apart from a demo database by the count of
    // companies, which must still be 0 after the refused call.
    data::createSuite(s.url());
    EXPECT_THROW(data::createDemoDatabase(s.url(), {50, 1}), sql::SqlError);
    const QString name = QStringLiteral("demo-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = data::openSuiteConnection(s.url(), name);
        QSqlQuery q(db);
        // next() must also succeed before value(0) is read, as a query starts in front of its
        // first row.
        ASSERT_TRUE(q.exec(QStringLiteral("select count(*) from korva_fis.empresa")) && q.next());
        EXPECT_EQ(q.value(0).toInt(), 0);
        db.close();
    }
    QSqlDatabase::removeDatabase(name);
}

// One demo database per backend, checked for every case it must hold.
class DemoCases : public ::testing::TestWithParam<TestBackend> {
protected:
    // Runs before each test, so a test works on a demo database of its own, made with the default
    // options. The availability check comes first; after a skip the members stay empty, and
    // TearDown has to cope with that.
    void SetUp() override
    {
        if (!test::backendAvailable(GetParam()))
            GTEST_SKIP() << "no PostgreSQL test cluster";
        scratch_ = std::make_unique<ScratchDatabase>(GetParam());
        data::createDemoDatabase(scratch_->url(), {});
        name_ = QStringLiteral("demo-") + QUuid::createUuid().toString(QUuid::Id128);
        db_ = data::openSuiteConnection(scratch_->url(), name_);
        database_ = std::make_unique<sql::Database>(QStringLiteral("Data_Base"));
        // Holds a pointer to the member db_, which therefore has to outlive database_.
        database_->bind(&db_);
    }
    // Undoes SetUp in reverse: the wrapper that points to db_ goes first, then the connection. The
    // scratch database is released later, with the fixture itself, when nothing is connected
    // through these members.
    void TearDown() override
    {
        database_.reset();
        // False when SetUp skipped, since no connection was opened then.
        if (db_.isValid()) {
            db_.close();
            // Assigning an empty handle drops the fixture's reference; removeDatabase would
            // otherwise find the connection still in use.
            db_ = QSqlDatabase();
            QSqlDatabase::removeDatabase(name_);
        }
    }
    // Names in params are given without the colon: "a" fills ":a" in the statement.
    sql::DataSet query(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {})
    {
        sql::Query q(*database_);
        q.setSql(sql);
        for (const auto& [n, v] : params)
            q.bindValue(n, v);
        return q.open();
    }
    // First field of the first row. Without any row it gives -1, which fails the checks for a
    // minimum as well as those for 0. A null field reads as 0.
    double number(const QString& sql, const std::vector<std::pair<QString, QVariant>>& params = {})
    {
        const sql::DataSet ds = query(sql, params);
        return ds.rowCount() ? ds.value(0, 0).toDouble() : -1;
    }

    std::unique_ptr<ScratchDatabase> scratch_;
    QString name_;
    QSqlDatabase db_;
    std::unique_ptr<sql::Database> database_;
};

// The tail of a statement: callers put a select list in front and may add further conditions, as
// it ends inside the where clause. The leading blank keeps it apart from the select list. It
// yields one row per priced line, in the weight type its order is paid by.
const QString kPricedLines = QStringLiteral(
    " from korva_pec.lote_abate_preco lap"
    " join korva_pec.lote_abate la on la.id_lote_abate = lap.id_lote_abate"
    " join korva_pec.ordem_compra_gado oc on oc.id_ordem_compra_gado = la.id_ordem_compra_gado"
    " join korva_pec.classificacao_pesagem cp on cp.id_classificacao_pesagem = lap.id_classificacao_pesagem"
    " join korva_pec.especie_gado eg on eg.id_especie_gado = cp.id_especie_gado"
    " where lap.tipo_peso = case when oc.peso_morto = 1 then 'M' else 'V' end");

TEST_P(DemoCases, CompaniesPlacesAndSuppliers)
{
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_fis.empresa")), 3);
    const sql::DataSet logos = query(QStringLiteral("select codigo_empresa, logotipo from korva_fis.empresa order by codigo_empresa"));
    int with = 0, without = 0;
    for (int r = 0; r < logos.rowCount(); ++r) {
        const QByteArray b = logos.value(r, QStringLiteral("LOGOTIPO")).toByteArray();
        // A null logo and an empty one both count as missing. The report has to be tried with and
        // without a logo, so at least one company of each kind must exist.
        if (logos.isNull(r, QStringLiteral("LOGOTIPO")) || b.isEmpty()) {
            ++without;
        } else {
            ++with;
            EXPECT_TRUE(b.startsWith("BM"));
            // A bitmap with 54 bytes of headers and 160 * 3 * 64 = 30720 bytes of pixels, 30774 in
            // all. A row of 160 * 3 = 480 bytes is a multiple of four, so the format adds no
            // padding.
            EXPECT_EQ(b.size(), 54 + 160 * 3 * 64);
        }
    }
    EXPECT_GE(with, 1);
    EXPECT_GE(without, 1);
    EXPECT_GE(number(QStringLiteral("select count(distinct c.uf) from korva_mat.fornecedor f"
                                    " join korva_fin.cep p on p.cep = f.cep join korva_fin.cidade c on c.codigo = p.codigo_cidade")), 4);
    // Some states are written in lower case, here and among the suppliers, so a comparison that
    // minds case would lose rows.
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_mat.estado where uf <> upper(uf)")), 1);
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_mat.fornecedor where uf <> upper(uf)")), 1);
    // The left joins keep suppliers whose postal code is unknown as well as those whose code leads
    // to no city; both end with a null city. The inner joins of the state count above leave them
    // out.
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_mat.fornecedor f left join korva_fin.cep p on p.cep = f.cep"
                                    " left join korva_fin.cidade c on c.codigo = p.codigo_cidade where c.codigo is null")), 1);
    // City codes and internal ids differ, so a filter on the wrong one shows.
    EXPECT_EQ(number(QStringLiteral("select count(*) from korva_fin.cidade where id_cidade = codigo")), 0);
}

TEST_P(DemoCases, SlaughterLinesCoverSexesSpeciesWeightsAndRealisticFigures)
{
    // Equality where the field has just two values, so both must occur; a minimum where the
    // generator is free to produce more.
    EXPECT_EQ(number(QStringLiteral("select count(distinct eg.sexo)") + kPricedLines), 2);
    EXPECT_GE(number(QStringLiteral("select count(distinct eg.id_especie_gado)") + kPricedLines), 4);
    EXPECT_EQ(number(QStringLiteral("select count(distinct eg.id_genero)") + kPricedLines), 2);
    EXPECT_EQ(number(QStringLiteral("select count(distinct oc.peso_morto)") + kPricedLines), 2);
    EXPECT_EQ(number(QStringLiteral("select count(distinct oc.funrural_livre) from korva_pec.ordem_compra_gado oc")), 2);
    // Lines without a classification and, in the next check, lines with one other than 'N'.
    EXPECT_GE(number(QStringLiteral("select count(*)") + kPricedLines + QStringLiteral(" and lap.id_tipificacao_gado is null")), 1);
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_pec.lote_abate_preco lap join korva_pec.tipificacao_gado t"
                                    " on t.id_tipificacao_gado = lap.id_tipificacao_gado where t.sigla <> 'N'")), 1);
    EXPECT_EQ(number(QStringLiteral("select count(distinct la.rastreado) from korva_pec.lote_abate la")), 2);

    // Live weight per head, dead weight share, price per arroba, heads per line.
    const sql::DataSet live = query(QStringLiteral(
        "select min(peso / quantidade) as mn, max(peso / quantidade) as mx, min(quantidade) as qmin, max(quantidade) as qmax"
        " from korva_pec.lote_abate_preco where tipo_peso = 'V'"));
    // Weight is stored per line, so it is divided by the heads: 5000 for 10 heads is 500, inside
    // the range of 400 to 620.
    EXPECT_GE(live.number(0, QStringLiteral("MN")), 400);
    EXPECT_LE(live.number(0, QStringLiteral("MX")), 620);
    EXPECT_GE(live.number(0, QStringLiteral("QMIN")), 1);
    EXPECT_LE(live.number(0, QStringLiteral("QMAX")), 60);
    // Pairs the two weighings of a line. Besides the same lot, classification and head count, it
    // relies on the live row having the id right after the dead one, so writing them in another
    // order would empty the join. A dead weight of 270 against 500 live gives 0.54.
    const sql::DataSet share = query(QStringLiteral(
        "select min(m.peso / v.peso) as mn, max(m.peso / v.peso) as mx from korva_pec.lote_abate_preco m"
        " join korva_pec.lote_abate_preco v on v.id_lote_abate = m.id_lote_abate and v.id_lote_abate_preco = m.id_lote_abate_preco + 1"
        " and v.id_classificacao_pesagem = m.id_classificacao_pesagem and v.quantidade = m.quantidade"
        " where m.tipo_peso = 'M' and v.tipo_peso = 'V'"));
    ASSERT_EQ(share.rowCount(), 1);
    EXPECT_GE(share.number(0, QStringLiteral("MN")), 0.519);
    EXPECT_LE(share.number(0, QStringLiteral("MX")), 0.561);
    const sql::DataSet price = query(QStringLiteral("select min(valor_unitario) as mn, max(valor_unitario) as mx from korva_pec.lote_abate_preco"));
    EXPECT_GE(price.number(0, QStringLiteral("MN")), 200);
    EXPECT_LE(price.number(0, QStringLiteral("MX")), 330);

    // Spread over the first months of 2026, most of it in the first quarter.
    const double all = number(QStringLiteral("select count(*)") + kPricedLines);
    // Between includes both ends, so 1 January and 31 March count as the quarter.
    const double quarter = number(QStringLiteral("select count(*)") + kPricedLines + QStringLiteral(" and la.data between :a and :b"),
                                  {{QStringLiteral("a"), QDate(2026, 1, 1)}, {QStringLiteral("b"), QDate(2026, 3, 31)}});
    // More than 60 percent but not all: of 1000 lines, 601 to 999 would pass. Lines outside the
    // quarter are needed for a date filter to have something to leave out.
    EXPECT_GT(quarter, all * 0.6);
    EXPECT_LT(quarter, all);
}

TEST_P(DemoCases, OrdersSettlementsTermsAgentsAndFreight)
{
    // At least one order without any payment term, the case in which an inner join would lose the
    // order.
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_pec.ordem_compra_gado oc where not exists"
                                    " (select 1 from korva_pec.forma_pagamento_ordem_compra f where f.id_ordem_compra_gado = oc.id_ordem_compra_gado)")), 1);
    const sql::DataSet terms = query(QStringLiteral(
        "select distinct fp.dias from korva_pec.forma_pagamento_ordem_compra f"
        " join korva_mat.forma_pagamento fp on fp.codigo_forma_pagamento = f.codigo_forma_pagamento where fp.dias is not null order by fp.dias"));
    QList<int> days;
    for (int r = 0; r < terms.rowCount(); ++r)
        days << int(terms.number(r, QStringLiteral("DIAS")));
    // Each of these terms must occur; further ones are allowed. Terms without a number of days
    // were left out by the query.
    for (int d : {0, 3, 5, 10, 28, 30, 45})
        EXPECT_TRUE(days.contains(d)) << d;

    // Sorts each order by its commission method. If there is none, the fallback tells two reasons
    // apart: 'sem assessor' when the order has no adviser, 'nulo' when it has one but no method is
    // found through the left joins.
    const sql::DataSet methods = query(QStringLiteral(
        "select coalesce(tc.metodo_calculo, case when oc.id_entidade_acessor is null then 'sem assessor' else 'nulo' end) as metodo,"
        " count(*) as n from korva_pec.ordem_compra_gado oc"
        " left join korva_pec.assessor_pecuario ap on ap.id_entidade = oc.id_entidade_acessor"
        " left join korva_pec.tipo_comissao tc on tc.id_tipo_comissao = ap.id_tipo_comissao group by 1 order by 1"));
    QStringList seen;
    for (int r = 0; r < methods.rowCount(); ++r)
        seen << methods.text(r, QStringLiteral("METODO"));
    // The list must match exactly, so a new method in the data fails here. Upper-case letters sort
    // before the lower-case words on both backends.
    EXPECT_EQ(seen, (QStringList{QStringLiteral("K"), QStringLiteral("P"), QStringLiteral("V"), QStringLiteral("X"),
                                 QStringLiteral("nulo"), QStringLiteral("sem assessor")}));
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_ven.conta_corrente_entidade where id_acerto is not null")), 1);
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_ven.entidade where length(nome) > 20")), 1);

    EXPECT_GE(number(QStringLiteral("select count(distinct aliquota_icms) from korva_pec.acerto_nota_fiscal")), 3);
    EXPECT_EQ(number(QStringLiteral("select count(distinct aliquota_funrural) from korva_pec.acerto")), 2);
    // A settlement with more than one invoice, where joining the two tables repeats the
    // settlement's own amounts.
    EXPECT_GE(number(QStringLiteral("select count(*) from (select id_acerto from korva_pec.acerto_nota_fiscal group by id_acerto having count(*) > 1) x")), 1);
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_pec.acerto where cancelado = 1")), 1);
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_pec.recebimento_gado where valor_frete > 0 and km_negociado > 0")), 1);
    // The distance left null, beside the freight check above, which needs a distance and a value
    // greater than zero.
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_pec.recebimento_gado where km_negociado_terra is null")), 1);
    // An order for which no cattle have been received yet.
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_pec.ordem_compra_gado oc where not exists"
                                    " (select 1 from korva_pec.recebimento_gado r where r.id_ordem_compra_gado = oc.id_ordem_compra_gado)")), 1);
}

TEST_P(DemoCases, ReceptionsOfEveryTypeAndOnTheLastDayWithATime)
{
    const sql::DataSet types = query(QStringLiteral("select distinct tipo_recepcao from korva_pec.v_relacao_materiaprima order by tipo_recepcao"));
    QStringList t;
    for (int r = 0; r < types.rowCount(); ++r)
        t << types.text(r, QStringLiteral("TIPO_RECEPCAO"));
    for (const char* needed : {"C", "M", "R"})
        EXPECT_TRUE(t.contains(QLatin1String(needed))) << needed;
    // Together with the three types required above, this asks for at least one further type
    // without fixing which.
    EXPECT_GE(t.size(), 4) << t.join(QLatin1Char(',')).toStdString();

    // Stored with a time of day on 31/03/2026: inside the day, after midnight.
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_pec.v_relacao_materiaprima where data_recepcao > :a and data_recepcao < :b"),
                     {{QStringLiteral("a"), QDateTime(QDate(2026, 3, 31), QTime(0, 0))}, {QStringLiteral("b"), QDateTime(QDate(2026, 4, 1), QTime(0, 0))}}),
              4);
    // Cancelled receptions are looked for in the base table and not in the view used above.
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_pec.recepcao_materia_prima where cancelado = 1")), 1);
    // A row without an average term, so that the report meets a null there.
    EXPECT_GE(number(QStringLiteral("select count(*) from korva_pec.v_relacao_matprima_analitico where prazo_medio is null")), 1);
    EXPECT_GE(number(QStringLiteral("select count(distinct codigo_produto) from korva_pec.v_relacao_matprima_analitico")), 5);
    // Exact figures, unlike most checks here: three pending entries, the longest with an error
    // text of 600 characters, enough to try how long texts are laid out.
    EXPECT_EQ(number(QStringLiteral("select count(*) from korva_fis.contabilizacao_pendencia where situacao = 'P'")), 3);
    EXPECT_EQ(number(QStringLiteral("select max(length(descricao_erro)) from korva_fis.contabilizacao_pendencia")), 600);
}

// Runs each fixture once per backend; where PostgreSQL is not available, SetUp turns those runs
// into skips.
INSTANTIATE_TEST_SUITE_P(B, DemoData, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());
INSTANTIATE_TEST_SUITE_P(B, DemoCases, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace
