// The module's operations on a suite, through the static library.
#include <module/deferred_startup.h>
#include <module/modulo_materia_prima.h>
#include <data/query_helpers.h>
#include <platform/sql/sql_error.h>
#include <support/suite_fixture.h>

#include <QApplication>
#include <QSqlDriver>
#include <QTimer>
#include <sqlite3.h>
#include <platform/ui/message_presenter.h>
#include <tuple>
#include <QStringList>
#include <gtest/gtest.h>
#include <functional>
#include <memory>
#include <stdexcept>

using namespace korva;
using korva::module::DeferredStartup;
using korva::module::ModuloMateriaPrima;
using korva::module::OpcoesModulo;
using korva::sql::Database;
using korva::test::TestBackend;

namespace {

// Gives the module explicit default settings and a folder that does not exist, so checks such as
// DEFAULT COMPANY 1 and language 1 rest on defaults and not on what is installed on the machine.
OpcoesModulo opcoesTeste()
{
    OpcoesModulo o;
    o.dataModule.settings = data::DeploymentSettings{};
    o.dataModule.executableFolder = QStringLiteral("/nonexistent");
    return o;
}

class Modulo : public korva::test::SuiteTest {
protected:
    // Plays the host: the row goes in over the suite's own connection, so it belongs to that
    // session. DBSync sees it when it is given the same connection, and a separate login does not.
    void entregar(const QString& nome, const QString& valor, double ordem)
    {
        suite().insert(QStringLiteral("korva.korva_session"),
                       {{QStringLiteral("name"), nome}, {QStringLiteral("c_value"), valor}, {QStringLiteral("n_value"), ordem}});
    }
    // Reads over the suite's connection, the one entregar writes with. Sorting by name keeps the
    // comparison independent of the order in which rows were inserted or deleted.
    QStringList nomesNaSessao()
    {
        QStringList out;
        const sql::DataSet ds = suite().query(QStringLiteral("select name from korva.korva_session order by name"));
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.value(r, 0).toString();
        return out;
    }
};

TEST_P(Modulo, StartBlockMakesTheSharedObjectsAndStartsTheUnits)
{
    // Declared before the module because both lambdas hold a reference to it and the second one
    // runs as late as LibExit.
    QStringList log;
    // The unit must be recorded before the module is constructed: the constructor runs the start
    // functions, and the next check expects "+teste" right after it.
    DeferredStartup::instance().record(
        QStringLiteral("teste"), [&] { log << "+teste"; }, [&] { log << "-teste"; });
    ModuloMateriaPrima m(opcoesTeste());
    EXPECT_EQ(log, QStringList{"+teste"});
    EXPECT_TRUE(DeferredStartup::instance().initialized());

    // The shared dialogs: hidden, owned by the application object, oldest first.
    ASSERT_TRUE(m.F_PesquisaGlobal && m.F_PesquisaGlobal2 && m.F_PesquisaGlobal5 && m.F_Erro);
    // Compares the whole list, so an extra window, a missing one or a different creation order all
    // fail here.
    EXPECT_EQ(m.application().windows(), (QList<QWidget*>{m.F_PesquisaGlobal.data(), m.F_PesquisaGlobal2.data(),
                                                           m.F_PesquisaGlobal5.data(), m.F_Erro.data()}));
    for (QWidget* w : m.application().windows())
        EXPECT_FALSE(w->isVisible()) << qPrintable(w->objectName());
    ASSERT_TRUE(m.DataModule_Library);
    EXPECT_EQ(m.DataModule_Library->parent(), &m.application());
    // Construction alone makes no connection. The database object exists with its default
    // parameters and stays Unbound until DBSync or a first query.
    EXPECT_EQ(m.DataModule_Library->Database1->state(), Database::State::Unbound);
    EXPECT_EQ(m.DataModule_Library->Database1->params().value(QStringLiteral("DEFAULT COMPANY")), QStringLiteral("1"));
    EXPECT_EQ(m.DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
    // The error handler and the application window come with the first DBSync, so both are still
    // absent after construction.
    EXPECT_FALSE(m.application().hasErrorHandler());
    EXPECT_EQ(m.application().applicationWindow(), nullptr);
    EXPECT_EQ(m.formatoDataCurta(), QStringLiteral("dd/MM/yyyy"));

    m.LibExit();
    EXPECT_EQ(log, (QStringList{"+teste", "-teste"}));
}

TEST_P(Modulo, DBSyncTakesTheHandOverRowsAndTheLanguageASecondCallEmptiesTheList)
{
    ModuloMateriaPrima m(opcoesTeste());
    entregar(QStringLiteral("*BDE*SERVER NAME"), QStringLiteral("sqlite:/srv/korva"), 1);
    entregar(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2"), 2);
    // The marker stands at the end of this name instead of the start, so DBSync must neither read
    // the row as a parameter nor delete it.
    entregar(QStringLiteral("outra coisa *BDE*"), QStringLiteral("fica"), 3);

    m.DBSync(&suite().connection());
    Database& db = *m.DataModule_Library->Database1;
    EXPECT_EQ(db.state(), Database::State::Bound);
    // The "*BDE*" prefix is cut and the rest joined to the value: "*BDE*LANGUAGE" with "2" becomes
    // "LANGUAGE=2". The handed-over list replaces the old one instead of merging, so the default
    // DEFAULT COMPANY entry is gone, and the order is that of the hand-over, not alphabetical.
    EXPECT_EQ(db.params().lines(), (QStringList{"SERVER NAME=sqlite:/srv/korva", "LANGUAGE=2"}));
    EXPECT_EQ(m.DataModule_Library->siLangDispatcher_Main->activeLanguage(), 2);
    EXPECT_EQ(nomesNaSessao(), QStringList{"outra coisa *BDE*"});
    ASSERT_NE(m.application().applicationWindow(), nullptr);
    EXPECT_TRUE(m.application().hasErrorHandler());
    // Kept so that the end of the test can show that a second DBSync reuses this window instead of
    // making another.
    QWidget* janela = m.application().applicationWindow();

    // The rows were deleted by the first call: the list empties, Portuguese.
    m.DBSync(&suite().connection());
    EXPECT_EQ(db.state(), Database::State::Bound);
    EXPECT_TRUE(db.params().lines().isEmpty());
    EXPECT_EQ(m.DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_EQ(m.application().applicationWindow(), janela);
}

// Without a handle the hand-over rows are read over a login of the module's
// own, made from the parameter list it has and closed again afterwards.
class ModuloSemConexaoDoHost : public Modulo {
protected:
    // The password must equal the one in opcoes(), since the module logs in to this suite's
    // database by itself. Change both together.
    data::SuiteCreateOptions suiteOptions() const override
    {
        data::SuiteCreateOptions o;
        o.rolePassword = QStringLiteral("papel-de-teste");
        return o;
    }
    // Unlike opcoesTeste(), these settings name the running suite as server, which gives the
    // module's default parameter list enough to log in without a host connection.
    OpcoesModulo opcoes()
    {
        OpcoesModulo o = opcoesTeste();
        data::DeploymentSettings s;
        s.serverName = suite().url();
        s.rolePassword = QStringLiteral("papel-de-teste");
        o.dataModule.settings = s;
        return o;
    }
};

TEST_P(ModuloSemConexaoDoHost, ReadsOverItsOwnLoginClosesItAndKeepsTheListItLoggedInWith)
{
    ModuloMateriaPrima m(opcoes());
    Database& db = *m.DataModule_Library->Database1;
    // Taken before DBSync so that the list can be compared with what it was at login.
    const QStringList padrao = db.params().lines();
    // The host's rows live in the host's session: a login of the module's
    // own sees none of them and leaves them alone.
    entregar(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    m.DBSync(nullptr);
    EXPECT_EQ(db.state(), Database::State::Unbound);
    // Finding no rows has a different effect here than with a host connection: there the list is
    // emptied, here it stays, because it is what the next login is made from.
    EXPECT_EQ(db.params().lines(), padrao);
    EXPECT_EQ(m.DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
    EXPECT_EQ(nomesNaSessao(), QStringList{QStringLiteral("*BDE*LANGUAGE")});
    // The list still logs in: the next query connects by itself.
    EXPECT_NO_THROW(data::EmpresaAtual(db));
    // The query above opened the connection on demand, so the state tells the module's own login
    // (SelfConnected) from a host's connection (Bound).
    EXPECT_EQ(db.state(), Database::State::SelfConnected);
}

TEST_P(ModuloSemConexaoDoHost, ALoginThatFailsEndsTheCallAndKeepsTheListAndTheLanguage)
{
    // A list handed over by the host names no server: after the host's
    // connection is gone, the module cannot log in by itself.
    ModuloMateriaPrima m(opcoes());
    entregar(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("3"), 1);
    entregar(QStringLiteral("*BDE*DEFAULT COMPANY"), QStringLiteral("7"), 2);
    // This first call replaces the default list, server name included, with the two handed-over
    // entries. That is what makes the login in the next call impossible.
    m.DBSync(&suite().connection());
    Database& db = *m.DataModule_Library->Database1;
    ASSERT_EQ(db.state(), Database::State::Bound);

    try {
        m.DBSync(nullptr);
        // Reached only when no exception came. One of another type is not caught below and fails
        // the test by leaving it.
        ADD_FAILURE() << "DBSync without a handle logged in without a server";
    } catch (const korva::OptionError& e) {
        EXPECT_TRUE(e.message().contains(QLatin1String("SERVER NAME"))) << e.message().toStdString();
    }
    // The host's connection is let go even though the login that follows fails, so the database
    // does not stay Bound to it.
    EXPECT_EQ(db.state(), Database::State::Unbound);
    EXPECT_EQ(db.params().lines(), (QStringList{"LANGUAGE=3", "DEFAULT COMPANY=7"}));
    EXPECT_EQ(m.DataModule_Library->siLangDispatcher_Main->activeLanguage(), 3);
    // The host's connection is left as it was.
    EXPECT_TRUE(suite().connection().isOpen());
}

// GoogleTest does not pass instantiations on to derived fixtures, so this class needs its own
// besides the one for Modulo.
INSTANTIATE_TEST_SUITE_P(B, ModuloSemConexaoDoHost, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

TEST_P(Modulo, ALanguageThatIsNotANumberGivesPortuguese)
{
    ModuloMateriaPrima m(opcoesTeste());
    // A decimal comma makes the text no valid number. It is not cut to 2: the language falls back
    // to 1.
    entregar(QStringLiteral("*BDE*LANGUAGE"), QStringLiteral("2,5"), 1);
    m.DBSync(&suite().connection());
    EXPECT_EQ(m.DataModule_Library->siLangDispatcher_Main->activeLanguage(), 1);
}

TEST_P(Modulo, LibExitReleasesOnceASecondCallChangesNothing)
{
    int finalizacoes = 0;
    // The start function is left empty, so a unit may have only a finishing one. Counting the
    // runs, instead of setting a flag, shows whether a second LibExit would repeat it.
    DeferredStartup::instance().record(QStringLiteral("conta"), {}, [&] { ++finalizacoes; });
    // Held by pointer so that the test can unload the module at a chosen moment, while the suite
    // and its connection still exist.
    auto m = std::make_unique<ModuloMateriaPrima>(opcoesTeste());
    m->DBSync(&suite().connection());
    // A reference apart from the module's own: it turns null only when the object is destroyed,
    // while the module's member could also be null from being cleared.
    QPointer<QObject> dm = m->DataModule_Library.data();
    // Destroyed in creation order, each reference cleared before its object goes.
    QStringList ordem;
    const auto anotar = [&](QObject* o, std::function<bool()> referenciaLimpa) {
        // The name is copied when connecting, so the slot needs nothing from an object that is
        // already being destroyed. The list is held by reference and must outlive the module's
        // objects.
        QObject::connect(o, &QObject::destroyed, [&ordem, nome = o->objectName(), referenciaLimpa] {
            ordem << nome + (referenciaLimpa() ? QString() : QStringLiteral(" (referência ainda posta)"));
        });
    };
    anotar(m->F_PesquisaGlobal, [&] { return m->F_PesquisaGlobal.isNull(); });
    anotar(m->F_PesquisaGlobal2, [&] { return m->F_PesquisaGlobal2.isNull(); });
    anotar(m->F_PesquisaGlobal5, [&] { return m->F_PesquisaGlobal5.isNull(); });
    anotar(m->F_Erro, [&] { return m->F_Erro.isNull(); });
    anotar(m->DataModule_Library, [&] { return m->DataModule_Library.isNull(); });

    m->LibExit();
    EXPECT_EQ(ordem, (QStringList{"F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5", "F_Erro", "DataModule_Library"}));
    EXPECT_TRUE(m->application().windows().isEmpty());
    EXPECT_TRUE(dm.isNull());
    EXPECT_TRUE(m->DataModule_Library.isNull());
    EXPECT_EQ(finalizacoes, 1);
    EXPECT_FALSE(DeferredStartup::instance().initialized());
    // The database object can no longer be found by name either, so nothing can reach it through
    // the lookup after the data module is gone.
    EXPECT_EQ(Database::find(QStringLiteral("Data_Base")), nullptr);

    EXPECT_NO_THROW(m->LibExit());
    EXPECT_EQ(finalizacoes, 1);
    // After LibExit the host calls nothing else; a DBSync says why it fails.
    EXPECT_THROW(m->DBSync(&suite().connection()), std::runtime_error);
    // Unloading after LibExit destroys the rest without touching what went.
    m.reset();
    EXPECT_TRUE(suite().connection().isOpen());
}

INSTANTIATE_TEST_SUITE_P(B, Modulo, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace

// ---- the clock check of a modal opening, with a fixed server clock and a
// test clock for the local computer

// A case of the clock check (a type of its own: the fixture below is not file-local).
struct CasoRelogioModal {
    // Ends up in the test's name, so it may hold only letters and digits and must differ between
    // cases.
    const char* nome;
    qint64 diferencaSegundos;  // server minus local
    bool abre;
};

namespace {

// SQLite calls a plain function that cannot capture anything, so the clock text is kept in this
// static, shared by the whole process. fixarServidor sets it anew for each test.
QByteArray& relogioServidorSqlite()
{
    static QByteArray texto;
    return texto;
}

void relogioFixo(sqlite3_context* ctx, int, sqlite3_value**)
{
    // Length -1 reads up to the terminating zero, and SQLITE_TRANSIENT makes SQLite copy the text,
    // so a later change of the static cannot alter a result already returned.
    sqlite3_result_text(ctx, relogioServidorSqlite().constData(), -1, SQLITE_TRANSIENT);
}

} // namespace

class ClockCheck : public ::testing::TestWithParam<std::tuple<TestBackend, CasoRelogioModal>> {
protected:
    // The skip returns before the suite is built; GoogleTest then does not run the test body, so
    // no test sees a null suite_.
    void SetUp() override
    {
        if (!korva::test::backendAvailable(std::get<0>(GetParam())))
            GTEST_SKIP() << "no PostgreSQL test cluster";
        suite_ = std::make_unique<korva::test::SuiteFixture>(std::get<0>(GetParam()));
    }
    // The database server's clock reads `quando` from now on.
    void fixarServidor(const QDateTime& quando)
    {
        const QString texto = quando.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
        if (std::get<0>(GetParam()) == TestBackend::SQLite) {
            relogioServidorSqlite() = texto.toUtf8();
            // The driver's variant holds a sqlite3*, and data() points at that pointer, hence the
            // extra dereference below.
            const QVariant h = suite_->connection().driver()->handle();
            sqlite3* db = *static_cast<sqlite3* const*>(h.data());
            // The function is registered on this connection only, so the module must be bound to
            // the suite's connection to read the fixed clock.
            ASSERT_EQ(sqlite3_create_function_v2(db, "data_hora_servidor", 0, SQLITE_UTF8, nullptr, relogioFixo,
                                                 nullptr, nullptr, nullptr),
                      SQLITE_OK);
            return;
        }
        suite_->exec(QStringLiteral("CREATE SCHEMA IF NOT EXISTS relogio_teste"));
        suite_->exec(QStringLiteral("CREATE OR REPLACE FUNCTION relogio_teste.data_hora_servidor() RETURNS timestamp "
                                    "LANGUAGE sql AS $$ SELECT timestamp '%1' $$")
                         .arg(texto));
        // Puts the test schema first in the search path, so an unqualified data_hora_servidor()
        // resolves to the fixed one. The last argument, false, makes the setting last for the
        // session instead of one transaction.
        suite_->exec(QStringLiteral(
            "SELECT set_config('search_path', 'relogio_teste,' || current_setting('search_path'), false)"));
    }
    std::unique_ptr<korva::test::SuiteFixture> suite_;
};

TEST_P(ClockCheck, OpensWithinAnEighthOfADayOnlyAndTheWindowNeverOutlivesTheCall)
{
    const CasoRelogioModal& c = std::get<1>(GetParam());
    // Noon leaves room on both sides: three hours either way gives 15:00 or 09:00 on the same day.
    // An eighth of a day is 10800 seconds; that difference still opens the window, and 10801 does
    // not.
    const QDateTime local(QDate(2026, 3, 10), QTime(12, 0, 0));
    fixarServidor(local.addSecs(c.diferencaSegundos));

    OpcoesModulo o = opcoesTeste();
    o.relogioLocal = [local] { return local; };
    ModuloMateriaPrima m(o);
    // Records messages so the test can read them afterwards; the test shares ownership with the
    // application object.
    auto presenter = std::make_shared<ui::ScriptedMessagePresenter>();
    m.application().setMessagePresenter(presenter);
    m.DBSync(&suite_->connection());

    bool mostrada = false;
    // A modal opening does not return until its window closes, so the closing has to come from a
    // timer that fires in the modal event loop. It repeats because the window may not be up at the
    // first tick; without it the call would never return.
    QTimer fechar;
    fechar.setInterval(20);
    QObject::connect(&fechar, &QTimer::timeout, [&] {
        // The name check keeps another modal window from being taken for the one under test.
        if (QWidget* w = QApplication::activeModalWidget(); w && w->objectName() == QStringLiteral("F_RReportingMateriaPrima")) {
            mostrada = true;
            w->close();
        }
    });
    fechar.start();
    m.Ex_F_RReportingMateriaPrima(true);
    fechar.stop();

    EXPECT_EQ(mostrada, c.abre);
    if (c.abre) {
        EXPECT_TRUE(presenter->shown().isEmpty());
    } else {
        ASSERT_EQ(presenter->shown().size(), 1);
        EXPECT_EQ(presenter->shown()[0].text, QStringLiteral("Data/hora do servidor é muito diferente do computador local."));
        EXPECT_EQ(presenter->shown()[0].kind, ui::MessageKind::Warning);
    }
    // Destroyed before the call returned, either way.
    EXPECT_TRUE(m.F_RReportingMateriaPrima.isNull());
    m.LibExit();
}

TEST_P(ClockCheck, AModelessWindowOpensWhateverTheClocks)
{
    const CasoRelogioModal& c = std::get<1>(GetParam());
    const QDateTime local(QDate(2026, 3, 10), QTime(12, 0, 0));
    // Three days more put every case far outside the limit: even three hours behind becomes 259200
    // - 10800 = 248400 seconds. A modal opening would be refused for each of them.
    fixarServidor(local.addSecs(c.diferencaSegundos + 86400 * 3));
    OpcoesModulo o = opcoesTeste();
    o.relogioLocal = [local] { return local; };
    ModuloMateriaPrima m(o);
    m.DBSync(&suite_->connection());
    m.Ex_F_RReportingMateriaPrima(false);
    // The second opening overwrites the module's reference, so the first window is tracked
    // separately to show that it lives on beside the new one.
    QPointer<QWidget> primeira = m.F_RReportingMateriaPrima.data();
    m.Ex_F_RReportingMateriaPrima(false);
    ASSERT_TRUE(primeira && m.F_RReportingMateriaPrima);
    EXPECT_NE(primeira.data(), m.F_RReportingMateriaPrima.data());
    EXPECT_TRUE(primeira->isVisible());
    // Closing hides it; it stays with the application object until unload.
    primeira->close();
    EXPECT_FALSE(primeira.isNull());
    EXPECT_FALSE(primeira->isVisible());
    m.LibExit();
}

// Every backend runs with all four cases, which bracket the limit from both sides: exactly three
// hours opens, one second more does not.
INSTANTIATE_TEST_SUITE_P(
    B, ClockCheck,
    ::testing::Combine(::testing::ValuesIn(korva::test::allBackends()),
                       ::testing::Values(CasoRelogioModal{"TresHorasAFrente", 3 * 3600, true},
                                         CasoRelogioModal{"TresHorasAtras", -3 * 3600, true},
                                         CasoRelogioModal{"UmSegundoAlemAFrente", 3 * 3600 + 1, false},
                                         CasoRelogioModal{"UmSegundoAlemAtras", -3 * 3600 - 1, false})),
    [](const auto& info) {
        // Backend and case name together make each test name unique, which GoogleTest requires.
        return korva::test::backendName(std::get<0>(info.param)) + std::get<1>(info.param).nome;
    });
