#pragma once

// The report window on the hand-computed fixture, shown as the module shows
// it (the message presenter answering), driven through its controls, and the
// preview's pages read off its viewer as a user pages through them.

#include <support/fixture_materia_prima.h>

#include <forms/contexto_janelas.h>
#include <forms/tf_preview.h>
#include <lookup/tf_pesquisaglobal5.h>
#include <platform/report/page_viewer.h>
#include <platform/report/recording_renderer.h>
#include <platform/sql/query.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <reports/materia_prima/tf_rreportingmateriaprima.h>

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPointer>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>

namespace korva::test {

using materia_prima::TF_RReportingMateriaPrima;

// The pages a preview showed, read off its viewer page by page.
struct PaginasVistas {
    int paginas = -1;   // -1: no preview
    report::RecordingRenderer vistas;

    // The text printed by an item of the layout on page 1 ("" when none).
    QString item(const QString& nome) const
    {
        const auto t = vistas.byItem(nome, 1);
        return t.empty() ? QStringLiteral("<nada>") : t.front().text.text;
    }
    bool mostra(const QString& texto) const
    {
        for (int p = 1; p <= vistas.pageCount(); ++p)
            if (vistas.first(texto, p))
                return true;
        return false;
    }
    QString todas() const
    {
        QString t;
        for (int p = 1; p <= vistas.pageCount(); ++p)
            t += vistas.pageText(p) + QLatin1Char('\n');
        return t;
    }
};

class JanelaTest : public MateriaPrimaSuiteTest {
protected:
    void SetUp() override
    {
        MateriaPrimaSuiteTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        suite().exec(QStringLiteral(
            "INSERT INTO korva_ven.produto (codigo_produto, sequencial_produto, descricao) VALUES (123, 9, 'Sebo Bovino')"));
        suite().exec(QStringLiteral("select set_empresa(1) from dual"));
        app = std::make_unique<ui::ModuleApplication>();
        app->setMessagePresenter(presenter);
        pesquisa = new lookup::TF_PesquisaGlobal5();
        pesquisa->definirBanco(&suite().database());
        app->adopt(pesquisa);
        contexto.banco = &suite().database();
        contexto.pesquisaGlobal5 = pesquisa;
        contexto.mensagens = [this]() -> korva::ui::MessagePresenter& { return *presenter; };
        janela = new TF_RReportingMateriaPrima(contexto);
        app->adopt(janela);
        janela->show();
        janela->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela));
    }
    void TearDown() override
    {
        app.reset();
        MateriaPrimaSuiteTest::TearDown();
    }

    void periodo(QDate de, QDate ate)
    {
        janela->cxDataInicial->setDate(de);
        janela->cxDataFinal->setDate(ate);
    }
    void marco() { periodo(QDate(2026, 3, 1), QDate(2026, 3, 31)); }
    void analitico() { QTest::mouseClick(janela->rbAnalitico, Qt::LeftButton); }

    // Edits the description of row `linha` of the ranges grid as a user does
    // (a click on the cell, the text typed over, Tab); not saved.
    void descricaoDaFaixa(int linha, const QString& texto)
    {
        QTableView* g = janela->gridPrazoPagamento;
        QTest::mouseClick(g->viewport(), Qt::LeftButton, {}, g->visualRect(g->model()->index(linha, 0)).center());
        QApplication::processEvents();
        QWidget* editor = QApplication::focusWidget();
        ASSERT_TRUE(qobject_cast<QLineEdit*>(editor));
        QTest::keyClick(editor, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(editor, texto);
        QTest::keyClick(editor, Qt::Key_Tab);
    }

    // Types a code into a numeric edit and leaves it with Tab.
    void codigo(forms::TNumEdit* edit, const QString& texto)
    {
        edit->setFocus();
        QApplication::processEvents();
        edit->selectAll();
        QTest::keyClicks(edit, texto);
        QTest::keyClick(edit, Qt::Key_Tab);
        QApplication::processEvents();
    }

    // Clicks "Visualiza", pages through the preview once its pages are made
    // (as a user reads it) and closes it; returns what it showed. The preview
    // makes its pages in its own event loop and lets events through between
    // them, so this never waits inside a timer: each tick looks and returns.
    PaginasVistas visualizar()
    {
        PaginasVistas vistas;
        int& paginas = vistas.paginas;
        bool ativada = false, ocupado = false;
        QElapsedTimer relogio;
        QPointer<QTimer> timer = new QTimer;
        timer->setInterval(10);
        QObject::connect(timer, &QTimer::timeout, [&] {
            auto* p = qobject_cast<forms::TF_Preview*>(QApplication::activeModalWidget());
            if (!p || ocupado)
                return;
            ocupado = true;
            if (!ativada) {
                // The preview makes its pages once it is shown, with no help.
                ativada = true;
                relogio.start();
            } else if (p->ppViewer1->isGenerated() && !p->isGenerating()) {
                paginas = p->ppViewer1->pageCount();
                EXPECT_EQ(forms::F_Preview().data(), p);
                vistas.vistas.begin({});
                for (int n = 1; n <= paginas; ++n) {
                    p->ppViewer1->gotoPage(n);
                    if (const report::Page* pagina = p->ppViewer1->currentPage())
                        vistas.vistas.renderPage(*pagina);
                }
                vistas.vistas.end();
                timer->stop();
                p->close();
            } else if (relogio.elapsed() > 20000) {
                ADD_FAILURE() << "the preview did not finish its pages: "
                              << (presenter->shown().isEmpty() ? std::string()
                                                               : presenter->shown().last().text.toStdString())
                              << " pages " << p->ppViewer1->pageCount() << " generating " << p->isGenerating()
                              << " status " << p->L_Status->text().toStdString() << " executed " << p->Executed;
                timer->stop();
                p->close();
            }
            ocupado = false;
        });
        timer->start();
        QTest::mouseClick(janela->B_Visualiza, Qt::LeftButton);
        QApplication::processEvents();
        delete timer.data();
        return vistas;
    }

    // Gives the company a small logo of one colour.
    void logotipo(int empresa, QColor cor)
    {
        QImage logo(6, 4, QImage::Format_RGB32);
        logo.fill(cor);
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(logo.save(&buffer, "BMP"));
        sql::Query q(suite().database());
        q.setSql(QStringLiteral("UPDATE korva_fis.empresa SET logotipo = :logo WHERE codigo_empresa = :empresa"));
        q.bindValue(QStringLiteral("logo"), bmp);
        q.bindValue(QStringLiteral("empresa"), empresa);
        q.exec();
    }

    std::shared_ptr<korva::ui::ScriptedMessagePresenter> presenter = std::make_shared<korva::ui::ScriptedMessagePresenter>();
    std::unique_ptr<korva::ui::ModuleApplication> app;
    lookup::TF_PesquisaGlobal5* pesquisa = nullptr;
    // What the module would hand the window.
    forms::ContextoJanelas contexto;
    TF_RReportingMateriaPrima* janela = nullptr;
};

} // namespace korva::test
