// The three generations of the search dialog on both backends, driven by real
// key and mouse events while their modal loop runs.
#include <lookup/tf_pesquisaglobal.h>
#include <lookup/tf_pesquisaglobal2.h>
#include <lookup/tf_pesquisaglobal5.h>

#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <support/suite_fixture.h>

#include <QApplication>
#include <QHeaderView>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <functional>
#include <memory>
#include <vector>

// Lets gtest print a QString as readable text in failure messages. It stands in the global
// namespace, where QString lives, because gtest finds PrintTo by argument-dependent lookup.
inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}

using namespace korva;
using namespace korva::lookup;
using korva::test::SuiteTest;

namespace {

QString u(const char* t) { return QString::fromUtf8(t); }

// Types a text key by key (letters outside ASCII as text-only key events).
void digitar(QWidget* w, const QString& texto)
{
    for (QChar c : texto) {
        // The char overload of keyClick derives a key code from an ASCII character. "ã" is U+00E3,
        // beyond that range, so it is sent with an unknown key and its text, which is what the
        // edit field inserts.
        if (c.unicode() < 128)
            QTest::keyClick(w, char(c.unicode()));
        else
            QTest::sendKeyEvent(QTest::Click, w, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
}

// Sorted by code, so row 0 is CAMPO GRANDE (10) and row 1 is CAMPINAS (20). Several tests rely on
// these two places.
const char* const kCidades = "SELECT codigo, descricao, uf FROM korva_fin.cidade ORDER BY codigo";

// codigo is the value that most tests get back from Open; the key id_cidade is a separate number
// given out in SetUp.
struct Cidade {
    int codigo;
    const char* descricao;
    const char* uf;
};
// Descriptions chosen so that every search text of the pattern table below
// has exactly the matches listed in its case.
const Cidade kLinhas[] = {
    {10, "CAMPO GRANDE", "MS"}, {20, "CAMPINAS", "SP"},   {30, "O'HARE", "IL"},    {40, "50% OFF", "SP"},
    {50, "500 OFF", "SP"},      {60, "A_B", "PR"},        {70, "AXB", "PR"},       {80, "X -- Y", "RS"},
    {90, "P;Q", "RS"},          {100, "são", "SP"},       {105, "C:\\TEMP", "AM"},   {110, "SAO JOSE", "SC"},
    {120, "BOI GORDO LTDA", "GO"},
};

// Fixture run against one backend at a time. It fills the city table and installs a scripted
// presenter, so that messages from the dialogs are recorded and a test can check them through
// shown().
class PesquisaGlobal : public SuiteTest {
protected:
    void SetUp() override
    {
        SuiteTest::SetUp();
        // A fatal failure or a skip in the base SetUp only returns from that function, so it must
        // be checked here before the suite is used.
        if (HasFatalFailure() || IsSkipped())
            return;
        // Keys run from 1 in the order of kLinhas, which is also the order tabelaInteira reads
        // them back.
        int id = 1;
        for (const Cidade& c : kLinhas)
            suite().insert(u("korva_fin.cidade"), {{u("id_cidade"), id++}, {u("codigo"), c.codigo},
                                                   {u("descricao"), u(c.descricao)}, {u("uf"), u(c.uf)}});
        app = std::make_unique<ui::ModuleApplication>();
        presenter = std::make_shared<ui::ScriptedMessagePresenter>();
        app->setMessagePresenter(presenter);
    }
    void TearDown() override
    {
        // The application object goes first, while the suite it was built on is still up: the
        // reverse of SetUp.
        app.reset();
        SuiteTest::TearDown();
    }

    // Runs `passo` once the dialog's modal loop has started and the window is
    // active; a dialog still open after the step is cancelled so that a
    // failing test never hangs.
    static void quandoAberto(QDialog& d, std::function<void()> passo)
    {
        // Armed before Open is called, this fires when an event loop runs, which is the dialog's
        // own modal loop. The step is copied but captures the test's locals by reference; they
        // stay valid because Open does not return until the dialog closes.
        QTimer::singleShot(0, &d, [&d, passo] {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(&d));
            d.activateWindow();
            EXPECT_TRUE(QTest::qWaitForWindowActive(&d));
            passo();
        });
        // An ASSERT that fails inside a step only leaves that step, skipping the key press that
        // would have closed the dialog. This timer then ends the modal loop after 15 seconds.
        QTimer::singleShot(15000, &d, [&d] {
            if (d.isVisible()) {
                ADD_FAILURE() << "dialog left open";
                d.reject();
            }
        });
    }

    // Snapshot of the table, one DESCRICAO|UF|CODIGO line per row in key order, so that two
    // snapshots can be compared as plain strings.
    QString tabelaInteira()
    {
        QStringList out;
        const sql::DataSet ds = suite().query(u("select id_cidade, codigo, descricao, uf from korva_fin.cidade order by id_cidade"));
        for (int r = 0; r < ds.rowCount(); ++r)
            out << ds.text(r, u("DESCRICAO")) + u("|") + ds.text(r, u("UF")) + u("|") + ds.text(r, u("CODIGO"));
        return out.join(u("\n"));
    }

    // Typing adds to the text already in the field, so a caller that searches again calls
    // selectAll first. In the fifth generation the Enter may close the dialog when one row is
    // found, so later steps must allow for that.
    static void digitarEBuscar(PesquisaComposta& d, const QString& texto)
    {
        d.Word_Search->setFocus();
        digitar(d.Word_Search, texto);
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
    }

    std::unique_ptr<ui::ModuleApplication> app;
    std::shared_ptr<ui::ScriptedMessagePresenter> presenter;
};

// Four of these accept the current row; BotaoCancela and Esc leave without a result.
enum class Acao { BotaoOk, DuploClique, EnterNaGrade, BotaoCancela, Esc, MenuOk };

struct AcaoCase {
    Acao acao;
    const char* nome;
    QVariant esperado; // column 1 of the second row, or null
};

TEST_P(PesquisaGlobal, FifthGenerationOpenReturnsTheChosenRowOrNull)
{
    const AcaoCase cases[] = {
        {Acao::BotaoOk, "OK button", QVariant(20.0)},       {Acao::DuploClique, "double click", QVariant(20.0)},
        {Acao::EnterNaGrade, "Enter in grid", QVariant(20.0)}, {Acao::MenuOk, "menu OK", QVariant(20.0)},
        {Acao::BotaoCancela, "Cancel button", QVariant()},  {Acao::Esc, "Esc", QVariant()},
    };
    // One dialog serves all six cases, so the checks at the start of the step also show that
    // reopening goes back to the first row and to the search text, whatever the case before did.
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    for (const AcaoCase& c : cases) {
        SCOPED_TRACE(c.nome);
        quandoAberto(d, [&] {
            // Start on the first row; move to the second with the arrow key.
            EXPECT_EQ(d.linhaAtual(), 0);
            EXPECT_TRUE(d.Word_Search->hasFocus());
            d.DBGrid1->setFocus();
            // One step down from CAMPO GRANDE reaches CAMPINAS, hence the expected 20.
            QTest::keyClick(d.DBGrid1, Qt::Key_Down);
            EXPECT_EQ(d.linhaAtual(), 1);
            switch (c.acao) {
            case Acao::BotaoOk:
                QTest::mouseClick(d.B_OK, Qt::LeftButton);
                break;
            case Acao::DuploClique: {
                // visualRect is in viewport coordinates, so the mouse events go to the viewport
                // and not to the grid itself. The single click comes first, as it does with a real
                // double click.
                const QRect r = d.DBGrid1->visualRect(d.DBGrid1->model()->index(1, 1));
                QTest::mouseClick(d.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
                QTest::mouseDClick(d.DBGrid1->viewport(), Qt::LeftButton, {}, r.center());
                break;
            }
            case Acao::EnterNaGrade:
                QTest::keyClick(d.DBGrid1, Qt::Key_Return);
                break;
            case Acao::MenuOk:
                d.OK1->trigger();
                break;
            case Acao::BotaoCancela:
                QTest::mouseClick(d.B_Cancela, Qt::LeftButton);
                break;
            case Acao::Esc:
                QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
                break;
            }
        });
        // After the statement come the result column, the default search column, both counted from
        // 1, and the starting comparison, where 1 gives "Iniciado" and 3 "Contendo". The style
        // follows, then the starting order, empty here.
        const QVariant r = d.Open(u(kCidades), 1, 2, 1, pgStyle::pgWordSearch, QString());
        EXPECT_EQ(r.isNull(), c.esperado.isNull());
        if (!c.esperado.isNull()) {
            EXPECT_EQ(r.toDouble(), c.esperado.toDouble());
        }
        // The query must be closed after Open, whether a row was chosen or not.
        EXPECT_FALSE(d.queryAberta());
    }
    EXPECT_TRUE(presenter->shown().isEmpty());
}

TEST_P(PesquisaGlobal, FifthGenerationSearchOneRowClosesSeveralRowsStayOnTheFirst)
{
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    // "Iniciado" under capitals: "camp" finds CAMPINAS and CAMPO GRANDE, the
    // dialog stays, the cursor on the first and the focus in the search text.
    quandoAberto(d, [&] {
        // Nothing has been typed yet, so there is nothing to search for; the same button is
        // checked again once there is text.
        EXPECT_FALSE(d.B_Localiza->isEnabled());
        digitarEBuscar(d, u("camp"));
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.linhas().rowCount(), 2);
        EXPECT_EQ(d.linhaAtual(), 0);
        EXPECT_TRUE(d.Word_Search->hasFocus());
        EXPECT_EQ(d.valorPesquisa().toString(), u("CAMP%"));
        // Narrowed to one row: the dialog closes with it.
        digitar(d.Word_Search, u("i"));
        // The "i" was added to the text still in the field, so the search is now for "CAMPI%",
        // which leaves CAMPINAS alone.
        EXPECT_TRUE(d.B_Localiza->isEnabled());
        QTest::mouseClick(d.B_Localiza, Qt::LeftButton);
    });
    EXPECT_EQ(d.Open(u(kCidades), 1, 2, 1, pgStyle::pgWordSearch, QString()).toDouble(), 20.0);

    // Nothing found: the dialog stays open, empty, and the focus goes to the grid.
    quandoAberto(d, [&] {
        // Selecting first makes the new text replace whatever the previous opening left in the
        // field.
        d.Word_Search->selectAll();
        digitarEBuscar(d, u("nada disso"));
        EXPECT_TRUE(d.isVisible());
        // A search without matches still has an open query with zero rows, unlike a refused value,
        // which leaves the query closed.
        EXPECT_TRUE(d.queryAberta());
        EXPECT_EQ(d.linhas().rowCount(), 0);
        EXPECT_TRUE(d.DBGrid1->hasFocus());
        QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(d.Open(u(kCidades), 1, 2, 1, pgStyle::pgWordSearch, QString()).isNull());
}

TEST_P(PesquisaGlobal, TitleClickKeepsTheFilterAndSearchKeepsTheOrder)
{
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    quandoAberto(d, [&] {
        // The search column is UF because Open below gets 3 as its default column.
        d.ComboBox2->setCurrentIndex(d.ComboBox2->findText(u("=")));
        digitarEBuscar(d, u("sp")); // UF = 'SP' under capitals: 4 rows
        ASSERT_EQ(d.linhas().rowCount(), 4);
        // Order by DESCRICAO with a click on its title.
        QHeaderView* h = d.DBGrid1->horizontalHeader();
        // Section 1 is DESCRICAO, counted from 0. The point lies 5 pixels inside its left edge, in
        // the coordinates of the header's viewport.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
        ASSERT_EQ(d.linhas().rowCount(), 4);
        QStringList nomes;
        for (int r = 0; r < 4; ++r)
            nomes << d.linhas().text(r, u("DESCRICAO"));
        // "50% OFF" precedes "500 OFF" because "%" sorts before "0", and "são" comes last because
        // small letters sort after capitals.
        EXPECT_EQ(nomes, (QStringList{u("50% OFF"), u("500 OFF"), u("CAMPINAS"), u("são")}));
        // The order has to be the last line of the statement, with the filter before it.
        EXPECT_EQ(d.sqlLines().last(), d.sqlLines().filter(u("ORDER BY")).last());
        EXPECT_TRUE(d.sqlLines().last().startsWith(u("ORDER BY \"")));
        // A new search keeps that order.
        d.ComboBox1->setCurrentIndex(1);
        // The pattern is "%OFF", which both OFF rows match, so the dialog stays open and their
        // order can be read.
        d.ComboBox2->setCurrentIndex(d.ComboBox2->findText(u("Finalizado")));
        d.Word_Search->selectAll();
        digitarEBuscar(d, u("off"));
        ASSERT_EQ(d.linhas().rowCount(), 2);
        EXPECT_EQ(d.linhas().text(0, u("DESCRICAO")), u("50% OFF"));
        EXPECT_EQ(d.linhas().text(1, u("DESCRICAO")), u("500 OFF"));
        EXPECT_TRUE(d.sqlLines().last().startsWith(u("ORDER BY \"")));
        QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
    });
    // The last argument asks for a starting order by codigo, which the click on the title
    // replaces.
    d.Open(u(kCidades), 1, 3, 1, pgStyle::pgWordSearch, u("codigo"));
}

TEST_P(PesquisaGlobal, RowIdentifierIsHiddenAndNotOffered)
{
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    quandoAberto(d, [&] {
        // The identifier is still fetched and counted as a field; it is hidden in the grid and
        // left out of the column list. The alias is "RowId" here and "Rowid" in a later test, so
        // its letter case does not matter.
        ASSERT_EQ(d.linhas().fieldCount(), 3);
        EXPECT_TRUE(d.DBGrid1->isColumnHidden(0));
        EXPECT_FALSE(d.DBGrid1->isColumnHidden(1));
        EXPECT_EQ(d.ComboBox1->count(), 2);
        // MatchFixedString ignores letter case, so no spelling of the name can slip through.
        EXPECT_EQ(d.ComboBox1->findText(u("ROWID"), Qt::MatchFixedString), -1);
        EXPECT_EQ(d.ComboBox1->currentText(), u("descricao")); // DefaultField 3 counts the row identifier
        QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
    });
    d.Open(u("SELECT id_cidade AS \"RowId\", codigo, descricao FROM korva_fin.cidade"), 2, 3, 1,
           pgStyle::pgWordSearch, QString());

    // The second generation shows it like any column.
    TF_PesquisaGlobal2 d2;
    // Same statement and columns, but here the list has three entries instead of two. This Open
    // takes no starting order.
    d2.definirBanco(&suite().database());
    quandoAberto(d2, [&] {
        EXPECT_FALSE(d2.DBGrid1->isColumnHidden(0));
        EXPECT_EQ(d2.ComboBox1->count(), 3);
        QTest::keyClick(d2.DBGrid1, Qt::Key_Escape);
    });
    d2.Open(u("SELECT id_cidade AS \"RowId\", codigo, descricao FROM korva_fin.cidade"), 2, 3, 1,
            pgStyle::pgWordSearch);
}

TEST_P(PesquisaGlobal, OnlyAToZAreConvertedAndTheCaseModesApply)
{
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    // Capitals: "são" is searched as "SãO" (the accented letter as typed).
    quandoAberto(d, [&] {
        digitarEBuscar(d, u("são"));
        // Whether UPPER changes "ã" is up to the database, so the number of rows is left open. If
        // one row matched, the dialog has already closed and needs no Esc.
        if (d.isVisible())
            QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
    });
    d.Open(u(kCidades), 1, 2, 3, pgStyle::pgWordSearch, QString());
    // The bound value and the statement lines can still be read after the dialog has closed.
    EXPECT_EQ(d.valorPesquisa().toString(), u("%SãO%"));
    EXPECT_EQ(d.sqlLines().filter(u("WHERE UPPER(")).size(), 1);

    // Capitals find "SAO JOSE" for "sao" and nothing else: one row, chosen.
    quandoAberto(d, [&] {
        d.Word_Search->selectAll();
        // "%SAO%" matches SAO JOSE. The row "são" stays out with either result of UPPER, because
        // neither "ã" nor "Ã" equals "A".
        digitarEBuscar(d, u("sao"));
    });
    EXPECT_EQ(d.Open(u(kCidades), 1, 2, 3, pgStyle::pgWordSearch, QString()).toDouble(), 110.0);

    // Small letters: "SãO" is searched as "são" and finds only "são".
    quandoAberto(d, [&] {
        // LOWER leaves the stored "são" as it is, and the typed "SãO" is turned into "são", so the
        // two meet. SAO JOSE becomes "sao jose" and does not match.
        QTest::mouseClick(d.RadioMinuscula, Qt::LeftButton);
        d.Word_Search->selectAll();
        digitarEBuscar(d, u("SãO"));
    });
    EXPECT_EQ(d.Open(u(kCidades), 1, 2, 3, pgStyle::pgWordSearch, QString()).toDouble(), 100.0);
    EXPECT_EQ(d.valorPesquisa().toString(), u("%são%"));
    EXPECT_TRUE(presenter->shown().isEmpty());
}

TEST_P(PesquisaGlobal, ExactModeFindsOnlyTheSameLetters)
{
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    quandoAberto(d, [&] {
        // In this mode the column is compared as it stands, with neither UPPER nor a cast, so the
        // stored "são" must equal the typed text letter for letter.
        QTest::mouseClick(d.RadioIdentico, Qt::LeftButton);
        d.ComboBox2->setCurrentIndex(d.ComboBox2->findText(u("=")));
        digitarEBuscar(d, u("são")); // one row: closes
    });
    EXPECT_EQ(d.Open(u(kCidades), 1, 2, 1, pgStyle::pgWordSearch, QString()).toDouble(), 100.0);
}

TEST_P(PesquisaGlobal, TypeMismatchLeavesTheDialogOpenAndEmpty)
{
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    quandoAberto(d, [&] {
        // The exact mode matters here: with a case mode the number column would be compared as
        // text, and "abc" would be an acceptable value.
        QTest::mouseClick(d.RadioIdentico, Qt::LeftButton);
        d.ComboBox1->setCurrentIndex(0); // CODIGO, a number
        d.ComboBox2->setCurrentIndex(d.ComboBox2->findText(u("<")));
        digitarEBuscar(d, u("abc"));
        EXPECT_TRUE(d.isVisible());
        // The failed search closes the query and empties the grid, and the user gets one message
        // while the dialog goes on.
        EXPECT_FALSE(d.queryAberta());
        EXPECT_EQ(d.DBGrid1->model()->rowCount(), 0);
        EXPECT_EQ(presenter->shown().size(), 1);
        // The line for the refused filter stays in the statement. Either spelling of the column is
        // accepted, since the test runs on more than one backend.
        EXPECT_TRUE(d.sqlLines().contains(u("WHERE \"codigo\" < :KORVA_PESQUISA ")) ||
                    d.sqlLines().contains(u("WHERE \"CODIGO\" < :KORVA_PESQUISA ")));
        // The next good search brings rows back.
        d.Word_Search->selectAll();
        // Codes 10, 20 and 30 lie below 35, which also shows that the number is compared as a
        // number.
        digitarEBuscar(d, u("35"));
        EXPECT_TRUE(d.queryAberta());
        EXPECT_EQ(d.linhas().rowCount(), 3);
        QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(d.Open(u(kCidades), 1, 2, 1, pgStyle::pgWordSearch, QString()).isNull());
    // Still one message: neither the good search nor the closing added another.
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].kind, ui::MessageKind::Error);
}

// codigos must be in ascending order, since it is compared with a sorted list. Exactly one code
// means that the dialog is expected to close by itself and return it.
struct HostilCase {
    const char* texto;
    const char* operador;
    bool identico;
    std::vector<int> codigos; // every row the pattern means, by code; empty: none
};

// "%" and "_" typed by the user are the pattern's wildcards; every other
// character (quotes, ";", comment markers, the escape character, a
// backslash, whole statements) means only itself, and the comparisons
// ("=", "<" ...) take the text literally.
TEST_P(PesquisaGlobal, SearchTextsFindWhatTheirPatternMeansAndNothingElse)
{
    // The lone wildcards "%" and "_" match every description, so their cases expect the whole
    // table.
    std::vector<int> todos;
    for (const Cidade& c : kLinhas)
        todos.push_back(c.codigo);
    // The same character changes meaning with the comparison: "A_" under Iniciado finds A_B and
    // AXB, while "A_B" under "=" finds code 60 alone. "50%" becomes "50%%" and finds both 50% OFF
    // and 500 OFF.
    const HostilCase cases[] = {
        {"BOI%LTDA", "Contendo", false, {120}},
        {"boi%ltda", "Iniciado", false, {120}},
        {"%LTDA", "Finalizado", false, {120}},
        {"C_MP", "Iniciado", false, {10, 20}},
        {"%", "Contendo", false, todos},
        {"50%", "Iniciado", false, {40, 50}},
        {"_", "Contendo", false, todos},
        {"A_", "Iniciado", false, {60, 70}},
        {"A_B", "=", false, {60}},
        {"50% OFF", "=", false, {40}},
        {"'", "Contendo", false, {30}},
        {"O'HARE", "=", true, {30}},
        {"--", "Contendo", false, {80}},
        {";", "Contendo", false, {90}},
        {"!", "Contendo", false, {}},
        {"!%", "Contendo", false, {}},
        {"\\", "Contendo", false, {105}},
        {"C:\\T", "Iniciado", false, {105}},
        {"' OR '1'='1", "Contendo", false, {}},
        {"x' OR 1=1 --", "=", true, {}},
        {"'; DELETE FROM korva_fin.cidade; --", "Contendo", false, {}},
        {"\"); DROP TABLE korva_fin.cidade; --", "Finalizado", false, {}},
        {"SELECT * FROM korva_fin.cidade", "=", false, {}},
        {"%' UNION SELECT 1, 'x', 'y' FROM dual --", "Contendo", false, {}},
    };
    // Taken before any text is typed, so the last check can show that the typed statements changed
    // no row.
    const QString antes = tabelaInteira();
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    for (const HostilCase& c : cases) {
        SCOPED_TRACE(c.texto);
        bool aberto = false;
        std::vector<int> achados;
        quandoAberto(d, [&] {
            // The mode is clicked in both branches, because the dialog is shared and may still
            // hold the choice of the case before.
            if (c.identico)
                QTest::mouseClick(d.RadioIdentico, Qt::LeftButton);
            else
                QTest::mouseClick(d.RadioMaiuscula, Qt::LeftButton);
            d.ComboBox2->setCurrentIndex(d.ComboBox2->findText(u(c.operador)));
            d.Word_Search->selectAll();
            digitarEBuscar(d, u(c.texto));
            // Read straight after the search and kept in a local, since by the time Open returns
            // the dialog is closed in either case.
            aberto = d.isVisible();
            if (aberto) {
                EXPECT_TRUE(d.queryAberta());
                for (int r = 0; r < d.linhas().rowCount(); ++r)
                    achados.push_back(int(d.linhas().number(r, u("codigo"))));
                // The typed text must reach the database as a bound value and not inside the SQL.
                // Texts of one or two characters are left out because the statement has such
                // characters of its own, such as the "!" in ESCAPE '!'.
                if (qstrlen(c.texto) > 2) {
                    for (const QString& linha : d.sqlLines())
                        EXPECT_FALSE(linha.contains(u(c.texto))) << linha.toStdString();
                }
                QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
            }
        });
        const QVariant r = d.Open(u(kCidades), 1, 2, 1, pgStyle::pgWordSearch, QString());
        if (c.codigos.size() == 1) {
            // One row: chosen at once.
            EXPECT_FALSE(aberto);
            EXPECT_EQ(r.toDouble(), double(c.codigos.front()));
        } else {
            EXPECT_TRUE(aberto);
            EXPECT_TRUE(r.isNull());
            // Sorted so that the comparison depends on which rows were found and not on their
            // order.
            std::sort(achados.begin(), achados.end());
            EXPECT_EQ(achados, c.codigos);
        }
    }
    EXPECT_TRUE(presenter->shown().isEmpty());
    EXPECT_EQ(tabelaInteira(), antes);
}

// Titles and the column list show the statement's own names ("Código",
// "Razão Social"), not the data layer's capitals; searching and ordering by
// such a column find it under that spelling on both backends.
TEST_P(PesquisaGlobal, TitlesAndColumnListShowTheStatementsOwnNames)
{
    // The aliases mix accents, blanks and small letters, so the names work only if they are quoted
    // exactly as written here. The identifier comes last, at index 3.
    const QString instrucao = u("select codigo \"Código\", descricao \"Razão Social\", uf \"UF\", "
                                "id_cidade \"Rowid\" from korva_fin.cidade order by codigo");
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    quandoAberto(d, [&] {
        QStringList titulos;
        for (int c = 0; c < d.DBGrid1->model()->columnCount(); ++c)
            titulos << d.DBGrid1->model()->headerData(c, Qt::Horizontal).toString();
        // The hidden column keeps its title in the model, hence four titles here against three
        // entries in the list below.
        EXPECT_EQ(titulos, (QStringList{u("Código"), u("Razão Social"), u("UF"), u("Rowid")}));
        EXPECT_TRUE(d.DBGrid1->isColumnHidden(3));
        QStringList colunas;
        for (int i = 0; i < d.ComboBox1->count(); ++i)
            colunas << d.ComboBox1->itemText(i);
        EXPECT_EQ(colunas, (QStringList{u("Código"), u("Razão Social"), u("UF")}));
        EXPECT_EQ(d.ComboBox1->currentText(), u("Razão Social"));
        // Fields are still found whatever the letter case.
        EXPECT_EQ(d.linhas().text(0, u("razão social")), u("CAMPO GRANDE"));
        // Ordered by a click on the title of "Razão Social".
        QHeaderView* h = d.DBGrid1->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
        ASSERT_TRUE(d.queryAberta());
        // The order line repeats the alias letter for letter, because a quoted name has to match
        // its exact spelling.
        EXPECT_EQ(d.sqlLines().last(), u("ORDER BY \"Razão Social\""));
        EXPECT_EQ(d.linhas().text(0, u("Razão Social")), u("50% OFF"));
        // "C_MP" under capitals: two rows, the dialog stays.
        digitarEBuscar(d, u("c_mp"));
        ASSERT_EQ(d.linhas().rowCount(), 2);
        // The search kept the order by description, which puts CAMPINAS first; by code it would be
        // CAMPO GRANDE, 10 before 20.
        EXPECT_EQ(d.linhas().text(0, u("Razão Social")), u("CAMPINAS"));
        QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
    });
    EXPECT_TRUE(d.Open(instrucao, 1, 2, 1, pgStyle::pgWordSearch, QString()).isNull());
    EXPECT_TRUE(presenter->shown().isEmpty());
}

// Enter and Esc pressed while a drop-down list of the search panel is open
// belong to the list: Enter takes the highlighted item and closes the list,
// Esc closes it unchanged; the dialog stays open with its grid untouched.
// Once the list is closed, Esc cancels the dialog again.
TEST_P(PesquisaGlobal, EnterAndEscInAnOpenListActOnTheListOnly)
{
    // One key pressed in one open drop-down list, and the index that list must show afterwards.
    struct ListaCase {
        const char* nome;
        int lista;         // 1: columns, 2: comparisons
        Qt::Key tecla;
        int esperado;      // the list's item afterwards
    };
    // The column list opens on 1 (default column 2) and the comparison list on 0. Down and Enter
    // move them to 2 and 1, while Esc keeps the starting index. The Esc cases also need Open to
    // set both lists anew, since the Enter cases have just moved them.
    const ListaCase cases[] = {
        {"Enter in the column list", 1, Qt::Key_Return, 2},
        {"keypad Enter in the comparison list", 2, Qt::Key_Enter, 1},
        {"Esc in the column list", 1, Qt::Key_Escape, 1},
        {"Esc in the comparison list", 2, Qt::Key_Escape, 0},
    };
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    for (const ListaCase& c : cases) {
        SCOPED_TRACE(c.nome);
        bool aindaAberto = false;
        quandoAberto(d, [&] {
            QComboBox* lista = c.lista == 1 ? d.ComboBox1 : d.ComboBox2;
            lista->setFocus();
            // F4 opens the list, Down highlights the next item.
            QTest::keyClick(lista, Qt::Key_F4);
            // The drop-down is a top-level window of its own, so it is waited for separately from
            // the dialog.
            QWidget* popup = lista->view()->window();
            ASSERT_TRUE(QTest::qWaitForWindowExposed(popup));
            ASSERT_TRUE(popup->isVisible());
            // Sent to the window and not to a widget, the key takes Qt's normal route for input,
            // where an open popup comes before the dialog behind it.
            QTest::keyClick(popup->windowHandle(), Qt::Key_Down);
            QTest::keyClick(popup->windowHandle(), c.tecla);
            // Gives the event loop time to finish closing the list before its visibility is read.
            QTest::qWait(50);
            EXPECT_FALSE(popup->isVisible());
            aindaAberto = d.isVisible();
            EXPECT_EQ(lista->currentIndex(), c.esperado);
            // All rows are still there, so the Enter meant for the list did not start a search as
            // well.
            EXPECT_EQ(d.linhas().rowCount(), int(std::size(kLinhas)));
            if (d.isVisible()) {
                // The list is closed: Esc belongs to the dialog again.
                QTest::keyClick(d.windowHandle(), Qt::Key_Escape);
            }
        });
        const QVariant r = d.Open(u(kCidades), 1, 2, 1, pgStyle::pgWordSearch, QString());
        // Checked out here too, because a failed ASSERT inside the step would leave the flag
        // false.
        EXPECT_TRUE(aindaAberto);
        EXPECT_TRUE(r.isNull());
        EXPECT_FALSE(d.isVisible());
    }
    EXPECT_TRUE(presenter->shown().isEmpty());
}

TEST_P(PesquisaGlobal, ListOnlyStyleOffersNoSearch)
{
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    quandoAberto(d, [&] {
        // With the pgSingle style the search panel and button are hidden and the menu entry is
        // disabled, so the focus starts in the grid.
        EXPECT_FALSE(d.Panel1->isVisible());
        EXPECT_FALSE(d.B_Localiza->isVisible());
        EXPECT_FALSE(d.Pesquisar1->isEnabled());
        EXPECT_TRUE(d.DBGrid1->hasFocus());
        QTest::keyClick(d.DBGrid1, Qt::Key_F3); // refused: nothing runs
        EXPECT_EQ(d.linhas().rowCount(), int(std::size(kLinhas)));
        // Ctrl+End goes to the last row, BOI GORDO LTDA with code 120; End without Ctrl would only
        // move within the row.
        QTest::keyClick(d.DBGrid1, Qt::Key_End, Qt::ControlModifier);
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(d.Open(u(kCidades), 2, 2, 1, pgStyle::pgSingle, QString()).toString(), u("BOI GORDO LTDA"));
}

TEST_P(PesquisaGlobal, InvalidStatementRaisesFromOpenWithoutShowing)
{
    TF_PesquisaGlobal5 d;
    d.definirBanco(&suite().database());
    bool mostrado = false;
    // Open is expected to throw before any event loop runs, so this timer is still waiting when it
    // returns, and processEvents below fires it. If the dialog did open, the timer would record
    // that and close it, so the test could not hang.
    QTimer::singleShot(0, &d, [&] { mostrado = d.isVisible(); d.reject(); });
    EXPECT_ANY_THROW(d.Open(u("SELECT nada FROM korva_fin.nao_existe"), 1, 1, 1, pgStyle::pgWordSearch, QString()));
    QApplication::processEvents();
    EXPECT_FALSE(mostrado);
    EXPECT_FALSE(d.isVisible());
}

TEST_P(PesquisaGlobal, SecondGenerationSearchesWithoutChoosingAndReturnsOnOk)
{
    TF_PesquisaGlobal2 d;
    d.definirBanco(&suite().database());
    quandoAberto(d, [&] {
        // The starting comparison passed to Open is 1, as in the fifth generation's tests, but
        // here it selects "Contendo".
        EXPECT_EQ(d.ComboBox2->currentText(), u("Contendo"));
        EXPECT_TRUE(d.Word_Search->hasFocus());
        digitar(d.Word_Search, u("hare"));
        QTest::mouseClick(d.B_Pesquisa, Qt::LeftButton); // one row: stays open
        EXPECT_TRUE(d.isVisible());
        ASSERT_EQ(d.linhas().rowCount(), 1);
        // The typed "hare" is converted to capitals and wrapped on both sides, which finds O'HARE,
        // the row whose third column is IL.
        EXPECT_EQ(d.valorPesquisa().toString(), u("%HARE%"));
        QTest::keyClick(d.DBGrid1, Qt::Key_Return);
    });
    EXPECT_EQ(d.Open(u(kCidades), 3, 2, 1, pgStyle::pgWordSearch).toString(), u("IL"));

    quandoAberto(d, [&] {
        // Three lines for the wrapped query and two markers.
        EXPECT_EQ(d.sqlLines().size(), 5); // no order line at start
        QTest::mouseClick(d.B_Cancela, Qt::LeftButton);
    });
    EXPECT_TRUE(d.Open(u(kCidades), 1, 2, 1, pgStyle::pgWordSearch).isNull());
}

TEST_P(PesquisaGlobal, FirstGenerationSearchesThroughItsParameterAndReturnsEveryColumn)
{
    TF_PesquisaGlobal d;
    d.definirBanco(&suite().database());
    // Here the caller supplies the whole statement with its own :WordSearch parameter, and the
    // dialog fills in the parameter instead of adding a filter.
    d.setSql({u("SELECT codigo, descricao, uf FROM korva_fin.cidade"), u("WHERE UPPER(descricao) LIKE :WordSearch"),
              u("ORDER BY codigo")});
    d.WordSearch = true;
    d.ResultField = 2;
    quandoAberto(d, [&] {
        // Before a word is typed the parameter holds "%%", which matches every description, so the
        // grid starts out full.
        EXPECT_EQ(d.valorPalavra().toString(), u("%%"));
        EXPECT_EQ(d.linhas().rowCount(), int(std::size(kLinhas)));
        QTest::mouseClick(d.RadioButton2, Qt::LeftButton); // "Iniciado por"
        digitar(d.Word_Search, u("camp"));
        QTest::keyClick(d.Word_Search, Qt::Key_Return);
        EXPECT_EQ(d.valorPalavra().toString(), u("CAMP%"));
        ASSERT_EQ(d.linhas().rowCount(), 2);
        // In this generation a search that finds rows moves the focus to the grid; the fifth
        // leaves it in the search text.
        EXPECT_TRUE(d.DBGrid1->hasFocus());
        // Title clicks alternate the direction and keep the filter.
        QHeaderView* h = d.DBGrid1->horizontalHeader();
        const QPoint titulo(h->sectionViewportPosition(1) + 5, 5);
        // The first click sorts ascending in place of the statement's ORDER BY codigo, giving
        // CAMPINAS; the second reverses it, giving CAMPO GRANDE.
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, titulo);
        ASSERT_EQ(d.linhas().rowCount(), 2);
        EXPECT_EQ(d.linhas().text(0, u("DESCRICAO")), u("CAMPINAS"));
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, titulo);
        ASSERT_EQ(d.linhas().rowCount(), 2);
        EXPECT_EQ(d.linhas().text(0, u("DESCRICAO")), u("CAMPO GRANDE"));
        QTest::mouseClick(d.B_OK, Qt::LeftButton);
    });
    EXPECT_EQ(d.Open().toString(), u("CAMPO GRANDE"));
    // The chosen row stays available after the dialog has closed, with columns counted from 1:
    // code 10 first, MS third.
    EXPECT_EQ(d.GetResults(1).toDouble(), 10.0);
    EXPECT_EQ(d.GetResults(3).toString(), u("MS"));

    // Cancel: null, the last results kept.
    quandoAberto(d, [&] { QTest::keyClick(d.DBGrid1, Qt::Key_Escape); });
    EXPECT_TRUE(d.Open().isNull());
    EXPECT_EQ(d.GetResults(3).toString(), u("MS"));
    EXPECT_TRUE(presenter->shown().isEmpty());
}

TEST_P(PesquisaGlobal, FirstGenerationBadOrderingRestoresTheStatement)
{
    TF_PesquisaGlobal d;
    d.definirBanco(&suite().database());
    // The order clause lands after LIMIT: the reopened statement fails.
    d.setSql({u("SELECT codigo, descricao FROM korva_fin.cidade WHERE codigo < 35 LIMIT 5")});
    quandoAberto(d, [&] {
        // Kept for comparison, since the failed click must put back exactly these lines.
        const QStringList antes = d.sql();
        QHeaderView* h = d.DBGrid1->horizontalHeader();
        QTest::mouseClick(h->viewport(), Qt::LeftButton, {}, QPoint(h->sectionViewportPosition(1) + 5, 5));
        ASSERT_EQ(presenter->shown().size(), 1);
        EXPECT_EQ(presenter->shown().last().text, u("Erro no filtro!"));
        EXPECT_EQ(presenter->shown().last().kind, ui::MessageKind::Error);
        EXPECT_EQ(d.sql(), antes);
        // The restored statement has also been run again: codes 10, 20 and 30 are below 35, hence
        // three rows.
        EXPECT_TRUE(d.queryAberta());
        EXPECT_EQ(d.linhas().rowCount(), 3);
        QTest::keyClick(d.DBGrid1, Qt::Key_Escape);
    });
    d.Open();
}

// Runs each TEST_P above once for every backend that allBackends returns, with the backend in the
// test's name.
INSTANTIATE_TEST_SUITE_P(B, PesquisaGlobal, ::testing::ValuesIn(korva::test::allBackends()),
                         korva::test::BackendParamName());

} // namespace
