/*
 * Runs the editor of payment-term ranges against a real database on each backend and checks three
 * views of it: the grid rows, the list of ranges used by the overlap check, and the table itself.
 * Rows are typed and posted in memory first, and the table changes when the defaults are written
 * or a save runs. So most tests open the editor, edit, post, and then compare the grid with what a
 * separate query reads back. The last tests bring in further connections and threads, held in step
 * by latches, to check that concurrent sessions neither duplicate the defaults nor mix two sets of
 * ranges.
 */
#include <reports/materia_prima/prazo_pagamento.h>
#include <platform/sql/sql_error.h>
#include <support/suite_fixture.h>

#include <data/suite_database.h>

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>
#include <gtest/gtest.h>

#include <chrono>
#include <latch>
#include <mutex>
#include <stdexcept>
#include <thread>

using namespace korva;
using namespace korva::materia_prima;

namespace {

// Takes the place of the message window: warnings and questions are kept in order for the test to
// compare, and a question is answered at once with `resposta`, so nothing waits for a user.
class MensagensGravadas : public Mensagens {
public:
    void aviso(const QString& texto) override { avisos << texto; }
    bool confirmacao(const QString& texto) override
    {
        perguntas << texto;
        return resposta;
    }
    QStringList avisos;
    QStringList perguntas;
    // Starts as a refusal, so a test that expects a confirmed save must set it to true first.
    bool resposta = false;
};

// One range reduced to what both the table and the grid can give, so that the two can be compared
// with the same expected list. The comparison of the doubles is exact, with no tolerance.
struct Faixa {
    QString descricao;
    double inicio, fim;
    bool operator==(const Faixa& o) const { return descricao == o.descricao && inicio == o.inicio && fim == o.fim; }
};

// GoogleTest finds this by argument-dependent lookup and prints ranges as text when a comparison
// fails, so it must stay in the same namespace as Faixa.
std::ostream& operator<<(std::ostream& os, const Faixa& f)
{
    return os << f.descricao.toStdString() << " " << f.inicio << ".." << f.fim;
}

// The defaults in the order of their start, which is also the order daTabela reads in. Each range
// starts one day after the previous one ends (5 then 6, 10 then 11, 28 then 29), so any whole day
// from 0 to 9999 lies in exactly one of them.
const std::vector<Faixa> kPadrao = {{"À Vista", 0, 0}, {"5 Dias", 1, 5}, {"10 Dias", 6, 10}, {"28 Dias", 11, 28},
                                    {"Acima de 28 Dias", 29, 9999}};

class PrazoPagamentoTest : public test::SuiteTest {
protected:
    // Reads the table with its own query on the suite's connection, not through the editor, so
    // edits still held in a grid do not show here. The description breaks ties between equal
    // starts and keeps the order fixed.
    std::vector<Faixa> daTabela()
    {
        const sql::DataSet ds = suite().query(QStringLiteral(
            "SELECT descricao, valor_inicial, valor_final FROM korva_pec.param_reporting_materiaprima "
            "ORDER BY valor_inicial, descricao"));
        std::vector<Faixa> r;
        for (int i = 0; i < ds.rowCount(); ++i)
            r.push_back({ds.text(i, "DESCRICAO"), ds.number(i, "VALOR_INICIAL"), ds.number(i, "VALOR_FINAL")});
        return r;
    }
    // Keeps the grid's own order, so comparing with a sorted list also checks the order of the
    // rows.
    static std::vector<Faixa> daGrade(const PrazoPagamento& p)
    {
        std::vector<Faixa> r;
        for (const FaixaPrazo& f : p.faixas())
            r.push_back({f.descricao, f.valorInicial, f.valorFinal});
        return r;
    }
    // The window's opening: read, write the defaults when empty, build the list.
    void abrirComoAJanela(PrazoPagamento& p)
    {
        // The order matters: the emptiness test needs the rows read by abrir, and the list has to
        // be built after the defaults exist, or the overlap check would start without them.
        p.abrir();
        if (p.Q_PrazoPagamento().isEmpty())
            p.CriarFaixasPadrao();
        p.CarregarListaValores();
    }
    // ADD_FAILURE marks the test as failed but does not stop it, so the caller still receives -1
    // and has to check the result of irPara before it edits anything.
    int linhaDe(const PrazoPagamento& p, const QString& descricao)
    {
        for (int i = 0; i < p.Q_PrazoPagamento().rowCount(); ++i)
            if (p.Q_PrazoPagamento().text(i, "DESCRICAO") == descricao)
                return i;
        ADD_FAILURE() << "sem a faixa " << descricao.toStdString();
        return -1;
    }
    // Shared by all the editors one test creates; a test that loops over cases must clear it
    // between them. GoogleTest builds a new fixture for each test, so nothing carries over from
    // one test to the next.
    MensagensGravadas mensagens;
};

TEST_P(PrazoPagamentoTest, AnEmptyTableGetsTheFiveDefaultsShownByStart)
{
    PrazoPagamento p(suite().database(), mensagens);
    p.abrir();
    EXPECT_TRUE(p.Q_PrazoPagamento().isEmpty());
    p.CriarFaixasPadrao();
    p.CarregarListaValores();
    EXPECT_EQ(daTabela(), kPadrao);
    EXPECT_EQ(daGrade(p), kPadrao);
    EXPECT_EQ(p.Q_PrazoPagamento().fieldNames(), (QStringList{"DESCRICAO", "VALOR_INICIAL", "VALOR_FINAL", "LINHA"}));
    ASSERT_NE(p.ListaValores(), nullptr);
    ASSERT_EQ(p.ListaValores()->size(), 5u);
    // The row numbers are collected and sorted before they are compared, so the test demands that
    // 1 to 5 each appear once but not which row has which. Sorting them as text works because they
    // are single digits.
    QStringList linhas;
    for (int i = 0; i < 5; ++i) {
        linhas << p.Q_PrazoPagamento().text(i, "LINHA");
        // The list must run parallel to the grid: entry i carries the LINHA of row i as its key.
        EXPECT_EQ((*p.ListaValores())[size_t(i)].chave, p.Q_PrazoPagamento().text(i, "LINHA"));
        EXPECT_EQ((*p.ListaValores())[size_t(i)].valores.ValorFinal, kPadrao[size_t(i)].fim);
    }
    linhas.sort();
    EXPECT_EQ(linhas, (QStringList{"1", "2", "3", "4", "5"}));
    ASSERT_NE(p.ValoresFormaPgto(), nullptr);
    // 29 is the start of the last default, \"Acima de 28 Dias\".
    EXPECT_EQ(p.ValoresFormaPgto()->ValorInicial, 29.0);

    // A second opening finds the table filled and leaves it alone.
    PrazoPagamento outra(suite().database(), mensagens);
    abrirComoAJanela(outra);
    EXPECT_EQ(daTabela(), kPadrao);
    EXPECT_TRUE(mensagens.avisos.isEmpty());
}

// By default SQLite sorts NULL before other values in ascending order and PostgreSQL sorts it
// after them, so a plain ORDER BY would put this row in different places. The grid must show it
// last on both.
TEST_P(PrazoPagamentoTest, ARangeWithoutStartWrittenByAnotherProgramIsShownLastOnEveryBackend)
{
    // Inserted in the reverse of the expected order, so rows shown merely as they were inserted
    // would fail the test.
    for (const char* s : {"INSERT INTO korva_pec.param_reporting_materiaprima VALUES ('Sem inicio', NULL, 3)",
                          "INSERT INTO korva_pec.param_reporting_materiaprima VALUES ('5 Dias', 1, 5)",
                          "INSERT INTO korva_pec.param_reporting_materiaprima VALUES ('À Vista', 0, 0)"})
        suite().exec(QString::fromUtf8(s));
    PrazoPagamento p(suite().database(), mensagens);
    abrirComoAJanela(p);
    QStringList grade;
    for (int i = 0; i < p.Q_PrazoPagamento().rowCount(); ++i)
        grade << p.Q_PrazoPagamento().text(i, "DESCRICAO");
    EXPECT_EQ(grade.join(QLatin1Char('|')), QStringLiteral("À Vista|5 Dias|Sem inicio"));
}

// One edit and its expected outcome. The cells are QVariant so that a null one can stand for a
// cell left empty, and `aceita` is the value gravar has to return.
struct CasoFaixa {
    const char* nome;
    const char* editar;  // the description of the row to edit; null: a new row
    QVariant descricao, inicio, fim;
    bool aceita;
};

// Edits the case's row (or a new one) as the grid does and posts it; the post
// is refused or accepted as the case says.
void editarEGravar(PrazoPagamento& p, const CasoFaixa& c)
{
    // The search stops at the first row with the description. If there is none, `linha` stays -1
    // and the assertion on irPara ends this helper; it ends only the helper, which is why callers
    // wrap the call in ASSERT_NO_FATAL_FAILURE.
    if (c.editar) {
        int linha = -1;
        for (int i = 0; i < p.Q_PrazoPagamento().rowCount() && linha < 0; ++i)
            if (p.Q_PrazoPagamento().text(i, "DESCRICAO") == QString::fromUtf8(c.editar))
                linha = i;
        ASSERT_TRUE(p.irPara(linha)) << "sem a faixa " << c.editar;
        p.editar();
    } else {
        ASSERT_TRUE(p.inserir());
    }
    p.definir("DESCRICAO", c.descricao);
    p.definir("VALOR_INICIAL", c.inicio);
    p.definir("VALOR_FINAL", c.fim);
    // Not a fatal check, so the caller still goes on to compare the messages and the state after a
    // wrong answer.
    EXPECT_EQ(p.gravar(), c.aceita);
}

TEST_P(PrazoPagamentoTest, OverlapCheckOnPost)
{
    // The cases turn on where the two typed ends fall. 3 and 4 lie inside 1..5, and 29 is the
    // first day of the last default, so both are refused; 10000 and 20000 lie beyond 9999. For \"5
    // Dias\" stretched to 1..6, the 6 belongs to \"10 Dias\". The check needs all three cells
    // filled: the same 3..4 passes with an empty description and is refused when the description
    // is a single blank.
    const std::vector<CasoFaixa> casos = {
        {"3 a 4 cai em 5 Dias", nullptr, "Nova", 3.0, 4.0, false},
        {"fim 29 cai em Acima", nullptr, "Nova", 20000.0, 29.0, false},
        {"10000 a 20000 fora de todas", nullptr, "Nova", 10000.0, 20000.0, true},
        {"-1 a 10000 contem todas", nullptr, "Nova", -1.0, 10000.0, true},
        {"a propria faixa sem mudanca", "5 Dias", "5 Dias", 1.0, 5.0, true},
        {"a propria faixa invadindo a seguinte", "5 Dias", "5 Dias", 1.0, 6.0, false},
        {"linha incompleta sem verificacao", nullptr, "Sem fim", 3.0, QVariant(), true},
        {"sem inicio, sem verificacao", nullptr, "Sem inicio", QVariant(), 4.0, true},
        {"sem descricao, sem verificacao", nullptr, "", 3.0, 4.0, true},
        {"descricao em branco conta como preenchida", nullptr, " ", 3.0, 4.0, false},
    };
    for (const CasoFaixa& c : casos) {
        SCOPED_TRACE(c.nome);
        // The recorder outlives the case, while the editor below is new each time, so rows left
        // unsaved by one case are not in the grid of the next.
        mensagens.avisos.clear();
        PrazoPagamento p(suite().database(), mensagens);
        abrirComoAJanela(p);
        ASSERT_NO_FATAL_FAILURE(editarEGravar(p, c));
        if (c.aceita) {
            EXPECT_TRUE(mensagens.avisos.isEmpty());
            EXPECT_EQ(p.estado(), PrazoPagamento::Estado::Navegando);
            // a row with any cell filled stays in the grid
            EXPECT_EQ(p.Q_PrazoPagamento().rowCount(), c.editar ? 5 : 6);
            // Rows that skip the check still get an entry: after \"Sem fim\" is posted without an
            // end, the list has 6 entries like the grid.
            EXPECT_EQ(p.ListaValores()->size(), size_t(p.Q_PrazoPagamento().rowCount()));
        } else {
            EXPECT_EQ(mensagens.avisos, QStringList{"Operação não Permitida! Faixa Cadastrada."});
            // A refused post leaves the row open with the typed values in place, so the user can
            // correct them.
            EXPECT_NE(p.estado(), PrazoPagamento::Estado::Navegando);
            EXPECT_EQ(p.valor(p.linhaAtual(), "VALOR_INICIAL"), c.inicio);
            EXPECT_EQ(p.valor(p.linhaAtual(), "VALOR_FINAL"), c.fim);
        }
        EXPECT_EQ(daTabela(), kPadrao); // nothing reaches the table before a save
    }
}

TEST_P(PrazoPagamentoTest, ARangeTouchingAnotherAtExactlyOneEndIsRefusedInEitherDirection)
{
    // Two ranges with a gap between them: 1 to 5 and 11 to 20. Both ends of a range count
    // as inside it, so a range that starts on another's end, or ends on another's start,
    // overlaps it by that one day.
    suite().exec(QStringLiteral("INSERT INTO korva_pec.param_reporting_materiaprima VALUES ('Um a cinco', 1, 5)"));
    // With these rows in the table the opening finds it filled and writes no defaults, which keeps
    // the days from 6 to 10 free.
    suite().exec(QStringLiteral("INSERT INTO korva_pec.param_reporting_materiaprima VALUES ('Onze a vinte', 11, 20)"));
    const std::vector<Faixa> tabela = {{"Um a cinco", 1, 5}, {"Onze a vinte", 11, 20}};
    // Values need not be whole days: 4.999 is still inside 1..5 and is refused, while 5.5 to 10.5
    // fits in the gap and is accepted.
    const std::vector<CasoFaixa> casos = {
        {"comeca onde 1 a 5 termina", nullptr, "Nova", 5.0, 10.0, false},
        {"comeca onde 11 a 20 termina", nullptr, "Nova", 20.0, 30.0, false},
        {"termina onde 11 a 20 comeca", nullptr, "Nova", 6.0, 11.0, false},
        {"termina onde 1 a 5 comeca", nullptr, "Nova", -3.0, 1.0, false},
        {"comeca onde 11 a 20 comeca", nullptr, "Nova", 11.0, 30.0, false},
        {"termina onde 1 a 5 termina", nullptr, "Nova", -3.0, 5.0, false},
        {"comeca um pouco antes do fim de 1 a 5", nullptr, "Nova", 4.999, 10.0, false},
        {"no intervalo, sem tocar nenhuma", nullptr, "Nova", 6.0, 10.0, true},
        {"meio dia depois de 1 a 5, meio dia antes de 11 a 20", nullptr, "Nova", 5.5, 10.5, true},
        {"logo depois de 11 a 20", nullptr, "Nova", 21.0, 30.0, true},
        {"logo antes de 1 a 5", nullptr, "Nova", -3.0, 0.0, true},
        // the same boundaries reached by editing a saved range
        {"11 a 20 passa a comecar onde 1 a 5 termina", "Onze a vinte", "Onze a vinte", 5.0, 20.0, false},
        {"1 a 5 passa a terminar onde 11 a 20 comeca", "Um a cinco", "Um a cinco", 1.0, 11.0, false},
        {"1 a 5 cresce ate a vespera de 11 a 20", "Um a cinco", "Um a cinco", 1.0, 10.0, true},
        {"11 a 20 recua ate o dia seguinte a 1 a 5", "Onze a vinte", "Onze a vinte", 6.0, 20.0, true},
    };
    for (const CasoFaixa& c : casos) {
        SCOPED_TRACE(c.nome);
        mensagens.avisos.clear();
        PrazoPagamento p(suite().database(), mensagens);
        abrirComoAJanela(p);
        // Guards the setup, since with other ranges in the grid the cases would be testing
        // different boundaries.
        ASSERT_EQ(daGrade(p), tabela);
        ASSERT_NO_FATAL_FAILURE(editarEGravar(p, c));
        if (c.aceita) {
            EXPECT_TRUE(mensagens.avisos.isEmpty());
            EXPECT_EQ(p.estado(), PrazoPagamento::Estado::Navegando);
        } else {
            EXPECT_EQ(mensagens.avisos, QStringList{"Operação não Permitida! Faixa Cadastrada."});
            EXPECT_NE(p.estado(), PrazoPagamento::Estado::Navegando);
        }
        // No case saves, so each one starts from the same two rows.
        EXPECT_EQ(daTabela(), tabela);
    }
}

TEST_P(PrazoPagamentoTest, TwoNewRowsAreCheckedAgainstEachOther)
{
    PrazoPagamento p(suite().database(), mensagens);
    abrirComoAJanela(p);
    ASSERT_TRUE(p.inserir());
    p.definir("DESCRICAO", "Longo");
    p.definir("VALOR_INICIAL", 10000.0);
    p.definir("VALOR_FINAL", 20000.0);
    ASSERT_TRUE(p.gravar());
    ASSERT_TRUE(p.inserir());
    p.definir("DESCRICAO", "Mais longo");
    // Given as text, the way a user types it, and yet compared as a number: 15000 lies inside the
    // 10000..20000 posted just before, which so far exists only in the grid.
    p.definir("VALOR_INICIAL", "15000");
    p.definir("VALOR_FINAL", "30000");
    EXPECT_FALSE(p.gravar());
    EXPECT_EQ(mensagens.avisos.size(), 1);
    // editing the first new row again skips its own entry
    p.cancelar();
    ASSERT_TRUE(p.irPara(linhaDe(p, "Longo")));
    // Two things must hold for 10000..25000 to pass. The row's old entry 10000..20000 has to be
    // skipped, as it contains 10000, and the cancelled row must have left no entry, as
    // 15000..30000 would contain 25000.
    p.definir("VALOR_FINAL", 25000.0);
    EXPECT_TRUE(p.gravar());
    EXPECT_EQ(mensagens.avisos.size(), 1);
}

TEST_P(PrazoPagamentoTest, ARowPostedEmptyDisappears)
{
    PrazoPagamento p(suite().database(), mensagens);
    abrirComoAJanela(p);
    ASSERT_TRUE(p.inserir(2));
    EXPECT_EQ(p.Q_PrazoPagamento().rowCount(), 6);
    // Posting a row with no cell filled succeeds and drops the row, without a warning.
    EXPECT_TRUE(p.gravar()); // nothing typed
    EXPECT_EQ(p.Q_PrazoPagamento().rowCount(), 5);
    EXPECT_EQ(daGrade(p), kPadrao);
    // deleting a row still being inserted only drops it
    ASSERT_TRUE(p.inserir(1));
    p.definir("DESCRICAO", "Rascunho");
    p.excluir();
    EXPECT_EQ(daGrade(p), kPadrao);

    ASSERT_TRUE(p.irPara(linhaDe(p, "10 Dias")));
    // An empty text and a null value both count as an empty cell, so clearing an existing row this
    // way removes it from the grid and its entry from the list.
    p.definir("DESCRICAO", "");
    p.definir("VALOR_INICIAL", "");
    p.definir("VALOR_FINAL", QVariant());
    EXPECT_TRUE(p.gravar());
    EXPECT_EQ(p.Q_PrazoPagamento().rowCount(), 4);
    EXPECT_EQ(p.ListaValores()->size(), 4u);
    EXPECT_TRUE(mensagens.avisos.isEmpty());
}

TEST_P(PrazoPagamentoTest, SavingReplacesTheTableAndReloadsSorted)
{
    PrazoPagamento p(suite().database(), mensagens);
    abrirComoAJanela(p);
    ASSERT_TRUE(p.irPara(linhaDe(p, "10 Dias")));
    p.excluir();
    ASSERT_TRUE(p.irPara(linhaDe(p, "À Vista")));
    p.definir("DESCRICAO", "A vista");
    ASSERT_TRUE(p.inserir(0)); // posts the edit, then a new first row
    p.definir("DESCRICAO", "Longo");
    p.definir("VALOR_INICIAL", 10000.0);
    p.definir("VALOR_FINAL", 20000.0);
    ASSERT_TRUE(p.gravar());
    ASSERT_TRUE(p.inserir());
    p.definir("DESCRICAO", "Sem fim");
    p.definir("VALOR_INICIAL", 50000.0); // no end: saved as 0, without the check
    // the pending row is posted by the save

    mensagens.resposta = false;
    // The user's refusal has to leave the table untouched, even with edits, a deletion and an open
    // row waiting in the grid.
    EXPECT_FALSE(p.confirmarEGravar());
    EXPECT_EQ(mensagens.perguntas,
              QStringList{"Deseja atualizar os parâmetros de prazo pagamento  para o relatório reporting faturamento ?"});
    EXPECT_EQ(daTabela(), kPadrao);

    mensagens.resposta = true;
    EXPECT_TRUE(p.confirmarEGravar());
    // Sorted by start and not by grid position: \"Longo\" was inserted as the first row and comes
    // back fifth. \"Sem fim\" returns with 0 in place of its empty end.
    const std::vector<Faixa> esperado = {{"A vista", 0, 0},  {"5 Dias", 1, 5},        {"28 Dias", 11, 28},
                                         {"Acima de 28 Dias", 29, 9999}, {"Longo", 10000, 20000}, {"Sem fim", 50000, 0}};
    EXPECT_EQ(daTabela(), esperado);
    EXPECT_EQ(daGrade(p), esperado);
    EXPECT_EQ(p.estado(), PrazoPagamento::Estado::Navegando);
    EXPECT_TRUE(mensagens.avisos.isEmpty());
    // the list follows the reloaded rows: editing a saved row skips its own entry
    ASSERT_TRUE(p.irPara(linhaDe(p, "Longo")));
    // 10000 lies inside the row's own saved range, so this post passes only if the rebuilt list
    // ties that entry to this row.
    p.definir("VALOR_FINAL", 20001.0);
    EXPECT_TRUE(p.gravar());
    // closing without saving leaves the table as it was
    p.fechar();
    p.LiberarListaValores();
    // The 20001 was posted to the grid but never saved, so the table still holds 20000.
    EXPECT_EQ(daTabela(), esperado);
}

TEST_P(PrazoPagamentoTest, ARefusedPendingRowStopsTheSave)
{
    PrazoPagamento p(suite().database(), mensagens);
    abrirComoAJanela(p);
    ASSERT_TRUE(p.inserir());
    p.definir("DESCRICAO", "Invasora");
    p.definir("VALOR_INICIAL", 2.0);
    p.definir("VALOR_FINAL", 3.0);
    // The save posts the open row first. 2..3 lies inside 1..5, so the post is refused, the save
    // returns false and the table is not rewritten.
    EXPECT_FALSE(p.GravarFaixasPrazo());
    EXPECT_EQ(mensagens.avisos.size(), 1);
    EXPECT_EQ(p.estado(), PrazoPagamento::Estado::Inserindo);
    EXPECT_EQ(daTabela(), kPadrao);
}

TEST_P(PrazoPagamentoTest, AFailingSaveKeepsThePreviousRanges)
{
    // The trigger fails only for the description FALHA and lets other rows in, so the save breaks
    // on that one row and whatever it had already changed must be undone. SQLite takes the
    // condition in the trigger itself, while PostgreSQL needs a separate trigger function.
    if (GetParam() == test::TestBackend::SQLite) {
        suite().exec(QStringLiteral(
            "CREATE TRIGGER korva_pec.falha_prazo BEFORE INSERT ON param_reporting_materiaprima "
            "WHEN NEW.descricao = 'FALHA' BEGIN SELECT RAISE(ABORT, 'falha simulada'); END"));
    } else {
        suite().exec(QStringLiteral(
            "CREATE FUNCTION korva_pec.falha_prazo() RETURNS trigger LANGUAGE plpgsql AS $$ BEGIN "
            "IF NEW.descricao = 'FALHA' THEN RAISE EXCEPTION 'falha simulada'; END IF; RETURN NEW; END $$"));
        suite().exec(QStringLiteral(
            "CREATE TRIGGER falha_prazo BEFORE INSERT ON korva_pec.param_reporting_materiaprima "
            "FOR EACH ROW EXECUTE FUNCTION korva_pec.falha_prazo()"));
    }
    PrazoPagamento p(suite().database(), mensagens);
    abrirComoAJanela(p);
    ASSERT_TRUE(p.irPara(linhaDe(p, "5 Dias")));
    p.excluir();
    // The new row takes over 1..5, which the check allows only because deleting \"5 Dias\" also
    // removed its entry from the list.
    ASSERT_TRUE(p.inserir());
    p.definir("DESCRICAO", "FALHA");
    p.definir("VALOR_INICIAL", 1.0);
    p.definir("VALOR_FINAL", 5.0);
    ASSERT_TRUE(p.gravar());
    try {
        p.GravarFaixasPrazo();
        FAIL() << "the save must fail";
    } catch (const sql::SqlError& e) {
        EXPECT_TRUE(e.message().contains("falha simulada")) << e.what();
    }
    EXPECT_EQ(daTabela(), kPadrao);
    EXPECT_EQ(p.Q_PrazoPagamento().rowCount(), 5); // the grid keeps its rows
    // the connection is usable afterwards, and a good save goes through
    ASSERT_TRUE(p.irPara(linhaDe(p, "FALHA")));
    // The new name no longer matches the trigger, so the same grid can now be saved.
    p.definir("DESCRICAO", "Cinco");
    ASSERT_TRUE(p.gravar());
    EXPECT_TRUE(p.GravarFaixasPrazo());
    // Index 1 because the table is read by start: 0 comes first, then 1.
    EXPECT_EQ(daTabela().at(1), (Faixa{"Cinco", 1, 5}));
}

// Two sessions that both found the table empty: the second writes nothing.
TEST_P(PrazoPagamentoTest, DefaultsWrittenByTwoSessionsThatBothSawAnEmptyTableAppearOnce)
{
    const QString outra = QStringLiteral("outra-sessao");
    {
        QSqlDatabase conexao = suite().openAnotherConnection();
        sql::Database segunda(QStringLiteral("Segunda_Sessao"));
        segunda.bind(&conexao);
        PrazoPagamento a(suite().database(), mensagens);
        PrazoPagamento b(segunda, mensagens);
        // Both editors read before either writes, so b decides on a reading that is out of date by
        // the time it writes its defaults.
        a.abrir();
        b.abrir();
        ASSERT_TRUE(a.Q_PrazoPagamento().isEmpty());
        ASSERT_TRUE(b.Q_PrazoPagamento().isEmpty());
        a.CriarFaixasPadrao();
        b.CriarFaixasPadrao();
        EXPECT_EQ(daTabela(), kPadrao);
        EXPECT_EQ(daGrade(b), kPadrao); // b shows what the table holds
        // The Database was given a pointer to the local connection, so it is released before that
        // connection goes out of scope.
        segunda.bind(nullptr);
    }
}

// Several runs at once, each on its own connection and thread, all released
// together after finding the table empty.
TEST_P(PrazoPagamentoTest, DefaultsWrittenByParallelRunsAppearOnce)
{
    constexpr int kRuns = 6;
    std::vector<std::unique_ptr<sql::Database>> bancos;
    for (int i = 0; i < kRuns; ++i) // registered here: the alias registry belongs to this thread
        bancos.push_back(std::make_unique<sql::Database>(QStringLiteral("Paralelo_%1").arg(i)));
    // Holds the runs back until all six have read the table; without it an early run could write
    // the defaults before a late one looked.
    std::latch todasLeram(kRuns);
    // Guards `erros` and `viramVazia`, which the threads share. `bancos` needs no lock: it is
    // filled before the threads start, and each thread uses only its own element.
    std::mutex mutex;
    QStringList erros;
    int viramVazia = 0;
    std::vector<std::thread> runs;
    for (int i = 0; i < kRuns; ++i) {
        // `i` is captured by value because the loop goes on changing it while the threads run.
        runs.emplace_back([&, i] {
            // Qt keeps connection names in one registry for the whole process, so each run needs a
            // name of its own.
            const QString nome = QStringLiteral("paralelo-%1-%2").arg(i).arg(QUuid::createUuid().toString(QUuid::Id128));
            try {
                // Opened inside the thread because Qt allows a connection to be used only from the
                // thread that created it.
                QSqlDatabase conexao = data::openSuiteConnection(suite().url(), nome);
                bancos[size_t(i)]->bind(&conexao);
                MensagensGravadas semJanela;
                PrazoPagamento p(*bancos[size_t(i)], semJanela);
                p.abrir();
                const bool vazia = p.Q_PrazoPagamento().isEmpty();
                todasLeram.arrive_and_wait();
                if (vazia)
                    p.CriarFaixasPadrao();
                bancos[size_t(i)]->bind(nullptr);
                conexao.close();
                const std::lock_guard<std::mutex> guard(mutex);
                viramVazia += vazia ? 1 : 0;
            } catch (const std::exception& e) {
                const std::lock_guard<std::mutex> guard(mutex);
                erros << QString::fromUtf8(e.what());
            }
            // Placed after the try block, where the local QSqlDatabase is already destroyed; Qt
            // warns when a connection is removed while a handle to it still exists.
            QSqlDatabase::removeDatabase(nome);
        });
    }
    for (std::thread& t : runs)
        t.join();
    EXPECT_TRUE(erros.isEmpty()) << erros.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(viramVazia, kRuns); // the race was there to be lost
    EXPECT_EQ(daTabela(), kPadrao);
}

// A save that meets another session's rewrite of the ranges, not yet committed:
// the save waits for it and then replaces that session's set whole, so the
// table ends with the one set saved last, never two sets mixed.
TEST_P(PrazoPagamentoTest, ASaveAfterAnotherSessionsUncommittedRewriteLeavesOnlyItsOwnSet)
{
    {
        // Writes the defaults beforehand, so the race below is between two rewrites of a filled
        // table and not between two first openings.
        PrazoPagamento inicial(suite().database(), mensagens);
        abrirComoAJanela(inicial);
    }
    sql::Database banco(QStringLiteral("Grava_Enquanto_Outra"));
    const QString nome = QStringLiteral("grava-%1").arg(QUuid::createUuid().toString(QUuid::Id128));
    // Two latches fix the order: `leu` tells the main thread that the session has read the table
    // and posted its edit, and `grava` lets the session save once the other rewrite is in place
    // but not committed.
    std::latch leu(1);
    std::latch grava(1);
    QString erro;
    bool gravou = false;
    std::thread sessao([&] {
        // Remembers whether `leu` was already counted down. It starts at 1 and must not be lowered
        // twice, so the code after the try block counts only if the normal path did not.
        bool leuContado = false;
        try {
            QSqlDatabase conexao = data::openSuiteConnection(suite().url(), nome);
            banco.bind(&conexao);
            MensagensGravadas semJanela;
            PrazoPagamento p(banco, semJanela);
            abrirComoAJanela(p);
            // Failures in this thread are thrown so that the catch below records the text and
            // unbinds the Database before the thread ends.
            if (!p.irPara(linhaDe(p, "10 Dias")))
                throw std::runtime_error("sem a faixa de 10 dias");
            p.definir("DESCRICAO", "Dez");
            if (!p.gravar())
                throw std::runtime_error("a linha editada foi recusada");
            leu.count_down();
            leuContado = true;
            grava.wait();
            gravou = p.GravarFaixasPrazo();
            banco.bind(nullptr);
            conexao.close();
        } catch (const std::exception& e) {
            erro = QString::fromUtf8(e.what());
            banco.bind(nullptr);
        }
        if (!leuContado)
            leu.count_down(); // never left waiting when the reading failed
        QSqlDatabase::removeDatabase(nome);
    });
    leu.wait();

    QSqlDatabase outra = suite().openAnotherConnection();
    // Reading `erro` here needs no lock: the session has either failed before releasing `leu` or
    // is waiting on `grava`. If it failed, no transaction is started and the remaining steps are
    // skipped.
    bool reescreveu = erro.isEmpty() && outra.transaction();
    QSqlQuery q(outra);
    // These two ranges, 0..15 and 16..9999, have descriptions found nowhere in the session's set,
    // so any row surviving from them would show in the final comparison.
    for (const char* instrucao :
         {"DELETE FROM korva_pec.param_reporting_materiaprima",
          "INSERT INTO korva_pec.param_reporting_materiaprima (descricao, valor_inicial, valor_final) "
          "VALUES ('Outra curta', 0, 15)",
          "INSERT INTO korva_pec.param_reporting_materiaprima (descricao, valor_inicial, valor_final) "
          "VALUES ('Outra longa', 16, 9999)"})
        reescreveu = reescreveu && q.exec(QString::fromUtf8(instrucao));
    EXPECT_TRUE(reescreveu) << q.lastError().text().toStdString();
    // Released even when the rewrite failed, because the session would otherwise wait forever and
    // the join below with it. That is also why the check above is not a fatal one.
    grava.count_down();
    if (reescreveu && GetParam() == test::TestBackend::PostgreSQL) {
        // the save is under way once its backend waits for this transaction's lock
        bool esperando = false;
        // Polls up to 200 times, 50 ms apart, so about 10 seconds at most. The query goes over the
        // suite's connection, as the other two are busy with the rewrite and the save.
        for (int i = 0; i < 200 && !esperando; ++i) {
            esperando = suite().query(QStringLiteral(
                "SELECT 1 FROM pg_stat_activity WHERE wait_event_type = 'Lock' AND datname = current_database()"))
                            .rowCount() > 0;
            if (!esperando)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        EXPECT_TRUE(esperando);
    } else {
        // SQLite lets one writer in at a time whatever the statements: give the save time to start
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
    }
    // The commit comes only after the wait, so the save starts while the other session's rows are
    // still uncommitted.
    const bool confirmou = reescreveu && outra.commit();
    if (!confirmou)
        outra.rollback();
    // Joined before the first fatal assertion: leaving the test with the thread still joinable
    // would end the whole program through std::terminate.
    sessao.join();
    ASSERT_TRUE(confirmou) << outra.lastError().text().toStdString();

    EXPECT_TRUE(erro.isEmpty()) << erro.toStdString();
    EXPECT_TRUE(gravou);
    // The session's own set: the defaults it read before the rewrite, with its one edit at index
    // 2, the range 6 to 10.
    std::vector<Faixa> esperado = kPadrao;
    esperado[2].descricao = QStringLiteral("Dez");
    EXPECT_EQ(daTabela(), esperado);
}

// Each test above runs once per backend, and GetParam tells a test which one it is on when the SQL
// or the timing has to differ.
INSTANTIATE_TEST_SUITE_P(B, PrazoPagamentoTest, ::testing::ValuesIn(test::allBackends()), test::BackendParamName());

} // namespace
