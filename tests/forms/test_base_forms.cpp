/*
 * Drives the base windows as a user would, with real key presses and clicks, and checks their
 * look, keyboard handling and ordering of grids. The first tests need no database: they open
 * windows, move the focus with Enter, close with Esc and rewrite the ORDER BY part of a statement
 * held as lines of text. The last ones join these pieces on each backend, where a click on a
 * column title rewrites the model's statement and runs it again. Windows must be shown and active
 * before keys are sent, which one helper takes care of.
 */
#include <forms/form_look.h>
#include <forms/order_by_clause.h>
#include <forms/query_table_model.h>
#include <forms/tf_consult_form5.h>
#include <forms/tf_single_form5.h>

#include <platform/sql/sql_error.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <support/suite_fixture.h>

#include <QAction>
#include <QFile>
#include <QImage>
#include <QApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

using namespace korva::forms;
using namespace korva::ui;

namespace {

// A widget reports focus only in the active window, and showing and activating are partly done by
// queued events. Without this sequence the setFocus and hasFocus calls in the tests would be
// unreliable.
void showAndActivate(QWidget& w)
{
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    QApplication::processEvents();
}

TEST(BaseForms, ToolbarStripAndButtonsOfTheChain)
{
    TF_Global_Form5 global;
    EXPECT_EQ(global.windowTitle(), QStringLiteral("<Inserir um Título>"));
    EXPECT_EQ(global.size(), QSize(398, 210));
    EXPECT_EQ(global.Panel_ToolBar->height(), 37);
    EXPECT_EQ(global.Panel_ToolBar->palette().color(QPalette::Window), QColor(Qt::white));

    TF_Consult_Form5 consult;
    EXPECT_EQ(consult.windowTitle(), QStringLiteral("F_Consult_Form5"));
    EXPECT_EQ(consult.B_Sair->toolTip(), QStringLiteral("Fechar a janela"));
    // The rows stand in the order in which the buttons follow each other on the strip, since the
    // loop below also compares positions.
    const struct {
        QToolButton* button;
        const char* caption;
        const char* hint;
    } buttons[] = {
        {consult.B_Sair, "&Sair", "Fechar a janela"},
        {consult.B_Localiza, "&Localizar", "Localiza um registro"},
        {consult.b_detalhe, "&Detalhes", "Exibir detalhes do item selecionado"},
        {consult.b_imprime, "&Imprime", "Imprimir os dados da consulta"},
        {consult.b_grafico, "&Gráfico", "Exibir o gráfico da consulta"},
    };
    int lastX = -1;
    showAndActivate(consult);
    for (const auto& b : buttons) {
        EXPECT_EQ(b.button->text(), QString::fromUtf8(b.caption));
        EXPECT_EQ(b.button->toolTip(), QString::fromUtf8(b.hint));
        EXPECT_EQ(b.button->size(), QSize(65, 26));
        EXPECT_TRUE(b.button->autoRaise());
        EXPECT_EQ(b.button->toolButtonStyle(), Qt::ToolButtonTextUnderIcon);
        EXPECT_TRUE(b.button->font().bold());
        EXPECT_FALSE(b.button->icon().isNull()) << b.caption;
        // A hidden button gets no place from the layout, so only visible ones take part in the
        // left-to-right comparison.
        if (b.button->isVisible()) {
            EXPECT_GT(b.button->x(), lastX) << "left to right";
            lastX = b.button->x();
        }
    }
    EXPECT_FALSE(consult.b_grafico->isVisible());
    EXPECT_EQ(consult.B_Sair->x(), 1) << "after the 1-pixel separator";
    // Separator, first button and divider add up to 1 + 65 + 8 = 74 pixels.
    EXPECT_EQ(consult.B_Localiza->x(), 1 + 65 + 8) << "after the 8-pixel divider";

    TF_Single_Form5 single;
    EXPECT_EQ(single.B_Sair->toolTip(), QStringLiteral("Fechar a tela"));
    EXPECT_EQ(single.Sair1->shortcut(), QKeySequence(Qt::Key_Escape));
}

// A single window with an edit, a second edit, a memo and a grid.
struct EnterWindow {
    // The controls below are created with the form's client area as parent, so Qt deletes them
    // with the form and the bare pointers need no cleanup.
    TF_Single_Form5 form;
    QLineEdit* a;
    QLineEdit* b;
    QPlainTextEdit* memo;
    QTableView* grid;
    QStandardItemModel model{2, 3};

    EnterWindow()
    {
        auto* l = new QVBoxLayout(form.clientArea());
        // Qt's default tab order follows the order of creation, so b has to be created directly
        // after a for Enter in a to lead to b.
        a = new QLineEdit(form.clientArea());
        b = new QLineEdit(form.clientArea());
        memo = new QPlainTextEdit(form.clientArea());
        grid = new QTableView(form.clientArea());
        grid->setModel(&model);
        for (QWidget* w : std::initializer_list<QWidget*>{a, b, memo, grid})
            l->addWidget(w);
        form.resize(400, 400);
        showAndActivate(form);
    }
};

TEST(BaseForms, EnterMovesToTheNextControlBreaksMemoLinesAndWalksGridColumns)
{
    EnterWindow w;
    // Enter has to move the focus without leaving a trace in the edit, so the text is compared
    // after the move.
    w.a->setFocus();
    QTest::keyClicks(w.a, QStringLiteral("x"));
    QTest::keyClick(w.a, Qt::Key_Return);
    EXPECT_TRUE(w.b->hasFocus());
    EXPECT_EQ(w.a->text(), QStringLiteral("x"));

    // The memo is the exception: Enter stays with the control and breaks the line, so the second
    // word ends up under the first.
    w.memo->setFocus();
    QTest::keyClicks(w.memo, QStringLiteral("um"));
    QTest::keyClick(w.memo, Qt::Key_Return);
    QTest::keyClicks(w.memo, QStringLiteral("dois"));
    EXPECT_EQ(w.memo->toPlainText(), QStringLiteral("um\ndois"));
    EXPECT_TRUE(w.memo->hasFocus());

    w.grid->setFocus();
    w.grid->setCurrentIndex(w.model.index(1, 0));
    // The key goes to the viewport, a child of the grid, so the column move has to work for an
    // event that does not start at the grid itself. Of three columns the walk visits 1, 2 and then
    // 0 again, and both Enter keys count.
    QTest::keyClick(w.grid->viewport(), Qt::Key_Return);
    EXPECT_EQ(w.grid->currentIndex().column(), 1);
    QTest::keyClick(w.grid->viewport(), Qt::Key_Enter);
    EXPECT_EQ(w.grid->currentIndex().column(), 2);
    QTest::keyClick(w.grid->viewport(), Qt::Key_Return);
    EXPECT_EQ(w.grid->currentIndex().column(), 0) << "from the last column back to the first";
    EXPECT_EQ(w.grid->currentIndex().row(), 1);
    EXPECT_TRUE(w.grid->hasFocus());
}

// Every picture the windows can ask for ships and reads: an icon made from
// a file that is not there is not null, yet shows nothing.
TEST(BaseForms, EveryPictureNameLoads)
{
    // Checks three steps for each name: the file is there, its contents decode as an image, and
    // the icon made from it gives pixels at 12 by 12.
    for (Picture p : kAllPictures) {
        const QString path = picturePath(p);
        EXPECT_TRUE(QFile::exists(path)) << path.toStdString();
        EXPECT_FALSE(QImage(path).isNull()) << path.toStdString();
        const QIcon icon = pictureIcon(p);
        EXPECT_FALSE(icon.pixmap(12, 12).isNull()) << path.toStdString();
    }
    QStringList paths;
    for (Picture p : kAllPictures)
        paths << picturePath(p);
    // Two names leading to the same file would make the list shorter than the table of names.
    paths.removeDuplicates();
    EXPECT_EQ(paths.size(), int(std::size(kAllPictures))) << "one file per name";
}

// An ignored key travels up through every parent of the focused control, and
// the application's filters see it again at each one: Enter must still move
// one column, however deep the grid sits, also with the cell editor open,
// and from the last column back to the first of the same row.
TEST(BaseForms, EnterMovesOneColumnPerPressAtAnyDepthAndInTheCellEditor)
{
    for (int depth = 0; depth < 4; ++depth) {
        for (bool editor : {false, true}) {
            SCOPED_TRACE(testing::Message() << "depth " << depth << (editor ? " editor" : " grid"));
            TF_Single_Form5 form;
            QWidget* parent = form.clientArea();
            auto* outer = new QVBoxLayout(parent);
            auto* before = new QLineEdit(parent);
            outer->addWidget(before);
            // Each round puts another widget around the grid. With depth 2 the grid sits in a box
            // within a box within the client area, so an ignored key passes two more parents than
            // with depth 0.
            for (int d = 0; d < depth; ++d) {
                auto* box = new QWidget(parent);
                outer->addWidget(box);
                outer = new QVBoxLayout(box);
                parent = box;
            }
            QStandardItemModel model(3, 3);
            auto* grid = new QTableView(parent);
            grid->setModel(&model);
            // With every trigger set, moving to another cell opens its editor at once. Each press
            // in the editor run therefore starts inside an editor and not just the first.
            if (editor)
                grid->setEditTriggers(QAbstractItemView::AllEditTriggers);
            outer->addWidget(grid);
            form.resize(400, 400);
            showAndActivate(form);
            grid->setFocus();
            grid->setCurrentIndex(model.index(1, 0));
            if (editor)
                grid->edit(model.index(1, 0));
            QApplication::processEvents();
            // Starting at column 0, a key handled twice would land on 2 after the first press. The
            // fourth press shows that the walk goes on normally after returning to the first
            // column.
            for (int expected : {1, 2, 0, 1}) {
                // Asked for again on each round, because in the editor run the focus is in the
                // editor of the current cell, which changes with every move.
                QWidget* target = QApplication::focusWidget();
                ASSERT_TRUE(target);
                EXPECT_EQ(editor, target != grid) << "the editor has the focus";
                QTest::keyClick(target, Qt::Key_Return);
                QApplication::processEvents();
                EXPECT_EQ(grid->currentIndex().column(), expected);
                EXPECT_EQ(grid->currentIndex().row(), 1) << "the same row";
            }
            EXPECT_TRUE(grid->hasFocus() || grid->isAncestorOf(QApplication::focusWidget()));
        }
    }
}

TEST(BaseForms, EscClosesThroughBSairAlsoWhenAWindowRebindsIt)
{
    // Kind 0 is the single window and kind 1 the consulting one, held through the base type. Esc
    // is pressed in an edit inside the window, so it has to work away from the window itself.
    for (int kind = 0; kind < 2; ++kind) {
        std::unique_ptr<TF_Single_Form5> form =
            kind == 0 ? std::make_unique<TF_Single_Form5>() : std::make_unique<TF_Consult_Form5>();
        auto* edit = new QLineEdit(form->clientArea());
        showAndActivate(*form);
        edit->setFocus();
        QTest::keyClick(edit, Qt::Key_Escape);
        EXPECT_FALSE(form->isVisible()) << kind;
    }

    TF_Single_Form5 form;
    int ownClicks = 0;
    // Cuts every connection from the button's click to the form, including the one that closes it,
    // and puts a counter in its place. If Esc closed the window by itself and not through the
    // button, the counter would stay at 0 and the window would vanish.
    QObject::disconnect(form.B_Sair, &QToolButton::clicked, &form, nullptr);
    QObject::connect(form.B_Sair, &QToolButton::clicked, &form, [&] { ++ownClicks; });
    showAndActivate(form);
    QTest::keyClick(&form, Qt::Key_Escape);
    EXPECT_EQ(ownClicks, 1);
    EXPECT_TRUE(form.isVisible());
}

TEST(OrderByClause, ReplacesThePartFromTheMarkerDown)
{
    QStringList sql{QStringLiteral("SELECT codigo, nome FROM t"), kClausulaWhere(), QStringLiteral("WHERE codigo > 0"),
                    kClausulaOrderBy(), QStringLiteral("ORDER BY codigo DESC")};
    // The marker stands at index 3, so that line and the ones after it are replaced, while the
    // select and the WHERE part stay. The column's name is put in double quotes.
    rewriteOrderBy(sql, QStringLiteral("NOME"));
    EXPECT_EQ(sql.mid(3), (QStringList{kClausulaOrderBy(), QStringLiteral("ORDER BY \"NOME\"")}));
    const QStringList once = sql;
    rewriteOrderBy(sql, QStringLiteral("NOME"));
    EXPECT_EQ(sql, once) << "the same click twice gives the same statement";

    QStringList bare{QStringLiteral("SELECT a FROM t"), QStringLiteral("WHERE a > 1")};
    // Without any marker, both are appended, followed by the ordering: 2 + 3 = 5 lines. A quote
    // within the name is doubled, so A"B becomes "A""B" and stays one identifier.
    rewriteOrderBy(bare, QStringLiteral("A\"B"));
    EXPECT_EQ(bare, (QStringList{QStringLiteral("SELECT a FROM t"), QStringLiteral("WHERE a > 1"), kClausulaWhere(),
                                 kClausulaOrderBy(), QStringLiteral("ORDER BY \"A\"\"B\"")}));
    rewriteOrderBy(bare, QStringLiteral("A"));
    EXPECT_EQ(bare.size(), 5) << "later clicks replace only the part from the ORDER BY marker down";
    EXPECT_EQ(bare.last(), QStringLiteral("ORDER BY \"A\""));

    // Only the last line holding the marker counts, and the marker may share its line.
    QStringList twice{QStringLiteral("SELECT x FROM (SELECT a AS x FROM t"), kClausulaOrderBy(),
                      QStringLiteral("ORDER BY a) s"), QStringLiteral("  ") + kClausulaOrderBy() + QStringLiteral(" -- ordem"),
                      QStringLiteral("ORDER BY x")};
    // The cut is made at index 3, the last line with the marker, so the subquery's own ordering at
    // index 1 survives. The indentation and the trailing remark go too, as the whole line is
    // replaced by the bare marker.
    rewriteOrderBy(twice, QStringLiteral("X"));
    EXPECT_EQ(twice, (QStringList{QStringLiteral("SELECT x FROM (SELECT a AS x FROM t"), kClausulaOrderBy(),
                                  QStringLiteral("ORDER BY a) s"), kClausulaOrderBy(), QStringLiteral("ORDER BY \"X\"")}));
}

class CliqueTitulo : public korva::test::SuiteTest {};

TEST_P(CliqueTitulo, OrdersTheGridByTheClickedColumnOnTheDatabase)
{
    suite().exec(QStringLiteral("CREATE TABLE clique_t (codigo INTEGER, nome VARCHAR(20))"));
    suite().exec(QStringLiteral("INSERT INTO clique_t VALUES (1, 'Carlos')"));
    suite().exec(QStringLiteral("INSERT INTO clique_t VALUES (2, 'Ana')"));
    // The names sort differently from the codes: Ana 2, Bruno 3, Carlos 1. Bruno comes first under
    // the initial descending order, Ana by name and Carlos by code, so the first row tells which
    // ordering is in force.
    suite().exec(QStringLiteral("INSERT INTO clique_t VALUES (3, 'Bruno')"));

    TF_Consult_Form5 form;
    QueryTableModel model(suite().database());
    model.query().setSql(QStringList{QStringLiteral("SELECT codigo, nome FROM clique_t"), kClausulaWhere(),
                                     QStringLiteral("WHERE codigo > 0"), kClausulaOrderBy(),
                                     QStringLiteral("ORDER BY codigo DESC")});
    model.open();
    ASSERT_EQ(model.rowCount(), 3);

    form.CliqueTitulo(model, 1);
    ASSERT_TRUE(model.isActive());
    EXPECT_EQ(model.dataSet().text(0, QStringLiteral("NOME")), QStringLiteral("Ana"));
    EXPECT_EQ(model.dataSet().text(2, QStringLiteral("NOME")), QStringLiteral("Carlos"));
    // Still five lines: the click replaced the old ordering instead of adding another.
    EXPECT_EQ(model.query().sql().size(), 5);
    form.CliqueTitulo(model, 0);
    EXPECT_EQ(model.dataSet().text(0, QStringLiteral("NOME")), QStringLiteral("Carlos"));
    EXPECT_EQ(model.query().sql().size(), 5);
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);

    // A statement that cannot take the ordering: the database's error, the
    // statement rewritten, the grid closed, the cursor back.
    model.query().setSql(QStringList{QStringLiteral("SELECT codigo, nome FROM clique_t LIMIT 2")});
    // An ORDER BY after LIMIT is a syntax error. The statement has no markers, so it grows from 1
    // line to 4 before it fails, and it is not put back afterwards.
    EXPECT_THROW(form.CliqueTitulo(model, 1), korva::sql::SqlError);
    EXPECT_EQ(model.query().sql().size(), 4);
    EXPECT_TRUE(model.query().sql().last().startsWith(QStringLiteral("ORDER BY ")));
    EXPECT_FALSE(model.isActive());
    EXPECT_EQ(model.rowCount(), 0);
    // The wait cursor is global to the application, so it has to be taken back on the way out of
    // an exception too.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST_P(CliqueTitulo, ANameThatIsNoColumnOfTheStatementGivesTheDatabaseError)
{
    // Ordering by a constant raises no error there, so the failure tested here could not occur.
    if (GetParam() != korva::test::TestBackend::PostgreSQL)
        GTEST_SKIP() << "SQLite reads an unknown double-quoted name as a text constant";
    suite().exec(QStringLiteral("CREATE TABLE clique_u (codigo INTEGER, nome VARCHAR(20))"));
    suite().exec(QStringLiteral("CREATE TABLE clique_v (nome VARCHAR(20))"));
    TF_Consult_Form5 form;
    QueryTableModel model(suite().database());
    model.query().setSql(QStringLiteral("SELECT codigo, nome FROM clique_u"));
    model.open();
    // The model was opened with the first statement and only its text is replaced. The click on
    // column 0 still uses the name codigo from the columns already read, which the new statement's
    // table does not have.
    model.query().setSql(QStringLiteral("SELECT nome FROM clique_v"));
    try {
        form.CliqueTitulo(model, 0);
        FAIL() << "no error";
    } catch (const korva::sql::SqlError& e) {
        EXPECT_TRUE(e.databaseText().contains(QStringLiteral("codigo"))) << e.databaseText().toStdString();
    }
    // As above, the rewritten statement stays in the query after the failure.
    EXPECT_EQ(model.query().sql().last(), QStringLiteral("ORDER BY \"codigo\""));
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// Runs only the database tests once per backend; the plain tests above run a single time.
INSTANTIATE_TEST_SUITE_P(B, CliqueTitulo, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
