// The suite routines on both backends, callable as "select f(...) from dual".
#include <support/suite_fixture.h>

#include <platform/sql/database_url.h>
#include <platform/sql/sql_error.h>

#include <QDateTime>
#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

using namespace korva;
using korva::test::SuiteTest;
using korva::test::TestBackend;

namespace {

// Returns the first column of the first row. Without a row it gives an empty QVariant, which
// isNull() reports just like an SQL NULL, so callers can't tell the two apart. A failed statement
// throws, so a broken query can't pass for the null some tests expect.
QVariant scalarOn(QSqlDatabase& db, const QString& sql)
{
    QSqlQuery q(db);
    if (!q.exec(sql))
        throw sql::SqlError(q.lastError().text());
    return q.next() ? q.value(0) : QVariant();
}

class SuiteRoutines : public SuiteTest {};

// The company number set on one connection must stay invisible to another. The test interleaves
// reads and writes on two connections, so a value shared between them would show up as a wrong
// number or as a value where null is expected.
TEST_P(SuiteRoutines, CurrentCompanyBelongsToTheConnection)
{
    // Has to run before any set_empresa: an unset company reads as null, not as 0 or an error.
    EXPECT_TRUE(suite().scalar(QStringLiteral("select get_empresa() as empresa from dual")).isNull());
    // The number goes in as the double 7.0 and comes back as 7, so set_empresa both stores its
    // argument and returns it.
    EXPECT_EQ(suite().scalar(QStringLiteral("select set_empresa(:e) as x from dual"), {{QStringLiteral("e"), 7.0}}).toInt(), 7);
    EXPECT_EQ(suite().scalar(QStringLiteral("select get_empresa() as empresa from dual")).toInt(), 7);

    // Opened after 7 was stored, so the null read next shows that a new connection takes nothing
    // over from the existing one.
    QSqlDatabase other = suite().openAnotherConnection();
    EXPECT_TRUE(scalarOn(other, QStringLiteral("select get_empresa() from dual")).isNull());
    scalarOn(other, QStringLiteral("select set_empresa(3) from dual"));
    EXPECT_EQ(scalarOn(other, QStringLiteral("select get_empresa() from dual")).toInt(), 3);
    // Read again after the other connection stored 3. A single shared value would give 3 here.
    EXPECT_EQ(suite().scalar(QStringLiteral("select get_empresa() from dual")).toInt(), 7);

    // Usable in a filter, as the report's queries compare it with a column.
    suite().insert(QStringLiteral("korva_fis.empresa"), {{QStringLiteral("codigo_empresa"), 7}, {QStringLiteral("razao_social"), QStringLiteral("FRIGORÍFICO SETE")}});
    // The second company makes the filter count: with row 7 alone, a condition that was true for
    // every row would pass as well.
    suite().insert(QStringLiteral("korva_fis.empresa"), {{QStringLiteral("codigo_empresa"), 8}, {QStringLiteral("razao_social"), QStringLiteral("OITO")}});
    EXPECT_EQ(suite().scalar(QStringLiteral("select razao_social from korva_fis.empresa where codigo_empresa = get_empresa()")).toString(),
              QStringLiteral("FRIGORÍFICO SETE"));
    // Setting null takes the connection back to its initial state, where get_empresa gives null
    // again.
    scalarOn(other, QStringLiteral("select set_empresa(null) from dual"));
    EXPECT_TRUE(scalarOn(other, QStringLiteral("select get_empresa() from dual")).isNull());
}

// Pairs a raw database error text with the beginning of the message mensagem_erro must build from
// it. Both are UTF-8 and are converted with fromUtf8, since the messages contain accented letters.
struct ErrorCase {
    const char* text;
    const char* expectedStart;
};

TEST_P(SuiteRoutines, ErrorMessageFromPatternsOrDefaultWithTheText)
{
    // The first three entries word a duplicate key in different ways, one with the constraint name
    // and one with an ORA code, and must end in the same message. The last matches no pattern, so
    // the default sentence is followed by a line break and the original text.
    const ErrorCase cases[] = {
        {"ERROR:  duplicate key value violates unique constraint \"empresa_pkey\"", "Registro já cadastrado."},
        {"UNIQUE constraint failed: empresa.codigo_empresa Unable to fetch row", "Registro já cadastrado."},
        {"ORA-00001: unique constraint (KORVA.PK) violated", "Registro já cadastrado."},
        {"ERROR:  permission denied for table empresa", "Usuário sem permissão"},
        {"ERROR:  division by zero", "Divisão por zero"},
        {"no such table: korva_pec.xyz", "Objeto do banco de dados não encontrado."},
        {"algo inesperado aconteceu", "Ocorreu um erro no banco de dados:\nalgo inesperado aconteceu"},
    };
    for (const ErrorCase& c : cases) {
        // Adds the input text to a failure report, as the checks in the loop share the same source
        // lines.
        SCOPED_TRACE(c.text);
        const QString m = suite().scalar(QStringLiteral("select mensagem_erro(:1) as mensagem from dual"),
                                         {{QStringLiteral("1"), QString::fromUtf8(c.text)}}).toString();
        // Compares just the beginning, because the table holds shortened messages: the duplicate
        // key message goes on after "Registro já cadastrado.".
        EXPECT_TRUE(m.startsWith(QString::fromUtf8(c.expectedStart))) << m.toStdString();
    }
    // A null text gives the default sentence closed with a full stop, with no colon and no
    // appended text. In SQL, joining a null to a string with || would normally make the whole
    // message null.
    EXPECT_EQ(suite().scalar(QStringLiteral("select mensagem_erro(null) from dual")).toString(),
              QStringLiteral("Ocorreu um erro no banco de dados."));
}

// Feeds mensagem_erro with the text the running backend really produces, so the patterns are
// tested against the driver's wording and not just against the samples typed in above.
TEST_P(SuiteRoutines, ErrorMessageForARealErrorOfThisBackend)
{
    suite().insert(QStringLiteral("korva_fis.empresa"), {{QStringLiteral("codigo_empresa"), 1}, {QStringLiteral("razao_social"), QStringLiteral("A")}});
    QString error;
    try {
        // Repeats codigo_empresa 1 with another razao_social, so the key is what the two rows have
        // in common.
        suite().insert(QStringLiteral("korva_fis.empresa"), {{QStringLiteral("codigo_empresa"), 1}, {QStringLiteral("razao_social"), QStringLiteral("B")}});
    } catch (const sql::SqlError& e) {
        error = e.databaseText();
    }
    // If the second insert were accepted, error would still be empty. Stopping here reports that
    // cause instead of a confusing mismatch in the message below.
    ASSERT_FALSE(error.isEmpty());
    const QString m = suite().scalar(QStringLiteral("select mensagem_erro(:1) as mensagem from dual"), {{QStringLiteral("1"), error}}).toString();
    EXPECT_EQ(m, QStringLiteral("Registro já cadastrado. Verifique os dados informados.")) << error.toStdString();
}

// Follows pending entries through grava_inconsistencia, which copies them to the listing and
// returns how many it added, and zera_inconsistencia, which returns how many it reset. The steps
// depend on each other: two recorded, none on a repeat, one late arrival, two reset, then just the
// late one recorded.
TEST_P(SuiteRoutines, InconsistenciesAreRecordedOnceAndResetAfterwards)
{
    // The id is also the day in February 2026, so it must lie between 1 and 28 to give a valid
    // date. It also makes chave distinct, for example 1001 for id 1.
    auto pending = [&](int id, const char* document) {
        suite().insert(QStringLiteral("korva_fis.contabilizacao_pendencia"),
                       {{QStringLiteral("id_contabilizacao_pendencia"), id}, {QStringLiteral("codigo_empresa"), 1},
                        {QStringLiteral("data"), QDateTime(QDate(2026, 2, id), QTime(0, 0))}, {QStringLiteral("chave"), 1000 + id},
                        {QStringLiteral("especie"), QStringLiteral("NF ENTRADA")}, {QStringLiteral("documento"), QString::fromLatin1(document)},
                        {QStringLiteral("descricao_erro"), QStringLiteral("Conta contábil não cadastrada")}});
    };
    const QString listed = QStringLiteral("select count(*) from korva_fis.inconsistencia_contabilizacao");
    pending(1, "NF 101");
    pending(2, "NF 102");
    EXPECT_EQ(suite().scalar(QStringLiteral("select grava_inconsistencia() from dual")).toInt(), 2);
    EXPECT_EQ(suite().scalar(listed).toInt(), 2);
    // A second call with nothing new adds 0 rows, and the listing stays at 2 instead of growing to
    // 4.
    EXPECT_EQ(suite().scalar(QStringLiteral("select grava_inconsistencia() from dual")).toInt(), 0);
    EXPECT_EQ(suite().scalar(listed).toInt(), 2);

    pending(3, "NF 103"); // arrives after the listing was recorded
    // Three entries are pending by now, but the result is 2: the reset covers the ones already
    // recorded and leaves NF 103 waiting.
    EXPECT_EQ(suite().scalar(QStringLiteral("select zera_inconsistencia() from dual")).toInt(), 2);
    // Empties the listing so that the next count shows what the following call adds. Entries 1 and
    // 2 must not come back, which leaves NF 103 as the single row.
    suite().exec(QStringLiteral("delete from korva_fis.inconsistencia_contabilizacao"));
    EXPECT_EQ(suite().scalar(QStringLiteral("select grava_inconsistencia() from dual")).toInt(), 1);
    EXPECT_EQ(suite().scalar(QStringLiteral("select documento from korva_fis.inconsistencia_contabilizacao")).toString(),
              QStringLiteral("NF 103"));
}

TEST_P(SuiteRoutines, ServerClockUserAndSessionSettings)
{
    // The quoted alias keeps its capital letter on PostgreSQL, which folds unquoted names to lower
    // case.
    const QDateTime server = suite().query(QStringLiteral("select data_hora_servidor() as \"Data\" from dual")).dateTime(0, QStringLiteral("Data"));
    // Must come before the comparison, because secsTo returns 0 when either time is invalid, and 0
    // would pass the limit of 60 seconds.
    ASSERT_TRUE(server.isValid());
    // Allows for the time the query takes and for small clock differences. A value in another time
    // zone fails, as one hour is already 3600 seconds.
    EXPECT_LT(std::abs(server.secsTo(QDateTime::currentDateTime())), 60);
    // The routine returns whole seconds.
    EXPECT_EQ(server.time().msec(), 0);

    const QString user = suite().scalar(QStringLiteral("select usuario_banco() as u from dual")).toString();
    EXPECT_FALSE(user.trimmed().isEmpty());
    // On PostgreSQL the result can be compared with the login name of the connection. For the
    // other backend the test asks just for a name that isn't blank.
    if (GetParam() == TestBackend::PostgreSQL) {
        EXPECT_EQ(user, suite().connection().userName());
    }
    EXPECT_EQ(suite().scalar(QStringLiteral("select set_nls_parameters() from dual")).toInt(), 1);
}

// Pairs an SQL expression, pasted unchanged into a select, with its expected result. The
// expression carries its own quotes and arguments.
struct DateCase {
    const char* expression;
    const char* expected; // "YYYY-MM-DD HH:MM:SS", or a text for data_texto
};

TEST_P(SuiteRoutines, DateHelpers)
{
    // Adding 0.99999 days means 86399.136 seconds; with the fraction dropped, midnight becomes
    // 23:59:59 of the same day. The other rows cover a month end, the leap day of 2024 reached
    // with 1.5 days, a step back over the year end, and zero days, which must leave the time of
    // day alone.
    const DateCase timestamps[] = {
        {"somar_dias('2026-03-31 00:00:00', 0.99999)", "2026-03-31 23:59:59"},
        {"somar_dias('2026-02-28 12:00:00', 1)", "2026-03-01 12:00:00"},
        {"somar_dias('2024-02-28 00:00:00', 1.5)", "2024-02-29 12:00:00"},
        {"somar_dias('2026-01-01 00:00:00', -1)", "2025-12-31 00:00:00"},
        {"somar_dias('2026-01-10 08:30:00', 0)", "2026-01-10 08:30:00"},
        {"fim_do_dia('2026-03-31 10:15:00')", "2026-03-31 23:59:59"},
    };
    for (const DateCase& c : timestamps) {
        SCOPED_TRACE(c.expression);
        const sql::DataSet ds = suite().query(QStringLiteral("select %1 as d from dual").arg(QLatin1String(c.expression)));
        EXPECT_EQ(ds.dateTime(0, QStringLiteral("D")), QDateTime::fromString(QLatin1String(c.expected), QStringLiteral("yyyy-MM-dd HH:mm:ss")));
    }
    EXPECT_EQ(suite().scalar(QStringLiteral("select data_texto('2026-01-05 13:00:00') from dual")).toString(), QStringLiteral("05/01/2026"));
    // A null date stays null instead of becoming an empty text or an error.
    EXPECT_TRUE(suite().scalar(QStringLiteral("select data_texto(null) from dual")).isNull());
    // On a stored date and with a bound date parameter.
    suite().insert(QStringLiteral("korva_pec.lote_abate"), {{QStringLiteral("id_lote_abate"), 1}, {QStringLiteral("id_ordem_compra_gado"), 1},
                                                             {QStringLiteral("data"), QDateTime(QDate(2026, 3, 31), QTime(16, 45))}});
    // The lot is dated 16:45 on the last day. The upper bound becomes 2026-03-31 23:59:59, so the
    // row is found.
    EXPECT_EQ(suite().query(QStringLiteral("select id_lote_abate from korva_pec.lote_abate where data between :i and somar_dias(:f, 0.99999)"),
                            {{QStringLiteral("i"), QDate(2026, 3, 1)}, {QStringLiteral("f"), QDate(2026, 3, 31)}}).rowCount(), 1);
    // The same range without somar_dias ends at midnight at the start of 31 March, before 16:45,
    // and finds nothing. This is why a date filter on a column with a time needs the helper.
    EXPECT_EQ(suite().query(QStringLiteral("select id_lote_abate from korva_pec.lote_abate where data between :i and :f"),
                            {{QStringLiteral("i"), QDate(2026, 3, 1)}, {QStringLiteral("f"), QDate(2026, 3, 31)}}).rowCount(), 0);
    EXPECT_EQ(suite().scalar(QStringLiteral("select data_texto(data) from korva_pec.lote_abate")).toString(), QStringLiteral("31/03/2026"));
}

// Pins down the padding and rounding results that must be the same on both backends.
TEST_P(SuiteRoutines, LeftPadCutsLongerTextsAndRoundTakesAnyNumber)
{
    EXPECT_EQ(suite().scalar(QStringLiteral("select lpad('7', 2, '0') from dual")).toString(), QStringLiteral("07"));
    // A text longer than the requested width is cut from the right: '123' at width 2 keeps "12",
    // not "23".
    EXPECT_EQ(suite().scalar(QStringLiteral("select lpad('123', 2, '0') from dual")).toString(), QStringLiteral("12"));
    // Without a third argument the padding is made of spaces.
    EXPECT_EQ(suite().scalar(QStringLiteral("select lpad('ab', 5) from dual")).toString(), QStringLiteral("   ab"));
    EXPECT_EQ(suite().scalar(QStringLiteral("select rpad('ab', 4, 'xy') from dual")).toString(), QStringLiteral("abxy"));
    suite().insert(QStringLiteral("korva_mat.forma_pagamento"), {{QStringLiteral("codigo_forma_pagamento"), 1}, {QStringLiteral("descricao"), QStringLiteral("x")}, {QStringLiteral("dias"), 10}});
    // A measure divided by a whole number, rounded: never integer division.
    EXPECT_DOUBLE_EQ(suite().scalar(QStringLiteral("select round(dias / 3, 2) from korva_mat.forma_pagamento")).toDouble(), 3.33);
    // PostgreSQL's own two-argument round takes numeric, not double precision, so this call works
    // only if the suite supplies a matching form. 2 / 3 at three places gives 0.667.
    if (GetParam() == TestBackend::PostgreSQL) {
        EXPECT_DOUBLE_EQ(suite().scalar(QStringLiteral("select round(cast(2 as double precision) / 3, 3) from dual")).toDouble(), 0.667);
    }
}

// Supplies creation options with a role password. It is kept apart from SuiteRoutines, which
// leaves the options alone and checks that habilitar_papel refuses when no password is configured.
class SuiteRole : public SuiteTest {
protected:
    korva::data::SuiteCreateOptions suiteOptions() const override
    {
        korva::data::SuiteCreateOptions o;
        o.rolePassword = QStringLiteral("A1I5C9R6Z3I8V0B7W7O0T5U6E2V9R");
        return o;
    }
};

TEST_P(SuiteRole, PasswordIsCheckedAndNeverStoredInTheClear)
{
    EXPECT_EQ(suite().scalar(QStringLiteral("select habilitar_papel(:s) from dual"),
                             {{QStringLiteral("s"), QStringLiteral("A1I5C9R6Z3I8V0B7W7O0T5U6E2V9R")}}).toInt(), 1);
    try {
        suite().scalar(QStringLiteral("select habilitar_papel(:s) from dual"), {{QStringLiteral("s"), QStringLiteral("ERRADA")}});
        // Reached only if the call returns normally. The expected path leaves through the
        // exception, whose message must say that the password is wrong.
        ADD_FAILURE() << "a wrong password was accepted";
    } catch (const sql::SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("incorreta"))) << e.what();
    }
    // On PostgreSQL the table sits in the korva_priv schema, while the other backend uses the bare
    // name.
    const QString table = GetParam() == TestBackend::PostgreSQL ? QStringLiteral("korva_priv.papel_senha") : QStringLiteral("papel_senha");
    const sql::DataSet stored = suite().query(QStringLiteral("select sal, hash from %1").arg(table));
    ASSERT_EQ(stored.rowCount(), 1);
    // Looks for the first six characters of the password, so a stored text that holds it whole or
    // starts with it in clear fails.
    EXPECT_FALSE(stored.text(0, QStringLiteral("HASH")).contains(QStringLiteral("A1B2C3")));
    EXPECT_EQ(stored.text(0, QStringLiteral("HASH")).size(), 64);

    if (GetParam() == TestBackend::PostgreSQL) {
        // The enabled role reads the suite and its own session rows, not the private tables.
        suite().exec(QStringLiteral("SET ROLE korva_user"));
        EXPECT_EQ(suite().scalar(QStringLiteral("select current_user from dual")).toString(), QStringLiteral("korva_user"));
        EXPECT_NO_THROW(suite().exec(QStringLiteral("select * from korva_fis.empresa")));
        EXPECT_NO_THROW(suite().exec(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values ('*BDE*X', '1', 1)")));
        EXPECT_EQ(suite().scalar(QStringLiteral("select count(*) from korva.korva_session")).toInt(), 1);
        EXPECT_NO_THROW(suite().exec(QStringLiteral("delete from korva.korva_session")));
        // The role may call set_empresa although the next two lines show that it can't read the
        // korva_priv tables directly.
        EXPECT_NO_THROW(suite().exec(QStringLiteral("select set_empresa(2) from dual")));
        EXPECT_THROW(suite().exec(QStringLiteral("select * from korva_priv.sessao_valor")), sql::SqlError);
        EXPECT_THROW(suite().exec(QStringLiteral("select * from korva_priv.papel_senha")), sql::SqlError);
        // The role could read this table a few lines above but may not delete from it.
        EXPECT_THROW(suite().exec(QStringLiteral("delete from korva_fis.empresa")), sql::SqlError);
        // Gives the connection its original rights back. After an error inside an open
        // transaction, PostgreSQL rejects further statements until a rollback, so this line also
        // depends on the refused statements above having run outside one.
        suite().exec(QStringLiteral("RESET ROLE"));
    }
}

TEST_P(SuiteRoutines, RoleRefusedWhenNoPasswordWasConfigured)
{
    try {
        // With no password configured, any input must be refused, with a message other than the
        // one for a wrong password.
        suite().scalar(QStringLiteral("select habilitar_papel(:s) from dual"), {{QStringLiteral("s"), QStringLiteral("QUALQUER")}});
        ADD_FAILURE() << "enabled without a configured password";
    } catch (const sql::SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("não está configurada"))) << e.what();
    }
}

// Both connections use the same table name, yet each must see and change just its own rows. The
// second one tries to read, delete, update and insert before the first checks that its rows are
// intact.
TEST_P(SuiteRoutines, SessionRowsArePrivateToTheirConnection)
{
    suite().exec(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values ('*BDE*USER NAME', 'joao', 1)"));
    suite().exec(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values ('*BDE*PASSWORD', 'segredo', 2)"));

    QSqlDatabase other = suite().openAnotherConnection();
    EXPECT_EQ(scalarOn(other, QStringLiteral("select count(*) from korva.korva_session")).toInt(), 0);
    QSqlQuery del(other);
    // The delete must succeed and simply match nothing. An error would be wrong too, since
    // clearing session rows on a fresh connection is a normal step.
    ASSERT_TRUE(del.exec(QStringLiteral("delete from korva.korva_session where name like '*BDE*%'"))) << del.lastError().text().toStdString();
    EXPECT_EQ(del.numRowsAffected(), 0);
    QSqlQuery upd(other);
    // Has no where clause on purpose: if it could reach the first connection's rows, both c_value
    // checks below would read 'x'.
    ASSERT_TRUE(upd.exec(QStringLiteral("update korva.korva_session set c_value = 'x'")));
    QSqlQuery ins(other);
    ASSERT_TRUE(ins.exec(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values ('*BDE*LANGUAGE', '3', 1)")));
    EXPECT_EQ(scalarOn(other, QStringLiteral("select count(*) from korva.korva_session")).toInt(), 1);

    // Finding two rows also shows that the '*BDE*LANGUAGE' row of the other connection stays out,
    // although it matches the pattern. In LIKE the asterisks are plain characters and % is the
    // wildcard; n_value fixes the order for the checks by row number.
    const sql::DataSet mine = suite().query(QStringLiteral("select name, c_value from korva.korva_session where name like '*BDE*%' order by n_value"));
    ASSERT_EQ(mine.rowCount(), 2);
    EXPECT_EQ(mine.text(0, QStringLiteral("C_VALUE")), QStringLiteral("joao"));
    EXPECT_EQ(mine.text(1, QStringLiteral("C_VALUE")), QStringLiteral("segredo"));
    suite().exec(QStringLiteral("delete from korva.korva_session where name like '*BDE*%'"));
    EXPECT_EQ(suite().scalar(QStringLiteral("select count(*) from korva.korva_session")).toInt(), 0);
    // Deleting here left the other connection's row in place, so the separation holds in both
    // directions.
    EXPECT_EQ(scalarOn(other, QStringLiteral("select count(*) from korva.korva_session")).toInt(), 1);
}

// Each class needs its own instantiation, or its TEST_P cases don't run. The generator yields one
// run per backend, and the last argument turns the backend into the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(B, SuiteRoutines, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());
INSTANTIATE_TEST_SUITE_P(B, SuiteRole, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace

namespace {

// A real login user, member of korva_user without inheriting its rights:
// before habilitar_papel and SET ROLE it reaches only dual and the harmless
// routines; afterwards it reads the suite.
TEST(SuiteRolePostgres, LoginUserEnablesTheRoleWithItsPassword)
{
    // This is a plain TEST with no backend parameter, so it has to check for PostgreSQL itself and
    // skip where there is none.
    if (!test::backendAvailable(TestBackend::PostgreSQL))
        GTEST_SKIP() << "no PostgreSQL test cluster";
    data::SuiteCreateOptions options;
    options.rolePassword = QStringLiteral("Z9P7Z5E9P9T9B6R2V8X1D8D5A4L1K");
    test::SuiteFixture suite(TestBackend::PostgreSQL, options);
    // Roles belong to the whole PostgreSQL cluster, so a fixed name could clash with another run.
    // Id128 gives bare hex digits without braces or dashes, which keeps the name valid without
    // quotes.
    const QString login = QStringLiteral("korva_login_") + QUuid::createUuid().toString(QUuid::Id128).left(12);
    // With NOINHERIT, the membership granted next gives no rights until SET ROLE. The refusals
    // checked below depend on it.
    suite.exec(QStringLiteral("CREATE ROLE %1 LOGIN NOINHERIT").arg(login));
    suite.exec(QStringLiteral("GRANT korva_user TO %1").arg(login));
    sql::DatabaseUrl url = sql::DatabaseUrl::parse(suite.url());
    // Keeps the rest of the suite's connection settings and changes just the user, so the login
    // reaches the same database.
    url.pg.insert(QStringLiteral("user"), login);
    const QString name = QStringLiteral("login-") + QUuid::createUuid().toString(QUuid::Id128);
    {
        QSqlDatabase db = data::openSuiteConnection(url.conninfo(), name);
        // Returns an empty text on success and the database's error otherwise, so a failed
        // EXPECT_EQ prints the reason.
        auto run = [&](const QString& sql) {
            QSqlQuery q(db);
            const bool ok = q.exec(sql);
            return ok ? QString() : q.lastError().text();
        };
        // These three must fail before the role is enabled: reading the suite, reading the session
        // rows and calling a routine that writes.
        EXPECT_FALSE(run(QStringLiteral("select * from korva_fis.empresa")).isEmpty());
        EXPECT_FALSE(run(QStringLiteral("select * from korva.korva_session")).isEmpty());
        EXPECT_FALSE(run(QStringLiteral("select grava_inconsistencia() from dual")).isEmpty());
        EXPECT_EQ(run(QStringLiteral("select mensagem_erro('x') from dual")), QString());
        EXPECT_TRUE(run(QStringLiteral("select habilitar_papel('errada') from dual")).contains(QStringLiteral("incorreta")));
        // The right password has to come before SET ROLE. From then on, the statements refused at
        // the start of the block succeed on the same connection.
        EXPECT_EQ(run(QStringLiteral("select habilitar_papel('Z9P7Z5E9P9T9B6R2V8X1D8D5A4L1K') from dual")), QString());
        EXPECT_EQ(run(QStringLiteral("SET ROLE korva_user")), QString());
        EXPECT_EQ(run(QStringLiteral("select * from korva_fis.empresa")), QString());
        EXPECT_EQ(run(QStringLiteral("insert into korva.korva_session (name, c_value, n_value) values ('*BDE*A', 'b', 1)")), QString());
        EXPECT_EQ(run(QStringLiteral("select grava_inconsistencia() from dual")), QString());
        QSqlQuery who(db);
        ASSERT_TRUE(who.exec(QStringLiteral("select usuario_banco(), current_user from dual")) && who.next());
        // usuario_banco still names the login after SET ROLE, while current_user has changed to
        // the role.
        EXPECT_EQ(who.value(0).toString(), login);
        EXPECT_EQ(who.value(1).toString(), QStringLiteral("korva_user"));
        db.close();
    }
    // Stands outside the block because db and the queries made from it must be destroyed first; Qt
    // warns about a connection still in use and its queries stop working.
    QSqlDatabase::removeDatabase(name);
    // A cluster-wide role isn't tied to one database and would stay behind. Dropping it also ends
    // its membership in korva_user.
    suite.exec(QStringLiteral("DROP ROLE %1").arg(login));
}

} // namespace
