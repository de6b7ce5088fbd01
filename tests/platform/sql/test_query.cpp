#include <platform/sql/database.h>
#include <platform/sql/database_url.h>
#include <platform/sql/query.h>
#include <platform/sql/row_stream.h>
#include <platform/sql/sql_error.h>
#include <support/bound_database_test.h>

#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>
#include <memory>

using namespace korva;
using korva::test::TestBackend;

namespace {

class QueryOnBackend : public test::BoundDatabaseTest {
protected:
    void prepareHost(QSqlDatabase& host) override
    {
        QSqlQuery q(host);
        ASSERT_TRUE(q.exec(QStringLiteral("CREATE TABLE t (id INTEGER, nome VARCHAR(40), valor NUMERIC(12,2), dia TIMESTAMP)")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES (1, 'Ana', 10.5, '2024-03-01 00:00:00')")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES (2, 'Bia', 20.25, '2024-03-02 13:45:00')")));
        ASSERT_TRUE(q.exec(QStringLiteral("INSERT INTO t VALUES (3, NULL, NULL, NULL)")));
    }
};

TEST_P(QueryOnBackend, NamedParametersAnyCaseEveryOccurrenceOneValue)
{
    sql::Query q(*db_);
    q.setSql(QStringList{QStringLiteral("select id, nome from t"),
                         QStringLiteral(" where id >= :Minimo and id <= :MINIMO + 1"),
                         QStringLiteral(" order by id")});
    EXPECT_EQ(q.paramNames(), QStringList{QStringLiteral("Minimo")});
    q.bindValue(QStringLiteral("minimo"), 1.0);
    const sql::DataSet ds = q.open();
    ASSERT_EQ(ds.rowCount(), 2);
    EXPECT_EQ(ds.fieldNames(), (QStringList{QStringLiteral("ID"), QStringLiteral("NOME")}));
    EXPECT_EQ(ds.value(0, QStringLiteral("Id")).typeId(), QMetaType::Double);
    EXPECT_EQ(ds.number(1, QStringLiteral("id")), 2.0);
    EXPECT_EQ(ds.text(1, QStringLiteral("nome")), QStringLiteral("Bia"));
    EXPECT_EQ(ds.value(1, 1), ds.value(1, QStringLiteral("NOME")));
}

TEST_P(QueryOnBackend, NumbersAreDoublesDatesAreDatesNullsAreNull)
{
    sql::Query q(*db_);
    q.setSql(QStringLiteral("select valor, dia, nome from t where dia between :d1 and :d2 or id = 3 order by id"));
    q.bindValue(QStringLiteral("d1"), QDate(2024, 3, 1));
    q.bindValue(QStringLiteral("d2"), QDateTime(QDate(2024, 3, 2), QTime(23, 59, 59)));
    const sql::DataSet ds = q.open();
    ASSERT_EQ(ds.rowCount(), 3);
    EXPECT_DOUBLE_EQ(ds.number(1, QStringLiteral("valor")), 20.25);
    EXPECT_EQ(ds.field(ds.fieldIndex(QStringLiteral("dia"))).type, sql::FieldType::DateTime);
    EXPECT_EQ(ds.dateTime(1, QStringLiteral("dia")), QDateTime(QDate(2024, 3, 2), QTime(13, 45)));
    EXPECT_EQ(ds.date(0, QStringLiteral("dia")), QDate(2024, 3, 1));
    EXPECT_TRUE(ds.isNull(2, QStringLiteral("valor")));
    EXPECT_EQ(ds.number(2, QStringLiteral("valor")), 0.0);
    EXPECT_EQ(ds.text(2, QStringLiteral("nome")), QString());
}

TEST_P(QueryOnBackend, DateParametersDoNotShiftWithTheSessionTimeZone)
{
    if (GetParam() == TestBackend::PostgreSQL) {
        QSqlQuery tz(host_);
        ASSERT_TRUE(tz.exec(QStringLiteral("SET TIME ZONE 'America/Sao_Paulo'")));
    }
    sql::Query q(*db_);
    q.setSql(QStringLiteral("select id from t where dia between :d1 and :d2 order by id"));
    q.bindValue(QStringLiteral("d1"), QDate(2024, 3, 1));
    q.bindValue(QStringLiteral("d2"), QDate(2024, 3, 1));
    const sql::DataSet ds = q.open();
    ASSERT_EQ(ds.rowCount(), 1);
    EXPECT_EQ(ds.number(0, QStringLiteral("id")), 1.0);

    q.bindValue(QStringLiteral("d2"), QDateTime(QDate(2024, 3, 2), QTime(13, 45)));
    EXPECT_EQ(q.open().rowCount(), 2);
}

TEST_P(QueryOnBackend, CommentsWithQuotesAndMarksDoNotDisturbParameters)
{
    sql::Query q(*db_);
    q.setSql(QStringList{QStringLiteral("-- the farmer's rows? only :k"),
                         QStringLiteral("select nome /* it's the name */ from t"),
                         QStringLiteral(" where id = :k -- don't mind ?")});
    q.bindValue(QStringLiteral("k"), 2);
    EXPECT_EQ(q.open().text(0, QStringLiteral("NOME")), QStringLiteral("Bia"));
}

TEST_P(QueryOnBackend, FailingStatementThrowsAndConnectionStaysUsable)
{
    sql::Query bad(*db_);
    bad.setSql(QStringLiteral("select nope from missing_table"));
    EXPECT_THROW(bad.open(), sql::SqlError);
    sql::Query unbound(*db_);
    unbound.setSql(QStringLiteral("select id from t where id = :k"));
    EXPECT_THROW(unbound.open(), sql::SqlError); // parameter without value
    sql::Query ok(*db_);
    ok.setSql(QStringLiteral("update t set nome = :n where id = :k"));
    ok.bindValue(QStringLiteral("N"), QStringLiteral("Cida"));
    ok.bindValue(QStringLiteral("K"), 3);
    EXPECT_EQ(ok.exec(), 1);
    sql::Query check(*db_);
    check.setSql(QStringLiteral("select nome from t where id = 3"));
    EXPECT_EQ(check.open().text(0, QStringLiteral("NOME")), QStringLiteral("Cida"));
}

TEST_P(QueryOnBackend, TransactionRollbackKeepsPreviousRows)
{
    db_->beginTransaction();
    sql::Query del(*db_);
    del.setSql(QStringLiteral("delete from t"));
    del.exec();
    db_->rollback();
    sql::Query count(*db_);
    count.setSql(QStringLiteral("select count(*) as n from t"));
    EXPECT_EQ(count.open().number(0, QStringLiteral("N")), 3.0);
}

TEST_P(QueryOnBackend, BoundCloseOnlyUnbindsAndSelfConnectionRunsAfterConnect)
{
    EXPECT_EQ(db_->state(), sql::Database::State::Bound);
    db_->close();
    EXPECT_EQ(db_->state(), sql::Database::State::Unbound);
    EXPECT_TRUE(host_.isOpen()); // the host's connection is not ours to close

    // Unbound without a connector: a clear error.
    sql::Query q(*db_);
    q.setSql(QStringLiteral("select count(*) as n from t"));
    EXPECT_THROW(q.open(), sql::SqlError);

    // Self-connection through the connector, prepared by the after-connect handler.
    int afterConnectRuns = 0;
    const QString url = scratch_->url();
    db_->params().setText(QStringLiteral("DEFAULT COMPANY=4\r\n"));
    // The connection handed over stays open while the database object keeps it.
    struct PlainConnection : sql::OwnConnection {
        QString name = QStringLiteral("self-connection-of-test");
        QSqlDatabase db;
        ~PlainConnection() override
        {
            db.close();
            db = QSqlDatabase();
            QSqlDatabase::removeDatabase(name);
        }
        QSqlDatabase& connection() override { return db; }
    };
    db_->setConnector([url](const sql::ParamList& params) {
        EXPECT_EQ(params.value(QStringLiteral("default company")), QStringLiteral("4"));
        auto own = std::make_unique<PlainConnection>();
        own->db = test::openPlainConnection(url, own->name);
        return std::unique_ptr<sql::OwnConnection>(std::move(own));
    });
    db_->setAfterConnect([&](sql::Database& d) {
        ++afterConnectRuns;
        sql::Query w(d);
        w.setSql(QStringLiteral("insert into t (id) values (99)"));
        w.exec();
    });
    EXPECT_EQ(q.open().number(0, QStringLiteral("n")), 4.0);
    EXPECT_EQ(db_->state(), sql::Database::State::SelfConnected);
    EXPECT_EQ(q.open().number(0, QStringLiteral("n")), 4.0);
    EXPECT_EQ(afterConnectRuns, 1);

    // Binding again closes the self-connection and never runs the handler.
    db_->bind(&host_);
    EXPECT_EQ(db_->state(), sql::Database::State::Bound);
    EXPECT_EQ(afterConnectRuns, 1);
    EXPECT_FALSE(QSqlDatabase::contains(QStringLiteral("self-connection-of-test")));
}

TEST_P(QueryOnBackend, AStreamReadsTheRowsOneByOneAsTheDataSetHoldsThem)
{
    sql::Query q(*db_);
    q.setSql(QStringLiteral("select id, nome, valor, dia from t where id >= :minimo order by id"));
    q.bindValue(QStringLiteral("minimo"), 1.0);
    const sql::DataSet ds = q.open();
    sql::RowStream stream(q);
    for (int pass = 0; pass < 2; ++pass) {   // opened again: from the first row
        stream.open();
        ASSERT_EQ(stream.fields().size(), 4);
        EXPECT_EQ(stream.indexOf(QStringLiteral("Dia")), 3);
        EXPECT_EQ(stream.indexOf(QStringLiteral("nada")), -1);
        std::vector<QVariant> row;
        int n = 0;
        while (stream.next(row)) {
            ASSERT_LT(n, ds.rowCount());
            for (int c = 0; c < 4; ++c)
                EXPECT_EQ(row[size_t(c)], ds.value(n, c)) << "row " << n << " column " << c;
            ++n;
        }
        EXPECT_EQ(n, 3);
        EXPECT_EQ(stream.rowsRead(), 3);
        EXPECT_FALSE(stream.next(row));
    }
    EXPECT_EQ(stream.fields()[3].type, sql::FieldType::DateTime);
    EXPECT_EQ(stream.fields()[0].type, sql::FieldType::Number);
}

TEST_P(QueryOnBackend, AStreamOfAFailingStatementNamesIt)
{
    sql::Query q(*db_);
    q.setSql(QStringLiteral("select nao_existe from t"));
    sql::RowStream stream(q);
    try {
        stream.open();
        FAIL() << "no error";
    } catch (const sql::SqlError& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QStringLiteral("select nao_existe from t"))) << e.what();
    }
    EXPECT_FALSE(stream.isOpen());
}

// An error names the statement by its first line of SQL: the comments
// before it (and one at the end of that line) are not quoted.
TEST_P(QueryOnBackend, AnErrorQuotesTheStatementNotItsComments)
{
    const QString text = QStringLiteral("-- Relatório: a consulta das compras\n\n  -- outra nota\nselect nao_existe -- a coluna\n  from t");
    sql::Query q(*db_);
    q.setSql(text);
    for (int way = 0; way < 3; ++way) {
        SCOPED_TRACE(way);
        try {
            if (way == 0) {
                q.open();
            } else if (way == 1) {
                q.exec();
            } else {
                sql::RowStream stream(q);
                stream.open();
            }
            ADD_FAILURE() << "no error";
        } catch (const sql::SqlError& e) {
            const QString m = QString::fromUtf8(e.what());
            EXPECT_TRUE(m.contains(QStringLiteral("\"select nao_existe …\""))) << e.what();
            EXPECT_FALSE(m.contains(QStringLiteral("Relatório")) || m.contains(QStringLiteral("nota"))
                         || m.contains(QStringLiteral("a coluna")))
                << e.what();
        }
    }
}

TEST(IsoDates, AreReadByPositionAsTheyWereParsedBefore)
{
    struct Case {
        const char* text;
        QDateTime expected;
    };
    const Case cases[] = {
        {"2024-03-02 13:45:07", QDateTime(QDate(2024, 3, 2), QTime(13, 45, 7))},
        {"2024-03-02T13:45:07.250", QDateTime(QDate(2024, 3, 2), QTime(13, 45, 7))},
        {"  2024-12-31  ", QDateTime(QDate(2024, 12, 31), QTime(0, 0))},
        {"2024-03-02 13:45", QDateTime(QDate(2024, 3, 2), QTime(0, 0))},       // no seconds: the date
        {"2024-03-02 25:00:00", QDateTime(QDate(2024, 3, 2), QTime(0, 0))},    // no such time: the date
        {"2024-02-30", QDateTime()},
        {"2024-3-02", QDateTime()},
        {"Fazenda 2024-03-02", QDateTime()},
        {"", QDateTime()},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sql::DataSet::toDateTime(QString::fromLatin1(c.text)), c.expected) << c.text;
}

TEST(FieldValues, AsNumberAndAsTextTheWayGridsAndListsReadThem)
{
    // A cell read as a number: empty and unreadable texts are 0, blanks around a number are not.
    const std::pair<QVariant, double> numbers[] = {
        {QVariant(), 0.0}, {QString(), 0.0}, {QStringLiteral(""), 0.0}, {QStringLiteral(" 12.5 "), 12.5},
        {QStringLiteral("-3"), -3.0}, {QStringLiteral("abc"), 0.0}, {QStringLiteral("1,5"), 0.0}, {7, 7.0},
        {2.25, 2.25}};
    for (const auto& [value, expected] : numbers)
        EXPECT_EQ(sql::DataSet::toNumber(value), expected) << value.toString().toStdString();
    // A cell read as text: a whole number as its digits (a row number is "7", not "7.0").
    const std::pair<QVariant, QString> texts[] = {
        {QVariant(), QString()},          {7.0, QStringLiteral("7")},        {-3.0, QStringLiteral("-3")},
        {0.0, QStringLiteral("0")},       {15.5, QStringLiteral("15.5")},    {0.1, QStringLiteral("0.1")},
        {1e16, QStringLiteral("1e+16")},  {QStringLiteral(" x "), QStringLiteral(" x ")}};
    for (const auto& [value, expected] : texts)
        EXPECT_EQ(sql::DataSet::toText(value), expected) << value.toString().toStdString();
    EXPECT_TRUE(sql::DataSet::toText(QVariant()).isNull());
}

// The one transaction helper on a plain connection (suite creation) and the
// one translation of the driver's error, which keeps the database's own text.
TEST_P(QueryOnBackend, OneTransactionHelperAndOneErrorTranslation)
{
    auto count = [this] {
        QSqlQuery q(host_);
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from t")));
        q.next();
        return q.value(0).toInt();
    };
    sql::inTransaction(host_, [this] {
        QSqlQuery q(host_);
        ASSERT_TRUE(q.exec(QStringLiteral("insert into t (id) values (7)")));
    });
    EXPECT_EQ(count(), 4) << "committed";

    try {
        sql::inTransaction(host_, [this] {
            QSqlQuery q(host_);
            ASSERT_TRUE(q.exec(QStringLiteral("insert into t (id) values (8)")));
            if (!q.exec(QStringLiteral("insert into tabela_que_nao_existe values (1)")))
                throw sql::SqlError::from(QStringLiteral("Falha ao gravar"), q.lastError());
        });
        ADD_FAILURE() << "the failure must come through";
    } catch (const sql::SqlError& e) {
        EXPECT_TRUE(e.message().startsWith(QStringLiteral("Falha ao gravar: "))) << e.what();
        EXPECT_TRUE(e.databaseText().contains(QStringLiteral("tabela_que_nao_existe"))) << e.what();
        EXPECT_FALSE(e.databaseText().startsWith(QStringLiteral("Falha"))) << "the database's own text, without ours";
    }
    EXPECT_EQ(count(), 4) << "rolled back";
}

INSTANTIATE_TEST_SUITE_P(Backends, QueryOnBackend, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

TEST(DatabaseUrl, ParsesEachFormAndNeverPrintsThePassword)
{
    const auto a = sql::DatabaseUrl::parse(QStringLiteral("postgresql://ana:s3cret@db.local:5433/korva?sslmode=disable"));
    EXPECT_EQ(a.backend, sql::Backend::PostgreSQL);
    EXPECT_EQ(a.pg.value(QStringLiteral("host")), QStringLiteral("db.local"));
    EXPECT_EQ(a.pg.value(QStringLiteral("port")), QStringLiteral("5433"));
    EXPECT_EQ(a.pg.value(QStringLiteral("dbname")), QStringLiteral("korva"));
    EXPECT_EQ(a.pg.value(QStringLiteral("sslmode")), QStringLiteral("disable"));
    EXPECT_FALSE(a.redacted().contains(QStringLiteral("s3cret")));

    const auto b = sql::DatabaseUrl::parse(QStringLiteral("host=/tmp/x port=5 dbname=k password='a b'"));
    EXPECT_EQ(b.pg.value(QStringLiteral("password")), QStringLiteral("a b"));
    EXPECT_FALSE(b.redacted().contains(QStringLiteral("a b")));

    const auto c = sql::DatabaseUrl::parse(QStringLiteral("sqlite:/tmp/demo"));
    EXPECT_EQ(c.backend, sql::Backend::SQLite);
    EXPECT_EQ(c.sqliteDir, QStringLiteral("/tmp/demo"));

    for (const char* bad : {"", "sqlite:", "mysql-ish", "host='unclosed"})
        EXPECT_THROW(sql::DatabaseUrl::parse(QString::fromUtf8(bad)), korva::OptionError) << bad;

    // A malformed conninfo never echoes what it holds (it may be a password).
    try {
        sql::DatabaseUrl::parse(QStringLiteral("host=x password=Sup3rSecret dbname"));
        ADD_FAILURE() << "malformed conninfo accepted";
    } catch (const korva::OptionError& e) {
        EXPECT_FALSE(e.message().contains(QStringLiteral("Sup3rSecret"))) << e.message().toStdString();
    }
}

} // namespace
