// korva-report export as a program, on the hand-built suite on both backends:
// the workbook read back by openpyxl, exit statuses and messages, and a file
// written whole or not at all.
#include <support/fixture_materia_prima.h>
#include "cli_runner.h"
#include "report_command_test.h"

#include <platform/xlsx/xlsx_readback.h>
#include <support/suite_fixture.h>

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using korva::test::CliRun;
using korva::test::linhasDeErro;
using korva::test::cellOf;
using korva::test::readWorkbook;
using korva::test::sheetOf;

CliRun korvaReportExport(const QStringList& args)
{
    return korva::test::korvaReport(QStringList{QStringLiteral("export")} + args,
                                    QProcessEnvironment::systemEnvironment());
}

class ExportCommand : public korva::test::ReportCommandTest {};

TEST_P(ExportCommand, AnalyticWorkbookHasThePrintedColumnsTyped)
{
    const QString xlsx = arquivo("analitico.xlsx");
    const CliRun s = korvaReportExport(base("analytic") + QStringList{"--xlsx", xlsx});
    ASSERT_EQ(s.status, 0) << s.err.toStdString();
    EXPECT_TRUE(s.outText().contains(xlsx)) << s.outText().toStdString();
    EXPECT_TRUE(s.outText().contains(QStringLiteral("(6 linhas"))) << s.outText().toStdString();
    EXPECT_TRUE(linhasDeErro(s.err).isEmpty()) << s.err.toStdString();

    const QJsonObject f = sheetOf(readWorkbook(xlsx), 0);
    EXPECT_EQ(f.value("name").toString(), QStringLiteral("Relatório"));
    EXPECT_EQ(f.value("freeze").toString(), QStringLiteral("A2"));
    EXPECT_EQ(f.value("autofilter").toString(), QStringLiteral("A1:W7"));
    EXPECT_EQ(cellOf(f, "A1").at(0).toString(), QStringLiteral("Seção"));
    EXPECT_EQ(cellOf(f, "T1").at(0).toString(), QStringLiteral("Custo Total"));
    EXPECT_EQ(cellOf(f, "A5").at(0).toString(), QStringLiteral("MACHOS ABATIDOS"));
    EXPECT_EQ(cellOf(f, "B2").at(1).toString(), QStringLiteral("d"));
    EXPECT_EQ(cellOf(f, "B2").at(0).toString(), QStringLiteral("2026-03-10T00:00:00"));
    // Each line's total cost (worked out by hand for the fixture).
    const std::pair<const char*, double> totais[] = {{"T2", 79946.34}, {"T3", 18336.0}, {"T4", 29393.66}, {"T6", 2500.0}};
    for (const auto& [ref, valor] : totais) {
        const QJsonArray c = cellOf(f, QString::fromLatin1(ref));
        ASSERT_EQ(c.at(1).toString(), QStringLiteral("n")) << ref;
        EXPECT_NEAR(c.at(0).toDouble(), valor, 1e-9) << ref;
        EXPECT_EQ(c.at(2).toString(), QStringLiteral("#,##0.00;-#,##0.00")) << ref;
    }
    EXPECT_EQ(arquivos(), QStringList{"analitico.xlsx"}) << "no temporary file left behind";
}

TEST_P(ExportCommand, SummaryWorkbookHasASheetPerSectionAndTheChart)
{
    const QString xlsx = arquivo("sintetico.xlsx");
    const CliRun s = korvaReportExport(base("summary") + QStringList{"--xlsx", xlsx});
    ASSERT_EQ(s.status, 0) << s.err.toStdString();
    const QJsonObject livro = readWorkbook(xlsx);
    const QJsonArray folhas = livro.value("sheets").toArray();
    ASSERT_EQ(folhas.size(), 3);
    EXPECT_EQ(sheetOf(livro, 0).value("name").toString(), QStringLiteral("Abate"));
    EXPECT_EQ(sheetOf(livro, 1).value("name").toString(), QStringLiteral("Compras"));
    const QJsonObject resumo = sheetOf(livro, 2);
    EXPECT_EQ(resumo.value("name").toString(), QStringLiteral("Resumo por Prazo"));
    EXPECT_EQ(resumo.value("charts").toInt(), 1);
    // The five default ranges were written first (the table was empty).
    EXPECT_EQ(cellOf(resumo, "A2").at(0).toString(), QStringLiteral("À Vista"));
    EXPECT_EQ(cellOf(resumo, "A6").at(0).toString(), QStringLiteral("Acima de 28 Dias"));
    double abate = 0, compras = 0;
    for (int r = 2; r <= 6; ++r) {
        abate += cellOf(resumo, QStringLiteral("B%1").arg(r)).at(0).toDouble();
        compras += cellOf(resumo, QStringLiteral("D%1").arg(r)).at(0).toDouble();
    }
    EXPECT_NEAR(abate, 203084.0, 1e-6);
    EXPECT_NEAR(compras, 5400.0, 1e-6);
}

TEST_P(ExportCommand, EmptyPeriod)
{
    const CliRun sintetico =
        korvaReportExport(base("summary", "2025-01-01", "2025-01-31") + QStringList{"--xlsx", arquivo("s.xlsx")});
    EXPECT_EQ(sintetico.status, 1);
    EXPECT_EQ(linhasDeErro(sintetico.err),
              QStringList{"korva-report export: Não Existem Dados para o Período Informado!"});
    EXPECT_TRUE(arquivos().isEmpty()) << arquivos().join(' ').toStdString();

    const CliRun analitico =
        korvaReportExport(base("analytic", "2025-01-01", "2025-01-31") + QStringList{"--xlsx", arquivo("a.xlsx")});
    EXPECT_EQ(analitico.status, 0) << analitico.err.toStdString();
    const QJsonObject f = sheetOf(readWorkbook(arquivo("a.xlsx")), 0);
    EXPECT_EQ(f.value("cells").toObject().size(), 23) << "the header row alone";
}

TEST_P(ExportCommand, BadArgumentsExitWithTwoAndFailuresWithOneLeavingTheOldFile)
{
    const QString xlsx = arquivo("x.xlsx");
    const QStringList casos[] = {
        base("sideways") + QStringList{"--xlsx", xlsx},
        base("summary", "2026-03-31", "2026-03-01") + QStringList{"--xlsx", xlsx},
        base("summary"),
        base("summary") + QStringList{"--supplier", "101", "--xlsx", xlsx},
        base("analytic") + QStringList{"--state", "S1", "--xlsx", xlsx},
        base("summary") + QStringList{"--xlsx", dir.path()},
    };
    for (const QStringList& args : casos) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun s = korvaReportExport(args);
        EXPECT_EQ(s.status, 2) << s.err.toStdString();
        EXPECT_EQ(linhasDeErro(s.err).size(), 1) << s.err.toStdString();
    }
    EXPECT_TRUE(arquivos().isEmpty());

    // A file already there stays as it was when the run fails.
    {
        QFile antigo(xlsx);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
    }
    const CliRun empresa = korvaReportExport({"--db", suite().url(), "--style", "summary", "--company", "77", "--from",
                                              "2026-03-01", "--to", "2026-03-31", "--xlsx", xlsx});
    EXPECT_EQ(empresa.status, 1);
    EXPECT_TRUE(empresa.err.contains(QStringLiteral("77"))) << empresa.err.toStdString();
    const CliRun pasta = korvaReportExport(base("analytic") + QStringList{"--xlsx", dir.filePath("nao/existe.xlsx")});
    EXPECT_EQ(pasta.status, 1) << pasta.err.toStdString();
    ASSERT_EQ(linhasDeErro(pasta.err).size(), 1) << pasta.err.toStdString();
    EXPECT_TRUE(linhasDeErro(pasta.err).front().contains(QStringLiteral("existe.xlsx")));
    QFile antigo(xlsx);
    ASSERT_TRUE(antigo.open(QIODevice::ReadOnly));
    EXPECT_EQ(antigo.readAll(), QByteArray("antigo"));
    EXPECT_EQ(arquivos(), QStringList{"x.xlsx"});
}

INSTANTIATE_TEST_SUITE_P(B, ExportCommand, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
