// Both reports of the hand-computed fixture rendered to PDF on each backend,
// read back with poppler-utils (pdftotext -layout, pdfinfo, pdftoppm).
#include <support/fixture_materia_prima.h>

#include <support/cairo_pdf_renderer.h>
#include <platform/report/pdf_renderer.h>
#include <reports/materia_prima/execucao_relatorio.h>
#include <reports/materia_prima/relatorio_pdf.h>
#include <reports/materia_prima/relatorio_sem_janela.h>
#include <support/suite_fixture.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace korva;
using namespace korva::materia_prima;

namespace {

// Runs an external tool to its end and returns its standard output as UTF-8 text. Failure is
// reported in the returned text rather than by an exception: the caller gets "<tool falhou:
// stderr>", which matches none of the expected strings, so the caller's own assertion fails and
// prints the reason.
QString executar(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    // waitForFinished is also false when the program could not be started, so a tool that is not
    // installed takes this branch as well as a timeout after 60 seconds, a crash or a non-zero
    // exit code.
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0)
        return QStringLiteral("<%1 falhou: %2>").arg(programa, QString::fromUtf8(p.readAllStandardError()));
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The text of a PDF with its layout, blanks squeezed so that figures can be
// looked for in order along a line.
QString textoPdf(const QString& arquivo)
{
    QString t = executar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    // Only blanks and tabs are squeezed. Line breaks stay, so an expected string with several
    // figures matches only when they all stand on the same printed line, in that order.
    static const QRegularExpression brancos(QStringLiteral("[ \\t]+"));
    return t.replace(brancos, QStringLiteral(" "));
}

// Converts page 1 to PNG at 80 dpi and returns the image. With KORVA_PNG_DIR
// set, the PNG is also kept there for a reviewer to look at.
QImage pagina1(const QString& arquivo, const QString& nome)
{
    const QString base = QFileInfo(arquivo).absolutePath() + QLatin1Char('/') + nome;
    // With -singlefile, pdftoppm adds no page number to the name, which is why the result can be
    // read as base + ".png". The returned text is ignored: if the conversion fails there is no
    // PNG, the QImage is null with width 0, and the callers' size checks fail.
    executar(QStringLiteral("pdftoppm"), {QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-png"), QStringLiteral("-f"),
                                          QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"),
                                          QStringLiteral("-singlefile"), arquivo, base});
    const QString png = base + QStringLiteral(".png");
    if (const QString dir = qEnvironmentVariable("KORVA_PNG_DIR"); !dir.isEmpty())
        QFile::copy(png, QDir(dir).filePath(nome + QStringLiteral(".png")));
    return QImage(png);
}

class RelatorioPdfTest : public test::MateriaPrimaSuiteTest {
protected:
    void SetUp() override
    {
        test::MateriaPrimaSuiteTest::SetUp();
        // A skip or fatal failure in the base SetUp only returns from that function, so it has to
        // be tested for here before going on.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        // The locale is fixed because the expected figures are written the Brazilian way, as in
        // "203.084,00".
        opcoes.locale = QLocale(QLocale::Portuguese, QLocale::Brazil);
    }
    static ParametrosRelatorio marco(double empresa)
    {
        ParametrosRelatorio p;
        p.codigoEmpresa = empresa;
        p.dataInicial = QDate(2026, 3, 1);
        p.dataFinal = QDate(2026, 3, 31);
        return p;
    }
    QString arquivo(const char* nome) const { return dir.filePath(QString::fromLatin1(nome)); }

    // GoogleTest builds a new fixture object for each test, so each one starts with an empty
    // directory, removed again with the object. EmptyPeriod relies on this when it lists the
    // directory.
    QTemporaryDir dir;
    OpcoesPdf opcoes;
};

TEST_P(RelatorioPdfTest, SummaryOfTheFixture)
{
    const QString pdf = arquivo("sintetico.pdf");
    const ResultadoPdf r = gerarRelatorioPdf(suite().database(), EstiloRelatorio::Sintetico, marco(1), pdf, opcoes);
    EXPECT_EQ(r.paginas, 1);
    EXPECT_GE(r.segundosConsulta, 0.0);
    const QString info = executar(QStringLiteral("pdfinfo"), {pdf});
    // The line break in the pattern matters: without it "Pages: 1" would also match 10 or 12
    // pages.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages: +1\n")))) << info.toStdString();
    // A4 is 210 x 297 mm, or 595.28 x 841.89 points at 72 to the inch. The text looked for is the
    // page size in whole points, and the analytic report expects the same two numbers swapped.
    EXPECT_TRUE(info.contains(QStringLiteral("595 x 842 pts (A4)"))) << info.toStdString();

    const QString t = textoPdf(pdf);
    // The figures in a row run slaughter, purchases, combined, each value followed by its
    // percentage: 203.084 + 5.400 = 208.484. In the last row 500 of 5.400 is 9.26%, yet 10 is
    // expected while the column totals 100, so a percentage here is not always its own share
    // rounded to the nearest.
    for (const char* esperado : {"Reporting Matéria-Prima", "Empresa: 1 - Frigorifico Alfa",
                                 "Período: 01/03/2026 a 31/03/2026", "ABT010", "Abate", "Compras",
                                 "Resumo por Prazo de Pagamento", "Bovinos",
                                 // slaughter, purchases and combined grand totals, each % column 100
                                 "203.084,00", "5.400,00", "Total 203.084,00 100 5.400,00 100 208.484,00 100",
                                 // the ranges of the fixture's terms
                                 "Acima de 28 Dias 109.340,00 54 2.500,00 46 111.840,00 54",
                                 "À Vista 18.336,00 9 500,00 10 18.836,00 9"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();

    // The backend name goes into the file name so that the images of different backends do not
    // collide in KORVA_PNG_DIR.
    const QImage png = pagina1(pdf, QStringLiteral("sintetico-%1").arg(QString::fromStdString(test::backendName(GetParam()))));
    EXPECT_NEAR(png.width(), 210 / 25.4 * 80, 1.5);   // A4 portrait at 80 dpi
    EXPECT_NEAR(png.height(), 297 / 25.4 * 80, 1.5);
}

TEST_P(RelatorioPdfTest, AnalyticOfTheFixture)
{
    const QString pdf = arquivo("analitico.pdf");
    const ResultadoPdf r = gerarRelatorioPdf(suite().database(), EstiloRelatorio::Analitico, marco(1), pdf, opcoes);
    EXPECT_EQ(r.paginas, 1);
    const QString info = executar(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QStringLiteral("842 x 595 pts (A4)"))) << info.toStdString();

    const QString t = textoPdf(pdf);
    for (const char* esperado : {"Relatório Analítico (Abate / Matéria Prima)", "Empresa: (01) - Frigorifico Alfa",
                                 "Período: 01/03/2026 a 31/03/2026", "Fornecedor: <Todos>", "Município: <Todos>",
                                 "UF: <Todos>", "Espécie: <Todas>", "Produto: <Todos>", "FÊMEAS ABATIDAS",
                                 "MACHOS ABATIDOS", "COMPRAS", "Ana Pecuarista", "Delta Insumos",
                                 // females: 79,946.34 + 18,336.00, terms 30 and empty -> 15
                                 "98.282,34", "Pag.: 1"})
        EXPECT_TRUE(t.contains(QString::fromUtf8(esperado))) << esperado << "\n" << t.toStdString();
    // indexOf gives -1 for a missing text, which would pass as "earlier". The order checks
    // therefore count on the loop above having reported any missing heading.
    EXPECT_LT(t.indexOf(QStringLiteral("FÊMEAS ABATIDAS")), t.indexOf(QStringLiteral("MACHOS ABATIDOS")));
    EXPECT_LT(t.indexOf(QStringLiteral("MACHOS ABATIDOS")), t.indexOf(QStringLiteral("COMPRAS")));

    const QImage png = pagina1(pdf, QStringLiteral("analitico-%1").arg(QString::fromStdString(test::backendName(GetParam()))));
    EXPECT_NEAR(png.width(), 297 / 25.4 * 80, 1.5);   // A4 landscape at 80 dpi
    EXPECT_NEAR(png.height(), 210 / 25.4 * 80, 1.5);
}

// Both reports written by the PDF writer read back as cairo's PDF surface
// writes them (the reference): the same text page by page, a valid file,
// every font a subset with a character map.
TEST_P(RelatorioPdfTest, BothStylesReadBackAsTheReferenceRenderer)
{
    for (const EstiloRelatorio estilo : {EstiloRelatorio::Sintetico, EstiloRelatorio::Analitico}) {
        const bool analitico = estilo == EstiloRelatorio::Analitico;
        SCOPED_TRACE(analitico ? "analytic" : "summary");
        const QString escrito = arquivo(analitico ? "a-escrito.pdf" : "s-escrito.pdf");
        const QString cairo = arquivo(analitico ? "a-cairo.pdf" : "s-cairo.pdf");
        {
            // Each renderer gets its own execution over the same data, opened before it renders.
            // The braces end both objects before the files are measured and read.
            ExecucaoRelatorio execucao(suite().database(), estilo, marco(1));
            execucao.abrirExigindoDados();
            report::PdfRenderer pdf(escrito);
            EXPECT_GE(execucao.renderizar(pdf), 1);
        }
        {
            ExecucaoRelatorio execucao(suite().database(), estilo, marco(1));
            execucao.abrirExigindoDados();
            report::CairoPdfRenderer pdf(cairo);
            EXPECT_GE(execucao.renderizar(pdf), 1);
        }
        // No bigger than the reference's file for the same pages.
        EXPECT_LE(QFileInfo(escrito).size(), QFileInfo(cairo).size());
        // qpdf is run directly, not through executar, because the check needs the exit code itself
        // and the findings on standard output. qpdf exits with 0 only when it has neither errors
        // nor warnings to report.
        QProcess check;
        check.start(QStringLiteral("qpdf"), {QStringLiteral("--check"), escrito});
        ASSERT_TRUE(check.waitForFinished(60000));
        EXPECT_EQ(check.exitCode(), 0) << check.readAllStandardOutput().toStdString();

        // With -raw the text comes in the order of the content stream, so the comparison covers
        // the order of drawing as well as the words.
        const QStringList args = {QStringLiteral("-raw")};
        // pdftotext ends each page with a form feed, so the split gives one element per page plus
        // an empty last one.
        const QStringList nosso = executar(QStringLiteral("pdftotext"), args + QStringList{escrito, QStringLiteral("-")})
                                      .split(QLatin1Char('\f'));
        const QStringList referencia = executar(QStringLiteral("pdftotext"), args + QStringList{cairo, QStringLiteral("-")})
                                           .split(QLatin1Char('\f'));
        // This must be an ASSERT, because the loop indexes both lists with the same counter.
        ASSERT_EQ(nosso.size(), referencia.size());
        for (qsizetype i = 0; i < nosso.size(); ++i) {
            const QStringList a = nosso[i].split(QLatin1Char('\n'));
            const QStringList b = referencia[i].split(QLatin1Char('\n'));
            EXPECT_EQ(a.size(), b.size()) << "page " << i + 1;
            // Pages with different line counts are still compared up to the shorter one, so the
            // first differing line shows in the output.
            for (qsizetype k = 0; k < std::min(a.size(), b.size()); ++k)
                EXPECT_EQ(a[k].toStdString(), b[k].toStdString()) << "page " << i + 1 << ", line " << k + 1;
        }
        // Guards against two texts that are equal only because both are empty or both hold the
        // same error message.
        EXPECT_TRUE(nosso.join(QString()).contains(analitico ? QStringLiteral("FÊMEAS ABATIDAS")
                                                             : QStringLiteral("Reporting Matéria-Prima")));

        // The first two lines of pdffonts are the headings and a row of dashes. An error message
        // from executar is normally shorter than that, leaves nothing after mid(2) and stops at
        // the next ASSERT.
        const QStringList fontes = executar(QStringLiteral("pdffonts"), {escrito}).split(QLatin1Char('\n'), Qt::SkipEmptyParts).mid(2);
        ASSERT_FALSE(fontes.isEmpty());
        for (const QString& l : fontes) {
            // Columns are counted from the end because a font type such as "CID TrueType" contains
            // a blank. The last ones are emb, sub, uni and the object ID, which is two numbers: in
            // "... yes yes yes 12 0", size - 4 is sub and size - 3 is uni.
            const QStringList cols = l.simplified().split(QLatin1Char(' '));
            ASSERT_GE(cols.size(), 7);
            // A subset font's name starts with a tag of six capitals and a plus sign.
            EXPECT_TRUE(cols.front().contains(QRegularExpression(QStringLiteral("^[A-Z]{6}\\+")))) << l.toStdString();
            EXPECT_EQ(cols.at(cols.size() - 4), QStringLiteral("yes")) << "not a subset: " << l.toStdString();
            EXPECT_EQ(cols.at(cols.size() - 3), QStringLiteral("yes")) << "no character map: " << l.toStdString();
        }
    }
}

// `data --json` writes the analytic rows as it reads them: the text must be
// exactly what the whole document gives, with rows and without.
TEST_P(RelatorioPdfTest, StreamedJsonIsTheWholeDocumentsText)
{
    for (const QDate& inicio : {QDate(2026, 3, 1), QDate(2025, 1, 1)}) {
        PedidoRelatorio pedido;
        pedido.url = suite().url();
        pedido.estilo = EstiloRelatorio::Analitico;
        pedido.parametros = marco(1);
        pedido.parametros.dataInicial = inicio;
        // The second pass covers a single day without data, with the end date moved back to match
        // the start.
        if (inicio.year() == 2025)
            pedido.parametros.dataFinal = inicio;
        QByteArray streamed;
        int pieces = 0;
        escreverDadosRelatorioJson(pedido, [&](const QByteArray& parte) {
            streamed += parte;
            ++pieces;
        });
        const QByteArray whole = QJsonDocument(dadosRelatorioJson(pedido)).toJson(QJsonDocument::Indented);
        EXPECT_EQ(streamed, whole) << inicio.toString().toStdString();
        const int rows = dadosRelatorioJson(pedido).value(QStringLiteral("Q_Analitico")).toArray().size();
        // Two pieces come on top of the rows, so an empty period still arrives in exactly two.
        EXPECT_EQ(pieces, rows + 2) << "one piece per row";
        // Makes sure that the two passes really cover a document with rows and one without.
        if (inicio.year() == 2026) {
            EXPECT_GT(rows, 3);
        } else {
            EXPECT_EQ(rows, 0);
        }
    }
}

TEST_P(RelatorioPdfTest, EmptyPeriod)
{
    ParametrosRelatorio p = marco(1);
    p.dataInicial = p.dataFinal = QDate(2025, 1, 1);
    // Summary: refused, and no file at all.
    const QString sintetico = arquivo("vazio-sintetico.pdf");
    // Written as try/catch so that the message can be checked too. An exception of another type
    // leaves the test body and is reported as a failure.
    try {
        gerarRelatorioPdf(suite().database(), EstiloRelatorio::Sintetico, p, sintetico, opcoes);
        ADD_FAILURE() << "an empty period was rendered";
    } catch (const SemDadosNoPeriodo& e) {
        EXPECT_STREQ(e.what(), "Não Existem Dados para o Período Informado!");
    }
    EXPECT_FALSE(QFile::exists(sintetico));
    // Nothing may remain under another name either, such as a partly written file. This has to
    // come before the analytic report, which does write a file here.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files), QStringList());
    // Analytic: an empty report of one blank page.
    const QString analitico = arquivo("vazio-analitico.pdf");
    EXPECT_EQ(gerarRelatorioPdf(suite().database(), EstiloRelatorio::Analitico, p, analitico, opcoes).paginas, 1);
    // trimmed also drops the form feed that ends the page. An error text from executar would not
    // be empty, so a failed pdftotext cannot pass as a blank page.
    EXPECT_TRUE(textoPdf(analitico).trimmed().isEmpty());
}

TEST_P(RelatorioPdfTest, EmptyRangeTableGetsTheDefaultsLikeTheWindow)
{
    // The test means something only if the range table starts empty. Rendering the summary is then
    // what fills it with five rows.
    ASSERT_EQ(suite().scalar(QStringLiteral("SELECT COUNT(*) FROM korva_pec.param_reporting_materiaprima")).toInt(), 0);
    const QString pdf = arquivo("padrao.pdf");
    gerarRelatorioPdf(suite().database(), EstiloRelatorio::Sintetico, marco(1), pdf, opcoes);
    EXPECT_EQ(suite().scalar(QStringLiteral("SELECT COUNT(*) FROM korva_pec.param_reporting_materiaprima")).toInt(), 5);
    // The same run must already use the new ranges: 43.376 of 203.084 is 21%, 400 of 5.400 is 7%,
    // and together 43.776 of 208.484 is 21%. The figures tell this row from "Acima de 28 Dias",
    // whose text also contains "28 Dias".
    EXPECT_TRUE(textoPdf(pdf).contains(QStringLiteral("28 Dias 43.376,00 21 400,00 7 43.776,00 21")));
}

TEST_P(RelatorioPdfTest, FiltersReachTheAnalyticHeader)
{
    ParametrosRelatorio p = marco(1);
    // The filter is given as a code, while the header is expected to show the supplier's name.
    p.codigoFornecedor = 101;
    p.uf = QStringLiteral("SP");
    const QString pdf = arquivo("filtros.pdf");
    gerarRelatorioPdf(suite().database(), EstiloRelatorio::Analitico, p, pdf, opcoes);
    const QString t = textoPdf(pdf);
    EXPECT_TRUE(t.contains(QStringLiteral("UF: SP"))) << t.toStdString();
    EXPECT_TRUE(t.contains(QStringLiteral("Fornecedor: Ana Pecuarista"))) << t.toStdString();
    // Delta Insumos does appear in the unfiltered report of the same month, so its absence shows
    // that the filters reach the rows and not just the header.
    EXPECT_FALSE(t.contains(QStringLiteral("Delta Insumos"))) << t.toStdString();  // another supplier
}

// Runs every test above once per backend; GetParam() is the backend and BackendParamName supplies
// the suffix of the test name.
INSTANTIATE_TEST_SUITE_P(B, RelatorioPdfTest, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
