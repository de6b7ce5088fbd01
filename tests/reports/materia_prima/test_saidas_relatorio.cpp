// The same parameters through every way the report goes out - the window's
// preview, korva-report render, export and data - on both backends: the
// figures and the header texts (the logo included) agree.
#include "janela_fixture.h"

#include <cli/cli_runner.h>
#include <platform/xlsx/xlsx_readback.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <algorithm>
#include <vector>

using namespace korva;
using korva::test::PaginasVistas;

namespace {

// One set of report parameters, turned into command-line options by argumentos and into window
// controls by pelaJanela, so that both describe the same run.
struct Caso {
    const char* nome;
    bool analitico;
    // 0 asks for all companies.
    int empresa;
    int fornecedor;   // analytic only; 0: all
    const char* uf;   // analytic only; nullptr: all
};

// The cases run one after another in the same window, so their order matters to the state of its
// controls: the second one leaves supplier 101 and state SP behind.
const Caso kCasos[] = {
    {"analytic, every filter at all", true, 1, 0, nullptr},
    {"analytic, one supplier and state", true, 1, 101, "SP"},
    {"summary, one company", false, 1, 0, nullptr},
    {"summary, all companies", false, 0, 0, nullptr},
};

// A figure as the layouts print it (two decimals, pt_BR separators).
QString figura(double v)
{
    // Gives the grouping as well as the decimals: 1234.5 becomes "1.234,50".
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', 2);
}

// Returns what the program wrote to standard output. A program that does not start, or needs more
// than 60 seconds, raises no error here; it shows up as empty or partial text in the checks of the
// caller.
QString executar(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The images on the first page of a PDF (pdfimages -list: two header lines).
int imagensNaPrimeiraPagina(const QString& pdf)
{
    const QStringList linhas = executar(QStringLiteral("pdfimages"),
                                        {QStringLiteral("-list"), QStringLiteral("-f"), QStringLiteral("1"),
                                         QStringLiteral("-l"), QStringLiteral("1"), pdf})
                                   .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Three lines of output mean one image. The lower bound of 0 covers a run without output,
    // which would otherwise count as -2.
    return std::max(0, int(linhas.size()) - 2);
}

// The numbers of one column of a sheet read back by openpyxl, below the
// header row, as far as the autofilter reaches (the table's last row; the
// totals below it are left out; an empty cell reads 0).
std::vector<double> colunaDaPlanilha(const QJsonObject& folha, const QString& coluna)
{
    std::vector<double> v;
    const QJsonObject celulas = folha.value(QStringLiteral("cells")).toObject();
    const QString filtro = folha.value(QStringLiteral("autofilter")).toString();
    // Takes the digits at the end of the filter range: "A1:T7" gives 7, so rows 2 to 7 are read,
    // six values. Without a filter the result is 0 and the loop does not run.
    const int ultima = filtro.mid(filtro.indexOf(QRegularExpression(QStringLiteral("[0-9]+$")))).toInt();
    for (int linha = 2; linha <= ultima; ++linha)
        v.push_back(celulas.value(coluna + QString::number(linha)).toArray().at(0).toDouble());
    return v;
}

// Keeps the order of the rows, so that index i here and in colunaDaPlanilha means the same record.
// A field that is missing or not a number reads as 0.
std::vector<double> colunaDoJson(const QJsonArray& linhas, const QString& campo)
{
    std::vector<double> v;
    for (const QJsonValue& l : linhas)
        v.push_back(l.toObject().value(campo).toDouble());
    return v;
}

class SaidasDoRelatorio : public korva::test::JanelaTest {
protected:
    void SetUp() override
    {
        JanelaTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that function, so it has to
        // be checked before the database or the window is used.
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(dir.isValid());
        // Gives company 1 a logo, so that the comparison of images in the analytic cases has
        // something to find.
        logotipo(1, QColor(10, 20, 200));
        // A default-constructed QLocale is the current default. It is kept before the change
        // because setDefault acts on the whole process and TearDown has to put it back.
        localeAnterior = QLocale();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
    }
    void TearDown() override
    {
        QLocale::setDefault(localeAnterior);
        JanelaTest::TearDown();
    }

    // A filter that stands for "all" is left out of the options instead of being passed as 0 or as
    // an empty text.
    QStringList argumentos(const Caso& c)
    {
        QStringList a{"--db", suite().url(), "--style", c.analitico ? "analytic" : "summary", "--company",
                      QString::number(c.empresa), "--from", "2026-03-01", "--to", "2026-03-31"};
        if (c.fornecedor)
            a << "--supplier" << QString::number(c.fornecedor);
        if (c.uf)
            a << "--state" << QString::fromLatin1(c.uf);
        return a;
    }

    korva::test::CliRun comando(const char* nome, const QStringList& args)
    {
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        // QLocale::setDefault works within one process, so the locale for the command goes into
        // its environment.
        env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
        return korva::test::korvaReport(QStringList{QString::fromLatin1(nome)} + args, env);
    }

    // The window with the case's parameters set through its controls.
    PaginasVistas pelaJanela(const Caso& c)
    {
        QComboBox* empresa = janela->DBLookupComboEmpresa;
        // Finds the company by the code in the item data, looked up as a double, and not by its
        // caption. Code 0 has to lead to the entry for all companies.
        empresa->setCurrentIndex(empresa->findData(double(c.empresa)));
        janela->cxDataInicial->setDate(QDate(2026, 3, 1));
        janela->cxDataFinal->setDate(QDate(2026, 3, 31));
        // A real click, not setChecked, so that the click handler runs and brings up the analytic
        // filters that are filled in next.
        QTest::mouseClick(c.analitico ? janela->rbAnalitico : janela->rbSintetico, Qt::LeftButton);
        if (c.analitico) {
            // Set even when the case wants all suppliers, since the window still holds the value
            // of the case before.
            codigo(janela->NumEdit4, QString::number(c.fornecedor));
            QComboBox* uf = janela->DBLookupComboBox2;
            // Entry 0 of the list stands for all states.
            uf->setCurrentIndex(c.uf ? uf->findText(QString::fromLatin1(c.uf)) : 0);
        }
        return visualizar();
    }

    QTemporaryDir dir;
    QLocale localeAnterior;
};

TEST_P(SaidasDoRelatorio, EveryWayOutShowsTheSameFiguresAndHeader)
{
    for (const Caso& c : kCasos) {
        SCOPED_TRACE(c.nome);
        const QStringList args = argumentos(c);

        const korva::test::CliRun dados = comando("data", args + QStringList{"--json"});
        // Ends the test along with the cases still to come; without this output there is nothing
        // to compare the others with.
        ASSERT_EQ(dados.status, 0) << dados.err.toStdString();
        const QJsonObject json = QJsonDocument::fromJson(dados.out).object();

        const QString pdf = dir.filePath(QStringLiteral("relatorio.pdf"));
        const korva::test::CliRun render = comando("render", args + QStringList{"--pdf", pdf});
        ASSERT_EQ(render.status, 0) << render.err.toStdString();
        const QString textoPdf = executar(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")});

        const QString xlsx = dir.filePath(QStringLiteral("relatorio.xlsx"));
        const korva::test::CliRun exportar = comando("export", args + QStringList{"--xlsx", xlsx});
        ASSERT_EQ(exportar.status, 0) << exportar.err.toStdString();
        const QJsonObject planilha = korva::test::readWorkbook(xlsx);

        const PaginasVistas janelaViu = pelaJanela(c);
        ASSERT_GE(janelaViu.paginas, 1);
        const QString textoJanela = janelaViu.todas();

        // The figures: the data's, the workbook's, and printed on both the
        // preview and the PDF.
        struct Figuras {
            QString conjunto, campo;
            int folha;
            QString coluna;
        };
        // Sheet 0 of the export carries the header, so the tables start at 1. The summary has
        // three of them, for slaughter, purchases and payment terms, and one column of each is
        // followed.
        const std::vector<Figuras> figuras = c.analitico
            ? std::vector<Figuras>{{"Q_Analitico", "TOTAL", 1, "T"}, {"Q_Analitico", "VALOR_COMPRA_BRUTO", 1, "N"}}
            : std::vector<Figuras>{{"Q_Abate", "VALOR_TOTAL", 1, "M"},
                                   {"Q_Compras", "VALOR_NOTA", 2, "E"},
                                   {"Q_ResumoPorPrazoPagamento", "VALOR_RESUMO", 3, "F"}};
        for (const Figuras& f : figuras) {
            SCOPED_TRACE(f.campo.toStdString());
            const std::vector<double> doJson = colunaDoJson(json.value(f.conjunto).toArray(), f.campo);
            // With no rows the loop below would compare nothing and the case would pass.
            ASSERT_FALSE(doJson.empty());
            const std::vector<double> daPlanilha = colunaDaPlanilha(korva::test::sheetOf(planilha, f.folha), f.coluna);
            // Equal sizes are needed before the two lists are walked with one index.
            ASSERT_EQ(daPlanilha.size(), doJson.size());
            for (size_t i = 0; i < doJson.size(); ++i) {
                EXPECT_NEAR(daPlanilha[i], doJson[i], 1e-9) << i;
                if (doJson[i] == 0)
                    continue;   // a zero range prints as such on every range
                // The stored numbers are compared at full precision above, the printed ones as
                // text with two decimals. The text may stand anywhere in the preview or the PDF;
                // its place is not checked.
                const QString texto = figura(doJson[i]);
                EXPECT_TRUE(janelaViu.mostra(texto)) << texto.toStdString() << "\n" << textoJanela.toStdString();
                EXPECT_TRUE(textoPdf.contains(texto)) << texto.toStdString() << "\n" << textoPdf.toStdString();
            }
        }

        // The header: the preview's texts are the PDF's; the logo on both or neither.
        const QStringList itens = c.analitico
            ? QStringList{"ppEmpresa", "ppPeriodo", "ppFornecedor", "ppMunicipio", "ppUF", "ppEspecie", "ppProdutos"}
            : QStringList{};
        // The workbook's first sheet repeats the header, a caption and its
        // value a row from row 4.
        const QJsonObject cabecalhoPlanilha = korva::test::sheetOf(planilha, 0);
        const auto valorNaPlanilha = [&](int i) {
            // Item 0 is read from B4 and item 6, the products, from B10, so the order of itens has
            // to match the rows of the sheet.
            return korva::test::cellOf(cabecalhoPlanilha, QStringLiteral("B%1").arg(4 + i)).at(0).toString();
        };
        for (int i = 0; i < itens.size(); ++i) {
            const QString& item = itens[i];
            const QString texto = janelaViu.item(item);
            EXPECT_FALSE(texto.isEmpty()) << item.toStdString();
            EXPECT_TRUE(textoPdf.contains(texto)) << item.toStdString() << ": " << texto.toStdString();
            EXPECT_EQ(valorNaPlanilha(i), texto) << item.toStdString();
        }
        if (!c.analitico) {
            const QJsonObject cabecalho = json.value(QStringLiteral("Q_Relatorio")).toArray().at(0).toObject();
            int i = 0;
            for (const char* campo : {"P_EMPRESA", "P_PERIODO"}) {
                const QString texto = cabecalho.value(QLatin1String(campo)).toString();
                // An empty text is contained in any other, so the contains check on the PDF would
                // pass without showing anything.
                ASSERT_FALSE(texto.isEmpty()) << campo;
                // The index moves on with each field: P_EMPRESA is read from B4 and P_PERIODO from
                // B5.
                EXPECT_EQ(valorNaPlanilha(i++), texto) << campo;
                EXPECT_TRUE(janelaViu.mostra(texto)) << texto.toStdString();
                EXPECT_TRUE(textoPdf.contains(texto)) << texto.toStdString();
            }
        }
        EXPECT_EQ(imagensNaPrimeiraPagina(pdf), int(janelaViu.vistas.images(1).size()));
        if (c.analitico) {
            EXPECT_EQ(janelaViu.vistas.images(1).size(), 1u) << "company 1's logo";
        }
        // Left open after "página" so that it matches the singular and the plural, as in "(1
        // página" and "(2 páginas".
        EXPECT_EQ(render.outText().contains(QStringLiteral("(%1 página").arg(janelaViu.paginas)), true)
            << render.outText().toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(B, SaidasDoRelatorio, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
