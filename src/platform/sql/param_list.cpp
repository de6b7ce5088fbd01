/*
 * Keeps the list as raw text lines and splits them anew at each lookup, so blank lines, duplicates
 * and lines without "=" survive setText() followed by text().
 */
#include "param_list.h"

#include <QRegularExpression>

namespace korva::sql {

void ParamList::setText(const QString& text)
{
    QString t = text;
    // CR LF goes first: replacing single CRs before it would turn each pair into two line breaks.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    // An empty text splits into one empty string, which the check below drops, leaving no lines.
    QStringList lines = t.split(QLatin1Char('\n'));
    // A trailing line break does not make an extra empty line.
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    lines_ = lines;
}

QString ParamList::text() const
{
    QString out;
    for (const QString& line : lines_) {
        out += line;
        out += QStringLiteral("\r\n");
    }
    return out;
}

QString ParamList::nameOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? line : line.left(eq);
}

QString ParamList::valueOf(const QString& line)
{
    const qsizetype eq = line.indexOf(QLatin1Char('='));
    return eq < 0 ? QString() : line.mid(eq + 1);
}

bool ParamList::contains(const QString& name) const
{
    for (const QString& line : lines_)
        if (nameOf(line).compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QString ParamList::value(const QString& name, const QString& fallback) const
{
    for (const QString& line : lines_)
        if (nameOf(line).compare(name, Qt::CaseInsensitive) == 0)
            return valueOf(line);
    // Reached only when no line has the name: "x" or "x=" gives an empty value instead.
    return fallback;
}

void ParamList::setValue(const QString& name, const QString& value)
{
    for (QString& line : lines_) {
        if (nameOf(line).compare(name, Qt::CaseInsensitive) == 0) {
            // The line keeps its own spelling of the name: setting "HOST" to "b" turns "Host=a"
            // into "Host=b".
            line = nameOf(line) + QLatin1Char('=') + value;
            return;
        }
    }
    lines_ << name + QLatin1Char('=') + value;
}

} // namespace korva::sql
