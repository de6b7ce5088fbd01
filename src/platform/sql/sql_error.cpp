#include "sql_error.h"

#include <QSqlError>

namespace korva::sql {

SqlError SqlError::from(const QString& what, const QSqlError& error)
{
    const QString text = error.text();
    return SqlError(what.isEmpty() ? text : QStringLiteral("%1: %2").arg(what, text), error.databaseText());
}

} // namespace korva::sql
