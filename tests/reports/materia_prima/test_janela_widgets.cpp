// The report window's own widgets with real key and mouse events: the masked
// date edit with its calendar, and the ranges grid on both backends.
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <reports/materia_prima/grade_prazo_pagamento.h>
#include <reports/materia_prima/masked_date_edit.h>
#include <reports/materia_prima/mensagens_presenter.h>
#include <support/suite_fixture.h>

#include <QApplication>
#include <QCalendarWidget>
#include <QFrame>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <memory>

using namespace korva;
using namespace korva::materia_prima;

namespace {

// ---- the date edit

class DataEdit : public ::testing::Test {
protected:
    // The fixture's fields are built before this runs. Both edits are children of janela, a direct
    // member, so Qt deletes them with the window and the raw pointers need no cleanup.
    void SetUp() override
    {
        janela.resize(300, 60);
        // A second widget that can take the focus, so a test can make the date edit lose it. It
        // sits at y 30, clear of the date edit's 21 pixels.
        outro = new QLineEdit(&janela);
        outro->move(0, 30);
        edit = new MaskedDateEdit(&janela);
        edit->setGeometry(0, 0, 110, 21);
        janela.show();
        // ASSERT returns only from SetUp, but gtest then skips the test body, so no test sends
        // keys to a window that never appeared.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&janela));
        // The scripted presenter records beeps and messages, which lets a test count them.
        app.setMessagePresenter(presenter);
    }
    QWidget janela;
    QLineEdit* outro = nullptr;
    MaskedDateEdit* edit = nullptr;
    ui::ModuleApplication app;
    std::shared_ptr<ui::ScriptedMessagePresenter> presenter = std::make_shared<ui::ScriptedMessagePresenter>();
};

TEST_F(DataEdit, HoldsADateOrTheEmptyMask)
{
    EXPECT_EQ(MaskedDateEdit::mascaraVazia(), QStringLiteral("  /  /    "));
    EXPECT_EQ(edit->text(), QStringLiteral("  /  /    "));
    EXPECT_TRUE(edit->vazio());
    // Emptiness is an invalid QDate, not some default day; callers must check isValid() or vazio()
    // before using the date.
    EXPECT_FALSE(edit->date().isValid());
    edit->setDate(QDate(2026, 3, 5));
    EXPECT_EQ(edit->text(), QStringLiteral("05/03/2026"));
    EXPECT_EQ(edit->date(), QDate(2026, 3, 5));
}

TEST_F(DataEdit, TypedDigitsFillTheMaskAndAnIncompleteDateIsUndoneOnExit)
{
    edit->setDate(QDate(2026, 1, 2));
    edit->lineEdit()->setFocus();
    edit->lineEdit()->selectAll();
    // Only the eight digits are typed; the mask supplies the slashes, so 31032026 reads as
    // 31/03/2026. The selectAll() before it makes the typing replace the old date from the first
    // position.
    QTest::keyClicks(edit->lineEdit(), QStringLiteral("31032026"));
    EXPECT_EQ(edit->date(), QDate(2026, 3, 31));

    edit->lineEdit()->selectAll();
    QTest::keyClicks(edit->lineEdit(), QStringLiteral("3102"));
    // With the year still blank, date() is invalid while the focus stays; it does not report the
    // previous date.
    EXPECT_FALSE(edit->date().isValid());
    // Losing the focus is what triggers the undo. It goes back to the last complete date typed,
    // 31/03/2026, not to the 02/01/2026 set by code. A single beep also shows that the complete
    // entry before it made none.
    outro->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(edit->date(), QDate(2026, 3, 31));
    EXPECT_EQ(presenter->beeps(), 1);
}

TEST_F(DataEdit, TheCalendarClearsAndGivesToday)
{
    edit->setDate(QDate(2026, 1, 2));
    QTest::mouseClick(edit->botaoCalendario(), Qt::LeftButton);
    // The pointer is tested before isVisible(), and ASSERT stops the test here because the lines
    // below dereference it.
    ASSERT_TRUE(edit->calendario() && edit->calendario()->isVisible());
    QTest::mouseClick(edit->botaoLimpar(), Qt::LeftButton);
    EXPECT_FALSE(edit->calendario()->isVisible());
    EXPECT_EQ(edit->text(), QStringLiteral("  /  /    "));

    // F4 opens the same calendar from the keyboard. The edit is empty by now, so the date checked
    // below can only come from the today button.
    QTest::keyClick(edit->lineEdit(), Qt::Key_F4);
    ASSERT_TRUE(edit->calendario()->isVisible());
    QTest::mouseClick(edit->botaoHoje(), Qt::LeftButton);
    EXPECT_EQ(edit->date(), QDate::currentDate());
}

// ---- the ranges grid

class GradePrazos : public korva::test::SuiteTest {
protected:
    void SetUp() override
    {
        korva::test::SuiteTest::SetUp();
        // A skip or fatal failure in the base SetUp returns only from that call. Without this
        // check the code below would go on to use a database that may not be ready.
        if (IsSkipped() || HasFatalFailure())
            return;
        app.setMessagePresenter(presenter);
        prazos = std::make_unique<PrazoPagamento>(suite().database(), mensagens);
        // Opening, creating the defaults and loading the list come before the grid exists, so its
        // first atualizar() already finds the five ranges the tests count on.
        prazos->abrir();
        prazos->CriarFaixasPadrao();
        prazos->CarregarListaValores();
        janela = std::make_unique<QWidget>();
        janela->resize(420, 260);
        grade = new GridPrazoPagamento(*prazos, janela.get());
        grade->setGeometry(0, 0, 400, 200);
        fora = new QLineEdit(janela.get());
        fora->setGeometry(0, 220, 100, 20);
        grade->atualizar();
        janela->show();
        janela->activateWindow();
        // Active, not merely exposed: the key helpers ask QApplication::focusWidget(), which needs
        // an active window to name a widget.
        ASSERT_TRUE(QTest::qWaitForWindowActive(janela.get()));
    }
    void TearDown() override
    {
        // The window goes first because its child grid works on *prazos; prazos goes next because
        // it was built on the suite's database, which the base TearDown handles last.
        janela.reset();
        prazos.reset();
        korva::test::SuiteTest::TearDown();
    }

    // Clicks a cell and waits for its editor.
    void clicar(int linha, int coluna)
    {
        // visualRect() is in viewport coordinates, so the click must go to viewport() and not to
        // the grid itself.
        const QRect r = grade->visualRect(grade->model()->index(linha, coluna));
        QTest::mouseClick(grade->viewport(), Qt::LeftButton, {}, r.center());
        QApplication::processEvents();
    }
    // Keys to whatever has the focus (the cell editor, else the grid).
    void tecla(int key, Qt::KeyboardModifiers m = {})
    {
        // The focus is looked up on every call, since a previous key may have opened or closed a
        // cell editor.
        QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : grade;
        QTest::keyClick(alvo, Qt::Key(key), m);
        QApplication::processEvents();
    }
    // Types character by character into whatever has the focus (the first
    // key typed on the grid opens the cell's editor, which takes the rest).
    void digitar(const QString& texto)
    {
        for (QChar ch : texto) {
            QWidget* alvo = QApplication::focusWidget() ? QApplication::focusWidget() : grade;
            QTest::keyClicks(alvo, QString(ch));
            QApplication::processEvents();
        }
    }
    QString celula(int linha, int coluna) { return grade->model()->index(linha, coluna).data().toString(); }
    QStringList descricoes()
    {
        QStringList d;
        for (int r = 0; r < grade->model()->rowCount(); ++r)
            d << celula(r, 0);
        return d;
    }

    ui::ModuleApplication app;
    std::shared_ptr<ui::ScriptedMessagePresenter> presenter = std::make_shared<ui::ScriptedMessagePresenter>();
    // Initialised from *presenter, so it must stay declared after it.
    MensagensDoPresenter mensagens{*presenter};
    std::unique_ptr<PrazoPagamento> prazos;
    std::unique_ptr<QWidget> janela;
    // Owned by janela, like fora; both pointers dangle once TearDown resets the window.
    GridPrazoPagamento* grade = nullptr;
    QLineEdit* fora = nullptr;
};

TEST_P(GradePrazos, ShowsTheDefaultsSortedWithTitles)
{
    // The order follows the values, not the text: as strings, "10 Dias" would come before "5
    // Dias".
    EXPECT_EQ(descricoes(), (QStringList{"À Vista", "5 Dias", "10 Dias", "28 Dias", "Acima de 28 Dias"}));
    // The open-ended range starts one day after the last default: 28 + 1 = 29.
    EXPECT_EQ(celula(4, 1), QStringLiteral("29"));
    EXPECT_EQ(celula(4, 2), QStringLiteral("9999"));
    EXPECT_EQ(grade->model()->headerData(0, Qt::Horizontal).toString(), QStringLiteral("Descrição"));
    EXPECT_EQ(grade->model()->headerData(1, Qt::Horizontal).toString(), QStringLiteral("Valor Inicial"));
    EXPECT_EQ(grade->model()->headerData(2, Qt::Horizontal).toString(), QStringLiteral("Valor Final"));
    EXPECT_EQ(grade->columnWidth(0), 164);
}

TEST_P(GradePrazos, AnOverlappingNewRowIsRefusedAndStaysInEditingEscDropsIt)
{
    clicar(4, 0);
    // Insert opens the new row at the current position, so it takes index 4 and pushes "Acima de
    // 28 Dias" down to 5.
    tecla(Qt::Key_Insert);
    ASSERT_EQ(prazos->estado(), PrazoPagamento::Estado::Inserindo);
    EXPECT_EQ(grade->model()->headerData(4, Qt::Vertical).toString(), QStringLiteral("*"));
    clicar(4, 0);
    digitar(QStringLiteral("Tres"));
    tecla(Qt::Key_Tab);
    digitar(QStringLiteral("3"));
    tecla(Qt::Key_Tab);
    digitar(QStringLiteral("4"));
    tecla(Qt::Key_Tab);  // leaves the row: the post is refused
    // ASSERT guards the shown()[0] reads that follow.
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].text, QStringLiteral("Operação não Permitida! Faixa Cadastrada."));
    EXPECT_EQ(presenter->shown()[0].kind, ui::MessageKind::Warning);
    // A refused post loses nothing: the state, the current row and the three typed values stay, so
    // the user can correct them.
    EXPECT_EQ(prazos->estado(), PrazoPagamento::Estado::Inserindo);
    EXPECT_EQ(grade->currentIndex().row(), 4);
    EXPECT_EQ(celula(4, 0), QStringLiteral("Tres"));
    EXPECT_EQ(celula(4, 1), QStringLiteral("3"));
    EXPECT_EQ(celula(4, 2), QStringLiteral("4"));
    EXPECT_EQ(grade->model()->rowCount(), 6);

    // Focus returns to the grid so that Escape reaches it and cancels the row, rather than going
    // to a cell editor.
    grade->setFocus();
    tecla(Qt::Key_Escape);
    EXPECT_EQ(grade->model()->rowCount(), 5);
    EXPECT_EQ(prazos->estado(), PrazoPagamento::Estado::Navegando);
}

TEST_P(GradePrazos, ANewRowBeyondTheRangesIsPostedWhenLeavingIt)
{
    clicar(4, 0);
    // Unlike Insert, Down on the last row appends, so the new row is index 5.
    tecla(Qt::Key_Down);  // below the last row: a new one
    ASSERT_EQ(prazos->estado(), PrazoPagamento::Estado::Inserindo);
    ASSERT_EQ(grade->currentIndex().row(), 5);
    digitar(QStringLiteral("Longo"));
    tecla(Qt::Key_Tab);
    // One above the 9999 that ends the last default, so the ranges do not overlap and the post is
    // accepted.
    digitar(QStringLiteral("10000"));
    tecla(Qt::Key_Tab);
    digitar(QStringLiteral("20000"));
    tecla(Qt::Key_Up);
    EXPECT_TRUE(presenter->shown().isEmpty());
    EXPECT_EQ(prazos->estado(), PrazoPagamento::Estado::Navegando);
    EXPECT_EQ(descricoes().last(), QStringLiteral("Longo"));
    EXPECT_EQ(prazos->faixas().last().valorFinal, 20000.0);
}

TEST_P(GradePrazos, ARowWithEveryCellClearedDisappears)
{
    clicar(1, 0);
    for (int c = 0; c < 3; ++c) {
        tecla(Qt::Key_A, Qt::ControlModifier);
        tecla(Qt::Key_Backspace);
        // Tab moves on from the first two cells; after the third, Up leaves row 1, and leaving is
        // what removes the emptied row.
        tecla(c < 2 ? Qt::Key_Tab : Qt::Key_Up);
    }
    EXPECT_EQ(descricoes(), (QStringList{"À Vista", "10 Dias", "28 Dias", "Acima de 28 Dias"}));
    // The table itself is untouched until a save.
    EXPECT_EQ(suite().scalar(QStringLiteral("select count(*) from korva_pec.param_reporting_materiaprima")).toInt(), 5);
}

TEST_P(GradePrazos, AnUntouchedNewRowGoesWhenTheFocusLeavesTheGrid)
{
    clicar(2, 0);
    tecla(Qt::Key_Insert);
    ASSERT_EQ(grade->model()->rowCount(), 6);
    // Nothing was typed, so losing the focus cancels the insertion instead of posting it: six rows
    // go back to five.
    fora->setFocus();
    QApplication::processEvents();
    EXPECT_EQ(grade->model()->rowCount(), 5);
    EXPECT_EQ(prazos->estado(), PrazoPagamento::Estado::Navegando);
}

TEST_P(GradePrazos, CtrlDeleteAsksFirst)
{
    clicar(0, 1);
    // Takes the focus from any editor the click opened, so Ctrl+Delete acts on the row and not on
    // cell text.
    grade->setFocus();
    // The answer is set before the key because the question is asked while the key is being
    // handled.
    presenter->answer(ui::MessageResult::No);
    tecla(Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(grade->model()->rowCount(), 5);
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].text, QStringLiteral("Excluir o registro?"));
    presenter->answer(ui::MessageResult::Yes);
    tecla(Qt::Key_Delete, Qt::ControlModifier);
    // Row 0 was still current after the No, so the Yes removes "À Vista".
    EXPECT_EQ(descricoes(), (QStringList{"5 Dias", "10 Dias", "28 Dias", "Acima de 28 Dias"}));
}

// Runs each TEST_P above once per backend, with the backend's name in the test name.
INSTANTIATE_TEST_SUITE_P(B, GradePrazos, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
