#pragma once

#include <QString>
#include <QStringList>

namespace korva::forms {

// The marker lines of a statement that a window re-filters or re-orders.
inline QString kClausulaWhere()
{
    return QStringLiteral("/* Clausula WHERE */");
}
inline QString kClausulaOrderBy()
{
    return QStringLiteral("/* Clausula ORDER BY */");
}

// A name as a double-quoted SQL identifier, embedded quotes doubled.
QString quoteIdentifier(const QString& name);

// Orders a statement by one column: everything from the last line holding the
// ORDER BY marker down is replaced (a statement without it gets the WHERE
// marker first), then the ORDER BY marker and "ORDER BY "<quoted name> are
// appended. Clicking the same column again yields the same text.
void rewriteOrderBy(QStringList& sql, const QString& fieldName);

} // namespace korva::forms
