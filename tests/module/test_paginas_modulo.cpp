// The report's pages in the module as the host loads it (dlopen, DBSync, the
// report window through its controls, real key and mouse events): an error
// while the pages are made is shown once; the preview prints the pages it
// holds through the wait dialog, to the same file korva-report render writes.
#include <host/modulo_carregado.h>
#include <data/demo_data_generator.h>
#include <data/suite_session.h>
#include <support/fixture_materia_prima.h>
#include <support/suite_fixture.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace korva;

namespace {

// The library as korva-host loads it, bound to the session's connection, its
// report window shown; null (a failure noted) when the window does not show.
QWidget* janelaPaginas(data::SuiteSession& sessao, std::unique_ptr<host::ModuloCarregado>& modulo)
{
    modulo = std::make_unique<host::ModuloCarregado>(QStringLiteral(KORVA_MODULO));
    modulo->DBSync(0, &sessao.connection(), 0);
    modulo->Ex_F_RReportingMateriaPrima(0, false);
    QList<QWidget*> janelas;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_RReportingMateriaPrima") && w->isVisible())
            janelas << w;
    if (janelas.size() != 1 || !QTest::qWaitForWindowExposed(janelas.first())) {
        ADD_FAILURE() << "the report window did not show (" << janelas.size() << " windows)";
        return nullptr;
    }
    return janelas.first();
}

// Types the period into the two date fields and picks a style and a company
// (by its position in the list), as a user does.
void parametrosPaginas(QWidget* janela, const QString& de, const QString& ate, const char* estilo, int empresa)
{
    for (auto [nome, texto] : {std::pair{"cxDataInicial", de}, std::pair{"cxDataFinal", ate}}) {
        auto* campo = janela->findChild<QWidget*>(QString::fromLatin1(nome))->findChild<QLineEdit*>();
        campo->selectAll();
        QTest::keyClicks(campo, texto);
    }
    auto* botao = janela->findChild<QRadioButton*>(QString::fromLatin1(estilo));
    QTest::mouseClick(botao, Qt::LeftButton, {}, QPoint(4, botao->height() / 2));
    janela->findChild<QComboBox*>(QStringLiteral("DBLookupComboEmpresa"))->setCurrentIndex(empresa);
}

QWidget* previaVisivel()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_Preview") && w->isVisible())
            return w;
    return nullptr;
}

QString statusDaPrevia(QWidget* previa)
{
    auto* l = previa->findChild<QLabel*>(QStringLiteral("L_Status"));
    return l ? l->text() : QString();
}

// Every page made: "Página 1 de 12", without "gerando".
bool previaCompleta(QWidget* previa)
{
    const QString s = statusDaPrevia(previa);
    return s.startsWith(QStringLiteral("Página ")) && !s.contains(QStringLiteral("gerando"));
}

void clicar(QWidget* janela, const char* botao)
{
    QTest::mouseClick(janela->findChild<QAbstractButton*>(QString::fromLatin1(botao)), Qt::LeftButton);
}

// A click made from a watcher timer's slot on a button that opens a modal
// dialog: the click is posted and made by the event loop once the slot has
// returned. Made in the slot, the dialog's loop would run inside it, and Qt
// never fires a timer again while its own slot is still running, so the
// watcher could not answer that dialog.
void clicarDepois(QAbstractButton* botao)
{
    QTimer::singleShot(0, botao, [botao] { QTest::mouseClick(botao, Qt::LeftButton); });
}

// ---- an error while the pages are made

class PaginasComErro : public test::MateriaPrimaSuiteTest {};

// The slaughter lines' table renamed: each style's Visualiza shows the error
// dialog once (closed as a user closes it, which gives the focus back to
// whatever had it), no preview stays, and nothing shows it again; the same
// window then runs a good report on the repaired database.
TEST_P(PaginasComErro, ARenamedTableShowsTheErrorOnceInEachStyleThenTheRepairedDatabaseRuns)
{
    data::SuiteSession sessao(suite().url());
    std::unique_ptr<host::ModuloCarregado> modulo;
    QWidget* janela = janelaPaginas(sessao, modulo);
    ASSERT_NE(janela, nullptr);
    suite().exec(QStringLiteral("ALTER TABLE korva_pec.lote_abate RENAME TO lote_abate_fora"));

    QStringList erros, outras;
    int previas = 0, paginas = 0;
    QSet<QWidget*> previasVistas;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal->objectName() == QLatin1String("F_Erro")) {
            erros << modal->windowTitle();
            QTest::keyClick(modal, Qt::Key_Escape);
            if (modal->isVisible())
                modal->close();
        } else if (modal->objectName() == QLatin1String("F_Preview")) {
            if (!previasVistas.contains(modal)) {
                previasVistas.insert(modal);
                ++previas;
            }
            if (previaCompleta(modal)) {
                paginas = statusDaPrevia(modal).section(QLatin1Char(' '), 3, 3).toInt();
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        } else if (modal->objectName() != QLatin1String("F_EsperaConsulta")) {
            outras << modal->objectName();
            modal->close();
        }
    });
    vigia.start();

    struct Caso {
        const char* estilo;
        const char* nome;
    };
    for (const Caso& c : {Caso{"rbAnalitico", "analytic"}, Caso{"rbSintetico", "summary"}}) {
        SCOPED_TRACE(c.nome);
        erros.clear();
        parametrosPaginas(janela, QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"), c.estilo, 1);
        clicar(janela, "B_Visualiza");
        // Long enough for a dialog that came back to be seen several times.
        QTest::qWait(800);
        EXPECT_EQ(erros.size(), 1) << erros.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(previaVisivel(), nullptr) << "the preview closed with the error";
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        EXPECT_TRUE(janela->isVisible());
    }

    suite().exec(QStringLiteral("ALTER TABLE korva_pec.lote_abate_fora RENAME TO lote_abate"));
    erros.clear();
    previas = 0;
    parametrosPaginas(janela, QStringLiteral("01/03/2026"), QStringLiteral("31/03/2026"), "rbAnalitico", 1);
    clicar(janela, "B_Visualiza");
    QTest::qWait(100);
    vigia.stop();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QStringLiteral(" | ")).toStdString();
    EXPECT_EQ(previas, 1);
    EXPECT_GE(paginas, 1) << "the repaired database's report was shown whole";
    EXPECT_TRUE(outras.isEmpty()) << outras.join(QLatin1Char(' ')).toStdString();
    janela->close();
    modulo->LibExit();
    modulo.reset();
}

INSTANTIATE_TEST_SUITE_P(B, PaginasComErro, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

// ---- printing a long preview

// Demo data: enough analytic lines for several hundred pages, so that
// printing them lasts past the half second before the wait dialog shows.
// The counts and the figures are asserted in the Brazilian locale, the one
// render is run in.
class PaginasLongas : public test::SuiteTest {
protected:
    void SetUp() override
    {
        localeAnterior = QLocale();
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        test::SuiteTest::SetUp();
    }
    void TearDown() override
    {
        test::SuiteTest::TearDown();
        QLocale::setDefault(localeAnterior);
    }
    QLocale localeAnterior;
    data::SuiteCreateOptions suiteOptions() const override
    {
        data::SuiteCreateOptions o;
        o.populate = [](QSqlDatabase& db) { data::DemoDataGenerator({kLinhas, 7}).fill(db); };
        return o;
    }
    static constexpr qint64 kLinhas = 60000;
};

QString saidaDe(const QString& programa, const QStringList& args)
{
    QProcess p;
    p.start(programa, args);
    p.waitForFinished(120000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The pages of a PDF as pdftotext reads them, the clock of the footer masked.
QStringList paginasDoPdf(const QString& arquivo)
{
    QString texto = saidaDe(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    texto.replace(QRegularExpression(QStringLiteral("\\b\\d\\d:\\d\\d(:\\d\\d)?\\b")), QStringLiteral("hh:mm"));
    QStringList paginas = texto.split(QLatin1Char('\f'));
    if (!paginas.isEmpty() && paginas.last().trimmed().isEmpty())
        paginas.removeLast();
    return paginas;
}

QString produtorDoPdf(const QString& arquivo)
{
    const QString info = saidaDe(QStringLiteral("pdfinfo"), {arquivo});
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("^Producer:\\s*(.*)$"),
                                                         QRegularExpression::MultilineOption)
                                          .match(info);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// Lines of pdffonts after its header whose "sub" column is not "yes".
QStringList fontesNaoSubconjunto(const QString& arquivo)
{
    QStringList fora;
    const QStringList linhas = saidaDe(QStringLiteral("pdffonts"), {arquivo}).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    for (int i = 2; i < linhas.size(); ++i) {
        const QStringList c = linhas[i].split(QRegularExpression(QStringLiteral("\\s+")), Qt::SkipEmptyParts);
        // name type [type] encoding emb sub uni object ID: "emb sub uni" are the 6th-4th from the end.
        if (c.size() < 7 || c[c.size() - 4] != QLatin1String("yes") || c[c.size() - 5] != QLatin1String("yes"))
            fora << linhas[i];
    }
    if (linhas.size() <= 2)
        fora << QStringLiteral("no fonts");
    return fora;
}

// The preview of a long analytic report: Imprime, print to a file. The wait
// dialog counts the pages ("Página n de N"), the preview repaints under it;
// Esc there leaves neither the file nor a temporary; a print let through is
// the PDF render writes: the same producer, subset fonts, the same pages.
TEST_P(PaginasLongas, ThePreviewPrintsItsPagesUnderTheWaitDialogEscLeavesNoFileAndAFullPrintEqualsRender)
{
    data::SuiteSession sessao(suite().url());
    std::unique_ptr<host::ModuloCarregado> modulo;
    QWidget* janela = janelaPaginas(sessao, modulo);
    ASSERT_NE(janela, nullptr);
    QTemporaryDir pasta;
    ASSERT_TRUE(pasta.isValid());
    const QString cancelado = pasta.filePath(QStringLiteral("cancelado.pdf"));
    const QString impresso = pasta.filePath(QStringLiteral("impresso.pdf"));

    enum class Fase { Previa, Cancelar, Imprimir, Fechar, Fim };
    Fase fase = Fase::Previa;
    int total = 0;
    bool impressaoPedida = false;
    // The wait dialog's texts, one list per print (the cancelled one, then
    // the full one), from its click on; the query's own wait dialog while
    // the pages are made is not counted.
    QList<QStringList> contagens;
    QStringList outras;
    int pinturas = 0, pinturasComDialogo = 0;
    int pinturaPedida = -1;   // the paints counted when an update was asked under the wait dialog
    QPointer<QWidget> previa, paginaDaPrevia;   // the preview, its viewer's viewport (where the page is drawn)
    struct Pinturas : QObject {
        int* n;
        explicit Pinturas(int* contador) : n(contador) {}
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint)
                ++*n;
            return false;
        }
    } filtro(&pinturas);
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        const QString nome = modal->objectName();
        if (nome != QLatin1String("F_EsperaConsulta"))
            pinturaPedida = -1;   // only paints under the wait dialog count
        if (nome == QLatin1String("F_Preview")) {
            if (!previa) {
                previa = modal;
                paginaDaPrevia = modal->findChild<QWidget*>(QStringLiteral("ppViewer1"))
                                     ->findChild<QWidget*>(QStringLiteral("qt_scrollarea_viewport"));
                paginaDaPrevia->installEventFilter(&filtro);
            }
            if (!previaCompleta(modal))
                return;
            total = statusDaPrevia(modal).section(QLatin1Char(' '), 3, 3).remove(QLatin1Char('.')).toInt();
            // Imprime, clicked as a user clicks it.
            auto* imprime = modal->findChild<QAbstractButton*>(QStringLiteral("B_Imprime"));
            if (fase == Fase::Previa) {
                fase = Fase::Cancelar;
                contagens.append(QStringList());
                clicarDepois(imprime);
            } else if (fase == Fase::Cancelar && QFile::exists(cancelado)) {
                ADD_FAILURE() << "printed whole before the wait dialog showed: " << total << " pages";
                fase = Fase::Fim;
                QTest::keyClick(modal, Qt::Key_Escape);
            } else if (fase == Fase::Imprimir && !impressaoPedida) {
                impressaoPedida = true;
                contagens.append(QStringList());
                clicarDepois(imprime);
            } else if (fase == Fase::Imprimir && QFile::exists(impresso)) {
                fase = Fase::Fechar;
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        } else if (nome == QLatin1String("F_EsperaConsulta")) {
            auto* rotulo = modal->findChild<QLabel*>();
            const QString texto = rotulo ? rotulo->text() : QString();
            if (!contagens.isEmpty() && (contagens.last().isEmpty() || contagens.last().last() != texto))
                contagens.last() << texto;
            // An expose of the preview under the dialog is painted while the
            // dialog still shows. The paint comes on a later turn of the loop
            // (a widget's update waits for the window's update request), so
            // it is looked for at the next tick, not right after asking.
            if (paginaDaPrevia) {
                if (pinturaPedida >= 0 && pinturas > pinturaPedida) {
                    ++pinturasComDialogo;
                    pinturaPedida = -1;
                }
                if (pinturaPedida < 0) {
                    pinturaPedida = pinturas;
                    paginaDaPrevia->update();
                }
            }
            if (fase == Fase::Cancelar && contagens.size() == 1 && contagens.first().size() >= 2) {
                QTest::keyClick(modal, Qt::Key_Escape);
                fase = Fase::Imprimir;
            }
        } else if (auto* arquivo = modal->findChild<QLineEdit*>(QStringLiteral("filename"))) {
            // The print dialog: to a file.
            arquivo->setText(fase == Fase::Cancelar ? cancelado : impresso);
            QTest::keyClick(modal, Qt::Key_Return);
        } else {
            outras << nome + QLatin1Char(' ') + QLatin1String(modal->metaObject()->className());
            modal->close();
        }
    });
    vigia.start();
    parametrosPaginas(janela, QStringLiteral("01/01/2026"), QStringLiteral("30/04/2026"), "rbAnalitico", 0);
    clicar(janela, "B_Visualiza");
    vigia.stop();

    EXPECT_TRUE(outras.isEmpty()) << outras.join(QStringLiteral(" | ")).toStdString();
    QStringList vistas;
    for (const QStringList& l : contagens)
        vistas << l.join(QStringLiteral(" | "));
    ASSERT_EQ(fase, Fase::Fechar) << "contagens: " << vistas.join(QStringLiteral(" || ")).toStdString();
    ASSERT_GT(total, 100);
    ASSERT_EQ(contagens.size(), 2) << "one cancelled print, one full print";
    // Counted: "Imprimindo o relatório...\nPágina n de N", n going up within
    // each print (the full one counts from its own start).
    const QRegularExpression contagem(QStringLiteral("^Imprimindo o relatório...\\nPágina ([\\d.]+) de ([\\d.]+)$"));
    for (const QStringList& impressao : contagens) {
        int anterior = -1;
        for (const QString& c : impressao) {
            const QRegularExpressionMatch m = contagem.match(c);
            ASSERT_TRUE(m.hasMatch()) << c.toStdString();
            const int n = QString(m.captured(1)).remove(QLatin1Char('.')).toInt();
            EXPECT_EQ(QString(m.captured(2)).remove(QLatin1Char('.')).toInt(), total);
            EXPECT_GT(n, anterior) << c.toStdString();
            EXPECT_LE(n, total) << c.toStdString();
            anterior = n;
        }
    }
    // The cancelled print was seen counting twice before its Esc; the full
    // print lasted past the half second before the dialog shows.
    EXPECT_GE(contagens[0].size(), 2) << vistas[0].toStdString();
    EXPECT_GE(contagens[1].size(), 1) << "the full print showed no wait dialog";
    EXPECT_GE(pinturasComDialogo, 1) << "the preview repainted under the wait dialog";
    // Cancelled: no file, no temporary beside it.
    EXPECT_FALSE(QFile::exists(cancelado));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("impresso.pdf")});

    // korva-report render of the same report.
    const QString renderizado = pasta.filePath(QStringLiteral("render.pdf"));
    QProcess render;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("pt_BR.UTF-8"));
    render.setProcessEnvironment(env);
    render.start(QStringLiteral(KORVA_REPORT_EXE),
                 {QStringLiteral("render"), QStringLiteral("--db"), suite().url(), QStringLiteral("--style"),
                  QStringLiteral("analytic"), QStringLiteral("--company"), QStringLiteral("0"), QStringLiteral("--from"),
                  QStringLiteral("2026-01-01"), QStringLiteral("--to"), QStringLiteral("2026-04-30"),
                  QStringLiteral("--pdf"), renderizado});
    ASSERT_TRUE(render.waitForFinished(300000));
    ASSERT_EQ(render.exitCode(), 0) << render.readAllStandardError().toStdString();

    EXPECT_EQ(produtorDoPdf(impresso), produtorDoPdf(renderizado));
    EXPECT_FALSE(produtorDoPdf(impresso).contains(QStringLiteral("Qt"))) << produtorDoPdf(impresso).toStdString();
    EXPECT_TRUE(fontesNaoSubconjunto(impresso).isEmpty()) << fontesNaoSubconjunto(impresso).join('\n').toStdString();
    const QStringList doPreview = paginasDoPdf(impresso);
    const QStringList doRender = paginasDoPdf(renderizado);
    ASSERT_EQ(doPreview.size(), total);
    ASSERT_EQ(doRender.size(), total);
    for (int i = 0; i < total; ++i)
        ASSERT_EQ(doPreview[i], doRender[i]) << "page " << i + 1;

    janela->close();
    modulo->LibExit();
    modulo.reset();
}

INSTANTIATE_TEST_SUITE_P(B, PaginasLongas, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
