#pragma once

#include <QSqlError>
#include <QString>
#include <stdexcept>

namespace korva::sql {

// A failed database action. what() carries the driver's message and, where
// known, the statement's first line; never a connection secret.
class SqlError : public std::runtime_error {
public:
    explicit SqlError(const QString& message, const QString& databaseText = {})
        : std::runtime_error(message.toStdString()), message_(message), databaseText_(databaseText) {}

    QString message() const { return message_; }
    // The database's own error text (what the suite's error-message routine is asked about).
    QString databaseText() const { return databaseText_.isEmpty() ? message_ : databaseText_; }

private:
    QString message_;
    QString databaseText_;
};

// What a user is told when SQLite's write lock held by another program
// outlasted the busy timeout: the suite is fine, only busy.
inline const QString kDatabaseLockedText = QStringLiteral("database is locked (another program is writing)");

// True for SQLite's "busy" and "locked" results (any extended code). SQLite's
// codes have at most four digits; PostgreSQL's SQLSTATEs always have five.
inline bool isDatabaseLocked(const QSqlError& e)
{
    bool ok = false;
    const QString native = e.nativeErrorCode();
    const int code = native.toInt(&ok);
    if (ok && native.size() < 5 && ((code & 0xff) == 5 || (code & 0xff) == 6))
        return true;
    return e.databaseText().contains(QLatin1String("database is locked"), Qt::CaseInsensitive)
        || e.databaseText().contains(QLatin1String("database table is locked"), Qt::CaseInsensitive);
}

// The driver's text for a message: a lock is named as such.
inline QString driverErrorText(const QSqlError& e)
{
    return isDatabaseLocked(e) ? kDatabaseLockedText : e.text();
}

} // namespace korva::sql
