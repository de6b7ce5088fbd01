/*
 * Loads a SQL script and cuts it into single statements. splitSqlScript walks the text once and
 * copies each comment, quoted text or dollar-quoted body whole into the current statement, so only
 * a semicolon outside them ends it. An unclosed one runs to the end of the script.
 */
#include "sql_script.h"

#include <platform/sql/sql_error.h>

#include <QFile>

namespace korva::data {

namespace {

// Skips blanks and comments and stops at the first other character. For "-- x" it is true, for "--
// x" followed by a line with "select 1" it is false.
bool onlyComments(const QString& s)
{
    qsizetype i = 0;
    const qsizetype n = s.size();
    while (i < n) {
        if (s[i].isSpace()) {
            ++i;
        } else if (s.mid(i, 2) == QLatin1String("--")) {
            while (i < n && s[i] != QLatin1Char('\n'))
                ++i;
        } else if (s.mid(i, 2) == QLatin1String("/*")) {
            const qsizetype end = s.indexOf(QLatin1String("*/"), i + 2);
            i = end < 0 ? n : end + 2;
        } else {
            return false;
        }
    }
    return true;
}

} // namespace

QStringList splitSqlScript(const QString& script)
{
    QStringList out;
    QString current;
    const qsizetype n = script.size();
    qsizetype i = 0;
    // Runs at each semicolon and once after the loop, for a last statement without one. A comment
    // ahead of a statement stays part of its text.
    auto flush = [&] {
        const QString t = current.trimmed();
        if (!t.isEmpty() && !onlyComments(t))
            out << t;
        current.clear();
    };
    while (i < n) {
        const QChar c = script[i];
        if (c == QLatin1Char('-') && i + 1 < n && script[i + 1] == QLatin1Char('-')) {
            const qsizetype end = script.indexOf(QLatin1Char('\n'), i);
            const qsizetype stop = end < 0 ? n : end;
            // The line break is left for the next round, which copies it as an ordinary character.
            // Without it the following line would become part of the comment.
            current += script.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('/') && i + 1 < n && script[i + 1] == QLatin1Char('*')) {
            const qsizetype end = script.indexOf(QLatin1String("*/"), i + 2);
            const qsizetype stop = end < 0 ? n : end + 2;
            current += script.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A doubled quote inside stays inside: it closes and reopens at once.
            qsizetype j = i + 1;
            while (j < n && script[j] != c)
                ++j;
            const qsizetype stop = j < n ? j + 1 : n;
            current += script.mid(i, stop - i);
            i = stop;
        } else if (c == QLatin1Char('$')) {
            // $tag$ where tag is empty or an identifier.
            qsizetype j = i + 1;
            while (j < n && (script[j].isLetterOrNumber() || script[j] == QLatin1Char('_')))
                ++j;
            // A tag may not begin with a digit, so "$1$" opens no body and its "$" is copied
            // alone. For "$f$ a; b $f$" the tag is "$f$", and the search for its twin starts just
            // behind it.
            if (j < n && script[j] == QLatin1Char('$') && !(j > i + 1 && script[i + 1].isDigit())) {
                const QString tag = script.mid(i, j - i + 1);
                const qsizetype end = script.indexOf(tag, j + 1);
                const qsizetype stop = end < 0 ? n : end + tag.size();
                current += script.mid(i, stop - i);
                i = stop;
            } else {
                current += c;
                ++i;
            }
        } else if (c == QLatin1Char(';')) {
            flush();
            ++i;
        } else {
            current += c;
            ++i;
        }
    }
    flush();
    return out;
}

QString readResourceText(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw sql::SqlError(QStringLiteral("Arquivo de definição da base não encontrado nos recursos do programa: %1").arg(path));
    return QString::fromUtf8(f.readAll());
}

} // namespace korva::data
