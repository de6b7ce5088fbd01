// The analytic preview over a demo plant of a few hundred lines, on both
// backends: page 1 shows and pages while the lines still stream in, the
// pages kept are those `korva-report render` writes, paging back reads no
// line again, and the pages' temporary file goes when the preview closes.
#include <cli/cli_runner.h>
#include <data/demo_data_generator.h>
#include <forms/contexto_janelas.h>
#include <forms/tf_preview.h>
#include <lookup/tf_pesquisaglobal5.h>
#include <platform/report/page_viewer.h>
#include <platform/report/recording_renderer.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <reports/materia_prima/tf_rreportingmateriaprima.h>
#include <support/suite_fixture.h>

#include <functional>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace korva;

namespace {

QString saidaDoPrograma(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(60000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// Calls `acao` with the preview as soon as it is shown, before it lays out
// anything.
class AoMostrarPrevia : public QObject {
public:
    explicit AoMostrarPrevia(std::function<void(forms::TF_Preview*)> acao) : acao_(std::move(acao))
    {
        qApp->installEventFilter(this);
    }
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::Show)
            if (auto* p = qobject_cast<forms::TF_Preview*>(o)) {
                qApp->removeEventFilter(this);
                acao_(p);
            }
        return false;
    }

private:
    std::function<void(forms::TF_Preview*)> acao_;
};

// The report command in the plant's language, as the window's figures are.
QProcessEnvironment ptBR()
{
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    return env;
}

report::Page paginaMostrada(forms::TF_Preview* p, int n)
{
    p->ppViewer1->gotoPage(n);
    const report::Page* pagina = p->ppViewer1->currentPage();
    return pagina ? *pagina : report::Page{};
}

class PreviaEmFluxo : public test::SuiteTest {
protected:
    data::SuiteCreateOptions suiteOptions() const override
    {
        data::SuiteCreateOptions o;
        o.populate = [](QSqlDatabase& db) { data::DemoDataGenerator({600, 1}).fill(db); };
        return o;
    }
    void SetUp() override
    {
        SuiteTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        ASSERT_TRUE(tmp.isValid());
        tmpAnterior = qgetenv("TMPDIR");
        qputenv("TMPDIR", tmp.path().toLocal8Bit());
        // Every page past the first kilobyte goes to the file.
        qputenv("KORVA_PREVIEW_MEMORY_KB", "1");
        suite().exec(QStringLiteral("select set_empresa(1) from dual"));
        localeAnterior = QLocale();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        app = std::make_unique<ui::ModuleApplication>();
        app->setMessagePresenter(presenter);
        app->setErrorHandler([this](QObject*, const ui::CaughtError& e) { erros << e.message; });
        auto* pesquisa = new lookup::TF_PesquisaGlobal5();
        pesquisa->definirBanco(&suite().database());
        app->adopt(pesquisa);
        forms::ContextoJanelas contexto;
        contexto.banco = &suite().database();
        contexto.pesquisaGlobal5 = pesquisa;
        contexto.mensagens = [this]() -> ui::MessagePresenter& { return *presenter; };
        janela = new materia_prima::TF_RReportingMateriaPrima(contexto);
        app->adopt(janela);
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
        QTest::mouseClick(janela->rbAnalitico, Qt::LeftButton);
        janela->DBLookupComboEmpresa->setCurrentIndex(0);   // "< Todas >"
        janela->cxDataInicial->setDate(QDate(2026, 1, 1));
        janela->cxDataFinal->setDate(QDate(2026, 6, 30));
    }
    void TearDown() override
    {
        app.reset();
        QLocale::setDefault(localeAnterior);
        qputenv("TMPDIR", tmpAnterior);
        qunsetenv("KORVA_PREVIEW_MEMORY_KB");
        SuiteTest::TearDown();
    }
    // The files this process holds open in the test's temporary folder (the
    // pages' file may have no name there: it is read through /proc).
    QStringList arquivosDePaginas() const
    {
        QStringList abertos;
        for (const QFileInfo& fd : QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::System | QDir::Files))
            if (fd.symLinkTarget().startsWith(tmp.path()))
                abertos << fd.symLinkTarget();
        return abertos;
    }

    QTemporaryDir tmp;
    QByteArray tmpAnterior;
    QLocale localeAnterior;
    std::shared_ptr<ui::ScriptedMessagePresenter> presenter = std::make_shared<ui::ScriptedMessagePresenter>();
    std::unique_ptr<ui::ModuleApplication> app;
    materia_prima::TF_RReportingMateriaPrima* janela = nullptr;
    QStringList erros;
};

// Drives a shown preview as a user does (activates it, enters the page
// field, which starts the generation) and runs `entao` once every page is
// made.
void quandoGerada(forms::TF_Preview* p, std::function<void()> entao)
{
    auto* timer = new QTimer(p);
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, p, [p, timer, entao = std::move(entao)] {
        if (p->isGenerating() || !p->ppViewer1->isGenerated())
            return;
        timer->stop();
        entao();
    });
    timer->start();
}

TEST_P(PreviaEmFluxo, PageOneShowsWhileLinesStreamPagingBackReadsNoLineAgainAndTheFileGoesOnClose)
{
    // While the pages are made: the first status with two pages made.
    int paginasDurante = 0;
    bool paginouDurante = false;
    QString statusDurante;
    // Once all are made.
    int paginas = 0;
    QString statusFinal;
    bool arquivoDurante = false;
    report::RecordingRenderer vistas;
    QString textoPagina1Antes;

    AoMostrarPrevia aoMostrar([&](forms::TF_Preview* p) {
        QObject::connect(p->ppViewer1, &report::PageViewer::statusTextChanged, p, [&, p] {
            report::PageViewer* v = p->ppViewer1;
            if (paginasDurante || !v->isGenerating() || v->pageCount() < 2)
                return;
            paginasDurante = v->pageCount();
            statusDurante = p->L_Status->text();
            textoPagina1Antes = [&] {
                report::RecordingRenderer r;
                r.renderPage(paginaMostrada(p, 1));
                return r.pageText(1);
            }();
            paginouDurante = paginaMostrada(p, 2).number == 2 && paginaMostrada(p, 1).number == 1;
        });
        quandoGerada(p, [&, p] {
            paginas = p->ppViewer1->pageCount();
            statusFinal = p->L_Status->text();
            arquivoDurante = !arquivosDePaginas().isEmpty();
            // The lines' statement cannot run any more: paging needs it not.
            suite().exec(QStringLiteral("ALTER TABLE korva_mat.fornecedor RENAME TO fornecedor_fora"));
            p->ppViewer1->lastPage();
            p->ppViewer1->firstPage();
            vistas.begin({});
            for (int n = 1; n <= paginas; ++n)
                vistas.renderPage(paginaMostrada(p, n));
            vistas.end();
            suite().exec(QStringLiteral("ALTER TABLE korva_mat.fornecedor_fora RENAME TO fornecedor"));
            QTest::keyClick(p, Qt::Key_Escape);
        });
    });
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();

    ASSERT_GE(paginas, 4);
    EXPECT_GE(paginasDurante, 2);
    EXPECT_LT(paginasDurante, paginas) << "page 1 showed before the last lines were read";
    EXPECT_TRUE(paginouDurante);
    EXPECT_TRUE(statusDurante.contains(QStringLiteral("gerando"))) << statusDurante.toStdString();
    // The status line counts the lines read so far: some while the pages
    // are made, more once the last page is.
    const auto linhasLidas = [](const QString& status) {
        const QRegularExpressionMatch m = QRegularExpression(QStringLiteral(" - ([0-9.]+) linhas lidas$")).match(status);
        return m.hasMatch() ? QString(m.captured(1)).remove(QLatin1Char('.')).toLongLong() : -1LL;
    };
    EXPECT_GT(linhasLidas(statusDurante), 0) << statusDurante.toStdString();
    EXPECT_GT(linhasLidas(statusFinal), linhasLidas(statusDurante)) << statusFinal.toStdString();
    EXPECT_EQ(vistas.pageText(1), textoPagina1Antes);
    EXPECT_TRUE(arquivoDurante) << "past the bound, the pages went to a file";
    EXPECT_TRUE(arquivosDePaginas().isEmpty()) << "closing the preview removed it";
    EXPECT_TRUE(janela->isVisible());

    // The pages are those of the PDF that render writes for the same report.
    const QString pdf = tmp.filePath(QStringLiteral("analitico.pdf"));
    const test::CliRun render = test::korvaReport(
        {"render", "--db", suite().url(), "--style", "analytic", "--company", "0", "--from", "2026-01-01", "--to",
         "2026-06-30", "--pdf", pdf},
        ptBR());
    ASSERT_EQ(render.status, 0) << render.err.toStdString();
    const QString info = saidaDoPrograma(QStringLiteral("pdfinfo"), {pdf});
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(paginas)))) << info.toStdString();
    for (int n : {1, 2, paginas}) {
        SCOPED_TRACE(n);
        const QString textoPdf = saidaDoPrograma(QStringLiteral("pdftotext"),
                                          {QStringLiteral("-f"), QString::number(n), QStringLiteral("-l"),
                                           QString::number(n), QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                     .simplified();
        // The figures (names may be cut at their box's edge differently).
        const QRegularExpression figura(QStringLiteral("^-?[0-9][0-9.]*,[0-9]+$"));
        int comparados = 0;
        for (const auto& t : vistas.texts(n)) {
            const QString texto = t.text.text.simplified();
            if (!figura.match(texto).hasMatch())
                continue;
            ++comparados;
            EXPECT_TRUE(textoPdf.contains(texto)) << texto.toStdString();
        }
        EXPECT_GT(comparados, n == paginas ? 5 : 20);
    }
}

// A period without lines: the preview shows what render writes for it (the
// report's one page, with what it prints when there is no line).
TEST_P(PreviaEmFluxo, APeriodWithoutLinesShowsWhatRenderWrites)
{
    janela->cxDataInicial->setDate(QDate(2025, 1, 1));
    janela->cxDataFinal->setDate(QDate(2025, 1, 31));
    int paginas = -1;
    report::RecordingRenderer vistas;
    AoMostrarPrevia aoMostrar([&](forms::TF_Preview* p) {
        quandoGerada(p, [&, p] {
            paginas = p->ppViewer1->pageCount();
            vistas.begin({});
            for (int n = 1; n <= paginas; ++n)
                vistas.renderPage(paginaMostrada(p, n));
            vistas.end();
            p->close();
        });
    });
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_TRUE(erros.isEmpty()) << erros.join('\n').toStdString();
    EXPECT_TRUE(presenter->shown().isEmpty()) << "no 'no data' message for the analytic style";

    const QString pdf = tmp.filePath(QStringLiteral("vazio.pdf"));
    const test::CliRun render = test::korvaReport(
        {"render", "--db", suite().url(), "--style", "analytic", "--company", "0", "--from", "2025-01-01", "--to",
         "2025-01-31", "--pdf", pdf},
        ptBR());
    ASSERT_EQ(render.status, 0) << render.err.toStdString();
    const QString info = saidaDoPrograma(QStringLiteral("pdfinfo"), {pdf});
    ASSERT_GE(paginas, 1);
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(paginas)))) << info.toStdString();
    const QString textoPdf = saidaDoPrograma(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                 .simplified();
    const QRegularExpression hora(QStringLiteral("\\d\\d:\\d\\d"));
    QStringList daJanela;
    for (const auto& t : vistas.texts()) {
        const QString texto = t.text.text.simplified();
        if (texto.isEmpty() || texto.contains(hora))
            continue;
        daJanela << texto;
        EXPECT_TRUE(textoPdf.contains(texto)) << texto.toStdString();
    }
    // Both empty, or both with the same texts.
    EXPECT_EQ(daJanela.isEmpty(), QString(textoPdf).remove(hora).trimmed().isEmpty()) << textoPdf.toStdString();
}

INSTANTIATE_TEST_SUITE_P(B, PreviaEmFluxo, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
