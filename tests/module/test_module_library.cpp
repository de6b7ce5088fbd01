// The module as the host sees it: the shared library loaded with dlopen and
// driven through its three exports only.
#include <host/modulo_carregado.h>
#include <data/entrega_sessao.h>
#include <data/suite_session.h>
#include <support/fixture_materia_prima.h>
#include <support/suite_fixture.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QTableView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRadioButton>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
#include <dlfcn.h>
#include <chrono>
#include <functional>
#include <future>
#include <thread>
#include <memory>

using namespace korva;

namespace {

const QString kModulo = QStringLiteral(KORVA_MODULO);

QSet<QString> exportados(const QString& biblioteca)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {QStringLiteral("-D"), QStringLiteral("--defined-only"), biblioteca});
    EXPECT_TRUE(nm.waitForFinished(30000));
    EXPECT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().constData();
    QSet<QString> nomes;
    for (const QString& linha : QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts))
        nomes << linha.section(QLatin1Char(' '), -1);
    return nomes;
}

TEST(BibliotecaDoModulo, ExportsExactlyItsThreeEntryPoints)
{
    EXPECT_EQ(exportados(kModulo),
              (QSet<QString>{QStringLiteral("DBSync"), QStringLiteral("Ex_F_RReportingMateriaPrima"),
                             QStringLiteral("LibExit")}));
}

// Static initialisation order across the units of a library is unspecified:
// a namespace-scope object of one unit may still be unconstructed while
// another unit's initialiser runs. So the only dynamic initialisers of the
// library are the start block (exports.cpp, after the deferred units it runs,
// which carry a higher priority) and Qt's resource registrations, which read
// nothing of ours. A unit listed here besides those has a constant the start
// block could read before it exists.
TEST(BibliotecaDoModulo, WhileLoadingOnlyTheStartBlockAndResourceRegistrationsRun)
{
    QProcess nm;
    nm.start(QStringLiteral("nm"), {kModulo});
    ASSERT_TRUE(nm.waitForFinished(60000));
    ASSERT_EQ(nm.exitCode(), 0) << nm.readAllStandardError().constData();
    static const QRegularExpression inicializador(QStringLiteral("^_GLOBAL__sub_I(?:\\.(\\d+))?_(.+?)(?:\\.cold)?$"));
    QSet<QString> unidades;
    for (const QString& linha : QString::fromUtf8(nm.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        const QRegularExpressionMatch m = inicializador.match(linha.section(QLatin1Char(' '), -1));
        if (m.hasMatch())
            unidades << (m.captured(1).isEmpty() ? QString() : m.captured(1) + QLatin1Char(':')) + m.captured(2);
    }
    ASSERT_TRUE(unidades.contains(QStringLiteral("exports.cpp"))) << "the start block is not a static object any more";
    EXPECT_TRUE(unidades.contains(QStringLiteral("01000:modulo_materia_prima.cpp")));
    QStringList outras;
    for (const QString& u : unidades)
        if (u != QLatin1String("exports.cpp") && u != QLatin1String("01000:modulo_materia_prima.cpp") && !u.startsWith(QLatin1String("qrc_")))
            outras << u;
    outras.sort();
    EXPECT_TRUE(outras.isEmpty()) << outras.join(QLatin1Char(' ')).toStdString();
}

// The module's windows among the application's top-level widgets, by name
// (the library's classes are its own: only Qt's generic view is shared).
QStringList janelasDoModulo(bool soVisiveis = false)
{
    QStringList nomes;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName().startsWith(QLatin1String("F_")) && (!soVisiveis || w->isVisible()))
            nomes << w->objectName();
    nomes.sort();
    return nomes;
}

class BibliotecaNaSuite : public korva::test::SuiteTest {
protected:
    int linhasDeEntrega(data::SuiteSession& s)
    {
        QSqlQuery q(s.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from korva.korva_session where substr(name, 1, 5) = '*BDE*'")));
        EXPECT_TRUE(q.next());
        return q.value(0).toInt();
    }
};

TEST_P(BibliotecaNaSuite, LoadDBSyncLibExitTwiceUnloadAndLoadAgain)
{
    data::SuiteSession sessao(suite().url());
    for (int vez = 0; vez < 2; ++vez) {
        const auto linhas = data::parametrosEntrega(suite().url(), 2, 1);
        data::gravarEntregaSessao(sessao.database(), linhas);
        ASSERT_EQ(linhasDeEntrega(sessao), linhas.size());
        auto modulo = std::make_unique<host::ModuloCarregado>(kModulo);
        // The start block made the shared dialogs, hidden.
        EXPECT_EQ(janelasDoModulo(), (QStringList{"F_Erro", "F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5"}));
        EXPECT_TRUE(janelasDoModulo(true).isEmpty());
        modulo->DBSync(0, &sessao.connection(), 0);
        // DBSync read and deleted the host's rows on the host's connection.
        EXPECT_EQ(linhasDeEntrega(sessao), 0);
        modulo->DBSync(0, &sessao.connection(), 0);
        modulo->LibExit();
        EXPECT_TRUE(janelasDoModulo().isEmpty());
        EXPECT_NO_THROW(modulo->LibExit());
        modulo.reset();
        EXPECT_TRUE(sessao.connection().isOpen());
    }
}

QList<QWidget*> janelasRelatorio()
{
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->objectName() == QLatin1String("F_RReportingMateriaPrima"))
            out << w;
    return out;
}

// The library loaded as korva-host loads it, bound to the session's
// connection, with its report window open and shown; null (a failure noted)
// when the window does not show.
QWidget* abrirJanelaDoRelatorio(data::SuiteSession& sessao, std::unique_ptr<host::ModuloCarregado>& modulo)
{
    modulo = std::make_unique<host::ModuloCarregado>(kModulo);
    modulo->DBSync(0, &sessao.connection(), 0);
    modulo->Ex_F_RReportingMateriaPrima(0, false);
    const QList<QWidget*> janelas = janelasRelatorio();
    if (janelas.size() != 1 || !QTest::qWaitForWindowExposed(janelas.first())) {
        ADD_FAILURE() << "the report window did not show (" << janelas.size() << " windows)";
        return nullptr;
    }
    return janelas.first();
}

QString textoBotao(QWidget* janela, const char* nome)
{
    auto* b = janela->findChild<QAbstractButton*>(QString::fromLatin1(nome));
    return b ? b->text() : QStringLiteral("<sem %1>").arg(QString::fromLatin1(nome));
}

TEST_P(BibliotecaNaSuite, LanguageTwoReachesTheWindowsTwoModelessWindowsLiveUntilUnload)
{
    data::SuiteSession sessao(suite().url());
    data::gravarEntregaSessao(sessao.database(), data::parametrosEntrega(suite().url(), 2, 1));
    auto modulo = std::make_unique<host::ModuloCarregado>(kModulo);
    modulo->DBSync(0, &sessao.connection(), 0);
    modulo->Ex_F_RReportingMateriaPrima(0, false);
    modulo->Ex_F_RReportingMateriaPrima(0, false);
    QList<QWidget*> janelas = janelasRelatorio();
    ASSERT_EQ(janelas.size(), 2);
    QList<QPointer<QWidget>> vivas;
    for (QWidget* w : janelas) {
        vivas << w;
        EXPECT_TRUE(w->isVisible());
        EXPECT_EQ(textoBotao(w, "B_Visualiza"), QStringLiteral("&Ver"));
        EXPECT_EQ(textoBotao(w, "B_Sair"), QStringLiteral("&Salir"));
        // The window's own caption exists in Portuguese only.
        EXPECT_EQ(w->windowTitle(), QStringLiteral("Reporting Matéria-Prima"));
    }
    // The module's message boxes follow too: a period without data gives its
    // warning in a real box titled and buttoned in Spanish.
    for (const char* campo : {"cxDataInicial", "cxDataFinal"}) {
        auto* data = janelas.first()->findChild<QWidget*>(QString::fromLatin1(campo));
        ASSERT_NE(data, nullptr) << campo;
        data->findChild<QLineEdit*>()->setText(QStringLiteral("01/01/2020"));
    }
    QString titulo, texto;
    QStringList botoes, outrasJanelas;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        vigia.stop();
        auto* caixa = qobject_cast<QMessageBox*>(modal);
        if (!caixa) {
            outrasJanelas << modal->objectName();
            modal->close();
            return;
        }
        titulo = caixa->windowTitle();
        texto = caixa->text();
        for (QAbstractButton* b : caixa->buttons())
            botoes << b->text();
        QTest::mouseClick(caixa->buttons().first(), Qt::LeftButton);
    });
    vigia.start();
    QTest::mouseClick(janelas.first()->findChild<QAbstractButton*>(QStringLiteral("B_Visualiza")), Qt::LeftButton);
    vigia.stop();
    EXPECT_TRUE(outrasJanelas.isEmpty()) << outrasJanelas.join(' ').toStdString();
    EXPECT_EQ(texto, QStringLiteral("Não Existem Dados para o Período Informado!"));
    EXPECT_EQ(titulo, QStringLiteral("Advertencia"));
    EXPECT_EQ(botoes, QStringList{QStringLiteral("OK")});

    // A second DBSync without new rows: empty list, Portuguese again.
    modulo->DBSync(0, &sessao.connection(), 0);
    for (QWidget* w : janelas)
        EXPECT_EQ(textoBotao(w, "B_Visualiza"), QStringLiteral("&Visualiza"));

    janelas.first()->close();
    modulo->LibExit();
    // LibExit leaves the report windows; unloading destroys them.
    EXPECT_EQ(janelasRelatorio().size(), 2);
    modulo.reset();
    for (const auto& w : vivas)
        EXPECT_TRUE(w.isNull());
}

// ---- a statement that waits, in the loaded library

// Q_Relatorio, for a company chosen, reads the companies' table, here a view
// that takes a minute before its first row (PostgreSQL sleeps once, SQLite
// counts once): the wait shows over the window as a modal dialog
// of Qt's, Esc on it stops the statement, and no box of any kind follows.
TEST_P(BibliotecaNaSuite, EscOnTheWaitStopsAStatementNoBoxFollowsAndTheWindowStays)
{
    suite().exec(QStringLiteral("INSERT INTO korva_fis.empresa (codigo_empresa, razao_social) VALUES (1, 'Frigorifico Alfa')"));
    data::SuiteSession sessao(suite().url());
    std::unique_ptr<host::ModuloCarregado> modulo;
    QWidget* janela = abrirJanelaDoRelatorio(sessao, modulo);
    ASSERT_NE(janela, nullptr);
    auto* inicial = janela->findChild<QWidget*>(QStringLiteral("cxDataInicial"))->findChild<QLineEdit*>();
    inicial->setText(QStringLiteral("01/01/2020"));
    auto* empresas = janela->findChild<QComboBox*>(QStringLiteral("DBLookupComboEmpresa"));
    ASSERT_GE(empresas->count(), 2);
    empresas->setCurrentIndex(1);

    suite().exec(QStringLiteral("ALTER TABLE korva_fis.empresa RENAME TO empresa_lenta"));
    if (suite().backend() == test::TestBackend::PostgreSQL)
        suite().exec(QStringLiteral("CREATE VIEW korva_fis.empresa AS SELECT t.* FROM korva_fis.empresa_lenta t "
                                    "WHERE (SELECT count(*) FROM pg_sleep(60)) = 1"));
    else
        // The count first (CROSS JOIN keeps SQLite's join order).
        suite().exec(QStringLiteral("CREATE VIEW korva_fis.empresa AS SELECT t.* FROM "
                                    "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < 240000000) "
                                    "SELECT count(*) AS n FROM c) AS custo CROSS JOIN empresa_lenta t"));

    QString texto;
    QStringList outras;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal->objectName() != QLatin1String("F_EsperaConsulta")) {
            outras << modal->objectName() + QLatin1Char(' ') + QLatin1String(modal->metaObject()->className());
            if (auto* caixa = qobject_cast<QMessageBox*>(modal))
                outras << caixa->text();
            modal->close();
            return;
        }
        if (auto* rotulo = modal->findChild<QLabel*>())
            texto = rotulo->text();
        vigia.stop();
        QTest::keyClick(modal, Qt::Key_Escape);
    });
    vigia.start();
    QElapsedTimer relogio;
    relogio.start();
    QTest::mouseClick(janela->findChild<QAbstractButton*>(QStringLiteral("B_Visualiza")), Qt::LeftButton);
    const qint64 levou = relogio.elapsed();
    vigia.stop();

    EXPECT_TRUE(texto.startsWith(QStringLiteral("Consultando o banco de dados..."))) << texto.toStdString();
    EXPECT_LT(levou, 30000);
    // Nothing after the cancel: no error box, no warning, no preview.
    QApplication::processEvents();
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_TRUE(outras.isEmpty()) << outras.join(QLatin1Char(' ')).toStdString();
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(inicial->text(), QStringLiteral("01/01/2020"));
    EXPECT_EQ(empresas->currentIndex(), 1);
    janela->close();
    modulo->LibExit();
    modulo.reset();
}

// ---- the searches of the report window in the loaded library

struct PesquisaDaJanela {
    const char* botao;   // the search button of the window
    const char* edit;    // the code field it fills
    const char* rotulo;  // the label that shows the chosen name
    QString digitado;    // what the user types into the search
    int codigo;          // the code of the one row it must find
    QString nome;
};

// Opens the dialog with the button, reads its comparison list, types the
// text, presses Enter (search) and Enter again in the grid (choose). What
// the dialog showed is written into the out-parameters.
void pesquisarPelaJanela(QWidget* janela, const PesquisaDaJanela& caso, QStringList* comparacoes,
                         QString* comparacaoInicial, QStringList* linhasAchadas, QString* outraJanela)
{
    auto* botao = janela->findChild<QAbstractButton*>(QString::fromLatin1(caso.botao));
    ASSERT_NE(botao, nullptr) << caso.botao;
    ASSERT_TRUE(botao->isVisible()) << caso.botao;
    bool feito = false;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || feito || modal->objectName() != QLatin1String("F_PesquisaGlobal5"))
            return;
        feito = true;
        vigia.stop();
        auto* operadores = modal->findChild<QComboBox*>(QStringLiteral("ComboBox2"));
        auto* texto = modal->findChild<QLineEdit*>(QStringLiteral("Word_Search"));
        auto* grade = modal->findChild<QTableView*>(QStringLiteral("DBGrid1"));
        if (!operadores || !texto || !grade) {
            *outraJanela = QStringLiteral("diálogo de pesquisa sem os seus controles");
            modal->close();
            return;
        }
        for (int i = 0; i < operadores->count(); ++i)
            *comparacoes << operadores->itemText(i);
        *comparacaoInicial = operadores->currentText();
        texto->setFocus();
        QTest::keyClicks(texto, caso.digitado);
        QTest::keyClick(texto, Qt::Key_Return);
        QAbstractItemModel* m = grade->model();
        for (int r = 0; r < m->rowCount(); ++r)
            *linhasAchadas << m->index(r, 0).data().toString() + QLatin1Char('|') + m->index(r, 1).data().toString();
        grade->setFocus();
        QTest::keyClick(grade, Qt::Key_Return);
        if (modal->isVisible())
            modal->close();
    });
    // A box that opens over the dialog (an error of the search) is read and
    // closed by a second watcher: the first one is still inside its key click.
    QTimer guarda;
    guarda.setInterval(10);
    QObject::connect(&guarda, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal->objectName() == QLatin1String("F_PesquisaGlobal5"))
            return;
        *outraJanela += modal->objectName() + QLatin1Char(' ') + modal->windowTitle();
        if (auto* caixa = qobject_cast<QMessageBox*>(modal))
            *outraJanela += QLatin1Char(' ') + caixa->text();
        modal->close();
    });
    vigia.start();
    guarda.start();
    QTest::mouseClick(botao, Qt::LeftButton);
    vigia.stop();
    guarda.stop();
    ASSERT_TRUE(feito) << caso.botao << ": the search dialog never opened";
}

TEST_P(BibliotecaNaSuite, EachSearchOfTheWindowFindsWhatTheUserTypesWithItsDefaultComparison)
{
    // Two rows per list: the default comparison ("Iniciado", starts with)
    // must find the one whose name starts with the typed text, not the other,
    // which holds it further in.
    suite().insert("korva_mat.fornecedor", {{"codigo_fornecedor", 7}, {"razao_social", "BOI GORDO LTDA"}});
    suite().insert("korva_mat.fornecedor", {{"codigo_fornecedor", 8}, {"razao_social", "FRIGO BOI SA"}});
    suite().insert("korva_pec.especie_gado", {{"id_especie_gado", 3}, {"descricao", "NELORE"}});
    suite().insert("korva_pec.especie_gado", {{"id_especie_gado", 4}, {"descricao", "CRUZA NELORE"}});
    suite().insert("korva_fin.cidade", {{"id_cidade", 1}, {"codigo", 4101}, {"descricao", "LONDRINA"}, {"uf", "PR"}});
    suite().insert("korva_fin.cidade", {{"id_cidade", 2}, {"codigo", 4102}, {"descricao", "NOVA LONDRINA"}, {"uf", "PR"}});
    suite().insert("korva_ven.produto", {{"codigo_produto", 51}, {"sequencial_produto", 1}, {"descricao", "SAL MINERAL"}});
    suite().insert("korva_ven.produto", {{"codigo_produto", 52}, {"sequencial_produto", 2}, {"descricao", "RACAO COM SAL"}});

    data::SuiteSession sessao(suite().url());
    data::gravarEntregaSessao(sessao.database(), data::parametrosEntrega(suite().url(), 1, 1));
    std::unique_ptr<host::ModuloCarregado> modulo;
    QWidget* janela = abrirJanelaDoRelatorio(sessao, modulo);
    ASSERT_NE(janela, nullptr);
    // The filters with a search live in the analytic style.
    auto* analitico = janela->findChild<QAbstractButton*>(QStringLiteral("rbAnalitico"));
    ASSERT_NE(analitico, nullptr);
    QTest::mouseClick(analitico, Qt::LeftButton);

    const PesquisaDaJanela casos[] = {
        {"b_fornecedor", "NumEdit4", "lbFornecedor", QStringLiteral("BOI"), 7, QStringLiteral("BOI GORDO LTDA")},
        {"SpeedButton2", "NumEdit3", "lbEspecie", QStringLiteral("NEL"), 3, QStringLiteral("NELORE")},
        {"SpeedButton1", "NumEdit2", "lbMunicipio", QStringLiteral("LOND"), 4101, QStringLiteral("LONDRINA")},
        {"btnProd", "NumEditprod", "LabelProd", QStringLiteral("SAL"), 51, QStringLiteral("SAL MINERAL")},
    };
    for (const PesquisaDaJanela& caso : casos) {
        SCOPED_TRACE(caso.botao);
        QStringList comparacoes, linhas;
        QString inicial, outra;
        pesquisarPelaJanela(janela, caso, &comparacoes, &inicial, &linhas, &outra);
        EXPECT_TRUE(outra.isEmpty()) << outra.toStdString();
        EXPECT_EQ(comparacoes.join(QLatin1Char(',')).toStdString(), "Iniciado,Finalizado,Contendo,=,<,<=,>,>=,<>");
        EXPECT_EQ(inicial.toStdString(), "Iniciado");
        EXPECT_EQ(linhas.join(QLatin1Char(';')).toStdString(),
                  (QString::number(caso.codigo) + QLatin1Char('|') + caso.nome).toStdString());
        auto* edit = janela->findChild<QLineEdit*>(QString::fromLatin1(caso.edit));
        ASSERT_NE(edit, nullptr) << caso.edit;
        EXPECT_EQ(edit->text().toStdString(), QString::number(caso.codigo).toStdString());
        auto* rotulo = janela->findChild<QLabel*>(QString::fromLatin1(caso.rotulo));
        ASSERT_NE(rotulo, nullptr) << caso.rotulo;
        EXPECT_EQ(rotulo->text().toStdString(), caso.nome.toStdString());
    }
    janela->close();
    modulo->LibExit();
    modulo.reset();
}

TEST(BibliotecaDoModulo, AHostInCWithoutAQtApplicationGetsThroughEveryCallInAnyOrder)
{
    QProcess c;
    c.start(QStringLiteral(KORVA_HOSPEDEIRO_C), {kModulo});
    ASSERT_TRUE(c.waitForFinished(60000));
    const QString erros = QString::fromUtf8(c.readAllStandardError());
    EXPECT_EQ(c.exitStatus(), QProcess::NormalExit) << erros.toStdString();
    EXPECT_EQ(c.exitCode(), 0) << erros.toStdString();
    EXPECT_EQ(QString::fromUtf8(c.readAllStandardOutput()), QStringLiteral("fim\n"));
    // Each of the six calls did nothing but say so on the log, naming itself.
    QStringList chamadas;
    for (const QString& linha : erros.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
        EXPECT_TRUE(linha.contains(QLatin1String("QApplication"))) << linha.toStdString();
        chamadas << linha.section(QStringLiteral(": "), 1, 1);
    }
    EXPECT_EQ(chamadas, (QStringList{"LibExit", "LibExit", "Ex_F_RReportingMateriaPrima",
                                     "Ex_F_RReportingMateriaPrima", "DBSync", "LibExit"}));
}

// The lines the module writes on the log while `corpo` runs.
QStringList avisosDurante(const std::function<void()>& corpo)
{
    static QStringList* destino = nullptr;
    QStringList avisos;
    destino = &avisos;
    const QtMessageHandler anterior = qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) {
        if (destino && m.startsWith(QLatin1String("libkorva_materia_prima.so: ")))
            *destino << m;
    });
    corpo();
    qInstallMessageHandler(anterior);
    destino = nullptr;
    return avisos;
}

TEST_P(BibliotecaNaSuite, CallsAfterLibExitDoNothingButSaySoOnTheLog)
{
    data::SuiteSession sessao(suite().url());
    data::gravarEntregaSessao(sessao.database(), data::parametrosEntrega(suite().url(), 2, 1));
    auto modulo = std::make_unique<host::ModuloCarregado>(kModulo);
    modulo->DBSync(0, &sessao.connection(), 0);
    const auto novas = data::parametrosEntrega(suite().url(), 3, 1);
    const QStringList avisos = avisosDurante([&] {
        modulo->LibExit();
        modulo->LibExit();
        data::gravarEntregaSessao(sessao.database(), novas);
        modulo->Ex_F_RReportingMateriaPrima(0, false);
        modulo->Ex_F_RReportingMateriaPrima(0, true);
        modulo->DBSync(0, &sessao.connection(), 0);
    });
    // A second LibExit is silent; the three late calls are refused on the log
    // and neither open a window nor touch the host's new rows.
    ASSERT_EQ(avisos.size(), 3) << avisos.join('\n').toStdString();
    EXPECT_TRUE(avisos[0].startsWith(QLatin1String("libkorva_materia_prima.so: Ex_F_RReportingMateriaPrima: ")));
    EXPECT_TRUE(avisos[1].startsWith(QLatin1String("libkorva_materia_prima.so: Ex_F_RReportingMateriaPrima: ")));
    EXPECT_TRUE(avisos[2].startsWith(QLatin1String("libkorva_materia_prima.so: DBSync: ")));
    for (const QString& a : avisos)
        EXPECT_TRUE(a.contains(QLatin1String("LibExit"))) << a.toStdString();
    EXPECT_TRUE(janelasRelatorio().isEmpty());
    EXPECT_EQ(linhasDeEntrega(sessao), novas.size());
    modulo.reset();
    EXPECT_TRUE(sessao.connection().isOpen());
}

// A modeless window outlives LibExit (it goes with the unload). Asked for a
// report then, it has no database any more, and says so as what it is, the
// module released, not as a database error without a text.
TEST_P(BibliotecaNaSuite, AWindowLeftOpenAfterLibExitSaysTheModuleWasReleased)
{
    data::SuiteSession sessao(suite().url());
    data::gravarEntregaSessao(sessao.database(), data::parametrosEntrega(suite().url(), 1, 1));
    std::unique_ptr<host::ModuloCarregado> modulo;
    QWidget* janela = abrirJanelaDoRelatorio(sessao, modulo);
    ASSERT_NE(janela, nullptr);
    for (const char* campo : {"cxDataInicial", "cxDataFinal"}) {
        auto* data = janela->findChild<QWidget*>(QString::fromLatin1(campo));
        ASSERT_NE(data, nullptr) << campo;
        data->findChild<QLineEdit*>()->setText(QStringLiteral("01/01/2026"));
    }
    modulo->LibExit();

    QStringList textos, titulos;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        auto* caixa = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!caixa)
            return;
        textos << caixa->text();
        titulos << caixa->windowTitle();
        QTest::mouseClick(caixa->buttons().first(), Qt::LeftButton);
    });
    vigia.start();
    QTest::mouseClick(janela->findChild<QAbstractButton*>(QStringLiteral("B_Visualiza")), Qt::LeftButton);
    vigia.stop();
    EXPECT_EQ(textos, QStringList{QStringLiteral("O módulo foi liberado: a janela não tem mais banco de dados.")});
    EXPECT_EQ(titulos, QStringList{QStringLiteral("Erro")});
    EXPECT_TRUE(janela->isVisible());
    modulo.reset();
}

// Runs `corpo` on a thread of its own and waits for it at most `limite`
// milliseconds; false (the thread left behind) when it did not return.
bool emOutraLinha(const std::function<void()>& corpo, int limite = 20000)
{
    auto feito = std::make_shared<std::promise<void>>();
    std::future<void> fim = feito->get_future();
    std::thread linha([corpo, feito] {
        corpo();
        feito->set_value();
    });
    if (fim.wait_for(std::chrono::milliseconds(limite)) != std::future_status::ready) {
        linha.detach();
        return false;
    }
    linha.join();
    return true;
}

// Every top-level widget and every object of the module's (by address), so
// that "nothing was created or destroyed" is read off the application.
QSet<QObject*> objetosDaAplicacao()
{
    QSet<QObject*> out;
    for (QWidget* w : QApplication::allWidgets())
        out << w;
    return out;
}

// A host that calls the module from a worker thread: each export writes one
// line naming itself and returns at once, nothing is created, shown, read or
// destroyed (the hand-over rows stay, the shared dialogs too), and the module
// is as usable afterwards on the GUI thread as if the calls had never come.
TEST_P(BibliotecaNaSuite, EachExportCalledFromAnotherThreadRefusesWithOneLogLineAndTouchesNothing)
{
    data::SuiteSession sessao(suite().url());
    const auto linhas = data::parametrosEntrega(suite().url(), 3, 1);
    data::gravarEntregaSessao(sessao.database(), linhas);
    auto modulo = std::make_unique<host::ModuloCarregado>(kModulo);
    const QStringList compartilhadas{"F_Erro", "F_PesquisaGlobal", "F_PesquisaGlobal2", "F_PesquisaGlobal5"};
    ASSERT_EQ(janelasDoModulo(), compartilhadas);
    const QSet<QObject*> antes = objetosDaAplicacao();

    QSqlDatabase* conexao = &sessao.connection();
    host::ModuloCarregado* m = modulo.get();
    bool voltou = false;
    const QStringList avisos = avisosDurante([&] {
        voltou = emOutraLinha([m, conexao] {
            m->DBSync(0, conexao, 0);
            m->Ex_F_RReportingMateriaPrima(0, false);
            m->Ex_F_RReportingMateriaPrima(0, true);
            m->LibExit();
        });
    });
    ASSERT_TRUE(voltou) << "an export called from another thread did not return";
    QStringList chamadas;
    for (const QString& a : avisos) {
        EXPECT_TRUE(a.contains(QStringLiteral("fora da linha de execução da interface"))) << a.toStdString();
        chamadas << a.section(QStringLiteral(": "), 1, 1);
    }
    EXPECT_EQ(chamadas, (QStringList{"DBSync", "Ex_F_RReportingMateriaPrima", "Ex_F_RReportingMateriaPrima", "LibExit"}));
    // Nothing was made or let go: no window, the same widgets, the host's rows
    // unread, the shared dialogs still there.
    QCoreApplication::processEvents();
    EXPECT_EQ(objetosDaAplicacao(), antes);
    EXPECT_TRUE(janelasRelatorio().isEmpty());
    EXPECT_EQ(linhasDeEntrega(sessao), linhas.size());
    EXPECT_EQ(janelasDoModulo(), compartilhadas);

    // On the GUI thread the same module binds, opens a window in the language
    // handed over and is released by LibExit.
    modulo->DBSync(0, &sessao.connection(), 0);
    EXPECT_EQ(linhasDeEntrega(sessao), 0);
    modulo->Ex_F_RReportingMateriaPrima(0, false);
    const QList<QWidget*> janelas = janelasRelatorio();
    ASSERT_EQ(janelas.size(), 1);
    EXPECT_EQ(textoBotao(janelas.first(), "B_Sair"), QStringLiteral("E&xit"));
    janelas.first()->close();
    modulo->LibExit();
    EXPECT_EQ(janelasDoModulo(), QStringList{"F_RReportingMateriaPrima"});
    modulo.reset();
    EXPECT_TRUE(janelasDoModulo().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(B, BibliotecaNaSuite, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

// ---- DBSync without a host connection, in the loaded library

// The deployment settings the library reads at load (the environment), set
// for one test.
class AmbienteDaImplantacao {
public:
    explicit AmbienteDaImplantacao(const QList<QPair<const char*, QString>>& valores)
    {
        for (const auto& [nome, valor] : valores) {
            antes_.append({nome, qgetenv(nome), qEnvironmentVariableIsSet(nome)});
            qputenv(nome, valor.toUtf8());
        }
    }
    ~AmbienteDaImplantacao()
    {
        for (const auto& [nome, valor, existia] : antes_) {
            if (existia)
                qputenv(nome, valor);
            else
                qunsetenv(nome);
        }
    }

private:
    struct Anterior {
        const char* nome;
        QByteArray valor;
        bool existia;
    };
    QList<Anterior> antes_;
};

class BibliotecaSemConexaoDoHost : public korva::test::MateriaPrimaSuiteTest {
protected:
    data::SuiteCreateOptions suiteOptions() const override
    {
        data::SuiteCreateOptions o;
        o.rolePassword = QStringLiteral("papel-de-teste");
        return o;
    }
    int linhasDeEntrega(data::SuiteSession& s)
    {
        QSqlQuery q(s.connection());
        EXPECT_TRUE(q.exec(QStringLiteral("select count(*) from korva.korva_session where substr(name, 1, 5) = '*BDE*'")));
        EXPECT_TRUE(q.next());
        return q.value(0).toInt();
    }
};

// A null handle: the hand-over is read over a login of the module's own,
// which sees none of the host's rows (they belong to the host's session) and
// keeps the settings it logged in with, so the window it opens next logs in
// by itself and reads the companies. A later DBSync with the host's
// connection takes the rows and the language over as usual.
TEST_P(BibliotecaSemConexaoDoHost, ANullHandleReadsOverItsOwnLoginAndTheWindowStillLogsIn)
{
    QTemporaryDir vazia;
    const AmbienteDaImplantacao ambiente({{"KORVA_SETTINGS", vazia.filePath(QStringLiteral("nenhum.conf"))},
                                          {"KORVA_DB_SERVER", suite().url()},
                                          {"KORVA_ROLE_PASSWORD", QStringLiteral("papel-de-teste")}});
    data::SuiteSession sessao(suite().url());
    const auto linhas = data::parametrosEntrega(suite().url(), 2, 1);
    data::gravarEntregaSessao(sessao.database(), linhas);
    auto modulo = std::make_unique<host::ModuloCarregado>(kModulo);
    QStringList modais;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        if (QWidget* modal = QApplication::activeModalWidget()) {
            modais << modal->objectName();
            modal->close();
        }
    });
    vigia.start();

    modulo->DBSync(0, nullptr, 0);
    EXPECT_EQ(linhasDeEntrega(sessao), linhas.size()) << "the host's rows are not the module's to read";
    modulo->Ex_F_RReportingMateriaPrima(0, false);
    QTest::qWait(50);
    EXPECT_TRUE(modais.isEmpty()) << modais.join(' ').toStdString();
    const QList<QWidget*> janelas = janelasRelatorio();
    ASSERT_EQ(janelas.size(), 1);
    EXPECT_EQ(textoBotao(janelas.first(), "B_Visualiza"), QStringLiteral("&Visualiza"));
    auto* empresas = janelas.first()->findChild<QComboBox*>(QStringLiteral("DBLookupComboEmpresa"));
    ASSERT_NE(empresas, nullptr);
    QStringList nomes;
    for (int i = 0; i < empresas->count(); ++i)
        nomes << empresas->itemText(i);
    EXPECT_TRUE(nomes.join('|').contains(QStringLiteral("Frigorifico Beta"))) << nomes.join('|').toStdString();

    modulo->DBSync(0, &sessao.connection(), 0);
    EXPECT_EQ(linhasDeEntrega(sessao), 0);
    EXPECT_EQ(textoBotao(janelas.first(), "B_Visualiza"), QStringLiteral("&Ver"));
    vigia.stop();
    EXPECT_TRUE(modais.isEmpty()) << modais.join(' ').toStdString();
    modulo->LibExit();
    modulo.reset();
}

INSTANTIATE_TEST_SUITE_P(B, BibliotecaSemConexaoDoHost, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

// ---- a report made, then the library unloaded and loaded again

class BibliotecaComRelatorio : public korva::test::MateriaPrimaSuiteTest {};

// Once a report was laid out (its figures formatted, its preview shown),
// LibExit and dlclose really unload the library: a host that loads it again
// gets a fresh module, whose DBSync binds and whose window opens and runs the
// report, with no "module released" box.
TEST_P(BibliotecaComRelatorio, AfterAReportLibExitAndDlcloseUnloadItAndTheNextLoadIsAFreshModule)
{
    data::SuiteSession sessao(suite().url());
    QStringList erros, outras;
    int previasCompletas = 0;
    QTimer vigia;
    vigia.setInterval(10);
    QObject::connect(&vigia, &QTimer::timeout, [&] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal)
            return;
        if (modal->objectName() == QLatin1String("F_Preview")) {
            auto* status = modal->findChild<QLabel*>(QStringLiteral("L_Status"));
            const QString s = status ? status->text() : QString();
            if (s.startsWith(QStringLiteral("Página ")) && !s.contains(QStringLiteral("gerando"))) {
                ++previasCompletas;
                QTest::keyClick(modal, Qt::Key_Escape);
            }
        } else if (modal->objectName() == QLatin1String("F_EsperaConsulta")) {
            return;
        } else {
            (modal->objectName() == QLatin1String("F_Erro") ? erros : outras) << modal->objectName();
            modal->close();
        }
    });
    vigia.start();
    for (int vez = 0; vez < 2; ++vez) {
        SCOPED_TRACE(vez);
        std::unique_ptr<host::ModuloCarregado> modulo;
        QWidget* janela = abrirJanelaDoRelatorio(sessao, modulo);
        ASSERT_NE(janela, nullptr);
        for (auto [nome, texto] : {std::pair{"cxDataInicial", QStringLiteral("01/03/2026")},
                                   std::pair{"cxDataFinal", QStringLiteral("31/03/2026")}}) {
            auto* campo = janela->findChild<QWidget*>(QString::fromLatin1(nome))->findChild<QLineEdit*>();
            campo->selectAll();
            QTest::keyClicks(campo, texto);
        }
        for (const char* estilo : {"rbSintetico", "rbAnalitico"}) {
            auto* botao = janela->findChild<QRadioButton*>(QString::fromLatin1(estilo));
            QTest::mouseClick(botao, Qt::LeftButton, {}, QPoint(4, botao->height() / 2));
            QTest::mouseClick(janela->findChild<QAbstractButton*>(QStringLiteral("B_Visualiza")), Qt::LeftButton);
        }
        EXPECT_EQ(previasCompletas, 2 * (vez + 1)) << "both styles previewed whole";
        janela->close();
        modulo->LibExit();
        modulo.reset();
        // Unloaded: the system no longer holds the library.
        void* ainda = dlopen(kModulo.toLocal8Bit().constData(), RTLD_NOW | RTLD_NOLOAD);
        EXPECT_EQ(ainda, nullptr) << "the library stayed loaded after LibExit and dlclose";
        if (ainda)
            dlclose(ainda);
    }
    vigia.stop();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(' ').toStdString();
    EXPECT_TRUE(outras.isEmpty()) << outras.join(' ').toStdString();
}

INSTANTIATE_TEST_SUITE_P(B, BibliotecaComRelatorio, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
