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
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>

namespace {

using korva::test::CliRun;
using korva::test::pipeInto;
using korva::test::Pipeline;
using korva::test::linhasDeErro;
using korva::test::cellOf;
using korva::test::readWorkbook;
using korva::test::sheetOf;

// Prefixes the export subcommand and adds nothing else; the database, style, company and dates
// come from base() or from the test itself.
CliRun korvaReportExport(const QStringList& args)
{
    return korva::test::korvaReport(QStringList{QStringLiteral("export")} + args,
                                    QProcessEnvironment::systemEnvironment());
}

// Takes arquivo(), arquivos() and base() from the shared fixture: paths in the test's folder, the
// names of the files now in it, and the usual report options.
class ExportCommand : public korva::test::ReportCommandTest {};

TEST_P(ExportCommand, AnalyticWorkbookHasThePrintedColumnsTyped)
{
    const QString xlsx = arquivo("analitico.xlsx");
    const CliRun s = korvaReportExport(base("analytic") + QStringList{"--xlsx", xlsx});
    ASSERT_EQ(s.status, 0) << s.err.toStdString();
    EXPECT_TRUE(s.outText().contains(xlsx)) << s.outText().toStdString();
    // Six data rows under the header, which is why the autofilter below ends at row 7.
    EXPECT_TRUE(s.outText().contains(QStringLiteral("(6 linhas"))) << s.outText().toStdString();
    EXPECT_TRUE(linhasDeErro(s.err).isEmpty()) << s.err.toStdString();

    // Sheets are counted from 0, and sheet 0 is the printed header, so the table is sheet 1.
    const QJsonObject f = sheetOf(readWorkbook(xlsx), 1);
    EXPECT_EQ(f.value("name").toString(), QStringLiteral("Relatório"));
    EXPECT_EQ(f.value("freeze").toString(), QStringLiteral("A2"));
    EXPECT_EQ(f.value("autofilter").toString(), QStringLiteral("A1:W7"));
    // A cell is read back as an array: its value or formula text at 0, its type at 1 (d for a
    // date, n for a number, f for a formula) and its number format at 2. Formula cells also have
    // the stored result at 3 and the result worked out by the reader at 4.
    EXPECT_EQ(cellOf(f, "A1").at(0).toString(), QStringLiteral("Seção"));
    EXPECT_EQ(cellOf(f, "T1").at(0).toString(), QStringLiteral("Custo Total"));
    // The section name is repeated on its rows. Rows 2 and 3 are the females, 4 and 5 the males, 6
    // and 7 the purchases.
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
    // The whole folder is compared, so a leftover under any name would show.
    EXPECT_EQ(arquivos(), QStringList{"analitico.xlsx"}) << "no temporary file left behind";
}

TEST_P(ExportCommand, SummaryWorkbookHasASheetPerSectionAndTheChart)
{
    const QString xlsx = arquivo("sintetico.xlsx");
    const CliRun s = korvaReportExport(base("summary") + QStringList{"--xlsx", xlsx});
    ASSERT_EQ(s.status, 0) << s.err.toStdString();
    const QJsonObject livro = readWorkbook(xlsx);
    const QJsonArray folhas = livro.value("sheets").toArray();
    // Four sheets: the header and one for each of the three sections.
    ASSERT_EQ(folhas.size(), 4);
    EXPECT_EQ(sheetOf(livro, 0).value("name").toString(), QStringLiteral("Cabeçalho"));
    EXPECT_EQ(sheetOf(livro, 1).value("name").toString(), QStringLiteral("Abate"));
    EXPECT_EQ(sheetOf(livro, 2).value("name").toString(), QStringLiteral("Compras"));
    const QJsonObject resumo = sheetOf(livro, 3);
    EXPECT_EQ(resumo.value("name").toString(), QStringLiteral("Resumo por Prazo"));
    // The chart sits on the payment terms sheet, beside the ranges it is drawn from.
    EXPECT_EQ(resumo.value("charts").toInt(), 1);
    // The five default ranges were written first (the table was empty).
    EXPECT_EQ(cellOf(resumo, "A2").at(0).toString(), QStringLiteral("À Vista"));
    EXPECT_EQ(cellOf(resumo, "A6").at(0).toString(), QStringLiteral("Acima de 28 Dias"));
    double abate = 0, compras = 0;
    // Rows 2 to 6 are the five ranges, with slaughter in column B and purchases in D. Reading on
    // to row 8 would count everything twice, because the totals stand there.
    for (int r = 2; r <= 6; ++r) {
        abate += cellOf(resumo, QStringLiteral("B%1").arg(r)).at(0).toDouble();
        compras += cellOf(resumo, QStringLiteral("D%1").arg(r)).at(0).toDouble();
    }
    EXPECT_NEAR(abate, 203084.0, 1e-6);
    EXPECT_NEAR(compras, 5400.0, 1e-6);
}

// The printed header leads the workbook: a first sheet with the layout's
// title, the report code and each caption beside what it shows, and the same
// in the document's properties; the tables stay on row 1 of their sheets.
TEST_P(ExportCommand, WorkbookOpensWithThePrintedHeader)
{
    // One export and the header it must produce.
    struct Caso {
        const char* nome;
        QStringList args;
        const char* titulo;
        // Caption and value pairs in the order printed. The position gives the sheet row, so the
        // order matters.
        std::vector<std::pair<const char*, const char*>> textos;
        // Name of the sheet right after the header.
        const char* tabela;
    };
    const Caso casos[] = {
        {"analytic, one supplier and state",
         base("analytic") + QStringList{"--supplier", "101", "--state", "SP"},
         "Relatório Analítico (Abate / Matéria Prima)",
         {{"Empresa:", "(01) - Frigorifico Alfa"},
          {"Período:", "01/03/2026 a 31/03/2026"},
          {"Fornecedor:", "Ana Pecuarista"},
          {"Município:", "<Todos>"},
          {"UF:", "SP"},
          {"Espécie:", "<Todas>"},
          {"Produto:", "<Todos>"}},
         "Relatório"},
        {"summary",
         base("summary", "2026-03-10", "2026-03-31"),
         "Reporting Matéria-Prima",
         {{"Empresa:", "1 - Frigorifico Alfa"}, {"Período:", "10/03/2026 a 31/03/2026"}},
         "Abate"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both cases use the same file name, so the second export also has to replace a workbook
        // that is already there.
        const QString xlsx = arquivo("cabecalho.xlsx");
        const CliRun s = korvaReportExport(c.args + QStringList{"--xlsx", xlsx});
        ASSERT_EQ(s.status, 0) << s.err.toStdString();
        const QJsonObject livro = readWorkbook(xlsx);
        const QJsonObject cabecalho = sheetOf(livro, 0);
        EXPECT_EQ(cabecalho.value("name").toString(), QStringLiteral("Cabeçalho"));
        EXPECT_EQ(cellOf(cabecalho, "A1").at(0).toString(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(cellOf(cabecalho, "A2").at(0).toString(), QStringLiteral("ABT010"));
        QStringList linhas;
        // The title is in row 1, the code in row 2, and the captions begin in row 4. With the
        // seven analytic captions r ends at 11, so the last used row must be 10; with the two of
        // the summary it ends at 6 and the last is 5.
        int r = 4;
        for (const auto& [legenda, valor] : c.textos) {
            EXPECT_EQ(cellOf(cabecalho, QStringLiteral("A%1").arg(r)).at(0).toString(), QString::fromUtf8(legenda)) << r;
            EXPECT_EQ(cellOf(cabecalho, QStringLiteral("B%1").arg(r)).at(0).toString(), QString::fromUtf8(valor)) << r;
            // Rebuilds the caption lines for the properties, where the subject joins them with ";
            // " and the description with line breaks.
            linhas << QString::fromUtf8(legenda) + QLatin1Char(' ') + QString::fromUtf8(valor);
            ++r;
        }
        EXPECT_EQ(cabecalho.value("max_row").toInt(), r - 1) << "nothing after the captions";
        const QJsonObject propriedades = livro.value("properties").toObject();
        EXPECT_EQ(propriedades.value("title").toString(), QString::fromUtf8(c.titulo));
        EXPECT_EQ(propriedades.value("subject").toString(), linhas.join(QStringLiteral("; ")));
        EXPECT_EQ(propriedades.value("description").toString(), linhas.join(QLatin1Char('\n')));
        EXPECT_EQ(propriedades.value("keywords").toString(), QStringLiteral("ABT010"));
        const QJsonObject tabela = sheetOf(livro, 1);
        EXPECT_EQ(tabela.value("name").toString(), QString::fromUtf8(c.tabela));
        EXPECT_EQ(tabela.value("freeze").toString(), QStringLiteral("A2"));
        EXPECT_TRUE(tabela.value("autofilter").toString().startsWith(QStringLiteral("A1:")));
    }
}

TEST_P(ExportCommand, EmptyPeriod)
{
    // For a period without data the summary is refused with status 1 and writes no file, while the
    // analytic style succeeds with an empty table.
    const CliRun sintetico =
        korvaReportExport(base("summary", "2025-01-01", "2025-01-31") + QStringList{"--xlsx", arquivo("s.xlsx")});
    EXPECT_EQ(sintetico.status, 1);
    EXPECT_EQ(linhasDeErro(sintetico.err),
              QStringList{"korva-report export: Não Existem Dados para o Período Informado!"});
    // Has to come before the analytic run, which leaves a.xlsx in the same folder.
    EXPECT_TRUE(arquivos().isEmpty()) << arquivos().join(' ').toStdString();

    const CliRun analitico =
        korvaReportExport(base("analytic", "2025-01-01", "2025-01-31") + QStringList{"--xlsx", arquivo("a.xlsx")});
    EXPECT_EQ(analitico.status, 0) << analitico.err.toStdString();
    const QJsonObject livro = readWorkbook(arquivo("a.xlsx"));
    const QJsonObject f = sheetOf(livro, 1);
    // Columns A to W make 23 cells, so this also shows that no total rows are written when there
    // is nothing to add up.
    EXPECT_EQ(f.value("cells").toObject().size(), 23) << "the header row alone";
    // The period is the second caption, and captions start in row 4, hence B5.
    EXPECT_EQ(cellOf(sheetOf(livro, 0), "B5").at(0).toString(), QStringLiteral("01/01/2025 a 31/01/2025"));
}

TEST_P(ExportCommand, BadArgumentsExitWithTwoAndFailuresWithOneLeavingTheOldFile)
{
    const QString xlsx = arquivo("x.xlsx");
    // In order: an unknown style, dates the wrong way round, no --xlsx, a filter the summary does
    // not take, a state with a digit, and an existing folder as the target. That last one counts
    // as a bad argument, unlike the missing folder further down, which ends with 1.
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
        // The block closes the file, so its bytes are on disk before the next run starts.
        QFile antigo(xlsx);
        ASSERT_TRUE(antigo.open(QIODevice::WriteOnly));
        antigo.write("antigo");
    }
    // Well-formed options for a company the suite does not have: the failure comes while the
    // report is prepared, so the status is 1 and not 2. Of the two failing runs below, this is the
    // one aimed at the old file.
    const CliRun empresa = korvaReportExport({"--db", suite().url(), "--style", "summary", "--company", "77", "--from",
                                              "2026-03-01", "--to", "2026-03-31", "--xlsx", xlsx});
    EXPECT_EQ(empresa.status, 1);
    EXPECT_TRUE(empresa.err.contains(QStringLiteral("77"))) << empresa.err.toStdString();
    // The folder nao does not exist and must not be created; the list of files at the end would
    // show it if the export left anything beside x.xlsx.
    const CliRun pasta = korvaReportExport(base("analytic") + QStringList{"--xlsx", dir.filePath("nao/existe.xlsx")});
    EXPECT_EQ(pasta.status, 1) << pasta.err.toStdString();
    // Stops the test before front() is called on an empty list.
    ASSERT_EQ(linhasDeErro(pasta.err).size(), 1) << pasta.err.toStdString();
    EXPECT_TRUE(linhasDeErro(pasta.err).front().contains(QStringLiteral("existe.xlsx")));
    QFile antigo(xlsx);
    ASSERT_TRUE(antigo.open(QIODevice::ReadOnly));
    EXPECT_EQ(antigo.readAll(), QByteArray("antigo"));
    EXPECT_EQ(arquivos(), QStringList{"x.xlsx"});
}

// The text of a PDF as pdftotext lays it out, one string a line.
QStringList linhasDoPdf(const QString& pdf)
{
    // The -layout option keeps the columns of a printed line on one line of text, which
    // linhaComFiguras() relies on; the final "-" sends the text to standard output. If pdftotext
    // cannot be started, the result is a single empty line, and the search for figures fails
    // instead of passing unseen.
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'));
}

// A figure as the layouts print it in pt_BR for the cell's number format.
QString impresso(double v, const QString& formato)
{
    // The longer format is tried first because "#,##0.00" is also the beginning of "#,##0.000".
    // With "#,##0.00;-#,##0.00" the value 79946.34 becomes 79.946,34; a format matching neither
    // gives no decimals.
    const int casas = formato.startsWith(QLatin1String("#,##0.000")) ? 3 : formato.startsWith(QLatin1String("#,##0.00")) ? 2 : 0;
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', casas);
}

// Whether one printed line holds every figure, left to right.
bool linhaComFiguras(const QStringList& linhas, const QStringList& figuras)
{
    for (const QString& linha : linhas) {
        // The next search starts where the last figure ended. That enforces the order from left to
        // right, and a figure expected twice must be printed twice.
        qsizetype de = 0;
        bool todas = true;
        for (const QString& f : figuras) {
            // A whole figure, not the tail of a longer one.
            const QRegularExpression re(QStringLiteral("(?<![0-9.,])%1(?![.,]?[0-9])").arg(QRegularExpression::escape(f)));
            // The guards on either side refuse part of a number: 5,00 is not found in 15,00, nor
            // 18 in 18.336,00.
            const QRegularExpressionMatch m = re.match(linha, de);
            if (!m.hasMatch()) {
                todas = false;
                break;
            }
            de = m.capturedEnd();
        }
        // All the figures must be on this one line; matches on earlier lines are not carried over.
        if (todas)
            return true;
    }
    return false;
}

// The totals below each table are formulas whose stored result is what they
// give over the rows (worked out by openpyxl's reader of the test), and each
// total row holds the figures of one printed total line of the PDF that
// korva-report render makes of the same parameters, left to right.
TEST_P(ExportCommand, TotalsAreFormulasGivingThePrintedFigures)
{
    // A sheet whose totals are compared with the printed report.
    struct Folha {
        const char* nome;
        // Left empty, the position of the total rows is not checked, though there must still be at
        // least one.
        std::vector<int> linhasTotais;    // sheet rows from 1: sections, then the grand total
        // Column letters separated by spaces. Their stored results are checked all the same; they
        // are just not looked for in the PDF.
        const char* naoImpressas;         // columns the printed line does not show
    };
    struct Caso {
        const char* nome;
        QStringList args;
        std::vector<Folha> folhas;
        std::vector<std::pair<const char*, const char*>> formulas;   // a few formula texts, by cell
    };
    // The totals start two rows below the last data row: data to row 7 puts them at 9, data to row
    // 5 at 7, data to row 6 at 8. SUBTOTAL with 109 adds and with 103 counts the filled cells,
    // both leaving out hidden rows. The grand total runs over the data rows, H2:H7 or T2:T7, and
    // not over the section totals, and the quotients return 0 when their divisor is 0.
    const Caso casos[] = {
        {"analytic: three sections, each boundary",
         base("analytic"),
         {{"Relatório", {9, 10, 11, 12}, ""}},
         {{"H9", "=SUBTOTAL(109,H2:H3)"},
          {"H10", "=SUBTOTAL(109,H4:H5)"},
          {"T11", "=SUBTOTAL(109,T6:T7)"},
          {"T12", "=SUBTOTAL(109,T2:T7)"},
          {"L9", "=IF(SUBTOTAL(103,A2:A3)=0,0,SUBTOTAL(109,L2:L3)/SUBTOTAL(103,A2:A3))"},
          {"U10", "=IF(H10=0,0,ROUND((N10+Q10+S10)/H10,2))"},
          {"V12", "=IF(I12=0,0,ROUND((N12+Q12+S12)/(I12/15),2))"},
          {"W11", "=IF(I11=0,0,ROUND((N11+Q11+S11)/I11,2))"},
          {"M9", "=IF(H9=0,0,I9/H9/15)"}}},
        {"analytic: the species filter leaves no females",
         base("analytic") + QStringList{"--species", "12"},
         {{"Relatório", {7, 8, 9}, ""}},
         {{"A7", "MACHOS ABATIDOS"}, {"A8", "COMPRAS"}, {"A9", "Total"}, {"N9", "=SUBTOTAL(109,N2:N5)"}}},
        {"summary: slaughter by sex, purchases, payment terms",
         base("summary"),
         {{"Abate", {}, "Q"}, {"Compras", {}, ""}, {"Resumo por Prazo", {8}, ""}},
         {{"B8", "=SUBTOTAL(109,B2:B6)"}, {"G8", "=SUBTOTAL(109,G2:G6)"}}},
    };
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both programs run under the Brazilian locale, the one impresso() formats with.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        const QString pdf = arquivo("totais.pdf"), xlsx = arquivo("totais.xlsx");
        // The same parameters go to render and to export, so the PDF serves as the reference for
        // the workbook.
        const CliRun render = korva::test::korvaReport(QStringList{"render"} + c.args + QStringList{"--pdf", pdf}, env);
        ASSERT_EQ(render.status, 0) << render.err.toStdString();
        const CliRun exportar = korva::test::korvaReport(QStringList{"export"} + c.args + QStringList{"--xlsx", xlsx}, env);
        ASSERT_EQ(exportar.status, 0) << exportar.err.toStdString();
        const QStringList impressas = linhasDoPdf(pdf);
        const QJsonObject livro = readWorkbook(xlsx);
        for (const Folha& f : c.folhas) {
            SCOPED_TRACE(f.nome);
            const QJsonObject folha = korva::test::sheetNamed(livro, QString::fromUtf8(f.nome));
            const QJsonObject celulas = folha.value("cells").toObject();
            // The total rows: every row holding a formula.
            std::map<int, std::vector<std::pair<QString, QJsonArray>>> totais;
            // Groups the formula cells by row. The map is ordered by row number, so its keys can
            // be compared directly with the expected list.
            for (auto it = celulas.begin(); it != celulas.end(); ++it) {
                const QJsonArray cel = it.value().toArray();
                if (cel.at(1).toString() != QLatin1String("f"))
                    continue;
                const QString ref = it.key();
                // Splits the reference at its first digit: T12 gives row 12.
                const int linha = ref.mid(ref.indexOf(QRegularExpression(QStringLiteral("[0-9]")))).toInt();
                totais[linha].push_back({ref, cel});
            }
            // Without this a sheet that had lost its formulas would pass, as the loop below would
            // have nothing to check.
            ASSERT_FALSE(totais.empty());
            if (!f.linhasTotais.empty()) {
                std::vector<int> linhas;
                for (const auto& [linha, _] : totais)
                    linhas.push_back(linha);
                EXPECT_EQ(linhas, f.linhasTotais);
            }
            for (auto& [linha, cels] : totais) {
                SCOPED_TRACE(linha);
                // Puts the cells of a row in sheet order. Within one row a shorter reference has
                // fewer column letters, so Z9 sorts before AA9, which plain text order would
                // reverse. The figures are searched for in this order.
                std::sort(cels.begin(), cels.end(), [](const auto& a, const auto& b) {
                    return a.first.size() != b.first.size() ? a.first.size() < b.first.size() : a.first < b.first;
                });
                QStringList figuras;
                for (const auto& [ref, cel] : cels) {
                    EXPECT_TRUE(cel.at(0).toString().contains(QLatin1String("SUBTOTAL")) || cel.at(0).toString().startsWith(QLatin1String("=IF(")))
                        << ref.toStdString() << " " << cel.at(0).toString().toStdString();
                    // A missing result would read as 0 and could agree with a total that really is
                    // 0, so its presence is checked first.
                    ASSERT_TRUE(cel.at(3).isDouble()) << ref.toStdString() << ": a stored result";
                    // Compares the result the export stored with the one the reader works out from
                    // the rows, so a formula over the wrong range shows up even when the stored
                    // figure is right.
                    EXPECT_NEAR(cel.at(3).toDouble(), cel.at(4).toDouble(), 1e-6) << ref.toStdString();
                    if (!QString::fromLatin1(f.naoImpressas).split(QLatin1Char(' '), Qt::SkipEmptyParts)
                             .contains(ref.left(ref.indexOf(QRegularExpression(QStringLiteral("[0-9]"))))))
                        figuras << impresso(cel.at(3).toDouble(), cel.at(2).toString());
                }
                // One printed line must hold the whole row, so figures that are right but belong
                // to another section's total do not pass.
                EXPECT_TRUE(linhaComFiguras(impressas, figuras))
                    << figuras.join(QLatin1String("  ")).toStdString() << "\n" << impressas.join(QLatin1Char('\n')).toStdString();
            }
        }
        // The cases name a cell but no sheet, so the text may be on any sheet of the workbook. The
        // captions of the total rows are checked the same way, such as A7 with MACHOS ABATIDOS.
        for (const auto& [ref, texto] : c.formulas) {
            bool achou = false;
            for (const QJsonValue& folha : livro.value("sheets").toArray()) {
                const QJsonArray cel = cellOf(folha.toObject(), QString::fromLatin1(ref));
                if (!cel.isEmpty() && cel.at(0).toString() == QString::fromUtf8(texto))
                    achou = true;
            }
            EXPECT_TRUE(achou) << ref << " " << texto;
        }
    }
}

// A row hidden by the autofilter leaves the totals over it, as SUBTOTAL
// does: the last row of one section and the first of the next.
TEST_P(ExportCommand, TotalsFollowTheAutofilter)
{
    const QString xlsx = arquivo("filtro.xlsx");
    const CliRun s = korvaReportExport(base("analytic") + QStringList{"--xlsx", xlsx});
    ASSERT_EQ(s.status, 0) << s.err.toStdString();
    const QJsonObject todas = korva::test::sheetNamed(readWorkbook(xlsx), QStringLiteral("Relatório"));
    // The same file read a second time, with rows 3 and 4 taken as hidden: the end of the females
    // (2 to 3) and the start of the males (4 to 5).
    const QJsonObject filtrada = korva::test::sheetNamed(readWorkbook(xlsx, {3, 4}), QStringLiteral("Relatório"));
    // For a formula cell position 0 holds its text, so valor suits the data rows and calculado the
    // totals.
    const auto valor = [](const QJsonObject& f, const QString& ref) { return cellOf(f, ref).at(0).toDouble(); };
    const auto calculado = [](const QJsonObject& f, const QString& ref) { return cellOf(f, ref).at(4).toDouble(); };
    struct Caso {
        const char* total;
        const char* coluna;
        std::vector<int> linhasVisiveis;
        // Whether hiding the two rows must alter this total.
        bool muda;
    };
    // For T9 the full total is 79946.34 + 18336.00 = 98282.34. With row 3 hidden just the 79946.34
    // of row 2 is left.
    const Caso casos[] = {
        {"9", "T", {2}, true},           // females without their last row
        {"10", "T", {5}, true},          // males without their first
        {"11", "T", {6, 7}, false},      // purchases untouched
        {"12", "T", {2, 5, 6, 7}, true},
        {"12", "H", {2, 5, 6, 7}, true},
    };
    for (const Caso& c : casos) {
        const QString ref = QString::fromLatin1(c.coluna) + QString::fromLatin1(c.total);
        SCOPED_TRACE(ref.toStdString());
        double soma = 0;
        // Adds the visible rows from the unfiltered reading, so the expected sum does not depend
        // on how the reader treats hidden rows.
        for (int l : c.linhasVisiveis)
            soma += valor(todas, QString::fromLatin1(c.coluna) + QString::number(l));
        EXPECT_NEAR(calculado(filtrada, ref), soma, 1e-6);
        // Guards against a test that proves nothing: if the hidden rows were ignored, the first
        // comparison could blame the wrong thing, while here the total would plainly not have
        // moved. The purchases must stay exactly equal.
        EXPECT_EQ(calculado(filtrada, ref) != calculado(todas, ref), c.muda);
    }
    // The weighted cost per head of the visible rows, not a mean of the rows' figures.
    double custo = 0, cabecas = 0;
    // Cost is the sum of columns N, Q and S, and heads are column H, both over the visible rows.
    // The two ways differ: 10 heads costing 1000 and 1 head costing 200 have a mean of 150 per
    // row, but 1200 / 11 = 109.09 per head.
    for (int l : {2, 5, 6, 7}) {
        for (const char* col : {"N", "Q", "S"})
            custo += valor(todas, QString::fromLatin1(col) + QString::number(l));
        cabecas += valor(todas, QStringLiteral("H%1").arg(l));
    }
    // Rounded to two decimals like the ROUND(..., 2) in the sheet's own cost formulas; without it
    // the tolerance of 1e-9 would not hold.
    EXPECT_NEAR(calculado(filtrada, QStringLiteral("U12")), std::round(custo / cabecas * 100) / 100, 1e-9);
}

// openpyxl reading the workbook from its standard input: the sheets' names and
// the first cell of the second sheet.
const char kOpenpyxlFromStdin[] =
    "/usr/bin/python3 -c 'import io, sys, openpyxl; "
    "wb = openpyxl.load_workbook(io.BytesIO(sys.stdin.buffer.read())); "
    "print(\"|\".join(wb.sheetnames)); print(wb.worksheets[1][\"A1\"].value)'";

TEST_P(ExportCommand, DashWritesTheWorkbookToStandardOutputAndNothingWhenTheRunFails)
{
    // Runs with the test's folder as its working folder, so a file wrongly named "-" would turn up
    // in arquivos() below.
    const Pipeline analitico = pipeInto(QStringList{"export"} + base("analytic") + QStringList{"--xlsx", "-"}, kOpenpyxlFromStdin, dir.path());
    EXPECT_EQ(analitico.status, 0) << analitico.err.toStdString();
    // An exact match, so a message mixed into standard output would be noticed: the reader has to
    // find a whole workbook and nothing that spoils it.
    EXPECT_EQ(analitico.out, QByteArray("Cabeçalho|Relatório\nSeção\n"));
    // The closing message goes to standard error here, since standard output carries the workbook.
    EXPECT_TRUE(analitico.err.contains(QStringLiteral("gravada na saída padrão (6 linhas"))) << analitico.err.toStdString();
    // The form with an equals sign must mean the same as the separate "-".
    const Pipeline sintetico = pipeInto(QStringList{"export"} + base("summary") + QStringList{"--xlsx=-"}, kOpenpyxlFromStdin, dir.path());
    EXPECT_EQ(sintetico.status, 0) << sintetico.err.toStdString();
    EXPECT_TRUE(sintetico.out.startsWith("Cabeçalho|Abate|Compras|Resumo por Prazo\n")) << sintetico.out.toStdString();
    // No file named "-" was made in the working folder.
    EXPECT_TRUE(arquivos().isEmpty()) << arquivos().join(' ').toStdString();

    // Failed runs: not one byte reaches the reader.
    const QStringList falhas[] = {
        {"export", "--db", suite().url(), "--style", "summary", "--company", "77", "--from", "2026-03-01", "--to",
         "2026-03-31", "--xlsx", "-"},
        QStringList{"export"} + base("summary", "2025-01-01", "2025-01-31") + QStringList{"--xlsx", "-"},
    };
    for (const QStringList& args : falhas) {
        SCOPED_TRACE(args.join(' ').toStdString());
        // For empty input od -c prints just the final offset, 0000000. A single byte would add a
        // line, so the comparison below proves that nothing was sent.
        const Pipeline f = pipeInto(args, QStringLiteral("od -c"), dir.path());
        EXPECT_TRUE(f.err.contains(QStringLiteral("status 1 0"))) << f.err.toStdString();
        EXPECT_EQ(f.out, QByteArray("0000000\n")) << f.out.toStdString();
        EXPECT_EQ(linhasDeErro(f.err).size(), 1) << f.err.toStdString();
    }
    EXPECT_TRUE(arquivos().isEmpty());
}

// Texts the suite's users paste into names: control characters (a word
// processor's manual line break is char 11), quotes, markup, a long name and
// characters outside the BMP. Cells keep them (libxlsxwriter's own escape);
// the document's properties show U+FFFD for what XML cannot carry.
TEST_P(ExportCommand, HostileCompanyNamesGiveAWorkbookThatOpens)
{
    // 116 characters in all; the ending Fim shows whether the name was cut.
    const QString longo = QStringLiteral("Frigorífico ") + QString(100, QLatin1Char('L')) + QStringLiteral(" Fim");
    const struct {
        const char* what;
        QString nome;
        // The name as the document's properties must show it. It differs from nome just where a
        // control character is not allowed in XML, which is why the tab stays. The look-alike
        // _x000B_ must come back as those seven characters and not turn into char 11.
        QString nasPropriedades;
    } casos[] = {
        {"char 11", QStringLiteral("FRIGORIFICO\x0BKORVA"), QStringLiteral("FRIGORIFICO\uFFFDKORVA")},
        {"char 7 and char 31", QStringLiteral("Sino\x07 e\x1F Fim"), QStringLiteral("Sino\uFFFD e\uFFFD Fim")},
        {"char 1 first", QStringLiteral("\x01Inicio"), QStringLiteral("\uFFFDInicio")},
        {"tab", QStringLiteral("Com\tTab"), QStringLiteral("Com\tTab")},
        {"quotes and markup", QStringLiteral("O'Brien \"&\" <Cia> ]]>"), QStringLiteral("O'Brien \"&\" <Cia> ]]>")},
        {"an escape look-alike", QStringLiteral("Frigo _x000B_ Texto"), QStringLiteral("Frigo _x000B_ Texto")},
        {"outside the BMP", QStringLiteral("Boi \U0001F402 Gordo \U00020BB7"), QStringLiteral("Boi \U0001F402 Gordo \U00020BB7")},
        {"long", longo, longo},
    };
    for (const auto& c : casos) {
        SCOPED_TRACE(c.what);
        // Changes the name in the suite itself, so the program reads it from the database as it
        // would a user's. Binding the value lets quotes and control characters through without any
        // escaping in the SQL text.
        QSqlQuery q(suite().connection());
        ASSERT_TRUE(q.prepare(QStringLiteral("UPDATE korva_fis.empresa SET razao_social = :nome WHERE codigo_empresa = 1")));
        q.bindValue(QStringLiteral(":nome"), c.nome);
        ASSERT_TRUE(q.exec()) << q.lastError().text().toStdString();
        // Both styles are tried because they put different text before the name.
        for (const char* estilo : {"analytic", "summary"}) {
            SCOPED_TRACE(estilo);
            const QString xlsx = arquivo("hostil.xlsx");
            const CliRun s = korvaReportExport(base(estilo) + QStringList{"--xlsx", xlsx});
            ASSERT_EQ(s.status, 0) << s.err.toStdString();
            const QJsonObject livro = readWorkbook(xlsx);   // throws when openpyxl cannot open it
            // B4 is the value beside the first caption, the company.
            const QString celula = cellOf(sheetOf(livro, 0), "B4").at(0).toString();
            EXPECT_TRUE(celula.endsWith(QStringLiteral(" - ") + c.nome)) << celula.toStdString();
            const QString assunto = livro.value("properties").toObject().value("subject").toString();
            // The part before the name is taken from the cell, so one check serves both styles.
            // For the summary with char 11 the subject must start with "Empresa: 1 - FRIGORIFICO",
            // then U+FFFD, then "KORVA; ".
            EXPECT_TRUE(assunto.startsWith(QStringLiteral("Empresa: ") + celula.left(celula.size() - c.nome.size())
                                           + c.nasPropriedades + QStringLiteral("; ")))
                << assunto.toStdString();
            // A second opinion from LibreOffice where it is installed; elsewhere the check is
            // skipped and openpyxl alone decides.
            if (!QStandardPaths::findExecutable(QStringLiteral("soffice")).isEmpty()) {
                QProcess lo;
                lo.start(QStringLiteral("soffice"), {QStringLiteral("--headless"), QStringLiteral("--convert-to"),
                                                     QStringLiteral("csv"), QStringLiteral("--outdir"), dir.path(), xlsx});
                lo.waitForFinished(120000);
                // The converted file takes the workbook's base name, so its presence is the sign
                // that the workbook was opened.
                EXPECT_TRUE(QFile::exists(arquivo("hostil.csv"))) << lo.readAllStandardError().toStdString();
                // Left in place, it would make the next round's check pass even if that conversion
                // failed.
                QFile::remove(arquivo("hostil.csv"));
            }
            // Each round starts without a workbook, so none can be mistaken for the output of the
            // next run.
            QFile::remove(xlsx);
        }
    }
}

// Runs the export tests once for each backend, with BackendParamName() supplying the suffix of the
// test names.
INSTANTIATE_TEST_SUITE_P(B, ExportCommand, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
