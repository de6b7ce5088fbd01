#pragma once

#include "database.h"
#include "dataset.h"

#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>

namespace korva::sql {

namespace detail {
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

private:
    friend class RowStream;
    void prepare(class QSqlQuery& q);
    // Prepares and runs `q`, watched by `wait` and followed by `waits`; a
    // wait that expired is named as such, a cancelled statement too.
    void prepararEExecutar(class QSqlQuery& q, class ServerWait& wait, detail::StatementWaits& waits);

    Database* db_;
    QStringList lines_;
    QHash<QString, QVariant> params_; // keyed by lower-case name
};

} // namespace korva::sql
