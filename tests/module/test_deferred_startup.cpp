/*
 * Checks the ordering and failure rules of DeferredStartup, then the tolerance of relogiosConferem
 * between a server clock and a local one. The startup tests record units through a small fixture
 * whose actions append to a shared log, so the log gives the exact order in which starts and
 * finalisations ran. They clear it between phases to look at one phase at a time. The clock check
 * is a single parameterised test fed by a table of time pairs.
 */
#include <module/deferred_startup.h>
#include <module/relogio.h>

#include <QStringList>
#include <gtest/gtest.h>
#include <stdexcept>

using korva::module::DeferredStartup;

namespace {

// A registry whose units write "+name" when started and "-name" when finalised.
struct Registro {
    DeferredStartup r;
    QStringList log;
    void unidade(const QString& nome, bool falhaInicio = false, bool falhaFim = false)
    {
        // Both actions capture this, so a Registro must stay at its address for as long as r may
        // run them. The name and flags are copied into the lambdas.
        r.record(
            nome,
            [this, nome, falhaInicio] {
                // Throws before logging, so a failed start leaves no "+" entry.
                if (falhaInicio)
                    throw std::runtime_error("início");
                log << QLatin1Char('+') + nome;
            },
            [this, nome, falhaFim] {
                // Logs before throwing, so a failing finalisation still shows that it ran.
                log << QLatin1Char('-') + nome;
                if (falhaFim)
                    throw std::runtime_error(("fim " + nome).toStdString());
            });
    }
};

TEST(DeferredStartup, NothingRunsWhileRecordingStartsInOrderFinalisesInReverse)
{
    Registro t;
    t.unidade("a");
    t.unidade("b");
    t.unidade("c");
    EXPECT_TRUE(t.log.isEmpty());
    EXPECT_EQ(t.r.pendingUnits(), (QStringList{"a", "b", "c"}));
    EXPECT_FALSE(t.r.initialized());

    t.r.initialize();
    EXPECT_EQ(t.log, (QStringList{"+a", "+b", "+c"}));
    EXPECT_TRUE(t.r.pendingUnits().isEmpty());
    EXPECT_TRUE(t.r.initialized());

    t.log.clear();
    t.r.finalize();
    EXPECT_EQ(t.log, (QStringList{"-c", "-b", "-a"}));
    EXPECT_FALSE(t.r.initialized());
    EXPECT_TRUE(t.r.startedUnits().isEmpty());

    // A second finalisation, and one without a start, change nothing.
    t.log.clear();
    t.r.finalize();
    EXPECT_TRUE(t.log.isEmpty());
    Registro nunca;
    nunca.unidade("x");
    nunca.r.finalize();
    EXPECT_TRUE(nunca.log.isEmpty());
    EXPECT_EQ(nunca.r.pendingUnits(), QStringList{"x"});
}

TEST(DeferredStartup, AUnitRecordedAfterTheStartStartsAtOnceAndIsFinalisedFirst)
{
    Registro t;
    t.unidade("a");
    t.r.initialize();
    // No second initialize() follows: record() itself has to run the start action, and the unit
    // joins the end of the started order.
    t.unidade("tarde");
    EXPECT_EQ(t.log, (QStringList{"+a", "+tarde"}));
    t.log.clear();
    t.r.finalize();
    EXPECT_EQ(t.log, (QStringList{"-tarde", "-a"}));
}

TEST(DeferredStartup, AFailingStartLeavesTheEarlierUnitsStartedAndTheRestRecorded)
{
    Registro t;
    t.unidade("a");
    t.unidade("b", /*falhaInicio*/ true);
    t.unidade("c");
    EXPECT_THROW(t.r.initialize(), std::runtime_error);
    EXPECT_EQ(t.log, QStringList{"+a"});
    EXPECT_EQ(t.r.startedUnits(), QStringList{"a"});
    // The unit that threw stays pending along with the one never reached, in the recorded order.
    EXPECT_EQ(t.r.pendingUnits(), (QStringList{"b", "c"}));
}

TEST(DeferredStartup, EveryFinalisationRunsAndTheFirstFailureIsRaisedOnce)
{
    Registro t;
    t.unidade("a");
    t.unidade("b", false, /*falhaFim*/ true);
    t.unidade("c", false, /*falhaFim*/ true);
    t.r.initialize();
    t.log.clear();
    try {
        t.r.finalize();
        FAIL() << "no error raised";
    } catch (const std::runtime_error& e) {
        // Finalisation runs backwards, so c fails before b; the later "fim b" is not the one
        // raised.
        EXPECT_STREQ(e.what(), "fim c");
    }
    EXPECT_EQ(t.log, (QStringList{"-c", "-b", "-a"}));
    t.log.clear();
    EXPECT_NO_THROW(t.r.finalize());
    EXPECT_TRUE(t.log.isEmpty());
}

// ---- the clock check

struct CasoRelogio {
    // Becomes the suffix of the test's name, so it must be unique in the table and hold only
    // letters, digits or underscores.
    const char* nome;
    QDateTime servidor;
    QDateTime local;
    bool confere;
};

class Relogio : public ::testing::TestWithParam<CasoRelogio> {};

TEST_P(Relogio, ToleratesExactlyAnEighthOfADay)
{
    const CasoRelogio& c = GetParam();
    // An eighth of a day is 3 h, or 10800 s. The limit itself still agrees, in either direction,
    // and one millisecond more does not.
    EXPECT_EQ(korva::module::relogiosConferem(c.servidor, c.local), c.confere);
}

const QDateTime kLocal(QDate(2026, 3, 10), QTime(12, 0, 0), Qt::UTC);
// Adding 3 h gives 01:30 on the next day; comparing times of day alone would see 21 h and refuse a
// pair that agrees.
const QDateTime kPertoMeiaNoite(QDate(2026, 3, 10), QTime(22, 30, 0), Qt::UTC);

INSTANTIATE_TEST_SUITE_P(
    Casos, Relogio,
    ::testing::Values(
        CasoRelogio{"Iguais", kLocal, kLocal, true},
        CasoRelogio{"ServidorTresHorasAFrente", kLocal.addSecs(3 * 3600), kLocal, true},
        CasoRelogio{"ServidorTresHorasAtras", kLocal.addSecs(-3 * 3600), kLocal, true},
        CasoRelogio{"ServidorUmSegundoAlemAFrente", kLocal.addSecs(3 * 3600 + 1), kLocal, false},
        CasoRelogio{"ServidorUmSegundoAlemAtras", kLocal.addSecs(-3 * 3600 - 1), kLocal, false},
        CasoRelogio{"UmMilissegundoAlem", kLocal.addMSecs(3 * 3600 * 1000 + 1), kLocal, false},
        // Over midnight: the day counts, not only the time of day.
        CasoRelogio{"ServidorNoDiaSeguinteDentro", kPertoMeiaNoite.addSecs(3 * 3600), kPertoMeiaNoite, true},
        CasoRelogio{"ServidorNoDiaSeguinteFora", kPertoMeiaNoite.addSecs(3 * 3600 + 1), kPertoMeiaNoite, false},
        CasoRelogio{"MesmaHoraOutroDia", kLocal.addDays(1), kLocal, false}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
