#pragma once

#include <platform/sql/dataset.h>

#include <QString>
#include <QStringList>
#include <QVariant>

// Statement composition of the search dialogs.
//
// A search never writes what the user typed into the statement: the filter
// line compares the column with the bound parameter kParametroPesquisa(), whose
// value is the pattern or the comparison value. Column names come only from
// the statement's own field names and are written as quoted identifiers
// (embedded double quotes doubled). Operators come from a fixed list.
namespace korva::lookup {

// Marker lines; the filter line stands between them, the order line after
// the second.
inline QString kMarcadorWhere()
{
    return QStringLiteral("/* Clausula WHERE */");
}
inline QString kMarcadorOrderBy()
{
    return QStringLiteral("/* Clausula ORDER BY */");
}
// The parameter of the filter line (without the colon).
inline QString kParametroPesquisa()
{
    return QStringLiteral("KORVA_PESQUISA");
}
// Escape character of the LIKE patterns.
inline constexpr char16_t kEscapeLike = u'!';

enum class ModoCaixa { Maiusculas, Minusculas, Identico };

// The comparisons of the fifth and of the second generation, in the order of
// their lists.
QStringList operadoresQuinta();
QStringList operadoresSegunda();
bool operadorValido(const QString& operador);
bool operadorLike(const QString& operador); // "Iniciado", "Finalizado", "Contendo"

// Capitals or small letters for the letters a-z / A-Z only; every other
// character (accented letters too) stays as typed.
QString maiusculasAZ(const QString& texto);
QString minusculasAZ(const QString& texto);
QString converterCaixa(const QString& texto, ModoCaixa modo);

// Trims blanks and control characters at both ends (what the dialogs trim).
QString aparar(const QString& texto);

// A name as a quoted identifier: "na""me".
QString identificador(const QString& nome);

// The search text as part of a LIKE pattern: "%" and "_" typed by the user
// keep their wildcard meaning ("BOI%LTDA" finds "BOI GORDO LTDA"); only the
// escape character is preceded by itself, so that it stands for itself and
// every other character (a backslash on PostgreSQL too) means only itself.
QString escaparLike(const QString& valor);

// The predicate for an operator and a (converted, trimmed) value: the
// comparison text ending with one blank, and the value to bind to the
// parameter. For the LIKE operators the value is the pattern ("%v%", "v%",
// "%v", with v passed through escaparLike) and the predicate carries an
// ESCAPE clause naming the escape character.
// Throws std::logic_error for an operator outside the lists (the dialogs
// offer only those: a programming error, never what a user typed).
struct Predicado {
    QString texto;
    QVariant valor;
};
Predicado predicado(const QString& operador, const QString& valor);

// The filter line for a column of the given type: "WHERE <column expression>
// <predicate>" and the value to bind.
//  - capitals / small letters: UPPER / LOWER of the column read as text, the
//    search text converted (a-z only);
//  - exact: the column itself for "=", "<" ..., the column read as text for
//    the LIKE operators; against a number or a date column the value travels
//    as a number (C or local decimal point) or a date ("dd/mm/yyyy"), and a
//    text that is neither raises korva::InputError with a message for the
//    user (the comparison does not fit the column's type).
// The search text is trimmed after conversion.
struct Filtro {
    QString linha;
    QVariant valor;
};
Filtro filtro(const QString& coluna, sql::FieldType tipo, const QString& operador, const QString& textoPesquisa,
              ModoCaixa modo);

// The statement of the second and fifth generations: "SELECT * FROM (", the
// caller's statement, ") PESQUISA", the WHERE marker, the ORDER BY marker and,
// when `campoOrdem` is not blank, its order line.
QStringList montarInstrucao(const QString& sql, const QString& campoOrdem = {});

// Index of the last line containing `marcador`; -1 when none.
int ultimaLinhaCom(const QStringList& linhas, const QString& marcador);

// Replaces the part from the WHERE marker up to (not including) the ORDER BY
// marker by the WHERE marker and `linhaFiltro`. Throws std::logic_error
// when the markers are missing or out of order (montarInstrucao writes them).
void aplicarFiltro(QStringList& linhas, const QString& linhaFiltro);

// Deletes the ORDER BY marker line and everything after it, then appends the
// marker and "ORDER BY " with the quoted field name (ascending). A statement
// without the marker gets both lines at its end.
void aplicarOrdem(QStringList& linhas, const QString& campo);

// ---- first generation

// The parameter value of the first generation's search: the trimmed text in
// capitals (a-z only) with "%" at the ends the mode asks for: 0 "Conteúdo"
// ("%t%"), 1 "Iniciado por" ("t%"), 2 "Finalizado por" ("%t"). The caller's
// statement compares with it as it likes (it is a bound parameter).
QString valorPalavraPesquisa(const QString& texto, int modo);

// The first generation's ordering by a title click: from the statement text
// (lines each ended by CR LF) and the clicked field, the new statement text
// (one line): the part before the first "where"/"order by" (any case), the
// old filter, and " order by <field>" with a direction that alternates
// between ascending and descending on repeated clicks of one column.
QString ordenarPorColuna(const QString& textoAtual, const QString& campo);

} // namespace korva::lookup
