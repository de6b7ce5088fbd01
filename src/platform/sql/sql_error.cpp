#include "sql_error.h"

#include <QRegularExpression>
#include <QSqlError>
#include <QStringList>

namespace korva::sql {

namespace {

// The database's text without the lines that quote the statement:
// PostgreSQL adds "LINE 1: <statement>" and a line with a caret under the
// failing position.
QString withoutStatementQuote(const QString& text)
{
    QStringList kept;
    bool afterQuote = false;
    for (const QString& line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("LINE ")) && line.contains(QLatin1Char(':'))) {
            afterQuote = true;
            continue;
        }
        if (afterQuote && line.trimmed() == QLatin1String("^"))
            continue;
        afterQuote = false;
        kept << line;
    }
    return kept.join(QLatin1Char('\n')).trimmed();
}

} // namespace

SqlError SqlError::from(const QString& what, const QSqlError& error)
{
    const QString text = driverErrorText(error);
    // Without the database's own text (a failure of the driver), the driver's text stands for it.
    const QString own = withoutStatementQuote(error.databaseText().trimmed().isEmpty() ? text : error.databaseText());
    return SqlError(what.isEmpty() ? text : QStringLiteral("%1: %2").arg(what, text), own);
}

SqlError SqlError::cancelled(const QString& statement)
{
    SqlError e(QStringLiteral("A consulta \"%1\" foi cancelada.").arg(statement));
    e.cancelled_ = true;
    return e;
}

QString SqlError::userMessage() const
{
    if (cancelled_)
        return message();
    return QStringLiteral("Ocorreu um erro no banco de dados:\n") + databaseText();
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
        return kDatabaseLockedText();
    // PostgreSQL quotes the statement's line around an error position
    // ("LINE 4: select ... -- a comment" and a caret under it): the statement
    // is named by the caller, its text (comments included) is not repeated.
    static const QRegularExpression quotedLine(QStringLiteral("\\n?LINE \\d+: [^\\n]*(\\n[ \\t]*\\^)?"));
    QString text = e.text();
    text.remove(quotedLine);
    return text;
}

} // namespace korva::sql
