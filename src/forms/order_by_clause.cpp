#include "order_by_clause.h"

namespace korva::forms {

QString quoteIdentifier(const QString& name)
{
    QString q = name;
    q.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + q + QLatin1Char('"');
}

void rewriteOrderBy(QStringList& sql, const QString& fieldName)
{
    int marker = 0;
    for (int i = 0; i < sql.size(); ++i)
        if (sql.at(i).contains(kClausulaOrderBy()))
            marker = i;
    // Line 0 holding the marker counts as no marker, as the scan starts from 0.
    if (marker != 0)
        sql.erase(sql.begin() + marker, sql.end());
    else
        sql.append(kClausulaWhere());
    sql.append(kClausulaOrderBy());
    sql.append(QStringLiteral("ORDER BY ") + quoteIdentifier(fieldName));
}

} // namespace korva::forms
