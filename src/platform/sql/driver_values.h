#pragma once

#include "dataset.h"

#include <QDate>
#include <QDateTime>
#include <QMetaType>
#include <QString>
#include <QStringView>
#include <QTime>

class QSqlDatabase;
class QSqlQuery;
struct pg_conn;
struct sqlite3_stmt;

// What Query and RowStream both read off the driver: the type of a column,
// the texts SQLite keeps dates as, and the line that names a statement in a
// message. Internal to platform/sql.
namespace korva::sql::detail {

// The first line of a statement, with " …" when more lines follow.
QString firstLine(const QString& sql);

// The field type of a driver value's meta type.
FieldType fieldTypeOf(QMetaType mt);

// "YYYY-MM-DD", optionally followed by " HH:MM", ":SS" and ".fff" (or 'T'
// for the blank).
bool looksIsoDateTime(QStringView s);
bool looksIsoDateTime(const char* s, qsizetype n);

// A date and time as the database wrote it: the wall-clock reading, no time
// zone applied. Held as a date-time in UTC so that building one never asks the
// system for its zone rules (a local-time value would look them up for every
// row, and would move a midnight that summer time skips to 01:00); date(),
// time() and every format without a zone read exactly what was written.
inline QDateTime wallClock(QDate date, QTime time)
{
    return QDateTime(date, time, Qt::UTC);
}

// Reads "YYYY-MM-DD", optionally followed (after a blank or a 'T') by
// "HH:MM:SS"; with `fraction`, digits after "." as milliseconds (further
// digits ignored). What comes after that is ignored. False when the text does
// not start so or the date or time is not a real one (the time alone invalid:
// the date at midnight).
template <typename Char>
bool readIsoDateTime(const Char* s, qsizetype n, bool fraction, QDate* date, QTime* time)
{
    auto digits = [&](qsizetype at, qsizetype count, int* out) {
        if (at + count > n)
            return false;
        int v = 0;
        for (qsizetype i = at; i < at + count; ++i) {
            const auto c = s[i];
            if (c < Char('0') || c > Char('9'))
                return false;
            v = v * 10 + int(c - Char('0'));
        }
        *out = v;
        return true;
    };
    int y = 0, mo = 0, d = 0;
    if (n < 10 || s[4] != Char('-') || s[7] != Char('-') || !digits(0, 4, &y) || !digits(5, 2, &mo)
        || !digits(8, 2, &d))
        return false;
    *date = QDate(y, mo, d);
    if (!date->isValid())
        return false;
    *time = QTime(0, 0);
    int h = 0, mi = 0, sec = 0;
    if (n >= 19 && (s[10] == Char(' ') || s[10] == Char('T')) && s[13] == Char(':') && s[16] == Char(':')
        && digits(11, 2, &h) && digits(14, 2, &mi) && digits(17, 2, &sec)) {
        int ms = 0;
        if (fraction && n > 20 && s[19] == Char('.')) {
            int scale = 100;
            for (qsizetype i = 20; i < n && i < 23 && s[i] >= Char('0') && s[i] <= Char('9'); ++i, scale /= 10)
                ms += int(s[i] - Char('0')) * scale;
        }
        const QTime t(h, mi, sec, ms);
        if (t.isValid())
            *time = t;
    }
    return true;
}

// How a PostgreSQL column's text form is read, by its type: a number (no
// detour through QString), a text, a `date` (a QDate), a `timestamp` (its
// wall-clock reading), a `timestamptz` (the instant, in local time), a
// `time`, a boolean, a `bytea`. Any other type is read as its text.
enum class PgKind : signed char { Text, Number, Date, Timestamp, TimestampTz, Time, Boolean, Bytes };
PgKind pgKindOf(unsigned oid);
// The field type a column of this kind has.
FieldType fieldTypeOf(PgKind kind);
// The libpq connection behind a connection of Qt's PostgreSQL driver (its
// handle), null for another driver or a closed connection.
pg_conn* pgConnectionOf(const QSqlDatabase& db);
// The driver's result of an active query: SQLite's statement; null for
// another driver.
sqlite3_stmt* sqliteStatementOf(const QSqlQuery& q);
// Reads a non-null value's text form. A date or time the text does not hold
// as one ("infinity") is an invalid QDate / QDateTime / QTime; a number it
// does not read ("1e999" read as a double is inf, not this) its text.
void readPgValue(const char* text, int length, PgKind kind, QVariant* value);

} // namespace korva::sql::detail
