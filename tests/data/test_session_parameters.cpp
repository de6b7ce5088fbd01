/*
 * Checks how session parameters become working values: a language, a company number, hand-over
 * lines, a login URL, deployment settings and the SQL text of a value lookup. Several tests are
 * tables of literal inputs passed through listOf to a free function in the data namespace, while
 * the others build their input in place. Unusable numbers are expected to fall back to 1, but an
 * unusable name or server must throw, with a message that tells which item was refused and keeps
 * passwords out. The settings test alone changes process environment variables, so it has to put
 * them away again before the next test runs.
 */
#include <data/deployment_settings.h>
#include <data/entrega_sessao.h>
#include <platform/error/error.h>
#include <data/query_helpers.h>
#include <data/session_parameters.h>
#include <platform/sql/sql_error.h>

#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korva;
using korva::sql::ParamList;

namespace {

// Builds the list from one block of text with a NAME=value pair on each line, so a single literal
// can hold several parameters or the same name twice.
ParamList listOf(const char* text)
{
    ParamList p;
    p.setText(QString::fromUtf8(text));
    return p;
}

// ---- LANGUAGE

struct LanguageCase {
    // Becomes the suffix of the gtest name, so it has to be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    const char* params;
    int language;
};

class LanguageFromParameters : public ::testing::TestWithParam<LanguageCase> {};

TEST_P(LanguageFromParameters, WholeNumberElsePortuguese)
{
    EXPECT_EQ(data::languageFromParameters(listOf(GetParam().params)), GetParam().language);
}

// The first line wins even when the spelling differs: LANGUAGE=3 followed by Language=2 gives 3. A
// value such as 2.5 is not rounded to 2 but gives the fallback 1. The number 9 comes back as 9, so
// a caller cannot take the result for a language it knows.
INSTANTIATE_TEST_SUITE_P(
    Cases, LanguageFromParameters,
    ::testing::Values(LanguageCase{"Spanish", "USER NAME=x\r\nLANGUAGE=2\r\n", 2},
                      LanguageCase{"NameInAnyCase", "language=3\r\n", 3},
                      LanguageCase{"FirstLineWins", "LANGUAGE=3\r\nLanguage=2\r\n", 3},
                      LanguageCase{"OutOfRangePassedOn", "LANGUAGE=9\r\n", 9},
                      LanguageCase{"Missing", "DEFAULT COMPANY=4\r\n", 1},
                      LanguageCase{"Empty", "LANGUAGE=\r\n", 1},
                      LanguageCase{"NotAWholeNumber", "LANGUAGE=2.5\r\n", 1},
                      LanguageCase{"Text", "LANGUAGE=Spanish\r\n", 1},
                      LanguageCase{"EmptyList", "", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- DEFAULT COMPANY, with the regional decimal separator

struct CompanyCase {
    const char* name;
    // Decides which character separates decimals in params; it is passed explicitly so that the
    // result does not depend on the regional settings of the machine running the test.
    const char* locale;
    const char* params;
    // A double, because fractional values such as 2,5 are accepted and must arrive unrounded.
    double company;
};

class DefaultCompany : public ::testing::TestWithParam<CompanyCase> {};

TEST_P(DefaultCompany, NumberInTheLocaleElseOne)
{
    const CompanyCase& c = GetParam();
    EXPECT_DOUBLE_EQ(data::defaultCompanyFromParameters(listOf(c.params), QLocale(QString::fromUtf8(c.locale))), c.company);
}

// The same text reads differently by locale: 2.5 is two and a half in en_US, but in pt_BR the
// point separates groups and the result is the fallback 1. For 1.000 in pt_BR a parser that
// accepted group separators would return 1000, so the expected 1 shows the refusal. Blanks around
// a number are harmless: " 3 " gives 3.
INSTANTIATE_TEST_SUITE_P(
    Cases, DefaultCompany,
    ::testing::Values(CompanyCase{"Whole", "pt_BR", "DEFAULT COMPANY=7\r\n", 7},
                      CompanyCase{"NameInAnyCase", "pt_BR", "default company=12\r\n", 12},
                      CompanyCase{"CommaDecimalInBrazil", "pt_BR", "DEFAULT COMPANY=2,5\r\n", 2.5},
                      CompanyCase{"PointIsNoDecimalInBrazil", "pt_BR", "DEFAULT COMPANY=2.5\r\n", 1},
                      CompanyCase{"PointDecimalInUS", "en_US", "DEFAULT COMPANY=2.5\r\n", 2.5},
                      CompanyCase{"GroupSeparatorRefused", "pt_BR", "DEFAULT COMPANY=1.000\r\n", 1},
                      CompanyCase{"Blanks", "pt_BR", "DEFAULT COMPANY= 3 \r\n", 3},
                      CompanyCase{"Missing", "pt_BR", "LANGUAGE=2\r\n", 1},
                      CompanyCase{"Empty", "pt_BR", "DEFAULT COMPANY=\r\n", 1},
                      CompanyCase{"NotANumber", "pt_BR", "DEFAULT COMPANY=matriz\r\n", 1}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- hand-over lines and the design defaults

TEST(LinhaEntrega, RemovesEveryPrefixAndKeepsTheValueWhole)
{
    EXPECT_EQ(data::linhaEntrega(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3")), QStringLiteral("LANGUAGE=3"));
    // Both prefixes go, including the one in the middle, which joins A and B to AB. The value
    // keeps its own equals sign, so the finished line AB=x=y has to be split at the first one.
    EXPECT_EQ(data::linhaEntrega(QStringLiteral("*BDE*A*BDE*B"), QStringLiteral("x=y")), QStringLiteral("AB=x=y"));
    // The prefix is matched with its case, so *bde* stays in the name. A null value still produces
    // a line, ending in the equals sign.
    EXPECT_EQ(data::linhaEntrega(QStringLiteral("*BDE*x*bde*"), QString()), QStringLiteral("x*bde*="));
}

// A refused row is named by what can be shown of its name: its first line,
// up to the first '=', cut to 64 characters; the value never.
TEST(LinhaEntrega, ARefusedRowIsNamedByTheFirst64CharactersOfItsFirstLine)
{
    struct Caso {
        QString nome;
        QString valor;
        // The text expected between the quotation marks of the error message.
        QString mostrado;
    };
    // 200 times N and then 100 times M: the 64 characters shown must all be N, which proves that
    // the cut keeps the beginning of the name.
    const QString longo = QString(200, QLatin1Char('N')) + QString(100, QLatin1Char('M'));
    // The rows are refused for a name of 300 characters, a line break in the value, or a line
    // break in the name. A line break matters because the text after it would become a parameter
    // line of its own, such as LANGUAGE=3 in the last row. The prefix is taken off before the cut:
    // 63 times A plus BC is shown as the 63 A and the B, so the five characters of *BDE* do not
    // count towards the 64.
    const Caso casos[] = {
        {QStringLiteral("*BDE*") + longo, QStringLiteral("v"), QString(64, QLatin1Char('N'))},
        {QStringLiteral("*BDE*") + QString(63, QLatin1Char('A')) + QStringLiteral("BC"), QStringLiteral("x\ny"),
         QString(63, QLatin1Char('A')) + QLatin1Char('B')},
        {QStringLiteral("*BDE*LANG\nUAGE=3"), QStringLiteral("1"), QStringLiteral("LANG")},
        {QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("segredo\nLANGUAGE=3"), QStringLiteral("SERVER NAME")},
    };
    for (const Caso& c : casos) {
        try {
            data::linhaEntrega(c.nome, c.valor);
            // Records the failure without leaving the test, so the remaining rows are still tried.
            ADD_FAILURE() << "accepted " << c.nome.left(20).toStdString();
        } catch (const korva::OptionError& e) {
            // The closing quotation mark is part of the comparison, so a name shown even one
            // character longer than expected fails as well.
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("O parâmetro de sessão \"%1\" ").arg(c.mostrado)))
                << e.message().toStdString();
            EXPECT_FALSE(e.message().contains(QStringLiteral("segredo")));
        }
    }
}

TEST(DesignDefaults, CarryTheDeploymentLoginAndCompanyOne)
{
    data::DeploymentSettings s;
    s.serverName = QStringLiteral("postgresql://db.planta/korva");
    s.userName = QStringLiteral("relatorios");
    // Contains an equals sign on purpose: reading the value back must give everything after the
    // first one, not just the part up to the second.
    s.password = QStringLiteral("p@ss=word");
    s.rolePassword = QStringLiteral("ROLE0123456789ABCDEFGHIJKLMNO");
    const ParamList p(data::designDefaultParameters(s));
    EXPECT_EQ(p.value(QStringLiteral("SERVER NAME")), s.serverName);
    EXPECT_EQ(p.value(QStringLiteral("USER NAME")), s.userName);
    EXPECT_EQ(p.value(QStringLiteral("PASSWORD")), s.password);
    EXPECT_EQ(p.value(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("1"));
    EXPECT_EQ(p.value(QStringLiteral("SQLPASSTHRU MODE")), QStringLiteral("SHARED AUTOCOMMIT"));
    EXPECT_EQ(p.value(QStringLiteral("ENABLE BCD")), QStringLiteral("FALSE"));
    EXPECT_TRUE(p.contains(QStringLiteral("SCHEMA CACHE DIR")));
    // An exact count, so adding or dropping a default parameter has to be matched here.
    EXPECT_EQ(p.lines().size(), 21);
    EXPECT_FALSE(p.text().contains(s.rolePassword)) << "the role's password is not a connection parameter";
}

// ---- where a self-connection logs in

TEST(SelfConnectionUrl, ServerNameIsTheUrlUserAndPasswordReplaceItsOwn)
{
    // The URL brings its own user, outro, which must give way to relatorios from USER NAME, while
    // host and port are kept from the URL.
    const sql::DatabaseUrl pg = data::selfConnectionUrl(
        listOf("SERVER NAME=postgresql://outro@db.planta:5433/korva\r\nUSER NAME=relatorios\r\nPASSWORD=segredo\r\n"));
    EXPECT_EQ(pg.backend, sql::Backend::PostgreSQL);
    EXPECT_EQ(pg.pg.value(QStringLiteral("host")), QStringLiteral("db.planta"));
    EXPECT_EQ(pg.pg.value(QStringLiteral("port")), QStringLiteral("5433"));
    EXPECT_EQ(pg.pg.value(QStringLiteral("user")), QStringLiteral("relatorios"));
    EXPECT_EQ(pg.pg.value(QStringLiteral("password")), QStringLiteral("segredo"));
    EXPECT_FALSE(pg.redacted().contains(QStringLiteral("segredo")));

    // Only the first equals sign ends the parameter name, so the value is the whole keyword string
    // host=/tmp dbname=k user=u. No PASSWORD line is given, and the result must then have no
    // password key at all rather than an empty one.
    const sql::DatabaseUrl keep = data::selfConnectionUrl(listOf("SERVER NAME=host=/tmp dbname=k user=u\r\nUSER NAME=\r\n"));
    EXPECT_EQ(keep.pg.value(QStringLiteral("user")), QStringLiteral("u")) << "an empty USER NAME keeps the URL's";
    EXPECT_FALSE(keep.pg.contains(QStringLiteral("password")));

    // For SQLite the text after the scheme is the folder, and a USER NAME beside it does not get
    // in the way.
    const sql::DatabaseUrl lite = data::selfConnectionUrl(listOf("SERVER NAME=sqlite:/var/lib/korva\r\nUSER NAME=x\r\n"));
    EXPECT_EQ(lite.backend, sql::Backend::SQLite);
    EXPECT_EQ(lite.sqliteDir, QStringLiteral("/var/lib/korva"));
}

TEST(SelfConnectionUrl, MissingOrBadServerIsAClearErrorThatNamesNoSecret)
{
    // A parameter the module needs, missing or wrong: an option error, not a database failure.
    EXPECT_THROW(data::selfConnectionUrl(listOf("USER NAME=x\r\n")), korva::OptionError);
    // A value made of blanks counts as missing.
    EXPECT_THROW(data::selfConnectionUrl(listOf("SERVER NAME=  \r\n")), korva::OptionError);
    try {
        // After the first equals sign the value is "password=Segredo123 host", whose last word has
        // no value and makes it malformed. The error therefore has to name the parameter without
        // quoting its content.
        data::selfConnectionUrl(listOf("SERVER NAME=password=Segredo123 host\r\n"));
        FAIL() << "a malformed server name must be refused";
    } catch (const korva::OptionError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("SERVER NAME")));
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(QStringLiteral("Segredo123")));
    }
}

// ---- deployment settings

TEST(DeploymentSettings, FileThenEnvironment)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("korva.ini"));
    {
        // The inner block matters: QSettings writes its pending values when it is destroyed, so
        // the file is complete before load reads it.
        QSettings s(path, QSettings::IniFormat);
        s.setValue(QStringLiteral("database/server"), QStringLiteral("sqlite:/srv/korva"));
        s.setValue(QStringLiteral("database/user"), QStringLiteral("arquivo"));
        s.setValue(QStringLiteral("database/password"), QStringLiteral("senha-arquivo"));
        s.setValue(QStringLiteral("role/password"), QStringLiteral("PAPEL-ARQUIVO"));
    }
    qputenv("KORVA_SETTINGS", path.toUtf8());
    // Values set in the environment of whoever runs the test would otherwise take the place of
    // those in the file.
    qunsetenv("KORVA_DB_SERVER");
    qunsetenv("KORVA_DB_USER");
    qunsetenv("KORVA_DB_PASSWORD");
    // Set in both places with different texts, so the result tells which source won.
    qputenv("KORVA_ROLE_PASSWORD", "PAPEL-AMBIENTE");
    const data::DeploymentSettings s = data::DeploymentSettings::load();
    // Removed before the checks, so the variables do not reach later tests in the same process.
    qunsetenv("KORVA_SETTINGS");
    qunsetenv("KORVA_ROLE_PASSWORD");
    EXPECT_EQ(s.serverName, QStringLiteral("sqlite:/srv/korva"));
    EXPECT_EQ(s.userName, QStringLiteral("arquivo"));
    EXPECT_EQ(s.password, QStringLiteral("senha-arquivo"));
    EXPECT_EQ(s.rolePassword, QStringLiteral("PAPEL-AMBIENTE"));
}

// ---- names BuscaValor accepts

struct IdentifierCase {
    const char* text;
    bool plain;
    // The expected answer when the second argument is true, which allows one dot between two plain
    // names; two dots, or a dot at either end, still fail.
    bool qualified;
};

class PlainIdentifier : public ::testing::TestWithParam<IdentifierCase> {};

TEST_P(PlainIdentifier, OnlyPlainNamesPass)
{
    const IdentifierCase& c = GetParam();
    const QString t = QString::fromUtf8(c.text);
    EXPECT_EQ(data::isPlainIdentifier(t, false), c.plain) << c.text;
    EXPECT_EQ(data::isPlainIdentifier(t, true), c.qualified) << c.text;
}

// These cases are numbered by gtest rather than named, because texts such as "t--" would not be
// valid test names. The last one guards against a pattern ended by a dollar sign, which in
// Perl-style expressions also matches before a final line break.
INSTANTIATE_TEST_SUITE_P(
    Cases, PlainIdentifier,
    ::testing::Values(IdentifierCase{"DESCRICAO", true, true},
                      IdentifierCase{"_x$1#", true, true},
                      IdentifierCase{"KORVA_PEC.ESPECIE_GADO", false, true},
                      IdentifierCase{"korva_fin.cidade", false, true},
                      IdentifierCase{"a.b.c", false, false},
                      IdentifierCase{"1abc", false, false},
                      IdentifierCase{"", false, false},
                      IdentifierCase{".t", false, false},
                      IdentifierCase{"t.", false, false},
                      IdentifierCase{"t where 1=1", false, false},
                      IdentifierCase{"t;drop table x", false, false},
                      IdentifierCase{"\"Quoted\"", false, false},
                      IdentifierCase{"t--", false, false},
                      IdentifierCase{"descrição", false, false},
                      IdentifierCase{"nome\n", false, false}));

} // namespace

namespace {

TEST(BuscaValorStatement, OneLineOrTwoWithTheFixedCondition)
{
    EXPECT_EQ(data::buscaValorStatement(QStringLiteral("KORVA_PEC.ESPECIE_GADO"), QStringLiteral("DESCRICAO"),
                                        QStringLiteral("ID_ESPECIE_GADO"), QString()),
              QStringList{QStringLiteral("SELECT DESCRICAO FROM KORVA_PEC.ESPECIE_GADO WHERE ID_ESPECIE_GADO = :1")});
    // The parentheses keep an OR inside the fixed condition from widening the search: without them
    // "key AND a OR b" would also return rows that fail the key.
    EXPECT_EQ(data::buscaValorStatement(QStringLiteral("korva_fin.cidade"), QStringLiteral("DESCRICAO"),
                                        QStringLiteral("codigo"), QStringLiteral("ATIVO = 'S'")),
              (QStringList{QStringLiteral("SELECT DESCRICAO FROM korva_fin.cidade WHERE codigo = :1"),
                           QStringLiteral("AND (ATIVO = 'S')")}));
}

TEST(BuscaValorStatement, RefusesNamesThatAreNotPlainAndSaysWhich)
{
    const QString ok = QStringLiteral("DESCRICAO");
    const QString bad = QStringLiteral("DESCRICAO FROM x; --");
    // Each round spoils exactly one name: 0 the table, 1 the column, 2 the key column. Names are
    // pasted into the statement because SQL cannot bind them as parameters, so each of the three
    // needs its own check.
    for (int which = 0; which < 3; ++which) {
        try {
            data::buscaValorStatement(which == 0 ? QStringLiteral("t where 1=1 or") : QStringLiteral("T"),
                                      which == 1 ? bad : ok, which == 2 ? bad : ok, QString());
            ADD_FAILURE() << "accepted a bad name, case " << which;
        } catch (const sql::SqlError& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("BuscaValor: ")));
            // The quotation mark after "a coluna" keeps round 1 from being satisfied by a message
            // about "a coluna-chave".
            EXPECT_TRUE(e.message().contains(which == 0 ? QStringLiteral("a tabela")
                                             : which == 1 ? QStringLiteral("a coluna \"")
                                                          : QStringLiteral("a coluna-chave")))
                << e.message().toStdString();
        }
    }
}

} // namespace
