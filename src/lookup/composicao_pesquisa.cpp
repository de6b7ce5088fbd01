/*
 * Composes the text of search statements and the values to bind, without touching a database.
 * montarInstrucao lays out a list of lines with two markers; filtro turns column, operator and
 * typed text into a filter line and its value, by way of predicado. aplicarFiltro and aplicarOrdem
 * then each rewrite their own stretch of that list, so filter and order can change repeatedly and
 * independently. valorPalavraPesquisa and ordenarPorColuna stand apart: they know no markers, and
 * the second one works on the statement as a single text.
 */
#include "composicao_pesquisa.h"

#include <platform/error/error.h>

#include <QDate>
#include <QDateTime>
#include <QLocale>
#include <stdexcept>

namespace korva::lookup {

namespace {

QString kIniciado()
{
    return QStringLiteral("Iniciado");
}
QString kFinalizado()
{
    return QStringLiteral("Finalizado");
}
QString kContendo()
{
    return QStringLiteral("Contendo");
}

// predicado writes these strings into the statement as they stand, so an entry added here must be
// a valid SQL operator.
QStringList comparacoes()
{
    return {QStringLiteral("="), QStringLiteral("<"), QStringLiteral("<="), QStringLiteral(">"),
            QStringLiteral(">="), QStringLiteral("<>")};
}

// The column read as text: every backend compares a LIKE pattern, and
// applies UPPER/LOWER, to text only.
QString comoTexto(const QString& coluna)
{
    return QStringLiteral("CAST(%1 AS VARCHAR(4000))").arg(identificador(coluna));
}

// Covers codes 0 to 32 only: a no-break space (160) is not trimmed, although QString::trimmed
// would remove it.
bool ehBranco(QChar c)
{
    return c.unicode() <= 32;
}

// The C reading wins whenever it succeeds, so "1.5" is 1.5 under any locale. "1234,56" fails there
// and gives 1234.56 in the second try if the user's locale has a decimal comma.
QVariant numero(const QString& texto, bool* ok)
{
    double v = QLocale::c().toDouble(texto, ok);
    if (!*ok)
        v = QLocale().toDouble(texto, ok);
    return *ok ? QVariant(v) : QVariant();
}

// Impossible dates such as "31/02/2024" fail too. The result is a QDateTime at midnight, so date
// and date-time columns are bound with the same type.
QVariant data(const QString& texto, bool* ok)
{
    const QDate d = QDate::fromString(texto, QStringLiteral("dd/MM/yyyy"));
    *ok = d.isValid();
    return *ok ? QVariant(QDateTime(d, QTime(0, 0))) : QVariant();
}

} // namespace

// The order matters to callers: PesquisaComposta selects its default operator by position counted
// from 1, so 1 means "Iniciado" with this list and "Contendo" with operadoresSegunda.
QStringList operadoresQuinta()
{
    return QStringList{kIniciado(), kFinalizado(), kContendo()} + comparacoes();
}

QStringList operadoresSegunda()
{
    return QStringList{kContendo(), kIniciado(), kFinalizado()} + comparacoes();
}

bool operadorLike(const QString& operador)
{
    return operador == kIniciado() || operador == kFinalizado() || operador == kContendo();
}

bool operadorValido(const QString& operador)
{
    return operadorLike(operador) || comparacoes().contains(operador);
}

// Works by the distance of 32 between the two cases in ASCII: "ação" becomes "AçãO".
QString maiusculasAZ(const QString& texto)
{
    QString out = texto;
    for (QChar& c : out)
        if (c >= QLatin1Char('a') && c <= QLatin1Char('z'))
            c = QChar(c.unicode() - 32);
    return out;
}

QString minusculasAZ(const QString& texto)
{
    QString out = texto;
    for (QChar& c : out)
        if (c >= QLatin1Char('A') && c <= QLatin1Char('Z'))
            c = QChar(c.unicode() + 32);
    return out;
}

QString converterCaixa(const QString& texto, ModoCaixa modo)
{
    switch (modo) {
    case ModoCaixa::Maiusculas:
        return maiusculasAZ(texto);
    case ModoCaixa::Minusculas:
        return minusculasAZ(texto);
    case ModoCaixa::Identico:
        break;
    }
    return texto;
}

// Two indexes close in from both ends. A text of blanks only lets them meet and gives an empty
// string, which "Contendo" then turns into the pattern "%%".
QString aparar(const QString& texto)
{
    qsizetype i = 0, j = texto.size();
    while (i < j && ehBranco(texto[i]))
        ++i;
    while (j > i && ehBranco(texto[j - 1]))
        --j;
    return texto.mid(i, j - i);
}

QString identificador(const QString& nome)
{
    QString n = nome;
    n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + n + QLatin1Char('"');
}

QString escaparLike(const QString& valor)
{
    QString out;
    out.reserve(valor.size() + 4);
    for (QChar c : valor) {
        // "A!B%" comes out as "A!!B%".
        if (c == QChar(kEscapeLike))
            out += QChar(kEscapeLike);
        out += c;
    }
    return out;
}

// "Iniciado" with "BOI" gives the text "LIKE :KORVA_PESQUISA ESCAPE '!' " and the value "BOI%".
Predicado predicado(const QString& operador, const QString& valor)
{
    const QString parametro = QLatin1Char(':') + kParametroPesquisa();
    const QString like = QStringLiteral("LIKE %1 ESCAPE '%2' ").arg(parametro, QString(QChar(kEscapeLike)));
    const QString v = escaparLike(valor);
    const QString pct = QStringLiteral("%");
    if (operador == kContendo())
        return {like, pct + v + pct};
    if (operador == kIniciado())
        return {like, v + pct};
    if (operador == kFinalizado())
        return {like, pct + v};
    // Takes `valor`, not the escaped `v`: outside LIKE a doubled "!" would be compared as two
    // characters.
    if (comparacoes().contains(operador))
        return {operador + QLatin1Char(' ') + parametro + QLatin1Char(' '), valor};
    throw std::logic_error("operador de pesquisa desconhecido: " + operador.toStdString());
}

Filtro filtro(const QString& coluna, sql::FieldType tipo, const QString& operador, const QString& textoPesquisa,
              ModoCaixa modo)
{
    const QString valor = aparar(converterCaixa(textoPesquisa, modo));
    Predicado p = predicado(operador, valor);
    QString expressao;
    // In the two case modes the column is text for every operator, so with "<" a 10 sorts before a
    // 9. Only the exact mode compares by the column's own type.
    switch (modo) {
    case ModoCaixa::Maiusculas:
        expressao = QStringLiteral("UPPER(%1)").arg(comoTexto(coluna));
        break;
    case ModoCaixa::Minusculas:
        expressao = QStringLiteral("LOWER(%1)").arg(comoTexto(coluna));
        break;
    case ModoCaixa::Identico:
        if (operadorLike(operador)) {
            expressao = comoTexto(coluna);
            break;
        }
        expressao = identificador(coluna);
        // The value is compared as what the column holds.
        bool ok = true;
        if (tipo == sql::FieldType::Number) {
            // Only the bound value is replaced; the predicate's text is the same for every type.
            p.valor = numero(valor, &ok);
            if (!ok)
                throw InputError(
                    QStringLiteral("O valor \"%1\" não é um número e não pode ser comparado com a coluna %2.")
                        .arg(valor, coluna));
        } else if (tipo == sql::FieldType::Date || tipo == sql::FieldType::DateTime) {
            p.valor = data(valor, &ok);
            if (!ok)
                throw InputError(
                    QStringLiteral("O valor \"%1\" não é uma data (dd/mm/aaaa) e não pode ser comparado com a coluna %2.")
                        .arg(valor, coluna));
        }
        break;
    }
    // Both parts go in through one arg call. With chained calls a "%2" inside a column name would
    // be taken for a placeholder.
    return {QStringLiteral("WHERE %1 %2").arg(expressao, p.texto), p.valor};
}

QStringList montarInstrucao(const QString& sql, const QString& campoOrdem)
{
    // The caller's statement is one entry, however many line breaks it has, so the markers start
    // at indexes 3 and 4 and an order line at 5.
    QStringList linhas{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(") PESQUISA"), kMarcadorWhere(),
                       kMarcadorOrderBy()};
    const QString campo = campoOrdem.trimmed();
    if (!campo.isEmpty())
        linhas << QStringLiteral("ORDER BY ") + identificador(campo);
    return linhas;
}

// Searches from the end, so that a marker text inside the caller's own statement is not taken for
// the one written after it.
int ultimaLinhaCom(const QStringList& linhas, const QString& marcador)
{
    for (int i = int(linhas.size()) - 1; i >= 0; --i)
        if (linhas[i].contains(marcador))
            return i;
    return -1;
}

void aplicarFiltro(QStringList& linhas, const QString& linhaFiltro)
{
    const int w = ultimaLinhaCom(linhas, kMarcadorWhere());
    const int o = ultimaLinhaCom(linhas, kMarcadorOrderBy());
    if (w < 0 || o < 0 || o < w)
        throw std::logic_error("a instrução da pesquisa não tem as linhas de marcação do filtro");
    // The first time w = 3 and o = 4, and only the marker goes; later w = 3 and o = 5, and the old
    // filter goes with it. Filters are thus replaced and never pile up.
    linhas.remove(w, o - w);
    linhas.insert(w, kMarcadorWhere());
    linhas.insert(w + 1, linhaFiltro);
}

void aplicarOrdem(QStringList& linhas, const QString& campo)
{
    // Everything from the marker on is order text, so erasing it drops the previous order and
    // leaves the filter before it untouched.
    const int o = ultimaLinhaCom(linhas, kMarcadorOrderBy());
    if (o >= 0)
        linhas.erase(linhas.begin() + o, linhas.end());
    else
        linhas << kMarcadorWhere();
    linhas << kMarcadorOrderBy() << QStringLiteral("ORDER BY ") + identificador(campo);
}

QString valorPalavraPesquisa(const QString& texto, int modo)
{
    const QString t = maiusculasAZ(aparar(texto));
    const QString pct = QStringLiteral("%");
    switch (modo) {
    case 1:
        return t + pct;
    case 2:
        return pct + t;
    // Mode 0 and every value other than 1 and 2 end here.
    default:
        return pct + t + pct;
    }
}

// Cuts the text into head, old filter and old order by the first "where" and "order by", then
// joins them with a new order. The direction is kept nowhere but in the statement itself: the ASC
// or DESC written by one click is read back by the next.
QString ordenarPorColuna(const QString& textoAtual, const QString& campo)
{
    // Positions counted from 1, as the rule is written; L - 2 leaves the
    // final line break out.
    const QString& t = textoAtual;
    const qsizetype l = t.size();
    const QString baixo = t.toLower();
    const qsizetype w = baixo.indexOf(QLatin1String("where")) + 1;    // 0: not found
    const qsizetype o = baixo.indexOf(QLatin1String("order by")) + 1;
    auto faixa = [&](qsizetype de, qsizetype ate) { // characters de..ate, from 1, inclusive
        return ate < de ? QString() : t.mid(de - 1, ate - de + 1);
    };
    QString cabeca = t, filtroAntigo, ordemAntiga;
    if (w > 0 && o == 0) {
        // Skips the five letters of "where" and one separator; likewise o + 9 below skips the
        // eight characters of "order by" and one blank.
        filtroAntigo = faixa(w + 6, l - 2);
        cabeca = t.left(w - 1);
    } else if (w == 0 && o > 0) {
        ordemAntiga = faixa(o + 9, l - 2);
        cabeca = t.left(o - 1);
    } else if (w > 0 && o > 0) {
        filtroAntigo = faixa(w + 6, o - 1);
        ordemAntiga = faixa(o + 9, l - 2);
        cabeca = t.left(w - 1);
    }
    QString novo = cabeca;
    if (!filtroAntigo.isEmpty())
        novo += QStringLiteral(" where ") + filtroAntigo.trimmed();
    const QString nome = identificador(campo);
    const QString asc = QStringLiteral(" ASC /* ORDER ASC */");
    const QString desc = QStringLiteral(" DESC /* ORDER DESC */");
    // The match is case-sensitive and includes the trailing comment, so it recognises orders
    // written by this function. A first click on A gives ASC, the second finds that text and gives
    // DESC, the third finds no ASC and starts over.
    const QString direcao = t.contains(QStringLiteral(" order by ") + nome + asc) ? desc : asc;
    if (ordemAntiga != nome)
        novo += QStringLiteral(" order by ") + nome + direcao;
    return novo;
}

} // namespace korva::lookup
