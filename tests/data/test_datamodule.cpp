/*
 * Tests the data module in two halves. The first builds it without a database connection and
 * checks which translation file it reads and how Qt's texts follow its language. The second runs
 * on a fresh suite database per backend, where the module gets its session either from the host,
 * by binding to the host's connection and reading hand-over rows, or by logging in itself at the
 * first query. Both paths fill the parameter list of Database1, from which language and company
 * are taken. Translators and the alias are process-wide, so modules are destroyed before the next
 * one is built or the plain texts are checked.
 */
#include <data/entrega_sessao.h>
#include <data/query_helpers.h>
#include <data/session_parameters.h>
#include <data/tdatamodule_library.h>
#include <platform/sql/database_url.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>
#include <support/suite_fixture.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

using namespace korva;
using korva::data::DataModuleOptions;
using korva::data::DeploymentSettings;
using korva::data::TDataModule_Library;
using korva::sql::Database;
using korva::test::TestBackend;

namespace {

// One value for both sides: suiteOptions creates the suite with it and SetUp gives it to the
// module. If the two differed, self-connection would fail as in the wrong-password test below.
const QString kRolePassword = QStringLiteral("K0MSVTKAEG4MSPHDYE5FN02181506");

// With a folder, the translation file is looked for there only: the system
// folder is one that does not exist, whatever the machine keeps in its own.
DataModuleOptions optionsWith(const DeploymentSettings& settings, const QString& folder = {},
                              const QString& systemFolder = QStringLiteral("/nonexistent/etc/korva"))
{
    DataModuleOptions o;
    o.settings = settings;
    o.executableFolder = folder;
    // With no folder given, systemFolder keeps the default that DataModuleOptions carries, so the
    // test of the default lookup runs on untouched folders.
    if (!folder.isEmpty())
        o.systemFolder = systemFolder;
    return o;
}

// ---- the translation file next to the executable

struct TranslationCase {
    const char* name;
    const char* contents; // nullptr: no file
    bool active;
    // Zero-based position of the section in use. The cases follow min(1, sections - 1): three
    // sections give 1, a single one gives 0, and a file without sections gives -1, the same as no
    // file.
    int index;
    const char* cancel; // what QCoreApplication::translate gives for "Cancel" while the module lives
};

class TranslationFile : public ::testing::TestWithParam<TranslationCase> {};

// Writes the case's file, builds a module on that folder and compares the localizer with the
// expected state. An active localizer does not imply a language: the file holding just a comment
// is active with index -1 and translates nothing.
TEST_P(TranslationFile, LanguageAtIndexOneLimitedToTheLast)
{
    const TranslationCase& c = GetParam();
    QTemporaryDir dir;
    if (c.contents) {
        // The QFile lives in this block so that its destructor flushes and closes it before the
        // module reads the file.
        QFile f(QDir(dir.path()).filePath(QStringLiteral("traducaodevexpress.ini")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(c.contents);
    }
    {
        // The inner scope ends the module's life before the last check, which proves that its
        // translator is removed along with it.
        TDataModule_Library module(nullptr, optionsWith({}, dir.path()));
        EXPECT_EQ(module.cxLocalizer->isActive(), c.active);
        EXPECT_EQ(module.cxLocalizer->languageIndex(), c.index);
        EXPECT_EQ(QCoreApplication::translate("QPushButton", "Cancel"), QString::fromUtf8(c.cancel));
        // The dispatcher's language is independent of the index in the file: it stays 1 even where
        // the localizer reports 0 or -1.
        EXPECT_EQ(module.siLangDispatcher_Main->activeLanguage(), 1);
    }
    EXPECT_EQ(QCoreApplication::translate("QPushButton", "Cancel"), QStringLiteral("Cancel"));
}

// The index picks the section, and the section gives the text. With three sections, index 1 is the
// second one, so "Cancel" becomes "Anular" and not "Cancelar". The last argument turns the name
// field into the test's suffix, so names must be unique and usable as gtest names.
INSTANTIATE_TEST_SUITE_P(
    Cases, TranslationFile,
    ::testing::Values(
        TranslationCase{"NoFile", nullptr, false, -1, "Cancel"},
        TranslationCase{"ThreeLanguages", "[Português]\nCancel=Cancelar\n[Español]\nCancel=Anular\n[English]\nCancel=Cancel\n",
                        true, 1, "Anular"},
        TranslationCase{"OneLanguage", "[Español]\nCancel=Anular\n", true, 0, "Anular"},
        TranslationCase{"NoLanguage", "; só comentários\n", true, -1, "Cancel"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TranslationFile, AFileThatCannotBeReadLeavesTheBuiltInTexts)
{
    QTemporaryDir dir;
    // A directory bearing the file's name exists but cannot be opened for reading as a file, which
    // gives the unreadable case without depending on file permissions.
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("traducaodevexpress.ini")));
    TDataModule_Library module(nullptr, optionsWith({}, dir.path()));
    EXPECT_FALSE(module.cxLocalizer->isActive());
    EXPECT_EQ(QCoreApplication::translate("QPushButton", "Cancel"), QStringLiteral("Cancel"));
}

// The file next to the executable comes first; only when there is none
// there, the installation's folder (/etc/korva) is read. A file next to the
// executable that cannot be read is not absent: it leaves the built-in texts
// and the other folder unread.
TEST(TranslationFile, TheSystemFolderIsReadOnlyWhenNoFileIsNextToTheExecutable)
{
    // What stands next to the executable: nothing, a proper file, or a directory with the file's
    // name, which is present yet unreadable.
    enum class Ao { Nada, Arquivo, Pasta };
    struct Caso {
        const char* oque;
        Ao executavel;
        bool sistema;
        const char* cancel;
    };
    // The two folders give different texts for the same entry, so the result tells which one was
    // read: "Anular" comes from the executable's folder, "Cancelar (etc)" from the system one, and
    // plain "Cancel" from neither.
    const Caso casos[] = {
        {"none anywhere", Ao::Nada, false, "Cancel"},
        {"only in the system folder", Ao::Nada, true, "Cancelar (etc)"},
        {"both: the executable's wins", Ao::Arquivo, true, "Anular"},
        {"only next to the executable", Ao::Arquivo, false, "Anular"},
        {"an unreadable one next to the executable", Ao::Pasta, true, "Cancel"},
    };
    for (const Caso& c : casos) {
        // New folders for each row, so that no file of an earlier case can be found by a later
        // one.
        QTemporaryDir executavel, sistema;
        const QString nome = TDataModule_Library::translationFileName();
        if (c.executavel == Ao::Arquivo) {
            QFile f(QDir(executavel.path()).filePath(nome));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("[Português]\nCancel=Cancelar\n[Español]\nCancel=Anular\n");
        } else if (c.executavel == Ao::Pasta) {
            ASSERT_TRUE(QDir(executavel.path()).mkdir(nome));
        }
        if (c.sistema) {
            QFile f(QDir(sistema.path()).filePath(nome));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            // The telling text is in the second section, since index 1 is the one used when a file
            // has two languages.
            f.write("[Português]\nCancel=Cancelar\n[Español]\nCancel=Cancelar (etc)\n");
        }
        {
            TDataModule_Library module(nullptr, optionsWith({}, executavel.path(), sistema.path()));
            EXPECT_EQ(QCoreApplication::translate("QPushButton", "Cancel"), QString::fromUtf8(c.cancel)) << c.oque;
        }
        // Checked after each row, because a translator left installed would also colour the rows
        // that follow.
        EXPECT_EQ(QCoreApplication::translate("QPushButton", "Cancel"), QStringLiteral("Cancel")) << c.oque;
    }
}

TEST(TranslationFile, ByDefaultLooksNextToTheExecutable)
{
    // No translation file sits next to the test executable.
    ASSERT_FALSE(QFile::exists(QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("traducaodevexpress.ini"))));
    // Building the options with no folder leaves executableFolder empty, and the module then has
    // to find the place by itself. The assertion above makes sure that an inactive localizer is
    // the right answer there.
    TDataModule_Library module(nullptr, optionsWith({}));
    EXPECT_FALSE(module.cxLocalizer->isActive());
}

TEST(DataModule, StartsUnboundWithTheDesignDefaultsUnderTheAlias)
{
    // These settings end up in the parameter list and nothing is opened with them: the state below
    // is still Unbound after construction.
    DeploymentSettings s;
    s.serverName = QStringLiteral("sqlite:/srv/korva");
    s.userName = QStringLiteral("relatorios");
    TDataModule_Library module(nullptr, optionsWith(s, QDir::tempPath()));
    EXPECT_EQ(module.Database1->aliasName(), QStringLiteral("Data_Base"));
    // Found with another spelling on purpose: the alias lookup ignores case.
    EXPECT_EQ(Database::find(QStringLiteral("data_base")), module.Database1);
    EXPECT_EQ(module.Database1->state(), Database::State::Unbound);
    EXPECT_EQ(module.Database1->params().value(QStringLiteral("SERVER NAME")), s.serverName);
    EXPECT_EQ(module.Database1->params().value(QStringLiteral("USER NAME")), s.userName);
    // Not among the settings above, so this value comes from the module's own defaults. Taking
    // over a session discards it, as a later test shows.
    EXPECT_EQ(module.Database1->params().value(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("1"));
}

// Qt's own texts (dialogs, standard buttons) follow the module's language
// while the data module lives.
TEST(DataModule, QtsOwnTextsFollowTheActiveLanguage)
{
    // A lambda, so that the text is looked up anew at each call with the translators installed at
    // that moment.
    const auto save = [] { return QCoreApplication::translate("QPlatformTheme", "Save"); };
    {
        // Passing a folder, here the temporary one, also sets the system folder to the nonexistent
        // path, so an installed translation file cannot change the texts.
        TDataModule_Library module(nullptr, optionsWith(DeploymentSettings{}, QDir::tempPath()));
        EXPECT_EQ(save(), QStringLiteral("Salvar"));   // Portuguese from the start
        module.siLangDispatcher_Main->setActiveLanguage(2);
        EXPECT_EQ(save(), QStringLiteral("Guardar"));
        module.siLangDispatcher_Main->setActiveLanguage(3);
        EXPECT_EQ(save(), QStringLiteral("Save"));
        // Going back to 1 shows that a switch replaces the catalogue of the language before, in
        // both directions.
        module.siLangDispatcher_Main->setActiveLanguage(1);
        EXPECT_EQ(save(), QStringLiteral("Salvar"));
    }
    EXPECT_EQ(save(), QStringLiteral("Save"));

    // The translation file next to the executable keeps the last word over
    // Qt's catalogue, also after a language switch.
    QTemporaryDir dir;
    QFile f(QDir(dir.path()).filePath(QStringLiteral("traducaodevexpress.ini")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[Português]\nSave=Gravar\n");
    // The file object stays in scope here, so it must be closed by hand: otherwise the text could
    // still sit in its buffer when the module reads the file.
    f.close();
    TDataModule_Library module(nullptr, optionsWith(DeploymentSettings{}, dir.path()));
    EXPECT_EQ(save(), QStringLiteral("Gravar"));
    // Qt asks the translator installed last first, so a catalogue installed by the switch could
    // move ahead of the file. "Gravar" instead of "Guardar" shows that the file still comes first.
    module.siLangDispatcher_Main->setActiveLanguage(2);
    EXPECT_EQ(save(), QStringLiteral("Gravar"));
}

// ---- on both backends

class DataModuleOnSuite : public test::SuiteTest {
protected:
    data::SuiteCreateOptions suiteOptions() const override
    {
        data::SuiteCreateOptions o;
        o.rolePassword = kRolePassword;
        return o;
    }
    // Prepares a module that knows the suite's URL and role password but is still unbound, so each
    // test chooses between binding it to the host's connection and letting it log in. If the base
    // class skipped or failed, there is no suite to point it at and the module stays null.
    void SetUp() override
    {
        test::SuiteTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        DeploymentSettings s;
        s.serverName = suite().url();
        s.rolePassword = kRolePassword;
        module = std::make_unique<TDataModule_Library>(nullptr, optionsWith(s, QDir::tempPath()));
    }
    void TearDown() override
    {
        // The module goes first, since its database may be bound to the suite's connection or hold
        // a login of its own to the same database, both of which the base class is about to take
        // down.
        module.reset();
        test::SuiteTest::TearDown();
    }
    // Plays the host: inserts one session row under the full name, prefix included. The order
    // argument goes to n_value, which decides the reading order whatever the order of insertion. A
    // null QVariant makes a row without a value.
    void handOver(const char* name, const QVariant& value, double order)
    {
        suite().insert(QStringLiteral("korva.korva_session"), {{QStringLiteral("name"), QString::fromUtf8(name)},
                                                               {QStringLiteral("c_value"), value},
                                                               {QStringLiteral("n_value"), order}});
    }
    QStringList sessionNames()
    {
        const sql::DataSet ds = suite().query(QStringLiteral("select name from korva.korva_session order by name"));
        QStringList names;
        for (int r = 0; r < ds.rowCount(); ++r)
            names << ds.text(r, QStringLiteral("name"));
        return names;
    }
    // A module database that logs in by itself with these parameter lines.
    void selfConnectWith(const QStringList& lines)
    {
        // Closing first matters because an open login is reused by later queries and the new lines
        // would have no effect. setLines replaces the list as a whole, so defaults and settings
        // such as DEFAULT COMPANY are gone unless the lines bring them back.
        module->Database1->close();
        module->Database1->params().setLines(lines);
    }

    std::unique_ptr<TDataModule_Library> module;
};

TEST_P(DataModuleOnSuite, HandOverRowsReadInOrderAndDeletedOthersUntouched)
{
    // Inserted out of order: sorted by n_value the rows read USER NAME (1), LANGUAGE=3 (2),
    // PASSWORD (3), LANGUAGE=2 (4), VAZIO (5). Repeated names are both kept, "a=b=c" passes
    // unchanged and a null value becomes an empty one.
    handOver("*BDE*LANGUAGE", QStringLiteral("3"), 2);
    handOver("*BDE*USER NAME", QStringLiteral("relatorios"), 1);
    handOver("*BDE*PASSWORD", QStringLiteral("a=b=c"), 3);
    handOver("*BDE*LANGUAGE", QStringLiteral("2"), 4);
    handOver("*BDE*VAZIO", QVariant(), 5);
    // Rows that must not match: here the prefix is not at the start, the next has it in lower
    // case, and the last has none. The small n_value of the first two would put them at the head
    // of the result if they were taken.
    handOver("X*BDE*LANGUAGE", QStringLiteral("9"), 0);
    handOver("*bde*minusculo", QStringLiteral("fica"), 0.5);
    handOver("outro", QStringLiteral("fica"), 6);

    // Bound by hand, since LerParametrosSessao, unlike AssumirSessao, is given no connection.
    module->Database1->bind(&suite().connection());
    EXPECT_EQ(module->LerParametrosSessao(),
              QStringLiteral("USER NAME=relatorios\r\nLANGUAGE=3\r\nPASSWORD=a=b=c\r\nLANGUAGE=2\r\nVAZIO=\r\n"));
    // Expected in byte order: '*' before 'X' before the lower-case 'o'.
    EXPECT_EQ(sessionNames(), (QStringList{QStringLiteral("*bde*minusculo"), QStringLiteral("X*BDE*LANGUAGE"),
                                           QStringLiteral("outro")}));
    EXPECT_EQ(module->LerParametrosSessao(), QString()) << "the rows are gone";
}

TEST_P(DataModuleOnSuite, TakingTheSessionOverReplacesTheWholeListAndSetsTheLanguage)
{
    // The names that differ in case both stay in the list, and the earlier one, with value 2, sets
    // the language.
    handOver("*BDE*SERVER NAME", QStringLiteral("servidor-do-host"), 1);
    handOver("*BDE*LANGUAGE", QStringLiteral("2"), 2);
    handOver("*BDE*language", QStringLiteral("3"), 3);
    // Watches from after construction, so the starting language is not counted. The two signals
    // expected at the end are the change from 1 to 2 and the one back to 1.
    QSignalSpy spy(module->siLangDispatcher_Main, &ui::LanguageDispatcher::activeLanguageChanged);

    EXPECT_EQ(module->AssumirSessao(&suite().connection()), 2);
    EXPECT_EQ(module->Database1->state(), Database::State::Bound);
    EXPECT_EQ(module->Database1->params().lines(),
              (QStringList{QStringLiteral("SERVER NAME=servidor-do-host"), QStringLiteral("LANGUAGE=2"),
                           QStringLiteral("language=3")}));
    EXPECT_FALSE(module->Database1->params().contains(QStringLiteral("DEFAULT COMPANY"))) << "defaults discarded";
    EXPECT_EQ(module->siLangDispatcher_Main->activeLanguage(), 2);
    // Queries through the alias run on the host's connection.
    EXPECT_EQ(data::EmpresaAtual(*module->Database1), 0);

    // Again without fresh rows: an empty list and Portuguese.
    EXPECT_EQ(module->AssumirSessao(&suite().connection()), 1);
    // The first call consumed the rows, so the second finds none. It still replaces the list
    // rather than keeping the old one, and a missing LANGUAGE means 1.
    EXPECT_TRUE(module->Database1->params().isEmpty());
    EXPECT_EQ(module->siLangDispatcher_Main->activeLanguage(), 1);
    ASSERT_EQ(spy.count(), 2);
    EXPECT_EQ(module->Database1->state(), Database::State::Bound);
}

TEST_P(DataModuleOnSuite, AFailingHandOverKeepsTheBindingTheListAndTheLanguage)
{
    handOver("*BDE*LANGUAGE", QStringLiteral("3"), 1);
    // Sets a state that differs from the defaults, language 3 and a one-line list, so that keeping
    // it can be told apart from being reset.
    ASSERT_EQ(module->AssumirSessao(&suite().connection()), 3);
    handOver("*BDE*LANGUAGE", QStringLiteral("2"), 1);
    // Removing korva_session makes the reading itself fail. The statement differs because it is a
    // view on PostgreSQL and a table on SQLite.
    suite().exec(GetParam() == TestBackend::PostgreSQL ? QStringLiteral("DROP VIEW korva.korva_session")
                                                       : QStringLiteral("DROP TABLE korva.korva_session"));
    EXPECT_THROW(module->AssumirSessao(&suite().connection()), sql::SqlError);
    EXPECT_EQ(module->Database1->state(), Database::State::Bound);
    EXPECT_EQ(module->Database1->params().lines(), QStringList{QStringLiteral("LANGUAGE=3")});
    EXPECT_EQ(module->siLangDispatcher_Main->activeLanguage(), 3);
}

// Each row reaches the parameter list as one (name, value) pair: a line
// break cannot add parameters, and a row that a line cannot hold, or that is
// larger than a parameter may be, is refused with the list and language kept.
TEST_P(DataModuleOnSuite, AHandOverRowIsOneParameterOrRefused)
{
    struct Case {
        const char* what;
        QString name;
        QString value;
        bool accepted;
    };
    // The limit is tested on both sides: kMaxValorEntrega characters pass and one more is refused.
    // A break is refused even at the very end of a value, while '=' is refused in a name but
    // accepted in a value, because a line is split at its first '='.
    const Case cases[] = {
        {"LF in a value", QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("sqlite:/x\nLANGUAGE=3"), false},
        {"CR in a value", QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("sqlite:/x\rLANGUAGE=2"), false},
        {"CR LF in a value", QStringLiteral("*BDE*USER NAME"), QStringLiteral("u\r\nPASSWORD=p"), false},
        {"a line break at the end", QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("7\n"), false},
        {"'=' in a name", QStringLiteral("*BDE*LANGUAGE=3"), QStringLiteral("x"), false},
        {"LF in a name", QStringLiteral("*BDE*X\nLANGUAGE"), QStringLiteral("3"), false},
        {"an empty name", QStringLiteral("*BDE*"), QStringLiteral("3"), false},
        {"a value one over the limit", QStringLiteral("*BDE*PASSWORD"), QString(data::kMaxValorEntrega + 1, QLatin1Char('p')), false},
        {"a value of 1 MB", QStringLiteral("*BDE*PASSWORD"), QString(1 << 20, QLatin1Char('p')), false},
        {"a value at the limit", QStringLiteral("*BDE*PASSWORD"), QString(data::kMaxValorEntrega, QLatin1Char('p')), true},
        {"'=' and blanks in a value", QStringLiteral("*BDE*PASSWORD"), QStringLiteral(" a=b\tc "), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.value.size() > data::kMaxValorEntrega && GetParam() == TestBackend::PostgreSQL)
            continue;   // the PostgreSQL column itself holds no more
        // A refused hand-over may leave its rows in place, so each case begins by emptying the
        // table and setting language 3 again as the state to be kept.
        suite().exec(QStringLiteral("delete from korva.korva_session"));
        handOver("*BDE*LANGUAGE", QStringLiteral("3"), 1);
        ASSERT_EQ(module->AssumirSessao(&suite().connection()), 3);
        // A valid row placed before the one under test. If the hand-over applied rows one at a
        // time, the language would already be 1 when the second row is refused; the checks below
        // expect 3.
        handOver("*BDE*LANGUAGE", QStringLiteral("1"), 1);
        suite().insert(QStringLiteral("korva.korva_session"),
                       {{QStringLiteral("name"), c.name}, {QStringLiteral("c_value"), c.value}, {QStringLiteral("n_value"), 2}});
        if (c.accepted) {
            EXPECT_EQ(module->AssumirSessao(&suite().connection()), 1);
            // Works on a copy, as remove changes the string it is called on and the cases are
            // const.
            const QString name = QString(c.name).remove(QStringLiteral("*BDE*"));
            EXPECT_EQ(module->Database1->params().lines(),
                      (QStringList{QStringLiteral("LANGUAGE=1"), name + QLatin1Char('=') + c.value}));
            // Reading it back by name proves that the value is not cut at a later '=' and that its
            // outer blanks survive.
            EXPECT_EQ(module->Database1->params().value(name), c.value);
            continue;
        }
        try {
            module->AssumirSessao(&suite().connection());
            ADD_FAILURE() << "accepted";
        } catch (const korva::OptionError& e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("a passagem de sessão foi recusada"))) << e.message().toStdString();
            // The refusal must not quote the row: these are fragments of the names and values used
            // in the cases, and a hand-over may carry a password.
            EXPECT_FALSE(e.message().contains(QStringLiteral("LANGUAGE=")) || e.message().contains(QStringLiteral("ppp"))
                         || e.message().contains(QStringLiteral("PASSWORD=")))
                << e.message().toStdString();
        }
        // The list and the language are those from before the attempt, with no trace of the valid
        // LANGUAGE=1 row.
        EXPECT_EQ(module->Database1->params().lines(), QStringList{QStringLiteral("LANGUAGE=3")});
        EXPECT_EQ(module->siLangDispatcher_Main->activeLanguage(), 3);
        EXPECT_EQ(module->Database1->state(), Database::State::Bound);
    }
}

TEST_P(DataModuleOnSuite, SelfConnectionPreparesRoleNlsAndCompany)
{
    // The company number is read with the default locale. In pt_BR the comma is the decimal mark,
    // so "12,0" is the whole number 12, while "12.5", a word, an empty value and a missing line
    // all fall back to company 1.
    QLocale::setDefault(QLocale(QStringLiteral("pt_BR")));
    const struct {
        const char* line;
        int company;
    } cases[] = {{"DEFAULT COMPANY=7", 7}, {"default company=12,0", 12}, {"DEFAULT COMPANY=12.5", 1},
                 {"DEFAULT COMPANY=matriz", 1}, {"DEFAULT COMPANY=", 1}, {nullptr, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line ? c.line : "(no DEFAULT COMPANY)");
        QStringList lines{QStringLiteral("SERVER NAME=") + suite().url()};
        if (c.line)
            lines << QString::fromUtf8(c.line);
        selfConnectWith(lines);
        // The first query through the database triggers the login and its preparation, so the
        // company is already set when this very query asks for it.
        EXPECT_EQ(data::EmpresaAtual(*module->Database1), c.company);
        EXPECT_EQ(module->Database1->state(), Database::State::SelfConnected);
        if (GetParam() == TestBackend::PostgreSQL) {
            // Role and date style are settings of a PostgreSQL session, hence checked on that
            // backend alone.
            sql::Query q(*module->Database1);
            q.setSql(QStringLiteral("select current_user as papel, current_setting('DateStyle') as estilo from dual"));
            const sql::DataSet ds = q.open();
            EXPECT_EQ(ds.text(0, QStringLiteral("papel")), QStringLiteral("korva_user"));
            EXPECT_EQ(ds.text(0, QStringLiteral("estilo")), QStringLiteral("ISO, DMY"));
        }
    }
    // The default locale belongs to the whole process and would otherwise reach the tests that run
    // after this one.
    QLocale::setDefault(QLocale::c());
    // The host's own session is another one: its company is untouched.
    EXPECT_TRUE(suite().scalar(QStringLiteral("select get_empresa() from dual")).isNull());
}

TEST_P(DataModuleOnSuite, AWrongRolePasswordFailsTheQueryNamesNoPasswordAndKeepsTheLogin)
{
    const QString wrong = QStringLiteral("WRONGPASSWORD0000000000000000");
    // Without this the assignment below would build the second module while the first still holds
    // the same alias.
    module.reset();
    DeploymentSettings s;
    s.serverName = suite().url();
    s.rolePassword = wrong;
    module = std::make_unique<TDataModule_Library>(nullptr, optionsWith(s, QDir::tempPath()));
    module->Database1->params().setValue(QStringLiteral("DEFAULT COMPANY"), QStringLiteral("5"));
    try {
        data::EmpresaAtual(*module->Database1);
        FAIL() << "a wrong role password must fail the query that logged in";
    } catch (const sql::SqlError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("Senha do papel KORVA_USER incorreta"))) << e.what();
        // The password must appear neither in the message shown nor in the text that came from the
        // database.
        EXPECT_FALSE(e.message().contains(wrong));
        EXPECT_FALSE(e.databaseText().contains(wrong));
    }
    // The login stays, without the remaining steps: no company was set.
    EXPECT_EQ(module->Database1->state(), Database::State::SelfConnected);
    // 0 means no company: neither the 5 asked for nor the fallback 1 was set, so the role step
    // comes before the company step. This second query runs on the login that was kept and does
    // not fail again.
    EXPECT_EQ(data::EmpresaAtual(*module->Database1), 0);
}

TEST_P(DataModuleOnSuite, SelfConnectionNeedsAServerAndARolePassword)
{
    // The list is replaced, so the server name from the settings is gone too. The failure is an
    // OptionError raised before any login, which leaves the database Unbound.
    selfConnectWith({QStringLiteral("USER NAME=x")});
    try {
        data::EmpresaAtual(*module->Database1);
        FAIL();
    } catch (const korva::OptionError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("SERVER NAME"))) << e.what();
    }
    EXPECT_EQ(module->Database1->state(), Database::State::Unbound);

    // Second half: the server is known but the settings hold no role password, and the message has
    // to name the missing setting.
    module.reset();
    DeploymentSettings s;
    s.serverName = suite().url();
    module = std::make_unique<TDataModule_Library>(nullptr, optionsWith(s, QDir::tempPath()));
    try {
        data::EmpresaAtual(*module->Database1);
        FAIL();
    } catch (const korva::OptionError& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("KORVA_ROLE_PASSWORD"))) << e.what();
    }
}

TEST_P(DataModuleOnSuite, SelfConnectionLogsInAsUserName)
{
    if (GetParam() == TestBackend::SQLite) {
        // SQLite has no logins: user and password do not apply.
        selfConnectWith({QStringLiteral("SERVER NAME=") + suite().url(), QStringLiteral("USER NAME=ninguem"),
                         QStringLiteral("PASSWORD=nada"), QStringLiteral("DEFAULT COMPANY=3")});
        EXPECT_EQ(data::EmpresaAtual(*module->Database1), 3);
        return;
    }
    // Roles belong to the whole PostgreSQL cluster and not to the scratch database, so the process
    // id keeps test runs side by side from sharing one. For the same reason the role is dropped by
    // hand at the end.
    const QString login = QStringLiteral("korva_login_%1").arg(QCoreApplication::applicationPid());
    suite().exec(QStringLiteral("DROP ROLE IF EXISTS %1").arg(login));
    // Membership in korva_user lets the new login switch to that role during the preparation.
    suite().exec(QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD 'irrelevante' IN ROLE korva_user").arg(login));
    // The server name without a user: USER NAME says who logs in.
    sql::DatabaseUrl url = sql::DatabaseUrl::parse(suite().url());
    // With the user taken out of the connection data, the login name can come from USER NAME.
    // conninfo() also shows that SERVER NAME takes this form besides the URL.
    url.pg.remove(QStringLiteral("user"));
    selfConnectWith({QStringLiteral("SERVER NAME=") + url.conninfo(), QStringLiteral("USER NAME=") + login,
                     QStringLiteral("DEFAULT COMPANY=3")});
    EXPECT_EQ(data::EmpresaAtual(*module->Database1), 3);
    sql::Query q(*module->Database1);
    q.setSql(QStringLiteral("select usuario_banco() as usuario, current_user as papel from dual"));
    const sql::DataSet ds = q.open();
    // Switching the role changes current_user but not the identity of the login, and
    // usuario_banco() must keep reporting the latter.
    EXPECT_EQ(ds.text(0, QStringLiteral("usuario")), login);
    EXPECT_EQ(ds.text(0, QStringLiteral("papel")), QStringLiteral("korva_user"));
    // Ends the session of the login before its role is dropped.
    module->Database1->close();
    suite().exec(QStringLiteral("DROP ROLE %1").arg(login));
}

TEST_P(DataModuleOnSuite, SetEmpresaMakesTheCompanyCurrent)
{
    // Bound to the host's connection, module and host share one session, so the company set
    // through the module is also what the host reads. With a self-connection the two are separate,
    // as tested above.
    module->Database1->bind(&suite().connection());
    module->SetEmpresa(4);
    EXPECT_EQ(data::EmpresaAtual(*module->Database1), 4);
    EXPECT_EQ(suite().scalar(QStringLiteral("select get_empresa() from dual")).toInt(), 4);
}

INSTANTIATE_TEST_SUITE_P(B, DataModuleOnSuite, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
