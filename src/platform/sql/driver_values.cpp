#include "driver_values.h"

namespace korva::sql::detail {

QString firstLine(const QString& sql)
{
    const QString t = sql.trimmed();
    const qsizetype nl = t.indexOf(QLatin1Char('\n'));
    return nl < 0 ? t : t.left(nl) + QStringLiteral(" …");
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
