#include "driver_values.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QSqlQuery>
#include <QSqlResult>

#include <libpq-fe.h>

#include <algorithm>
#include <initializer_list>
#include <charconv>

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
namespace {

template <typename Char>
bool looksIso(const Char* s, qsizetype n)
{
    auto digit = [&](qsizetype i) { return i < n && s[i] >= Char('0') && s[i] <= Char('9'); };
    auto digits = [&](qsizetype at, qsizetype count) {
        for (qsizetype i = at; i < at + count; ++i)
            if (!digit(i))
                return false;
        return true;
    };
    if (n < 10 || !digits(0, 4) || s[4] != Char('-') || !digits(5, 2) || s[7] != Char('-') || !digits(8, 2))
        return false;
    if (n == 10)
        return true;
    if (n < 16 || (s[10] != Char(' ') && s[10] != Char('T')) || !digits(11, 2) || s[13] != Char(':') || !digits(14, 2))
        return false;
    if (n == 16)
        return true;
    if (n < 19 || s[16] != Char(':') || !digits(17, 2))
        return false;
    if (n == 19)
        return true;
    return n > 20 && s[19] == Char('.') && digits(20, n - 20);
}

} // namespace

bool looksIsoDateTime(QStringView s)
{
    return looksIso(s.utf16(), s.size());
}

bool looksIsoDateTime(const char* s, qsizetype n)
{
    return looksIso(s, n);
}

namespace {

// The driver's own handle of a result, when it is of the named type.
// (Qt's drivers declare their handle types by the name they spell:
// "PGresult*" is registered as the struct it stands for.)
template <typename T>
T handleOf(const QSqlQuery& q, std::initializer_list<const char*> typeNames)
{
    const QVariant h = q.result() ? q.result()->handle() : QVariant();
    if (!h.isValid())
        return nullptr;
    for (const char* name : typeNames)
        if (qstrcmp(h.typeName(), name) == 0)
            return *static_cast<T const*>(h.constData());
    return nullptr;
}

} // namespace

pg_conn* pgConnectionOf(const QSqlDatabase& db)
{
    if (!db.isOpen() || !db.driver())
        return nullptr;
    const QVariant h = db.driver()->handle();
    // Qt's driver names the type "PGconn*" (registered as the struct).
    if (!h.isValid() || (qstrcmp(h.typeName(), "PGconn*") != 0 && qstrcmp(h.typeName(), "pg_conn*") != 0))
        return nullptr;
    return *static_cast<pg_conn* const*>(h.constData());
}

sqlite3_stmt* sqliteStatementOf(const QSqlQuery& q)
{
    return handleOf<sqlite3_stmt*>(q, {"sqlite3_stmt*"});
}

PgKind pgKindOf(unsigned oid)
{
    // PostgreSQL's built-in type oids.
    switch (oid) {
    case 20: case 21: case 23: case 26:     // int8, int2, int4, oid
    case 24: case 28: case 29:              // regproc, xid, cid
    case 700: case 701: case 1700:          // float4, float8, numeric
        return PgKind::Number;
    case 16:
        return PgKind::Boolean;
    case 17:
        return PgKind::Bytes;
    case 1082:
        return PgKind::Date;
    case 1083: case 1266:                   // time, timetz
        return PgKind::Time;
    case 1114:                              // timestamp without time zone
        return PgKind::Timestamp;
    case 1184:                              // timestamp with time zone
        return PgKind::TimestampTz;
    default:                                // texts, and every type read as its text
        return PgKind::Text;
    }
}

FieldType fieldTypeOf(PgKind kind)
{
    switch (kind) {
    case PgKind::Number:
        return FieldType::Number;
    case PgKind::Text:
        return FieldType::Text;
    case PgKind::Date:
        return FieldType::Date;
    case PgKind::Timestamp:
    case PgKind::TimestampTz:
    case PgKind::Time:
        return FieldType::DateTime;
    case PgKind::Boolean:
        return FieldType::Boolean;
    case PgKind::Bytes:
        return FieldType::Blob;
    }
    return FieldType::Unknown;
}

namespace {

// "HH:MM:SS" with an optional fraction (milliseconds kept); what follows
// (a zone) is ignored.
QTime readPgTime(const char* p, int n)
{
    QDate unused;
    QTime time;
    // The date reader reads the time after a date: give it one.
    char text[40] = "2000-01-01 ";
    const int length = std::min(n, int(sizeof text) - 12);
    std::copy(p, p + length, text + 11);
    if (length < 8 || !readIsoDateTime(text, 11 + length, true, &unused, &time))
        return QTime();
    return time;
}

} // namespace

void readPgValue(const char* p, int n, PgKind kind, QVariant* v)
{
    switch (kind) {
    case PgKind::Number: {
        // The server writes numbers in the C locale ("NaN", "Infinity" too).
        double d = 0.0;
        const char* first = p + (n > 0 && p[0] == '+' ? 1 : 0);
        const auto [end, ec] = std::from_chars(first, p + n, d);
        if (ec == std::errc() && end == p + n)
            *v = QVariant(d);
        else
            *v = QVariant(QString::fromUtf8(p, n));
        return;
    }
    case PgKind::Text:
        *v = QVariant(QString::fromUtf8(p, n));
        return;
    case PgKind::Date:
    case PgKind::Timestamp: {
        QDate date;
        QTime time;
        const bool ok = readIsoDateTime(p, n, true, &date, &time);
        if (kind == PgKind::Date)
            *v = QVariant(ok ? date : QDate());
        else
            *v = QVariant(ok ? wallClock(date, time) : QDateTime());
        return;
    }
    case PgKind::TimestampTz: {
        // "2024-03-01 13:45:00.5-03" (the session's zone): the offset as
        // ISO 8601 writes it, then the instant in local time.
        QString text = QString::fromLatin1(p, n);
        const qsizetype sign = std::max(text.lastIndexOf(QLatin1Char('+')), text.lastIndexOf(QLatin1Char('-')));
        if (sign > 10 && text.size() - sign == 3)
            text += QStringLiteral(":00");
        const QDateTime dt = QDateTime::fromString(text.replace(10, 1, QLatin1Char('T')), Qt::ISODateWithMs);
        *v = QVariant(dt.isValid() ? dt.toLocalTime() : QDateTime());
        return;
    }
    case PgKind::Time:
        *v = QVariant(readPgTime(p, n));
        return;
    case PgKind::Boolean:
        *v = QVariant(n > 0 && p[0] == 't');
        return;
    case PgKind::Bytes: {
        size_t length = 0;
        unsigned char* bytes = PQunescapeBytea(reinterpret_cast<const unsigned char*>(p), &length);
        *v = bytes ? QVariant(QByteArray(reinterpret_cast<const char*>(bytes), qsizetype(length))) : QVariant(QByteArray());
        PQfreemem(bytes);
        return;
    }
    }
}

} // namespace korva::sql::detail
