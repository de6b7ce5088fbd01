/*
 * Checks the text-building functions behind the search dialogs, with no database involved. A
 * statement is a list of lines: the caller's query wrapped as a derived table, then two marker
 * comments. aplicarFiltro and aplicarOrdem find their marker and replace the line after it, so
 * filter and order change independently. predicado and filtro return the SQL text apart from the
 * typed value, which is to be bound to KORVA_PESQUISA. The last two tests cover an older scheme,
 * in which a single LIKE value is built for the caller's own parameter and the ordering is
 * rewritten inside one string.
 */
#include <lookup/composicao_pesquisa.h>
#include <platform/error/error.h>

#include <gtest/gtest.h>
#include <stdexcept>

using namespace korva::lookup;
using korva::sql::FieldType;

namespace {
QString s(const char* t) { return QString::fromUtf8(t); }
}

TEST(ComposicaoPesquisa, StatementCarriesTheMarkersAndTheStartingOrder)
{
    EXPECT_EQ(montarInstrucao(s("select a from t order by a")),
              (QStringList{s("SELECT * FROM ("), s("select a from t order by a"), s(") PESQUISA"),
                           s("/* Clausula WHERE */"), s("/* Clausula ORDER BY */")}));
    // The order name is trimmed, then quoted with its inner quote doubled, so NO"ME becomes
    // "NO""ME" on a sixth line. A name of blanks counts as no order and leaves five lines.
    const QStringList comOrdem = montarInstrucao(s("select a from t"), s("  NO\"ME  "));
    EXPECT_EQ(comOrdem.size(), 6);
    EXPECT_EQ(comOrdem.last(), s("ORDER BY \"NO\"\"ME\""));
    EXPECT_EQ(montarInstrucao(s("x"), s("   ")).size(), 5);
}

TEST(ComposicaoPesquisa, CaseConversionTouchesOnlyAToZ)
{
    // The letter "ã" stays as typed in both directions.
    EXPECT_EQ(converterCaixa(s("são joão"), ModoCaixa::Maiusculas), s("SãO JOãO"));
    EXPECT_EQ(converterCaixa(s("SÃO João"), ModoCaixa::Minusculas), s("sÃo joão"));
    EXPECT_EQ(converterCaixa(s("Ab é"), ModoCaixa::Identico), s("Ab é"));
    // The characters { ` @ and [ sit directly beside a-z and A-Z in ASCII, so a range that is one
    // too wide shows up here.
    EXPECT_EQ(maiusculasAZ(s("az{`@[AZ")), s("AZ{`@[AZ"));
}

// texto is the SQL fragment, trailing blank included; vinculado is what gets bound to its
// parameter.
struct PredicadoCase {
    const char* operador;
    const char* valor;
    const char* texto;
    const char* vinculado;
};

TEST(ComposicaoPesquisa, PredicatesBindThePatternOrValueWithTheUsersWildcards)
{
    // In the three patterns "%" and "_" pass through and "!" is doubled because it is the ESCAPE
    // character: "50%_off!" under Contendo becomes "%50%_off!!%". The plain comparisons bind the
    // text unchanged.
    const PredicadoCase cases[] = {
        {"Contendo", "AB", "LIKE :KORVA_PESQUISA ESCAPE '!' ", "%AB%"},
        {"Iniciado", "AB", "LIKE :KORVA_PESQUISA ESCAPE '!' ", "AB%"},
        {"Finalizado", "AB", "LIKE :KORVA_PESQUISA ESCAPE '!' ", "%AB"},
        {"Contendo", "50%_off!", "LIKE :KORVA_PESQUISA ESCAPE '!' ", "%50%_off!!%"},
        {"Iniciado", "BOI%LTDA", "LIKE :KORVA_PESQUISA ESCAPE '!' ", "BOI%LTDA%"},
        {"Finalizado", "!!_\\", "LIKE :KORVA_PESQUISA ESCAPE '!' ", "%!!!!_\\"},
        {"Iniciado", "O'BRIEN", "LIKE :KORVA_PESQUISA ESCAPE '!' ", "O'BRIEN%"},
        {"=", "x' OR '1'='1", "= :KORVA_PESQUISA ", "x' OR '1'='1"},
        {"<>", "%", "<> :KORVA_PESQUISA ", "%"},
        {">=", "5", ">= :KORVA_PESQUISA ", "5"},
    };
    for (const PredicadoCase& c : cases) {
        SCOPED_TRACE(c.operador);
        const Predicado p = predicado(s(c.operador), s(c.valor));
        EXPECT_EQ(p.texto, s(c.texto));
        EXPECT_EQ(p.valor.toString(), s(c.vinculado));
    }
    // The operator becomes part of the SQL text, so a name outside the known ones throws, even
    // LIKE, which the named patterns themselves produce.
    EXPECT_THROW(predicado(s("; DROP TABLE t --"), s("x")), std::logic_error);
    EXPECT_THROW(predicado(s("LIKE"), s("x")), std::logic_error);
}

// valor is a QVariant because its type matters too: a number column compared as it stands must get
// the double 12.5, not text.
struct FiltroCase {
    ModoCaixa modo;
    const char* operador;
    FieldType tipo;
    const char* texto;
    const char* linha;
    QVariant valor;
};

TEST(ComposicaoPesquisa, FilterLineByCaseModeAndColumnType)
{
    // The typed text is trimmed first, so "  são " gives "SãO%". Patterns cast the column to text
    // even when it is a number. With a case mode, comparisons do so as well, which is why "abc" is
    // accepted against a number there.
    const FiltroCase cases[] = {
        {ModoCaixa::Maiusculas, "Iniciado", FieldType::Text, "  são ",
         "WHERE UPPER(CAST(\"nome\" AS VARCHAR(4000))) LIKE :KORVA_PESQUISA ESCAPE '!' ", QVariant(s("SãO%"))},
        {ModoCaixa::Minusculas, "Contendo", FieldType::Text, "ABC",
         "WHERE LOWER(CAST(\"nome\" AS VARCHAR(4000))) LIKE :KORVA_PESQUISA ESCAPE '!' ", QVariant(s("%abc%"))},
        {ModoCaixa::Identico, "Finalizado", FieldType::Number, "12",
         "WHERE CAST(\"nome\" AS VARCHAR(4000)) LIKE :KORVA_PESQUISA ESCAPE '!' ", QVariant(s("%12"))},
        {ModoCaixa::Identico, "=", FieldType::Text, "Abc", "WHERE \"nome\" = :KORVA_PESQUISA ", QVariant(s("Abc"))},
        {ModoCaixa::Identico, "<", FieldType::Number, " 12.5 ", "WHERE \"nome\" < :KORVA_PESQUISA ", QVariant(12.5)},
        {ModoCaixa::Maiusculas, "<", FieldType::Number, "abc",
         "WHERE UPPER(CAST(\"nome\" AS VARCHAR(4000))) < :KORVA_PESQUISA ", QVariant(s("ABC"))},
    };
    for (const FiltroCase& c : cases) {
        SCOPED_TRACE(c.linha);
        const Filtro f = filtro(s("nome"), c.tipo, s(c.operador), s(c.texto), c.modo);
        EXPECT_EQ(f.linha, s(c.linha));
        EXPECT_EQ(f.valor, c.valor);
    }
    // Dates are read day first: 05/02/2026 is 5 February, at midnight for a DateTime column.
    const Filtro data = filtro(s("DATA"), FieldType::DateTime, s(">="), s("05/02/2026"), ModoCaixa::Identico);
    EXPECT_EQ(data.valor.toDateTime(), QDateTime(QDate(2026, 2, 5), QTime(0, 0)));
    EXPECT_EQ(filtro(s("a\"b"), FieldType::Text, s("="), s("x"), ModoCaixa::Identico).linha,
              s("WHERE \"a\"\"b\" = :KORVA_PESQUISA "));
    // A comparison that does not fit the column's type is refused.
    EXPECT_THROW(filtro(s("CODIGO"), FieldType::Number, s("<"), s("abc"), ModoCaixa::Identico), korva::InputError);
    // 31/02/2026 has the right shape but is no calendar date.
    EXPECT_THROW(filtro(s("DATA"), FieldType::Date, s("="), s("31/02/2026"), ModoCaixa::Identico), korva::InputError);
}

TEST(ComposicaoPesquisa, FilterReplacesOnlyTheWherePartAndOrderOnlyTheOrderPart)
{
    QStringList l = montarInstrucao(s("select 1"), s("A"));
    aplicarFiltro(l, s("WHERE x1 "));
    aplicarFiltro(l, s("WHERE x2 "));
    EXPECT_EQ(l.mid(3), (QStringList{s("/* Clausula WHERE */"), s("WHERE x2 "), s("/* Clausula ORDER BY */"),
                                     s("ORDER BY \"A\"")}));
    aplicarOrdem(l, s("B"));
    // Repeating an order must leave one order line and must not reverse its direction.
    aplicarOrdem(l, s("B"));
    EXPECT_EQ(l.mid(3), (QStringList{s("/* Clausula WHERE */"), s("WHERE x2 "), s("/* Clausula ORDER BY */"),
                                     s("ORDER BY \"B\"")}));
    aplicarFiltro(l, s("WHERE x3 "));
    EXPECT_EQ(l.last(), s("ORDER BY \"B\""));
    EXPECT_EQ(l[4], s("WHERE x3 "));

    // aplicarOrdem adds both markers, WHERE before ORDER BY, when they are absent; aplicarFiltro
    // throws instead.
    QStringList semMarcador{s("select 1")};
    aplicarOrdem(semMarcador, s("C"));
    EXPECT_EQ(semMarcador, (QStringList{s("select 1"), s("/* Clausula WHERE */"), s("/* Clausula ORDER BY */"),
                                        s("ORDER BY \"C\"")}));
    QStringList sem{s("select 1")};
    EXPECT_THROW(aplicarFiltro(sem, s("WHERE x")), std::logic_error);
}

TEST(ComposicaoPesquisa, FirstGenerationWordParameter)
{
    // The second argument places the wildcards: 0 on both sides, 1 after the word, 2 before it.
    EXPECT_EQ(valorPalavraPesquisa(s("  são x "), 0), s("%SãO X%"));
    EXPECT_EQ(valorPalavraPesquisa(s("ab"), 1), s("AB%"));
    EXPECT_EQ(valorPalavraPesquisa(s("ab"), 2), s("%AB"));
    EXPECT_EQ(valorPalavraPesquisa(QString(), 0), s("%%"));
}

TEST(ComposicaoPesquisa, FirstGenerationTitleClickAlternatesAndKeepsTheFilter)
{
    const QString base = s("SELECT A, B FROM T\r\nWHERE B LIKE :WordSearch\r\n");
    // The result ends without a line break, so the later calls append one to give the function the
    // same shape of input as base has.
    const QString um = ordenarPorColuna(base, s("A"));
    EXPECT_EQ(um, s("SELECT A, B FROM T\r\n where B LIKE :WordSearch order by \"A\" ASC /* ORDER ASC */"));
    const QString dois = ordenarPorColuna(um + s("\r\n"), s("A"));
    // The head keeps the blank before "where", so blanks pile up; the text stays the same statement.
    EXPECT_EQ(dois.simplified().toStdString(),
              "SELECT A, B FROM T where B LIKE :WordSearch order by \"A\" DESC /* ORDER DESC */");
    const QString tres = ordenarPorColuna(dois + s("\r\n"), s("A"));
    EXPECT_TRUE(tres.endsWith(s(" order by \"A\" ASC /* ORDER ASC */")));
    // Choosing B after a descending A starts ascending, and the old order clause is replaced, not
    // kept beside the new one.
    const QString outra = ordenarPorColuna(dois + s("\r\n"), s("B"));
    EXPECT_TRUE(outra.endsWith(s(" order by \"B\" ASC /* ORDER ASC */")));
    EXPECT_EQ(outra.count(s("order by")), 1);
    // No filter, no order: appended at the end.
    EXPECT_EQ(ordenarPorColuna(s("SELECT A FROM T\r\n"), s("A")), s("SELECT A FROM T\r\n order by \"A\" ASC /* ORDER ASC */"));
    // An old order that is exactly the quoted name leaves the statement unordered.
    EXPECT_EQ(ordenarPorColuna(s("SELECT A FROM T order by \"A\"\r\n"), s("A")), s("SELECT A FROM T "));
}
