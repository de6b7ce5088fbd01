// korva-report render as a program, on a hand-built suite on both backends:
// exit statuses, messages, and a PDF written whole or not at all.
#include <support/fixture_materia_prima.h>
#include "cli_runner.h"
#include "report_command_test.h"

#include <support/suite_fixture.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using korva::test::CliRun;
using korva::test::pipeInto;
using korva::test::Pipeline;
using korva::test::linhasDeErro;

// Runs the render command and hands back its exit status and both streams. LC_ALL is set in the
// child's environment only, so the test process keeps its own locale.
CliRun korvaReportRender(const QStringList& args)
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // LC_ALL outranks LANG and the other LC_ variables, so the machine's own locale cannot change
    // the Portuguese text and the figures that the tests compare.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    return korva::test::korvaReport(QStringList{QStringLiteral("render")} + args, env);
}

// Reads the text back out of a written PDF: -layout keeps the columns as they stand on the page
// and the final - sends the text to standard output. The wait is not checked; if the tool does not
// start, the result is an empty string, and the callers' searches for expected text then fail.
QString pdftotext(const QString& arquivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

class RenderCommand : public korva::test::ReportCommandTest {
protected:
    // Gives a path in the test's own folder and creates nothing. The file appears only once a
    // command writes it, which is why the tests can check arquivos() for an empty folder after
    // calling this.
    QString pdf(const char* nome) const { return arquivo(nome); }
};

TEST_P(RenderCommand, BothStylesWriteTheirPdf)
{
    for (const char* estilo : {"summary", "analytic"}) {
        SCOPED_TRACE(estilo);
        // The style doubles as the file name, so the second PDF does not replace the first and
        // both can be counted after the loop.
        const QString arquivo = pdf(estilo);
        const CliRun s = korvaReportRender(base(estilo) + QStringList{"--pdf", arquivo});
        ASSERT_EQ(s.status, 0) << s.err.toStdString();
        EXPECT_TRUE(s.outText().contains(arquivo)) << s.outText().toStdString();
        // The space after the 1 matters: a report of 12 pages would read "(12 páginas" and would
        // not match.
        EXPECT_TRUE(s.outText().contains(QStringLiteral("(1 página"))) << s.outText().toStdString();
        const QString t = pdftotext(arquivo);
        // Each style is recognised by a figure of its own, written the Brazilian way with a dot
        // for thousands and a comma for decimals.
        EXPECT_TRUE(t.contains(QString::fromUtf8(qstrcmp(estilo, "summary") == 0 ? "208.484,00" : "98.282,34")))
            << t.toStdString();
        // On a run that writes to a named file the closing message goes to standard output, so
        // stderr has to stay empty.
        EXPECT_TRUE(linhasDeErro(s.err).isEmpty()) << s.err.toStdString();
    }
    // Only the two PDFs: no temporary file left behind.
    EXPECT_EQ(arquivos(), (QStringList{"analytic", "summary"}));
}

// Filters go in as codes and are expected back as readable text: supplier 101 as its name, state
// sp in capitals. A filter that was not given, the species here, must show as <Todas>. For product
// 999 the check stops at the dash.
TEST_P(RenderCommand, AnalyticHeaderShowsTheFilterNames)
{
    const QString arquivo = pdf("filtros.pdf");
    const CliRun s = korvaReportRender(base("analytic") + QStringList{"--supplier", "101", "--state", "sp", "--product",
                                                                     "999", "--pdf", arquivo});
    ASSERT_EQ(s.status, 0) << s.err.toStdString();
    const QString t = pdftotext(arquivo);
    for (const char* esperado : {"Empresa: (01) - Frigorifico Alfa", "Fornecedor: Ana Pecuarista", "UF: SP",
                                 "Produto: 999 -", "Espécie: <Todas>"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
}

// The two styles differ on a period without data: summary fails with status 1 and writes no file,
// while analytic succeeds and still writes its PDF. The folder is checked between the two runs,
// before a.pdf can hide a file left by the first.
TEST_P(RenderCommand, EmptyPeriod)
{
    const CliRun sintetico = korvaReportRender(base("summary", "2025-01-01", "2025-01-31") + QStringList{"--pdf", pdf("s.pdf")});
    EXPECT_EQ(sintetico.status, 1);
    EXPECT_EQ(linhasDeErro(sintetico.err),
              QStringList{"korva-report render: Não Existem Dados para o Período Informado!"});
    EXPECT_TRUE(arquivos().isEmpty()) << arquivos().join(' ').toStdString();

    const CliRun analitico = korvaReportRender(base("analytic", "2025-01-01", "2025-01-31") + QStringList{"--pdf", pdf("a.pdf")});
    EXPECT_EQ(analitico.status, 0) << analitico.err.toStdString();
    EXPECT_EQ(arquivos(), QStringList{"a.pdf"});
}

TEST_P(RenderCommand, BadArgumentsExitWithTwo)
{
    const QString arquivo = pdf("x.pdf");
    // In order: an unknown style, a period that ends before it starts, a day not in the calendar,
    // no --pdf, a state with a digit, a negative supplier, no --company, and an output path that
    // is an existing folder.
    const QStringList casos[] = {
        base("sideways") + QStringList{"--pdf", arquivo},
        base("summary", "2026-03-31", "2026-03-01") + QStringList{"--pdf", arquivo},
        base("summary", "2026-02-30") + QStringList{"--pdf", arquivo},
        base("summary"),
        base("analytic") + QStringList{"--state", "S1", "--pdf", arquivo},
        base("analytic") + QStringList{"--supplier", "-4", "--pdf", arquivo},
        QStringList{"--db", suite().url(), "--style", "summary", "--from", "2026-03-01", "--to", "2026-03-31", "--pdf", arquivo},
        base("summary") + QStringList{"--pdf", dir.path()},
    };
    for (const QStringList& args : casos) {
        SCOPED_TRACE(args.join(QLatin1Char(' ')).toStdString());
        const CliRun s = korvaReportRender(args);
        // Status 2 is for arguments the command rejects. Status 1, in the next test, is for
        // well-formed arguments whose run then fails, so scripts can tell the two apart.
        EXPECT_EQ(s.status, 2) << s.err.toStdString();
        EXPECT_EQ(linhasDeErro(s.err).size(), 1) << s.err.toStdString();
    }
    EXPECT_TRUE(arquivos().isEmpty());
}

TEST_P(RenderCommand, FailedRunsExitWithOneAndLeaveNothing)
{
    // A company that does not exist, and a folder that does not exist.
    const CliRun empresa = korvaReportRender({"--db", suite().url(), "--style", "summary", "--company", "77", "--from",
                                             "2026-03-01", "--to", "2026-03-31", "--pdf", pdf("e.pdf")});
    EXPECT_EQ(empresa.status, 1);
    // The message has to name the company asked for, not just report a failure.
    EXPECT_TRUE(empresa.err.contains(QStringLiteral("77"))) << empresa.err.toStdString();
    const CliRun pasta = korvaReportRender(base("summary") + QStringList{"--pdf", dir.filePath("nao/existe.pdf")});
    EXPECT_EQ(pasta.status, 1) << pasta.err.toStdString();
    EXPECT_EQ(linhasDeErro(pasta.err).size(), 1) << pasta.err.toStdString();
    EXPECT_TRUE(arquivos().isEmpty()) << arquivos().join(' ').toStdString();
}

// "-" is standard output; names that lead there are refused with advice
// that works, and a failed run sends nothing down the pipe.
TEST_P(RenderCommand, DashWritesThePdfToStandardOutput)
{
    for (const char* estilo : {"summary", "analytic"}) {
        SCOPED_TRACE(estilo);
        // Here p.out is what pdfinfo printed after reading the PDF from the pipe, not the PDF
        // itself. A page count of at least 1 shows that a readable document came through.
        const Pipeline p = pipeInto(QStringList{"render"} + base(estilo) + QStringList{"--pdf", "-"}, QStringLiteral("pdfinfo -"), dir.path());
        EXPECT_EQ(p.status, 0) << p.err.toStdString();
        EXPECT_TRUE(QString::fromUtf8(p.out).contains(QRegularExpression(QStringLiteral("Pages: +[1-9]"))))
            << p.out.toStdString() << p.err.toStdString();
        // Standard output carries the PDF's bytes, so the closing message must move to stderr;
        // mixed into the pipe it would corrupt the document.
        EXPECT_TRUE(p.err.contains(QStringLiteral("gravado na saída padrão ("))) << p.err.toStdString();
    }
    const Pipeline texto = pipeInto(QStringList{"render"} + base("summary") + QStringList{"--pdf", "-"}, QStringLiteral("pdftotext - -"), dir.path());
    EXPECT_TRUE(QString::fromUtf8(texto.out).contains(QStringLiteral("Frigorifico Alfa"))) << texto.out.toStdString();

    // od -c prints only the offset 0000000 for empty input. Comparing the whole output with that
    // one line therefore proves that not a single byte was sent; one stray byte would add a line
    // of its own.
    const Pipeline falha = pipeInto({"render", "--db", suite().url(), "--style", "summary", "--company", "77", "--from", "2026-03-01",
                                     "--to", "2026-03-31", "--pdf", "-"},
                                    QStringLiteral("od -c"), dir.path());
    EXPECT_TRUE(falha.err.contains(QStringLiteral("status 1 0"))) << falha.err.toStdString();
    EXPECT_EQ(falha.out, QByteArray("0000000\n"));

    // Both names lead to the process's own standard output. They are refused like a failed run,
    // with status 1 and an empty pipe, and the single error line must end by telling the user to
    // write - instead.
    for (const char* nome : {"/dev/stdout", "/proc/self/fd/1"}) {
        SCOPED_TRACE(nome);
        const Pipeline recusa = pipeInto(QStringList{"render"} + base("summary") + QStringList{"--pdf", nome}, QStringLiteral("od -c"), dir.path());
        EXPECT_TRUE(recusa.err.contains(QStringLiteral("status 1 0"))) << recusa.err.toStdString();
        EXPECT_EQ(recusa.out, QByteArray("0000000\n"));
        ASSERT_EQ(linhasDeErro(recusa.err).size(), 1) << recusa.err.toStdString();
        EXPECT_TRUE(linhasDeErro(recusa.err).front().endsWith(QStringLiteral("para gravar na saída padrão, use -")))
            << recusa.err.toStdString();
    }
    EXPECT_TRUE(arquivos().isEmpty()) << arquivos().join(' ').toStdString();
}

// A long run reports its progress every 100 pages (demo data, all companies).
TEST(RenderCommandProgress, OneLinePerHundredPages)
{
    // Needs no suite: it fills a SQLite database of its own in a temporary folder, so it is a
    // plain TEST and runs once, not once per backend.
    QTemporaryDir dir;
    const QString url = QStringLiteral("sqlite:") + dir.filePath(QStringLiteral("demo"));
    QProcess demo;
    // The fixed seed and line count are meant to give the same demo data each time. The wait
    // allows ten minutes for building it.
    demo.start(QStringLiteral(KORVA_REPORT_EXE), {"demo-db", "--db", url, "--lines", "6000", "--seed", "1"});
    ASSERT_TRUE(demo.waitForFinished(600000));
    ASSERT_EQ(demo.exitCode(), 0) << demo.readAllStandardError().toStdString();
    const QString arquivo = dir.filePath(QStringLiteral("longo.pdf"));
    const CliRun s = korvaReportRender({"--db", url, "--style", "analytic", "--company", "0", "--from", "2026-01-01",
                                       "--to", "2026-12-31", "--pdf", arquivo});
    ASSERT_EQ(s.status, 0) << s.err.toStdString();
    // Takes the page total from the command's closing message. Only the plural form matches, which
    // is enough for a report this long.
    const QRegularExpression paginas(QStringLiteral("\\((\\d+) páginas"));
    const auto m = paginas.match(s.outText());
    ASSERT_TRUE(m.hasMatch()) << s.outText().toStdString();
    const int total = m.captured(1).toInt();
    // With fewer than 100 pages the expected list would be empty and the test would pass without
    // having seen a progress line.
    ASSERT_GE(total, 100);
    QStringList esperado;
    // A total of 250 expects lines for 100 and 200; a total of exactly 200 expects the same two,
    // since the last page counts as well.
    for (int n = 100; n <= total; n += 100)
        esperado << QStringLiteral("korva-report render: %1 páginas").arg(n);
    // Comparing whole lists also checks the order and rejects any extra line on stderr.
    EXPECT_EQ(linhasDeErro(s.err), esperado);
}

// What the run meets and cannot mend (a logo that is not a picture) is one
// line of the command's own on stderr; what the libraries and the server
// would say about it stays out, and what needs no mending says nothing.
TEST_P(RenderCommand, StderrCarriesOneLineOfOursPerProblem)
{
    QImage picture(40, 20, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            picture.setPixel(x, y, qRgb(x * 6, y * 12, (x * y) % 256));
    QByteArray png;
    QBuffer buffer(&png);
    buffer.open(QIODevice::WriteOnly);
    ASSERT_TRUE(picture.save(&buffer, "PNG"));
    // The copy separates from png when its byte is changed, so png stays whole for the cases that
    // need a good logo. The length stays the same, unlike in the two cut cases.
    QByteArray badCrc = png;
    badCrc[40] = char(badCrc[40] ^ 0x55);   // inside the image data: its CRC no longer holds
    // The server keeps 63 bytes: "relatorio-" is 10 bytes and each "á" 2, so
    // the 63rd byte falls inside a character; "relatório-" is 11 bytes, so 26
    // of them make exactly 63.
    const QString longName = QStringLiteral("relatorio-") + QString(40, QChar(0xE1));
    const QString name63 = QStringLiteral("relatório-") + QString(26, QChar(0xE1));
    // Ends in a newline because the whole of stderr is compared, not just its lines.
    const QString warning =
        QStringLiteral("korva: o logotipo da empresa 1 não é uma imagem válida; o relatório sai sem ele\n");
    const bool pg = suite().url().startsWith(QLatin1String("sqlite:")) == false;

    // An empty stderrText means the run must be silent and the logo printed; the warning means the
    // report comes out without it. The cut of 12 bytes removes exactly the closing IEND chunk: 4
    // bytes of length, 4 of type, no data and 4 of CRC.
    const struct {
        const char* name;
        QByteArray logo;
        QString appName;   // PostgreSQL only
        QString stderrText;
    } cases[] = {
        {"a whole PNG logo", png, {}, {}},
        {"a PNG cut in its image data", png.left(png.size() / 2), {}, warning},
        {"a PNG cut before its end chunk", png.left(png.size() - 12), {}, warning},
        {"a PNG with a damaged chunk", badCrc, {}, warning},
        {"bytes that are no picture at all", QByteArray("BM\x10\x00garbage", 13), {}, warning},
        {"an application name longer than the server keeps", png, longName, {}},
        {"an application name of exactly 63 bytes", png, name63, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // SQLite has no application name, so on that backend only the five logo cases run.
        if (!c.appName.isEmpty() && !pg)
            continue;
        // Each case overwrites the logo of company 1 left by the one before, so the cases do not
        // depend on their order.
        suite().query(QStringLiteral("update korva_fis.empresa set logotipo = :l where codigo_empresa = 1"),
                      {{QStringLiteral("l"), c.logo}});
        QStringList args = base("analytic") + QStringList{"--pdf", pdf("logo.pdf")};
        // Relies on base() putting --db first, with the database address as the second item.
        // Another order there would make this overwrite the wrong argument.
        if (!c.appName.isEmpty())
            args[1] = suite().url() + QStringLiteral(" application_name='") + c.appName + QLatin1Char('\'');
        const CliRun s = korvaReportRender(args);
        // A bad logo is no reason to fail: the report is still written and the status is 0.
        ASSERT_EQ(s.status, 0) << s.err.toStdString();
        EXPECT_EQ(s.err.toStdString(), c.stderrText.toStdString());
        QProcess images;
        images.start(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf("logo.pdf")});
        ASSERT_TRUE(images.waitForFinished(60000));
        // pdfimages -list prints one row per picture with its type in a column, so the word
        // between spaces is found only when the PDF holds an image.
        const bool hasImage = QString::fromUtf8(images.readAllStandardOutput()).contains(QLatin1String(" image "));
        EXPECT_EQ(hasImage, c.stderrText.isEmpty()) << "the logo is printed exactly when it is whole";
    }
}

// Runs each TEST_P above once for every backend that allBackends() returns, with the backend's
// name in the test's name.
INSTANTIATE_TEST_SUITE_P(B, RenderCommand, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
