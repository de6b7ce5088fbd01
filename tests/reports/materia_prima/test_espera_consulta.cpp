// The report window while a statement of the run waits, on both backends: a
// table the statement reads is replaced by a view of the same name whose rows
// cost time (PostgreSQL sleeps; SQLite counts through a recursive CTE), so
// the first row takes seconds. The wait shows over the window the user is
// in, takes all the input, and Esc or "Cancelar" stops the statement: no
// error, the window as it was, the next run on the same connection.
#include "janela_fixture.h"

#include <forms/espera_consulta.h>
#include <forms/tf_preview.h>
#include <platform/ui/module_application.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QProgressDialog>
#include <QRegularExpression>
#include <QPushButton>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <functional>
#include <gtest/gtest.h>

using namespace korva;
using korva::test::PaginasVistas;

namespace {

// The wait's dialog when it is the active modal window.
QProgressDialog* dialogoDeEspera()
{
    auto* d = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
    return d && d->objectName() == QLatin1String("F_EsperaConsulta") && d->isVisible() ? d : nullptr;
}

// Runs `acao` on every tick of a 10 ms timer for the life of the object
// (from inside whatever loop is running then); `acao` returns false to stop.
class ACadaTique {
public:
    explicit ACadaTique(std::function<bool()> acao)
    {
        timer_.setInterval(10);
        QObject::connect(&timer_, &QTimer::timeout, [this, acao = std::move(acao)] {
            if (ocupado_)
                return;
            ocupado_ = true;
            if (!acao())
                timer_.stop();
            ocupado_ = false;
        });
        timer_.start();
    }

private:
    QTimer timer_;
    bool ocupado_ = false;
};

class EsperaDaConsulta : public korva::test::JanelaTest {
protected:
    void SetUp() override
    {
        JanelaTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        app->setErrorHandler([this](QObject*, const ui::CaughtError& e) { erros << e.message; });
    }
    void TearDown() override
    {
        if (!lenta_.isEmpty())
            restaurar();
        JanelaTest::TearDown();
    }

    // `schema.tabela` becomes a view of the same rows that takes about
    // `segundos` before its first row (SQLite: give or take a factor of a
    // few, by the machine's speed).
    void lentificar(const QString& schema, const QString& tabela, int segundos)
    {
        lenta_ = schema + QLatin1Char('.') + tabela;
        tabela_ = tabela;
        schema_ = schema;
        suite().exec(QStringLiteral("ALTER TABLE %1 RENAME TO %2_lenta").arg(lenta_, tabela));
        // The cost is paid once per reading of the view, before its first
        // row, rows or none.
        if (suite().backend() == test::TestBackend::PostgreSQL)
            suite().exec(QStringLiteral("CREATE VIEW %1 AS SELECT t.* FROM %2.%3_lenta t "
                                        "WHERE (SELECT count(*) FROM pg_sleep(%4)) = 1")
                             .arg(lenta_, schema, tabela)
                             .arg(segundos));
        else
            // The view's names are those of its own schema; CROSS JOIN keeps
            // the count first.
            suite().exec(QStringLiteral("CREATE VIEW %1 AS SELECT t.* FROM "
                                        "(WITH RECURSIVE c(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM c WHERE x < %3) "
                                        "SELECT count(*) AS n FROM c) AS custo CROSS JOIN %2_lenta t")
                             .arg(lenta_, tabela)
                             .arg(qint64(segundos) * 4'000'000));
    }
    void restaurar()
    {
        suite().exec(QStringLiteral("DROP VIEW %1").arg(lenta_));
        suite().exec(QStringLiteral("ALTER TABLE %1.%2_lenta RENAME TO %2").arg(schema_, tabela_));
        lenta_.clear();
    }

    // An edit of the ranges grid the user has not saved.
    void editarFaixa() { descricaoDaFaixa(1, QStringLiteral("Cinco dias")); }

    // What happened while the dialog stood: its texts and the window under it.
    struct Espera {
        QStringList textos;
        QString sobre;   // object name of the window it stood over
        bool modal = false;
    };
    void anotar(Espera& e, QProgressDialog* d)
    {
        if (e.textos.isEmpty() || e.textos.last() != d->labelText())
            e.textos << d->labelText();
        if (e.sobre.isEmpty() && d->parentWidget())
            e.sobre = d->parentWidget()->window()->objectName();
        e.modal = d->windowModality() == Qt::ApplicationModal;
    }

    QStringList erros;

private:
    QString lenta_, tabela_, schema_;
};

TEST_P(EsperaDaConsulta, ASummaryStatementThatWaitsShowsTheWaitTakesTheInputAndEscStopsIt)
{
    marco();
    editarFaixa();
    lentificar(QStringLiteral("korva_pec"), QStringLiteral("lote_abate"), 60);
    janela->cxDataFinal->lineEdit()->setFocus();
    QApplication::processEvents();

    Espera espera;
    bool tentou = false;
    QElapsedTimer relogio;
    ACadaTique vigia([&] {
        QProgressDialog* d = dialogoDeEspera();
        if (!d)
            return true;
        anotar(espera, d);
        if (!espera.textos.last().endsWith(QStringLiteral("1 s")))
            return true;   // a second waited: the seconds count
        if (!tentou) {
            // The user's input meant for the window under it goes nowhere:
            // a digit typed into the date, a click on "Sair".
            tentou = true;
            QTest::keyClick(janela->windowHandle(), Qt::Key_9);
            const QPoint sair = janela->B_Sair->mapTo(janela, janela->B_Sair->rect().center());
            QTest::mouseClick(janela->windowHandle(), Qt::LeftButton, {}, sair);
            return true;
        }
        QTest::keyClick(d, Qt::Key_Escape);
        return false;
    });
    relogio.start();
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    const qint64 levou = relogio.elapsed();

    EXPECT_TRUE(tentou) << "the wait was never shown";
    ASSERT_FALSE(espera.textos.isEmpty());
    EXPECT_TRUE(espera.textos.first().startsWith(QStringLiteral("Consultando o banco de dados...")))
        << espera.textos.first().toStdString();
    EXPECT_EQ(espera.sobre, QStringLiteral("F_RReportingMateriaPrima"));
    EXPECT_TRUE(espera.modal);
    // Stopped, not waited out (the view takes tens of seconds).
    EXPECT_LT(levou, 20000);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(presenter->shown().isEmpty());
    EXPECT_TRUE(forms::F_Preview().isNull());
    EXPECT_EQ(dialogoDeEspera(), nullptr);
    EXPECT_TRUE(janela->isVisible());
    EXPECT_FALSE(janela->botaoClicado());
    EXPECT_EQ(janela->cxDataInicial->date(), QDate(2026, 3, 1));
    EXPECT_EQ(janela->cxDataFinal->date(), QDate(2026, 3, 31));
    EXPECT_EQ(janela->ItemIndexEstilo(), 1);
    EXPECT_EQ(janela->gridPrazoPagamento->model()->index(1, 0).data().toString(), QStringLiteral("Cinco dias"));

    // The same connection runs the next report, the unsaved range in it.
    restaurar();
    const PaginasVistas v = visualizar();
    EXPECT_GE(v.paginas, 1);
    EXPECT_TRUE(v.mostra(QStringLiteral("Cinco dias"))) << qPrintable(v.todas());
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

TEST_P(EsperaDaConsulta, TheAnalyticFirstRowWaitShowsOverThePreviewAndCancelarClosesIt)
{
    analitico();
    marco();
    lentificar(QStringLiteral("korva_mat"), QStringLiteral("fornecedor"), 60);

    Espera espera;
    bool previaVista = false;
    QElapsedTimer relogio, naPrevia;
    ACadaTique vigia([&] {
        if (qobject_cast<forms::TF_Preview*>(QApplication::activeModalWidget())) {
            // The preview makes its pages once it is shown, with no help.
            if (!previaVista) {
                previaVista = true;
                naPrevia.start();
            }
            return true;
        }
        QProgressDialog* d = dialogoDeEspera();
        if (!d)
            return true;
        anotar(espera, d);
        if (espera.textos.size() < 2)
            return true;
        auto* cancelar = d->findChild<QPushButton*>();
        EXPECT_NE(cancelar, nullptr);
        if (cancelar) {
            EXPECT_EQ(cancelar->text(), QStringLiteral("Cancelar"));
            QTest::mouseClick(cancelar, Qt::LeftButton);
        }
        return false;
    });
    relogio.start();
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    const qint64 levou = relogio.elapsed();

    EXPECT_TRUE(previaVista);
    ASSERT_GE(espera.textos.size(), 2);
    EXPECT_TRUE(espera.textos.first().startsWith(QStringLiteral("Consultando o banco de dados...")));
    EXPECT_EQ(espera.sobre, QStringLiteral("F_Preview"));
    EXPECT_LT(levou, 20000);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(presenter->shown().isEmpty());
    // The preview closed with no page.
    EXPECT_TRUE(QTest::qWaitFor([] { return forms::F_Preview().isNull(); }, 5000));
    EXPECT_TRUE(janela->isVisible());
    EXPECT_EQ(janela->ItemIndexEstilo(), 0);

    restaurar();
    const PaginasVistas v = visualizar();
    EXPECT_GE(v.paginas, 1);
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
}

// A wait not cancelled: shown while it lasts, gone afterwards, and the
// report's pages those of a run that did not wait.
TEST_P(EsperaDaConsulta, AWaitNotCancelledGivesTheSamePages)
{
    struct Caso {
        bool analitico;
        const char* schema;
        const char* tabela;
        const char* previaSob;   // the window the wait stands over
    };
    // The weighing classes are read once by the summary's slaughter statement
    // and once by the analytic lines, so each run waits about one second
    // (a table that several statements read would make it several).
    const Caso casos[] = {
        {false, "korva_pec", "classificacao_pesagem", "F_RReportingMateriaPrima"},
        {true, "korva_pec", "classificacao_pesagem", "F_Preview"},
    };
    marco();
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tabela);
        if (c.analitico)
            analitico();
        const PaginasVistas antes = visualizar();
        ASSERT_GE(antes.paginas, 1);
        lentificar(QString::fromLatin1(c.schema), QString::fromLatin1(c.tabela), 1);
        Espera espera;
        ACadaTique vigia([&] {
            if (QProgressDialog* d = dialogoDeEspera())
                anotar(espera, d);
            return true;
        });
        const PaginasVistas depois = visualizar();
        restaurar();
        EXPECT_FALSE(espera.textos.isEmpty()) << "the wait was never shown";
        EXPECT_EQ(espera.sobre, QString::fromLatin1(c.previaSob));
        EXPECT_EQ(dialogoDeEspera(), nullptr);
        EXPECT_EQ(depois.paginas, antes.paginas);
        // The pages' footer carries the time they were made.
        static const QRegularExpression hora(QStringLiteral("\\b\\d\\d:\\d\\d(:\\d\\d)?\\b"));
        const QStringList a = antes.todas().replace(hora, QStringLiteral("hh:mm")).split(QLatin1Char('\n'));
        const QStringList d = depois.todas().replace(hora, QStringLiteral("hh:mm")).split(QLatin1Char('\n'));
        EXPECT_EQ(d.size(), a.size());
        for (qsizetype i = 0; i < std::min(a.size(), d.size()); ++i)
            EXPECT_EQ(d[i], a[i]) << "line " << i;
        EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    }
}

INSTANTIATE_TEST_SUITE_P(B, EsperaDaConsulta, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace

namespace {

// A wait shorter than half a second goes by without the dialog (no flash
// over the window for every quick statement); from half a second on it
// stands over the window, with the seconds waited.
TEST(EsperaConsultaCurta, TheDialogShowsOnlyFromHalfASecond)
{
    QWidget janela;
    janela.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
    forms::EsperaConsulta espera(&janela);
    for (const qint64 ms : {0LL, 100LL, forms::EsperaConsulta::kMostrarAposMs - 1}) {
        EXPECT_TRUE(espera.waiting(ms));
        EXPECT_EQ(espera.dialogo(), nullptr) << ms << " ms";
    }
    EXPECT_TRUE(espera.waiting(forms::EsperaConsulta::kMostrarAposMs));
    ASSERT_NE(espera.dialogo(), nullptr);
    EXPECT_TRUE(espera.dialogo()->isVisible());
    EXPECT_EQ(espera.dialogo()->labelText(), forms::EsperaConsulta::texto(forms::EsperaConsulta::kMostrarAposMs));
    espera.ended();
    EXPECT_EQ(espera.dialogo(), nullptr);
}

} // namespace
