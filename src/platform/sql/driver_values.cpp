#include "driver_values.h"

#include <algorithm>

namespace korva::sql::detail {

QString firstLine(const QString& sql)
{
    // The first line of the statement itself: comments before it say nothing
    // to the user.
    const QStringList lines = sql.split(QLatin1Char('\n'));
    qsizetype first = 0;
    while (first < lines.size()
           && (lines[first].trimmed().isEmpty() || lines[first].trimmed().startsWith(QLatin1String("--"))))
        ++first;
    if (first == lines.size())
        return sql.trimmed();
    QString line = lines[first].trimmed();
    if (const qsizetype comment = line.indexOf(QLatin1String(" --")); comment >= 0)
        line = line.left(comment).trimmed();
    const bool more = first + 1 < lines.size()
        && std::any_of(lines.begin() + first + 1, lines.end(), [](const QString& l) { return !l.trimmed().isEmpty(); });
    return more ? line + QStringLiteral(" …") : line;
}

FieldType fieldTypeOf(QMetaType mt)
{
    switch (mt.id()) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Long:
    case QMetaType::ULong:
        return FieldType::Number;
    case QMetaType::QString:
        return FieldType::Text;
    case QMetaType::QDate:
        return FieldType::Date;
    case QMetaType::QDateTime:
    case QMetaType::QTime:
        return FieldType::DateTime;
    case QMetaType::QByteArray:
        return FieldType::Blob;
    case QMetaType::Bool:
        return FieldType::Boolean;
    default:
        return FieldType::Unknown;
    }
}

// "YYYY-MM-DD", optionally followed by " HH:MM", ":SS" and ".fff" (or 'T'
// for the blank): the texts SQLite keeps dates as.
bool looksIsoDateTime(QStringView s)
{
    auto digit = [&s](qsizetype i) { return i < s.size() && s[i] >= u'0' && s[i] <= u'9'; };
    auto digits = [&](qsizetype at, qsizetype n) {
        for (qsizetype i = at; i < at + n; ++i)
            if (!digit(i))
                return false;
        return true;
    };
    if (s.size() < 10 || !digits(0, 4) || s[4] != u'-' || !digits(5, 2) || s[7] != u'-' || !digits(8, 2))
        return false;
    if (s.size() == 10)
        return true;
    if (s.size() < 16 || (s[10] != u' ' && s[10] != u'T') || !digits(11, 2) || s[13] != u':' || !digits(14, 2))
        return false;
    if (s.size() == 16)
        return true;
    if (s.size() < 19 || s[16] != u':' || !digits(17, 2))
        return false;
    if (s.size() == 19)
        return true;
    return s.size() > 20 && s[19] == u'.' && digits(20, s.size() - 20);
}

} // namespace korva::sql::detail
