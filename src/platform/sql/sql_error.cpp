#include "sql_error.h"

#include <QSqlError>

namespace korva::sql {

SqlError SqlError::from(const QString& what, const QSqlError& error)
{
    const QString text = driverErrorText(error);
    return SqlError(what.isEmpty() ? text : QStringLiteral("%1: %2").arg(what, text), error.databaseText());
}

// SQLite's codes have at most four digits; PostgreSQL's SQLSTATEs always five.
bool isDatabaseLocked(const QSqlError& e)
{
    bool ok = false;
    const QString native = e.nativeErrorCode();
    const int code = native.toInt(&ok);
    if (ok && native.size() < 5 && ((code & 0xff) == 5 || (code & 0xff) == 6))
        return true;
    return e.databaseText().contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
        || e.databaseText().contains(QLatin1String("database table is locked"), Qt::CaseInsensitive);
}

QString driverErrorText(const QSqlError& e)
{
    return isDatabaseLocked(e) ? kDatabaseLockedText() : e.text();
}

} // namespace korva::sql
