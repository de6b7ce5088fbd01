// The module as the host sees it: the shared library loaded with dlopen and
// driven through its three exports only.
#include <host/modulo_carregado.h>
#include <data/entrega_sessao.h>
#include <data/suite_session.h>
#include <support/suite_fixture.h>

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSqlQuery>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <gtest/gtest.h>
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

INSTANTIATE_TEST_SUITE_P(B, BibliotecaNaSuite, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
