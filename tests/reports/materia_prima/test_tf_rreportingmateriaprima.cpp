// The report window with real key and mouse events, the message presenter
// answering its questions, on the hand-computed fixture on both backends.
#include "janela_fixture.h"

#include <forms/form_look.h>
#include <forms/tf_preview.h>
#include <lookup/tf_pesquisaglobal5.h>
#include <platform/report/page_viewer.h>
#include <platform/report/recording_renderer.h>
#include <platform/sql/query.h>
#include <platform/report/report_output.h>
#include <platform/ui/language_dispatcher.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <reports/materia_prima/estilo_relatorio.h>
#include <reports/materia_prima/tf_rreportingmateriaprima.h>

#include <QApplication>
#include <QComboBox>
#include <QGroupBox>
#include <QHeaderView>
#include <QStyleOptionComboBox>
#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QPointer>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <functional>
#include <memory>

using namespace korva;
using namespace korva::materia_prima;
using korva::ui::MessageKind;
using korva::ui::MessageResult;
using korva::test::PaginasVistas;

namespace {

// Runs `acao` from inside the modal loop of the first window of type T that
// becomes the active modal window (the preview, the search dialog).
template <class T>
void quandoModal(std::function<void(T*)> acao)
{
    // A modal window blocks the code that opened it but runs an event loop of its own, in which
    // this timer goes on firing every 10 ms. It therefore has to be armed before the click that
    // opens the window. Callers capture locals by reference, so the window must also open and
    // close while those still exist.
    auto* timer = new QTimer;
    timer->setInterval(10);
    QObject::connect(timer, &QTimer::timeout, [timer, acao] {
        // Null or a window of another type fails the cast, and the timer tries again at its next
        // tick.
        if (auto* w = qobject_cast<T*>(QApplication::activeModalWidget())) {
            // Stopped before the action runs, because an action may process events itself, and
            // another tick would then start it a second time.
            timer->stop();
            timer->deleteLater();
            acao(w);
        }
    });
    timer->start();
}

// Answers a print dialog with OK without showing it.
class DialogoImpressaoOk : public report::PrintDialogPresenter {
public:
    // Leaves the QPrinter as the test set it up, so its PDF output file stays in force; true lets
    // the printing go on.
    bool exec(QPrinter&, int, bool, QWidget*) override
    {
        ++vezes;
        return true;
    }
    int vezes = 0;
};

QString textoPdf(const QString& arquivo)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), arquivo, QStringLiteral("-")});
    p.waitForFinished(60000);
    // simplified() turns line breaks and the padding that -layout inserts into single spaces, so a
    // text of several words is found however it was spaced on the page.
    return QString::fromUtf8(p.readAllStandardOutput()).simplified();
}

// Adds nothing to the shared window fixture; it gives these tests a suite name of their own and
// the parameter over the backends.
class Janela : public korva::test::JanelaTest {};

TEST_P(Janela, OpensWithTheSessionsCompanyTodayTheSummaryStyleAndTheDefaultRanges)
{
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Reporting Matéria-Prima"));
    EXPECT_EQ(janela->DBLookupComboEmpresa->currentText(), QStringLiteral("(01) - Frigorifico Alfa"));
    EXPECT_EQ(janela->DBLookupComboEmpresa->itemText(0), QStringLiteral("< Todas >"));
    // Two companies and the entry for all of them.
    EXPECT_EQ(janela->DBLookupComboEmpresa->count(), 3);
    EXPECT_EQ(janela->cxDataInicial->date(), QDate::currentDate());
    EXPECT_EQ(janela->cxDataFinal->date(), QDate::currentDate());
    EXPECT_TRUE(janela->rbSintetico->isChecked());
    // 1 is the summary style and 0 the analytic one.
    EXPECT_EQ(janela->ItemIndexEstilo(), 1);
    EXPECT_FALSE(janela->pnlForn->isVisible());
    EXPECT_FALSE(janela->cxGBanalitico->isVisible());
    EXPECT_FALSE(janela->grpMateriaPrima->isVisible());
    EXPECT_TRUE(janela->gpPrazoPagamento->isVisible());
    EXPECT_EQ(janela->DBLookupComboBox2->currentText(), QStringLiteral("<Todos>"));
    EXPECT_EQ(janela->lbFornecedor->text(), QStringLiteral("<Todos>"));
    EXPECT_EQ(janela->lbEspecie->text(), QStringLiteral("<Todas>"));
    EXPECT_EQ(janela->gridPrazoPagamento->model()->rowCount(), 5);
    // The default ranges stand in the table as well as in the grid, five in each.
    EXPECT_EQ(suite().scalar(QStringLiteral("select count(*) from korva_pec.param_reporting_materiaprima")).toInt(), 5);
    EXPECT_EQ(QApplication::focusWidget(), janela->DBLookupComboEmpresa);
    EXPECT_EQ(janela->B_Visualiza->text(), QStringLiteral("&Visualiza"));
}

TEST_P(Janela, AnotherSessionCompanyIsPreselected)
{
    // The window is built anew because the session's company has to be in place when the window is
    // constructed; changing it under the open window would not test the preselection.
    delete janela;
    suite().exec(QStringLiteral("select set_empresa(2) from dual"));
    // Stored in the fixture's pointer, so that the helpers and the cleanup work on the new window.
    janela = new TF_RReportingMateriaPrima(contexto);
    app->adopt(janela);
    janela->show();
    QApplication::processEvents();
    EXPECT_EQ(janela->DBLookupComboEmpresa->currentText(), QStringLiteral("(02) - Frigorifico Beta"));
}

TEST_P(Janela, TheAnalyticStyleShowsItsFiltersOverTheRangesBox)
{
    analitico();
    EXPECT_EQ(janela->ItemIndexEstilo(), 0);
    EXPECT_TRUE(janela->pnlForn->isVisible());
    EXPECT_TRUE(janela->cxGBanalitico->isVisible());
    EXPECT_TRUE(janela->grpMateriaPrima->isVisible());
    // The ranges box stays shown, covered by the "Abate" box.
    EXPECT_TRUE(janela->gpPrazoPagamento->isVisible());
    // isVisible() is also true for a widget that lies under another, so the overlap is shown by
    // the geometry. geometry() is relative to the parent, which makes this meaningful for boxes
    // within the same parent.
    EXPECT_TRUE(janela->cxGBanalitico->geometry().intersects(janela->gpPrazoPagamento->geometry()));
    QTest::mouseClick(janela->rbSintetico, Qt::LeftButton);
    EXPECT_FALSE(janela->pnlForn->isVisible());
    EXPECT_FALSE(janela->cxGBanalitico->isVisible());
    EXPECT_FALSE(janela->grpMateriaPrima->isVisible());
}

TEST_P(Janela, AClearedDateIsRefusedWithFocusOnTheFirstDate)
{
    marco();
    // The clear button belongs to the calendar, which has to be opened first. What remains in the
    // field is the bare mask, two slashes between blanks.
    QTest::mouseClick(janela->cxDataFinal->botaoCalendario(), Qt::LeftButton);
    QTest::mouseClick(janela->cxDataFinal->botaoLimpar(), Qt::LeftButton);
    ASSERT_EQ(janela->cxDataFinal->text(), QStringLiteral("  /  /    "));
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].text, QStringLiteral("Data Inicial ou Data Final Inválida!"));
    EXPECT_EQ(presenter->shown()[0].kind, MessageKind::Error);
    // The focus goes to the first date although it was the last one that was cleared; one message
    // serves both fields.
    EXPECT_EQ(QApplication::focusWidget(), janela->cxDataInicial->lineEdit());
    EXPECT_TRUE(forms::F_Preview().isNull());
    // The flag that marks a running click must be down again after a refusal, or the next click
    // would be ignored.
    EXPECT_FALSE(janela->botaoClicado());
}

TEST_P(Janela, ALastDateBeforeTheFirstIsRefusedEqualDatesAreNot)
{
    // Out of order by a single day, the closest case that has to be refused.
    periodo(QDate(2026, 3, 31), QDate(2026, 3, 30));
    QTest::mouseClick(janela->B_Imprime, Qt::LeftButton);
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].text, QStringLiteral("Data Inicial não pode ser maior que a Data Final!"));
    EXPECT_EQ(presenter->shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(QApplication::focusWidget(), janela->cxDataInicial->lineEdit());

    // The same day: accepted (nothing that day in the summary: its warning).
    presenter->clear();
    periodo(QDate(2026, 2, 2), QDate(2026, 2, 2));
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].text, QStringLiteral("Não Existem Dados para o Período Informado!"));
    EXPECT_EQ(presenter->shown()[0].kind, MessageKind::Warning);
    EXPECT_TRUE(forms::F_Preview().isNull());
}

TEST_P(Janela, ASupplierCodeTypedFillsItsNameZeroRestoresAllAnUnknownOneStillFilters)
{
    analitico();
    // codigo types the text and leaves the field; it is the leaving that looks the name up.
    codigo(janela->NumEdit4, QStringLiteral("101"));
    EXPECT_EQ(janela->lbFornecedor->text(), QStringLiteral("Ana Pecuarista"));
    codigo(janela->NumEdit4, QStringLiteral("0"));
    EXPECT_EQ(janela->lbFornecedor->text(), QStringLiteral("<Todos>"));
    codigo(janela->NumEdit4, QStringLiteral("999"));
    EXPECT_EQ(janela->lbFornecedor->text(), QString());
    codigo(janela->NumEdit3, QStringLiteral("12"));
    EXPECT_EQ(janela->lbEspecie->text(), QStringLiteral("Boi"));
    codigo(janela->NumEdit2, QStringLiteral("20"));
    EXPECT_EQ(janela->lbMunicipio->text(), QStringLiteral("Araras"));

    marco();
    const PaginasVistas v = visualizar();
    EXPECT_EQ(v.paginas, 1);
    // Nothing matches supplier 999: an empty report (no line, no section), no warning.
    EXPECT_FALSE(v.mostra(QStringLiteral("FÊMEAS ABATIDAS"))) << qPrintable(v.todas());
    EXPECT_FALSE(v.mostra(QStringLiteral("Ana Pecuarista"))) << qPrintable(v.todas());
    // Differs from the summary style, where a period without data brings a warning and no preview.
    EXPECT_TRUE(presenter->shown().isEmpty());
}

TEST_P(Janela, TheAnalyticRunWithEveryFilterAtAllPassesZerosAndE)
{
    analitico();
    marco();
    const PaginasVistas v = visualizar();
    ASSERT_GE(v.paginas, 1);
    // The page count that the preview reports and the pages recorded from it have to agree,
    // otherwise the checks on texts and images would cover only part of the report.
    EXPECT_EQ(v.vistas.pageCount(), v.paginas);
    EXPECT_EQ(v.item(QStringLiteral("ppEmpresa")), QStringLiteral("(01) - Frigorifico Alfa"));
    EXPECT_EQ(v.item(QStringLiteral("ppPeriodo")), QStringLiteral("01/03/2026 a 31/03/2026"));
    EXPECT_EQ(v.item(QStringLiteral("ppFornecedor")), QStringLiteral("<Todos>"));
    EXPECT_EQ(v.item(QStringLiteral("ppEspecie")), QStringLiteral("<Todas>"));
    EXPECT_EQ(v.item(QStringLiteral("ppMunicipio")), QStringLiteral("<Todos>"));
    EXPECT_EQ(v.item(QStringLiteral("ppUF")), QStringLiteral("<Todos>"));
    EXPECT_EQ(v.item(QStringLiteral("ppProdutos")), QStringLiteral("<Todos>"));
    // Every filter at all: the lines of both sexes and the purchases.
    EXPECT_TRUE(v.mostra(QStringLiteral("FÊMEAS ABATIDAS"))) << qPrintable(v.todas());
    EXPECT_TRUE(v.mostra(QStringLiteral("MACHOS ABATIDOS"))) << qPrintable(v.todas());
    EXPECT_TRUE(v.mostra(QStringLiteral("Ana Pecuarista"))) << qPrintable(v.todas());
    // Company 1 has no logo: none on the page.
    EXPECT_TRUE(v.vistas.images(1).empty());
    // Released when closed.
    EXPECT_TRUE(QTest::qWaitFor([&] { return forms::F_Preview().isNull(); }, 5000));
}

TEST_P(Janela, AProductAboveZeroReadsCodeDashNameAndAStateIsPassedAsItIs)
{
    analitico();
    codigo(janela->NumEditprod, QStringLiteral("123"));
    EXPECT_EQ(janela->LabelProd->text(), QStringLiteral("Sebo Bovino"));
    // The state is picked by its text, and the same text must come out in the header, with no code
    // or name added to it.
    janela->DBLookupComboBox2->setCurrentIndex(janela->DBLookupComboBox2->findText(QStringLiteral("SP")));
    marco();
    const PaginasVistas v = visualizar();
    EXPECT_EQ(v.item(QStringLiteral("ppProdutos")), QStringLiteral("123 - Sebo Bovino"));
    EXPECT_EQ(v.item(QStringLiteral("ppUF")), QStringLiteral("SP"));
}

TEST_P(Janela, TheAnalyticHeaderShowsTheLogoOfTheSessionsCompany)
{
    // Stored before the run, as the report picks the logo up while it is being made.
    logotipo(1, QColor(10, 20, 200));
    analitico();
    marco();
    const PaginasVistas v = visualizar();
    ASSERT_GE(v.paginas, 1);
    for (int p = 1; p <= v.vistas.pageCount(); ++p) {
        SCOPED_TRACE(p);
        const auto imagens = v.vistas.images(p);
        ASSERT_EQ(imagens.size(), 1u);
        // One pixel inside the logo is enough to tell the two companies apart, since each gets a
        // plain colour of its own.
        EXPECT_EQ(imagens.front().image.pixelColor(5, 3), QColor(10, 20, 200));
    }
    // The session's company, not the report's: company 2's logo for a run of
    // company 1 once the session works for company 2.
    logotipo(2, QColor(200, 20, 10));
    // Changes the company of the session only. The window still has company 1 selected, so a red
    // logo shows which of the two decides.
    suite().exec(QStringLiteral("select set_empresa(2) from dual"));
    const PaginasVistas v2 = visualizar();
    ASSERT_GE(v2.paginas, 1);
    const auto imagens = v2.vistas.images(1);
    ASSERT_EQ(imagens.size(), 1u);
    EXPECT_EQ(imagens.front().image.pixelColor(5, 3), QColor(200, 20, 10));
}

TEST_P(Janela, F3OpensTheSearchCancelChangesNothingAChoiceFillsCodeAndName)
{
    analitico();
    codigo(janela->NumEdit3, QStringLiteral("11"));
    ASSERT_EQ(janela->lbEspecie->text(), QStringLiteral("Vaca"));

    QStringList sql;
    quandoModal<lookup::TF_PesquisaGlobal5>([&](lookup::TF_PesquisaGlobal5* d) {
        // Copied out while the dialog is open; d is not used once the action has closed it.
        sql = d->sqlLines();
        QTest::mouseClick(d->B_Cancela, Qt::LeftButton);
    });
    janela->NumEdit3->setFocus();
    // Returns only after the dialog has been closed by the action armed above.
    QTest::keyClick(janela->NumEdit3, Qt::Key_F3);
    QApplication::processEvents();
    EXPECT_TRUE(sql.join('\n').contains(QStringLiteral("KORVA_PEC.ESPECIE_GADO"))) << qPrintable(sql.join('\n'));
    // Cancel has to leave both the code 11 and its name as they were, not just one of them.
    EXPECT_EQ(janela->NumEdit3->Value(), 11.0);
    EXPECT_EQ(janela->lbEspecie->text(), QStringLiteral("Vaca"));

    quandoModal<lookup::TF_PesquisaGlobal5>([&](lookup::TF_PesquisaGlobal5* d) {
        const sql::DataSet& linhas = d->linhas();
        // Looks for the name in column 1 of the data and selects the grid row with the same index,
        // so grid and data must be in the same order.
        for (int r = 0; r < linhas.rowCount(); ++r)
            if (linhas.value(r, 1).toString() == QStringLiteral("Boi"))
                d->DBGrid1->setCurrentIndex(d->DBGrid1->model()->index(r, 0));
        QTest::mouseClick(d->B_OK, Qt::LeftButton);
    });
    // The second search is opened with the button instead of F3; both ways lead to the same
    // dialog.
    QTest::mouseClick(janela->SpeedButton2, Qt::LeftButton);
    QApplication::processEvents();
    EXPECT_EQ(janela->NumEdit3->Value(), 12.0);
    EXPECT_EQ(janela->lbEspecie->text(), QStringLiteral("Boi"));
}

TEST_P(Janela, TheSummaryReachesThePreviewAndThePrinter)
{
    marco();
    const PaginasVistas v = visualizar();
    EXPECT_GE(v.paginas, 1);
    EXPECT_TRUE(presenter->shown().isEmpty());
    // The five ranges of the grid make the payment-term summary.
    for (const char* faixa : {"À Vista", "5 Dias", "10 Dias", "28 Dias", "Acima de 28 Dias"})
        EXPECT_TRUE(v.mostra(QString::fromUtf8(faixa))) << faixa << "\n" << qPrintable(v.todas());

    QTemporaryDir dir;
    // Writing to a PDF file lets the test read afterwards what a printer would have received.
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("impresso.pdf"));
    impressora.setOutputFileName(pdf);
    auto dialogo = std::make_shared<DialogoImpressaoOk>();
    // Puts the test's printer and dialog in place of the real ones; without this the click would
    // wait for a user in a print dialog.
    janela->definirImpressao(&impressora, dialogo);
    QTest::mouseClick(janela->B_Imprime, Qt::LeftButton);
    // The file has to exist before its text is read, since textoPdf gives an empty text for a
    // missing one.
    ASSERT_TRUE(QFile::exists(pdf));
    // The preview was released (destroyed once its pending events ran); printing made none.
    EXPECT_TRUE(QTest::qWaitFor([&] { return forms::F_Preview().isNull(); }, 5000));
    const QString texto = textoPdf(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("ABT010"))) << qPrintable(texto.left(400));
    EXPECT_TRUE(texto.contains(QStringLiteral("01/03/2026 a 31/03/2026"))) << qPrintable(texto.left(400));
}

TEST_P(Janela, TheAnalyticReportPrintsWithoutPreview)
{
    // The style is chosen before the dates, and the printed text must show both the selected
    // company and a section heading of the analytic layout.
    analitico();
    marco();
    QTemporaryDir dir;
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("analitico.pdf"));
    impressora.setOutputFileName(pdf);
    janela->definirImpressao(&impressora, std::make_shared<DialogoImpressaoOk>());
    QTest::mouseClick(janela->B_Imprime, Qt::LeftButton);
    ASSERT_TRUE(QFile::exists(pdf));
    const QString texto = textoPdf(pdf);
    EXPECT_TRUE(texto.contains(QStringLiteral("(01) - Frigorifico Alfa"))) << qPrintable(texto.left(400));
    EXPECT_TRUE(texto.contains(QStringLiteral("FÊMEAS ABATIDAS"))) << qPrintable(texto.left(400));
}

TEST_P(Janela, ASecondClickWhileTheFirstRunsIsIgnored)
{
    marco();
    QTemporaryDir dir;
    QPrinter impressora(QPrinter::HighResolution);
    impressora.setOutputFormat(QPrinter::PdfFormat);
    const QString pdf = dir.filePath(QStringLiteral("segundo.pdf"));
    impressora.setOutputFileName(pdf);
    janela->definirImpressao(&impressora, std::make_shared<DialogoImpressaoOk>());
    bool ocupado = false;
    // Runs while the first click is still inside the preview's event loop, which is the only
    // moment at which the window counts as busy.
    quandoModal<forms::TF_Preview>([&](forms::TF_Preview* p) {
        ocupado = janela->botaoClicado();
        // A click the message loop delivers while the preview is open.
        janela->B_Imprime->click();
        QApplication::processEvents();
        // Closing the preview lets the first mouseClick return.
        p->close();
    });
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    EXPECT_TRUE(ocupado);
    // A second run would have printed, so the absence of the file shows that the click was dropped
    // and not merely put off.
    EXPECT_FALSE(QFile::exists(pdf));
    EXPECT_FALSE(janela->botaoClicado());
    // Afterwards the next click runs.
    QTest::mouseClick(janela->B_Imprime, Qt::LeftButton);
    EXPECT_TRUE(QFile::exists(pdf));
}

TEST_P(Janela, SavingTheRangesAsksFirstNoWritesNothingYesReplacesTheTable)
{
    QTableView* g = janela->gridPrazoPagamento;
    // Changes the text in the grid only; the table is untouched until the button below is
    // confirmed.
    descricaoDaFaixa(0, QStringLiteral("Na hora"));

    // The answer is queued before the click because the question is asked while the click is being
    // handled.
    presenter->answer(MessageResult::No);
    QTest::mouseClick(janela->btnAlterar, Qt::LeftButton);
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].text,
              QStringLiteral("Deseja atualizar os parâmetros de prazo pagamento  para o relatório reporting faturamento ?"));
    EXPECT_EQ(presenter->shown()[0].kind, MessageKind::Confirmation);
    // Finds the range by its first day, 0, which the edit does not change, so the same query
    // serves before and after saving.
    EXPECT_EQ(suite().scalar(QStringLiteral("select descricao from korva_pec.param_reporting_materiaprima "
                                            "where valor_inicial = 0")).toString(),
              QStringLiteral("À Vista"));

    presenter->answer(MessageResult::Yes);
    QTest::mouseClick(janela->btnAlterar, Qt::LeftButton);
    EXPECT_EQ(suite().scalar(QStringLiteral("select descricao from korva_pec.param_reporting_materiaprima "
                                            "where valor_inicial = 0")).toString(),
              QStringLiteral("Na hora"));
    // Still five rows, so saving replaced the old ranges and did not add the new ones next to
    // them.
    EXPECT_EQ(suite().scalar(QStringLiteral("select count(*) from korva_pec.param_reporting_materiaprima")).toInt(), 5);
    EXPECT_EQ(g->model()->index(0, 0).data().toString(), QStringLiteral("Na hora"));
}

TEST_P(Janela, UnsavedRangesCountInTheSummaryAndClosingDropsThem)
{
    // Row 4 is the last of the five default ranges, the one from 29 days on.
    descricaoDaFaixa(4, QStringLiteral("Mais de um mes"));
    marco();
    const PaginasVistas v = visualizar();
    // The summary works with the ranges as the grid shows them, saved or not: the new name is
    // printed and the stored one is not.
    EXPECT_TRUE(v.mostra(QStringLiteral("Mais de um mes"))) << qPrintable(v.todas());
    EXPECT_FALSE(v.mostra(QStringLiteral("Acima de 28 Dias"))) << qPrintable(v.todas());
    janela->close();
    // Closed: the grid lets its ranges go.
    EXPECT_EQ(janela->gridPrazoPagamento->model()->rowCount(), 0);
    // The old description is still in the table after the close, so neither the run nor the
    // closing wrote the edit.
    EXPECT_EQ(suite().scalar(QStringLiteral("select count(*) from korva_pec.param_reporting_materiaprima "
                                            "where descricao = 'Acima de 28 Dias'")).toInt(), 1);
}

TEST_P(Janela, LanguageTwoSwitchesTheToolbarNotTheWindowsOwnTexts)
{
    ui::LanguageDispatcher idioma;
    // Connected before the language changes, so the switch reaches the window while it is open.
    janela->seguirIdioma(&idioma);
    idioma.setActiveLanguage(2);
    EXPECT_EQ(janela->B_Visualiza->text(), QStringLiteral("&Ver"));
    EXPECT_EQ(janela->B_Sair->text(), QStringLiteral("&Salir"));
    EXPECT_EQ(janela->windowTitle(), QStringLiteral("Reporting Matéria-Prima"));
    EXPECT_EQ(janela->lblEmpresa->text(), QStringLiteral("Empresa"));
    // The window's messages stay Portuguese; the box around them is Spanish.
    periodo(QDate(2026, 2, 2), QDate(2026, 2, 2));
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].text, QStringLiteral("Não Existem Dados para o Período Informado!"));
    EXPECT_EQ(presenter->shown()[0].title, QStringLiteral("Advertencia"));
    EXPECT_EQ(presenter->shown()[0].buttonCaptions, QStringList{QStringLiteral("OK")});
    // Going back to 1 restores the Portuguese caption, which shows that the captions follow each
    // change and not just the first.
    idioma.setActiveLanguage(1);
    EXPECT_EQ(janela->B_Visualiza->text(), QStringLiteral("&Visualiza"));
}

TEST_P(Janela, AnErrorWhileRunningReachesTheErrorHandlerAndTheNextClickRuns)
{
    QStringList erros;
    // Collects the messages, so that the exception raised within the click ends in this list and
    // the test can count it.
    app->setErrorHandler([&](QObject*, const ui::CaughtError& e) { erros << e.message; });
    // Takes away a table that the summary reads, which makes the query fail in the middle of a
    // run.
    suite().exec(QStringLiteral("ALTER TABLE korva_pec.lote_abate RENAME TO lote_abate_fora"));
    marco();
    QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
    ASSERT_EQ(erros.size(), 1);
    // The busy flag has to be cleared on the way out of an error too. If it stayed up, the run at
    // the end of this test would be ignored.
    EXPECT_FALSE(janela->botaoClicado());
    EXPECT_TRUE(forms::F_Preview().isNull());
    // The table is back under its name before the last click, which must then produce a preview.
    suite().exec(QStringLiteral("ALTER TABLE korva_pec.lote_abate_fora RENAME TO lote_abate"));
    EXPECT_GE(visualizar().paginas, 1);
}

// The window goes (the host's LibExit) while a filter field has the focus:
// the dialog's own destructor hides it, which takes the focus away, and the
// field's exit handler, which reads the window's data, must not run then.
TEST_P(Janela, AWindowDestroyedWithTheFocusInAFieldRunsNoExitHandler)
{
    QStringList erros;
    app->setErrorHandler([&](QObject*, const ui::CaughtError& e) { erros << e.message; });
    analitico();
    // With the suppliers gone, the supplier field's exit handler fails.
    suite().exec(QStringLiteral("ALTER TABLE korva_mat.fornecedor RENAME TO fornecedor_fora"));
    codigo(janela->NumEdit4, QStringLiteral("101"));
    // Shows that the trap works: leaving the field does run the handler and does fail. Without
    // this, the unchanged count at the end would prove nothing.
    ASSERT_EQ(erros.size(), 1) << "leaving the field ran its handler";

    janela->NumEdit4->setFocus();
    QApplication::processEvents();
    ASSERT_EQ(QApplication::focusWidget(), janela->NumEdit4);
    janela->NumEdit4->selectAll();
    // Changes the code without leaving the field, so the exit handler still has work pending when
    // the window goes.
    QTest::keyClicks(janela->NumEdit4, QStringLiteral("102"));
    delete janela;
    // The window is already deleted, so the pointer is cleared and nothing that runs later can use
    // it.
    janela = nullptr;
    QApplication::processEvents();
    // Still the one error from before; a handler run during destruction would have added a second.
    EXPECT_EQ(erros.size(), 1) << erros.join(QLatin1Char('\n')).toStdString();
    // Puts the table back under its own name, for whatever uses this database afterwards.
    suite().exec(QStringLiteral("ALTER TABLE korva_mat.fornecedor_fora RENAME TO fornecedor"));
}

// Esc has no action in the report window: wherever it is pressed, the
// window stays with the parameters typed and the ranges edited; inside the
// ranges grid it still drops the cell's edit.
TEST_P(Janela, EscKeepsTheWindowWithItsParametersAndUnsavedRanges)
{
    QTableView* g = janela->gridPrazoPagamento;
    descricaoDaFaixa(1, QStringLiteral("Cinco dias"));   // posted in the grid's copy, not saved
    analitico();
    codigo(janela->NumEdit4, QStringLiteral("101"));
    marco();

    // One control of each kind plus the window itself, since a key can be handled by the control
    // or passed up to the window.
    QWidget* alvos[] = {janela->DBLookupComboEmpresa, janela->cxDataInicial->lineEdit(), janela->NumEdit4,
                        janela->NumEdit3, janela->DBLookupComboBox2, janela->rbAnalitico, janela};
    for (QWidget* alvo : alvos) {
        alvo->setFocus();
        QApplication::processEvents();
        QTest::keyClick(alvo, Qt::Key_Escape);
        QApplication::processEvents();
        // Checked after each key, so that a failure names the control at which the window closed.
        EXPECT_TRUE(janela->isVisible()) << alvo->objectName().toStdString();
    }
    EXPECT_EQ(janela->NumEdit4->Value(), 101.0);
    EXPECT_EQ(janela->lbFornecedor->text(), QStringLiteral("Ana Pecuarista"));
    EXPECT_EQ(janela->cxDataInicial->date(), QDate(2026, 3, 1));
    EXPECT_EQ(janela->ItemIndexEstilo(), 0);
    EXPECT_EQ(g->model()->index(1, 0).data().toString(), QStringLiteral("Cinco dias"));

    // In the grid, Esc drops the cell's pending text and the window stays.
    QTest::mouseClick(janela->rbSintetico, Qt::LeftButton);
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(2, 0)).center());
    QApplication::processEvents();
    QWidget* editor = QApplication::focusWidget();
    // The click must have opened the cell editor, otherwise the text and Esc would go to some
    // other control.
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    QTest::keyClicks(editor, QStringLiteral(" e mais"));
    QTest::keyClick(editor, Qt::Key_Escape);
    QApplication::processEvents();
    EXPECT_TRUE(janela->isVisible());
    // The text added to the cell is gone and the old description is back, while the window stays
    // open.
    EXPECT_EQ(g->model()->index(2, 0).data().toString(), QStringLiteral("10 Dias"));
    // The edit to the second range was kept in the grid all along but has not reached the table.
    EXPECT_EQ(suite().scalar(QStringLiteral("select count(*) from korva_pec.param_reporting_materiaprima "
                                            "where descricao = '5 Dias'")).toInt(), 1);
}

// The four search buttons show their picture (a picture asked for by a
// name that has no file shows nothing, not even the fallback).
TEST_P(Janela, TheSearchButtonsShowTheirPicture)
{
    // The four buttons belong to filters that are visible in the analytic style alone.
    analitico();
    for (QToolButton* b : {janela->b_fornecedor, janela->SpeedButton2, janela->SpeedButton1, janela->btnProd}) {
        // An icon without a picture yields a null pixmap, so this fails for a button that would
        // appear blank.
        EXPECT_FALSE(b->icon().pixmap(16, 16).isNull()) << b->objectName().toStdString();
        EXPECT_TRUE(b->isVisible());
    }
    EXPECT_FALSE(janela->btnAlterar->icon().pixmap(16, 16).isNull());
}

// Enter in the ranges grid walks the columns of the row being edited: one
// column per Enter, and from "Valor Final" back to "Descrição" of the same row.
TEST_P(Janela, EnterInTheRangesGridWalksTheColumnsOfTheSameRow)
{
    QTableView* g = janela->gridPrazoPagamento;
    QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(3, 0)).center());
    QApplication::processEvents();
    // The columns expected after each Enter, starting from column 0: 1, 2, back to 0, then 1. The
    // walk ends on "Valor Inicial", where the typing below begins.
    for (int esperada : {1, 2, 0, 1}) {
        // Asked for anew in each round, since the focus is in a different cell editor after each
        // Enter.
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(editor)) << "the cell editor is open";
        QTest::keyClick(editor, Qt::Key_Return);
        QApplication::processEvents();
        EXPECT_EQ(g->currentIndex().column(), esperada);
        EXPECT_EQ(g->currentIndex().row(), 3);
    }
    // A value typed and Enter: kept in the cell, on to the next column.
    QWidget* editor = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
    // Selects the present text, so the typed 12 replaces it instead of being appended.
    QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(editor, QStringLiteral("12"));
    QTest::keyClick(editor, Qt::Key_Return);
    QApplication::processEvents();
    EXPECT_EQ(g->currentIndex().column(), 2);
    // The fourth range now starts at 12 and ends at 28, which is accepted without a message.
    EXPECT_EQ(g->model()->index(3, 1).data().toString(), QStringLiteral("12"));
    EXPECT_TRUE(presenter->shown().isEmpty());
    EXPECT_TRUE(janela->isVisible());
}

// The controls Tab reaches, from the company on, once round the window.
QList<QWidget*> volta(QWidget* janela, QWidget* inicio)
{
    QList<QWidget*> vistos;
    inicio->setFocus();
    QApplication::processEvents();
    // The limit of 40 steps ends the walk should the focus never come back to the start, for
    // instance when it is caught between two controls.
    for (int i = 0; i < 40; ++i) {
        QWidget* f = QApplication::focusWidget();
        // The start itself is recorded in round 0; meeting it again means that the circle is
        // closed.
        if (!f || (i > 0 && f == inicio))
            break;
        vistos << f;
        QTest::keyClick(f, Qt::Key_Tab);
        QApplication::processEvents();
    }
    (void)janela;
    return vistos;
}

// In the analytic style the "Abate" box covers the ranges box: Tab never
// reaches the hidden grid, so nothing typed lands in a range nobody sees.
TEST_P(Janela, TheCoveredRangesGridTakesNoFocusInTheAnalyticStyle)
{
    QTableView* g = janela->gridPrazoPagamento;
    // An open cell editor is a child widget of the grid, so the grid counts as reached when the
    // focus is on it or on anything inside it.
    const auto naGrade = [g](const QList<QWidget*>& ws) {
        for (QWidget* w : ws)
            if (w == g || g->isAncestorOf(w))
                return true;
        return false;
    };
    // Confirms that Tab does reach the grid when it is not covered; otherwise its absence in the
    // analytic style would say little.
    EXPECT_TRUE(naGrade(volta(janela, janela->DBLookupComboEmpresa))) << "the summary style reaches the grid";
    analitico();
    const QList<QWidget*> analiticos = volta(janela, janela->DBLookupComboEmpresa);
    EXPECT_FALSE(naGrade(analiticos));
    EXPECT_TRUE(analiticos.contains(janela->NumEditprod));
    // Typing past the product changes no range.
    janela->NumEditprod->setFocus();
    QTest::keyClick(janela->NumEditprod, Qt::Key_Tab);
    // Typed into whatever control Tab led to from the last analytic filter, the place from which
    // the covered grid could be entered by mistake.
    QTest::keyClicks(QApplication::focusWidget(), QStringLiteral("777"));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
    QApplication::processEvents();
    EXPECT_TRUE(presenter->shown().isEmpty());
    // Columns 1 and 2 hold the first and last day of each range, the two in which a stray number
    // could settle.
    for (int r = 0; r < g->model()->rowCount(); ++r)
        for (int c = 1; c < 3; ++c)
            EXPECT_NE(g->model()->index(r, c).data().toString(), QStringLiteral("777"));
    QTest::mouseClick(janela->rbSintetico, Qt::LeftButton);
    EXPECT_TRUE(naGrade(volta(janela, janela->DBLookupComboEmpresa))) << "uncovered again";
}

// Tab into the style group lands on the selected style, and Tab out of it
// goes on; the arrow keys move between the two and select.
TEST_P(Janela, TabIntoTheStyleGroupLandsOnTheSelectedStyle)
{
    janela->cxDataFinal->lineEdit()->setFocus();
    QApplication::processEvents();
    QTest::keyClick(janela->cxDataFinal->lineEdit(), Qt::Key_Tab);
    // The summary is selected, so the focus skips the analytic button although both belong to the
    // group.
    EXPECT_EQ(QApplication::focusWidget(), janela->rbSintetico);
    QTest::keyClick(janela->rbSintetico, Qt::Key_Left);
    EXPECT_TRUE(janela->rbAnalitico->isChecked());
    EXPECT_EQ(QApplication::focusWidget(), janela->rbAnalitico);
    // Selecting with an arrow key has to do the same as a click; the filters appear only if the
    // handler has run.
    EXPECT_TRUE(janela->cxGBanalitico->isVisible()) << "the click handler ran";
    QTest::keyClick(janela->rbAnalitico, Qt::Key_Tab);
    // From the group Tab goes straight to the supplier code, not to the other style button.
    EXPECT_EQ(QApplication::focusWidget(), janela->NumEdit4);
    QTest::keyClick(janela->NumEdit4, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), janela->rbAnalitico) << "back in on the selected one";
    QTest::keyClick(janela->rbAnalitico, Qt::Key_Backtab);
    EXPECT_EQ(QApplication::focusWidget(), janela->cxDataFinal->lineEdit());
}

// The look: the boxes' captions bold in the window's own font, their
// controls in the window's font; every caption ends before the control it
// names; the 60-pixel state list shows "<Todos>" whole; the ranges grid
// shows its titles whole and the five default ranges.
TEST_P(Janela, BoxesCaptionsListsAndTheRangesGridShowWhole)
{
    analitico();
    const QFont da = janela->font();
    for (QGroupBox* caixa : {janela->cxGBanalitico, janela->grpMateriaPrima, janela->gpPrazoPagamento}) {
        SCOPED_TRACE(caixa->title().toStdString());
        EXPECT_EQ(caixa->font().family(), da.family());
        // Size and family are those of the window, so bold is the only difference allowed in the
        // captions.
        EXPECT_EQ(caixa->font().pointSizeF(), da.pointSizeF());
        EXPECT_TRUE(caixa->font().bold());
        EXPECT_TRUE(caixa->styleSheet().isEmpty());
    }
    // Child widgets take over font settings from their parent, so the bold of a box would pass to
    // its labels and fields unless they are set back.
    for (QWidget* w : std::initializer_list<QWidget*>{janela->Label6, janela->Label4, janela->Label5, janela->Label3,
                                                      janela->NumEdit3, janela->DBLookupComboBox2}) {
        EXPECT_FALSE(w->font().bold()) << w->objectName().toStdString();
        EXPECT_EQ(w->font().pointSizeF(), da.pointSizeF()) << w->objectName().toStdString();
    }
    const struct {
        QLabel* rotulo;
        QWidget* controle;
    } linhas[] = {
        {janela->Label1, janela->NumEdit4},  {janela->Label6, janela->NumEdit3}, {janela->Label4, janela->NumEdit2},
        {janela->Label5, janela->DBLookupComboBox2}, {janela->Label3, janela->NumEditprod},
    };
    for (const auto& l : linhas) {
        SCOPED_TRACE(l.rotulo->text().toStdString());
        // The right edge of the label's contents in the coordinates of its parent, with 1 added
        // because QRect::right() is the last pixel inside.
        const int fimDoTexto = l.rotulo->x() + l.rotulo->contentsRect().right() + 1;
        const int larguraTexto = l.rotulo->fontMetrics().horizontalAdvance(l.rotulo->text());
        // The label must be at least as wide as its text, or the caption would be cut even though
        // it ends before the control.
        EXPECT_GE(l.rotulo->width(), larguraTexto);
        EXPECT_LT(fimDoTexto, l.controle->x()) << "the caption runs into its control";
        EXPECT_GE(l.rotulo->x(), 0);
    }

    QComboBox* uf = janela->DBLookupComboBox2;
    EXPECT_GE(uf->width(), 60);
    EXPECT_LT(uf->x() + uf->width(), janela->cxGBanalitico->width());
    // The option is filled in by hand to ask the style for the part of the list that is left for
    // the text once frame and arrow are taken off; the full width of the control would say too
    // much.
    QStyleOptionComboBox opt;
    opt.initFrom(uf);
    opt.editable = false;
    const QRect campo = uf->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, uf);
    EXPECT_GE(campo.width(), uf->fontMetrics().horizontalAdvance(QStringLiteral("<Todos>")))
        << "the list's field is " << campo.width() << " wide";

    QTest::mouseClick(janela->rbSintetico, Qt::LeftButton);
    QTableView* g = janela->gridPrazoPagamento;
    QHeaderView* h = g->horizontalHeader();
    for (int c = 0; c < 3; ++c) {
        const QString titulo = g->model()->headerData(c, Qt::Horizontal).toString();
        // Leaves at least 4 pixels beyond the width of the title.
        EXPECT_GE(h->sectionSize(c), h->fontMetrics().horizontalAdvance(titulo) + 4) << titulo.toStdString();
        // Each column must end within the visible area, so the three can be seen without scrolling
        // sideways.
        EXPECT_LE(h->sectionViewportPosition(c) + h->sectionSize(c), g->viewport()->width()) << titulo.toStdString();
    }
    ASSERT_EQ(g->model()->rowCount(), 5);
    // Tests the cell in the last column of each range: when its whole rectangle lies inside the
    // viewport, the row is not cut at the bottom or at the right.
    for (int r = 0; r < 5; ++r)
        EXPECT_TRUE(g->viewport()->rect().contains(g->visualRect(g->model()->index(r, 2))))
            << "range " << r + 1 << " is cut or hidden";
}

// Printed to a file, the report is offered under a name that says what it
// is, in the documents folder.
TEST_P(Janela, PrintingToAFileProposesANameThatSaysWhatTheReportIs)
{
    class Proposta : public report::PrintDialogPresenter {
    public:
        bool exec(QPrinter&, int, bool, QWidget*) override
        {
            // Read while the dialog is being asked, which is when the proposal has been set.
            vista = proposedFileName();
            // Refusing stops the run after the name is known, so nothing is printed and the same
            // window can be used for the second style.
            return false;   // cancelled
        }
        QString vista;
    };
    auto dialogo = std::make_shared<Proposta>();
    QPrinter impressora;
    janela->definirImpressao(&impressora, dialogo);
    analitico();
    marco();
    QTest::mouseClick(janela->B_Imprime, Qt::LeftButton);
    const QFileInfo proposta(dialogo->vista);
    // The dates are written with hyphens, since the slashes of the printed period would be taken
    // as folder separators in a file name.
    EXPECT_EQ(proposta.fileName(), QStringLiteral("Reporting Matéria-Prima - Analítico - (01) - Frigorifico Alfa - "
                                                  "01-03-2026 a 31-03-2026.pdf"));
    // The folder is compared with the one of the default file name instead of a fixed path, which
    // differs from one machine to another.
    EXPECT_EQ(proposta.absolutePath(), QFileInfo(estilo::nomeArquivoPadrao()).absolutePath());
    EXPECT_TRUE(QFileInfo(proposta.absolutePath()).isDir());

    QTest::mouseClick(janela->rbSintetico, Qt::LeftButton);
    janela->DBLookupComboEmpresa->setCurrentIndex(0);   // "< Todas >"
    QTest::mouseClick(janela->B_Imprime, Qt::LeftButton);
    // All companies appear as "Todas", without the angle brackets of the list entry, which Windows
    // does not accept in file names.
    EXPECT_EQ(QFileInfo(dialogo->vista).fileName(),
              QStringLiteral("Reporting Matéria-Prima - Sintético - Todas - 01-03-2026 a 31-03-2026.pdf"));
}

INSTANTIATE_TEST_SUITE_P(B, Janela, ::testing::ValuesIn(korva::test::allBackends()), korva::test::BackendParamName());

} // namespace
