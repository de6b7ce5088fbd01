// korva-report data: the report's data sets as JSON, for a hand-built suite on both backends.
#include <support/fixture_materia_prima.h>
#include "cli_runner.h"

#include <support/suite_fixture.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using korva::test::CliRun;

// Puts the data subcommand in front and passes the arguments on untouched. Nothing is filled in,
// not even --db, so a test can leave an option out or garble it.
CliRun korvaReportData(const QStringList& args)
{
    return korva::test::korvaReport(QStringList{QStringLiteral("data")} + args);
}

// Each test runs against the suite of the current backend, whose address comes from suite().url().
class DataCommand : public korva::test::MateriaPrimaSuiteTest {
protected:
    // Runs data against the suite and returns the JSON object it printed. The checks are EXPECT,
    // because gtest's ASSERT macros cannot be used in a function that returns a value; after a
    // failed run or unreadable JSON the caller gets an empty object and its own checks fail too.
    QJsonObject rodar(const QStringList& args)
    {
        const CliRun s = korvaReportData(QStringList{QStringLiteral("--db"), suite().url()} + args);
        EXPECT_EQ(s.status, 0) << s.err.toStdString();
        QJsonParseError erro;
        const QJsonDocument doc = QJsonDocument::fromJson(s.out, &erro);
        EXPECT_EQ(erro.error, QJsonParseError::NoError) << erro.errorString().toStdString();
        return doc.object();
    }
};

TEST_P(DataCommand, SummaryStyleWritesTheDefaultRangesAndPrintsEveryDataSet)
{
    const QJsonObject o = rodar({"--style", "summary", "--company", "1", "--from", "2026-03-01", "--to", "2026-03-31",
                                 "--json"});
    // QJsonObject::keys() comes back sorted, so the expected names stand in alphabetical order,
    // whatever order the program wrote them in.
    EXPECT_EQ(o.keys(), (QStringList{"Q_Abate", "Q_Compras", "Q_Relatorio", "Q_ResumoPorPrazoPagamento"}));
    EXPECT_EQ(o.value("Q_Relatorio").toArray().at(0).toObject().value("P_EMPRESA").toString(),
              QStringLiteral("1 - Frigorifico Alfa"));
    const QJsonArray abate = o.value("Q_Abate").toArray();
    ASSERT_EQ(abate.size(), 5);
    EXPECT_EQ(abate.at(0).toObject().value("VALOR_TOTAL").toDouble(), 79946.34);
    EXPECT_TRUE(abate.at(4).toObject().value("PESO_VIVO").isNull());
    EXPECT_EQ(o.value("Q_Compras").toArray().size(), 2);
    const QJsonArray resumo = o.value("Q_ResumoPorPrazoPagamento").toArray();
    ASSERT_EQ(resumo.size(), 5);
    QList<double> percentuais;
    for (const QJsonValue& v : resumo)
        percentuais << v.toObject().value("PERCENTUAL_RESUMO").toDouble();
    // The order counts as well as the figures, which add up to 100 (9 + 16 + 0 + 21 + 54). The
    // third range has no share and must still be listed with 0.
    EXPECT_EQ(percentuais, (QList<double>{9, 16, 0, 21, 54}));
    EXPECT_EQ(resumo.at(4).toObject().value("DESCRICAO").toString(), QStringLiteral("Acima de 28 Dias"));
    // Read through the suite's own connection once the program has ended: one stored row for each
    // of the five ranges in the summary above.
    EXPECT_EQ(suite().scalar("SELECT COUNT(*) FROM korva_pec.param_reporting_materiaprima").toInt(), 5);
}

TEST_P(DataCommand, AnalyticStyleAppliesItsFilters)
{
    // The state goes in as lower-case sp and must still find its rows.
    const QJsonObject o = rodar({"--style", "analytic", "--company", "1", "--from", "2026-03-01", "--to",
                                 "2026-03-31", "--state", "sp", "--species", "12", "--json"});
    EXPECT_EQ(o.keys(), QStringList{"Q_Analitico"});
    const QJsonArray linhas = o.value("Q_Analitico").toArray();
    ASSERT_EQ(linhas.size(), 3);
    EXPECT_EQ(linhas.at(0).toObject().value("DATA").toString(), QStringLiteral("2026-03-10T00:00:00"));
    EXPECT_EQ(linhas.at(0).toObject().value("NOTA").toDouble(), 1.0);
    EXPECT_EQ(linhas.at(2).toObject().value("CODIGO_PRODUTO").toString(), QStringLiteral("701"));
    EXPECT_EQ(linhas.at(2).toObject().value("QUEBRA").toString(), QStringLiteral("COMPRAS"));
}

TEST_P(DataCommand, BadArgumentsExitWithTwoAndOneLine)
{
    const QString db = suite().url();
    // Valid except that --style is missing; a case adds the style and its one fault. Cases that
    // change or drop something already in this list are written out in full.
    const QStringList base = {"--db", db, "--company", "1", "--from", "2026-03-01", "--to", "2026-03-31", "--json"};
    // Among the dates, 2026-02-30 has the right form but is no day of the calendar, 01/03/2026 is
    // a real day in the wrong form, and 2026-03-02 to 2026-03-01 are valid days in the wrong
    // order.
    const std::vector<QStringList> casos = {
        base + QStringList{"--style", "grafico"},
        QStringList{"--db", db, "--style", "summary", "--from", "2026-03-01", "--to", "2026-03-31", "--json"},
        QStringList{"--db", db, "--style", "summary", "--company", "1", "--from", "2026-02-30", "--to", "2026-03-31", "--json"},
        QStringList{"--db", db, "--style", "summary", "--company", "1", "--from", "01/03/2026", "--to", "2026-03-31", "--json"},
        QStringList{"--db", db, "--style", "summary", "--company", "1", "--from", "2026-03-02", "--to", "2026-03-01", "--json"},
        QStringList{"--db", db, "--style", "summary", "--company", "-1", "--from", "2026-03-01", "--to", "2026-03-31", "--json"},
        QStringList{"--db", db, "--style", "summary", "--company", "1", "--from", "2026-03-01", "--to", "2026-03-31"},
        base + QStringList{"--style", "summary", "--supplier", "101"},
        base + QStringList{"--style", "analytic", "--state", "S'P"},
        base + QStringList{"--style", "analytic", "--city", "x"},
    };
    for (const QStringList& args : casos) {
        SCOPED_TRACE(args.join(' ').toStdString());
        const CliRun s = korvaReportData(args);
        EXPECT_EQ(s.status, 2) << s.err.toStdString();
        // Counted on the raw text, so a second line from anywhere, a library's warning included,
        // fails the case.
        EXPECT_EQ(s.err.count('\n'), 1) << s.err.toStdString();
        EXPECT_TRUE(s.out.isEmpty());
    }
}

// render and data read the report options with the same rules and say the
// same thing about them (checked before any database is opened).
TEST(ReportCommandOptions, RenderAndDataRefuseTheSameOptionsWithTheSameMessage)
{
    QTemporaryDir dir;
    // The folder nenhuma is never created, so a command that tried the database before checking
    // its options would fail for another reason and with another message.
    const QStringList base = {"--db", "sqlite:" + dir.filePath("nenhuma"), "--from", "2026-03-01", "--to", "2026-03-31"};
    const struct {
        const char* name;
        QStringList args;
        // Null stands for the message about reversed dates, which is filled in below.
        const char* message;
    } cases[] = {
        {"filter with the summary style", {"--style", "summary", "--company", "1", "--city", "5"},
         "--city vale só para --style analytic"},
        {"code beyond the limit", {"--style", "analytic", "--company", "2147483648"},
         "--company deve ser um número inteiro entre 0 e 2147483647"},
        {"negative code", {"--style", "analytic", "--company", "1", "--product", "-1"},
         "--product deve ser um número inteiro entre 0 e 2147483647"},
        {"state after upper-casing", {"--style", "analytic", "--company", "1", "--state", "s1"},
         "--state deve ser a sigla de um estado (ou E para todos): S1"},
        {"last date before the first", {"--style", "summary", "--company", "1", "--to", "2026-02-28"}, nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QStringList args = base;
        // A case with its own --to gets a base without one, so that the option is not given twice.
        if (c.args.contains(QStringLiteral("--to"))) {
            args = QStringList{"--db", base[1], "--from", "2026-03-01"};
        }
        args += c.args;
        // Apart from the subcommand, the two command lines differ just in the output option:
        // --json for data, --pdf for render.
        const CliRun data = korvaReportData(args + QStringList{"--json"});
        const CliRun render = korva::test::korvaReport(QStringList{"render"} + args + QStringList{"--pdf", dir.filePath("x.pdf")});
        ASSERT_EQ(data.status, 2) << data.err.toStdString();
        ASSERT_EQ(render.status, 2) << render.err.toStdString();
        // Cuts away what may differ between the commands: the text up to the first ": " and the
        // usage hint from " (uso:" on. Later colons stay, so "korva-report data: --state deve ser
        // ...: S1 (uso: ..." keeps its ": S1".
        const QString semPrefixoData = data.err.section(QStringLiteral(": "), 1).section(QStringLiteral(" (uso:"), 0, 0);
        const QString semPrefixoRender = render.err.section(QStringLiteral(": "), 1).section(QStringLiteral(" (uso:"), 0, 0);
        EXPECT_EQ(semPrefixoData, semPrefixoRender);
        const QString esperado = c.message ? QString::fromUtf8(c.message)
                                           : QStringLiteral("Data Inicial não pode ser maior que a Data Final!");
        EXPECT_EQ(semPrefixoData, esperado) << data.err.toStdString();
    }
}

// Repeats the TEST_P cases for each backend. The plain TEST above stays outside, since it needs no
// suite.
INSTANTIATE_TEST_SUITE_P(B, DataCommand, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
