#pragma once

#include "database.h"
#include "dataset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace korva::sql {

namespace detail {
class PgStatement;
class StatementWaits;
}

// A statement on a database object, with named parameters (":name", any letter
// case, every occurrence of a name one value). The statement is a list of
// lines. Dates bound as QDate/QDateTime travel as local ISO text
// "YYYY-MM-DD HH:MM:SS" (no time zone). Numbers come back as doubles.
// Nothing is kept open on the connection after open() or exec() returns,
// whether they succeed or fail.
class Query {
public:
    explicit Query(Database& db);

    QStringList& sql() { return lines_; }
    const QStringList& sql() const { return lines_; }
    void setSql(const QStringList& lines);
    void setSql(const QString& text);
    void addLine(const QString& line) { lines_ << line; }
    void clear() { lines_.clear(); params_.clear(); }
    QString text() const { return lines_.join(QLatin1Char('\n')); }

    // Parameter names found in the statement, in order of first occurrence,
    // as written there.
    QStringList paramNames() const;
    void bindValue(const QString& name, const QVariant& value);
    QVariant boundValue(const QString& name) const;

    // Runs a row-returning statement and returns its rows.
    DataSet open();
    // Runs a statement that returns no rows; the number of rows affected.
    int exec();
    // Both follow their waits when the database object has a follower
    // (FollowedWaits) and throw SqlError::cancelled() when it cancels.

    Database& database() { return *db_; }

    // Rewrites ":name" parameters to positional "?" markers outside quotes and
    // comments, and leaves the comments out; returns the names in marker
    // order. "::" is left alone.
    static QString toPositional(const QString& sql, QStringList* names);
    // The same with PostgreSQL's numbered markers ("$1", "$2", ...).
    static QString toNumbered(const QString& sql, QStringList* names);

private:
    friend class RowStream;
    // The bound values for the parameters `names` (in marker order), dates
    // as the backends keep them. Throws SqlError for a name without a value.
    std::vector<QVariant> valuesFor(const QStringList& names) const;
    // Qt's driver (SQLite and others): prepares `q` and binds the values.
    void prepare(class QSqlQuery& q);
    // Prepares and runs `q`, followed by `waits`.
    void prepararEExecutar(class QSqlQuery& q, detail::StatementWaits& waits);
    // PostgreSQL: starts `statement` with the text and the bound values.
    void start(detail::PgStatement& statement);

    Database* db_;
    QStringList lines_;
    QHash<QString, QVariant> params_; // keyed by lower-case name
};

} // namespace korva::sql
