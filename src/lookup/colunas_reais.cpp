/*
 * Asks the database for a statement's column names by wrapping it in a query that returns no rows
 * and reading the executed query's record. A failed prepare or exec raises nothing: the list stays
 * empty, and the caller needs a fallback.
 */
#include "colunas_reais.h"

#include <platform/sql/database.h>
#include <platform/sql/query.h>

#include <QSqlQuery>
#include <QSqlRecord>

namespace korva::lookup {

QStringList nomesDasColunas(sql::Database& db, const QString& sql, const QHash<QString, QVariant>& valores)
{
    // Joined by line breaks, so that a "--" comment ending the caller's statement cannot swallow
    // the closing parenthesis.
    const QString texto = QStringList{QStringLiteral("SELECT * FROM ("), sql, QStringLiteral(") PESQUISA"),
                                      QStringLiteral("WHERE 1 = 0")}
                              .join(QLatin1Char('\n'));
    QStringList parametros;
    const QString posicional = sql::Query::toPositional(texto, &parametros);
    QSqlQuery q(db.connection());
    QStringList nomes;
    if (q.prepare(posicional)) {
        // The i-th name found gives the value of the i-th position; a name absent from `valores`
        // is bound as an invalid QVariant.
        for (int i = 0; i < parametros.size(); ++i)
            q.bindValue(i, valores.value(parametros[i].toLower()));
        if (q.exec()) {
            const QSqlRecord r = q.record();
            for (int i = 0; i < r.count(); ++i)
                nomes << r.fieldName(i);
        }
    }
    q.finish();
    return nomes;
}

} // namespace korva::lookup
