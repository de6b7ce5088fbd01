#include "sql_error.h"

#include <QRegularExpression>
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
    if (isDatabaseLocked(e))
        return kDatabaseLockedText;
    // PostgreSQL quotes the statement's line around an error position
    // ("LINE 4: select ... -- a comment" and a caret under it): the statement
    // is named by the caller, its text (comments included) is not repeated.
    static const QRegularExpression quotedLine(QStringLiteral("\\n?LINE \\d+: [^\\n]*(\\n[ \\t]*\\^)?"));
    QString text = e.text();
    text.remove(quotedLine);
    return text;
}

} // namespace korva::sql
