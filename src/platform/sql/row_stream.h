#pragma once

#include "dataset.h"
#include "query.h"

#include <QList>
#include <QString>
#include <QVariant>
#include <memory>
#include <vector>

class QSqlQuery;
struct sqlite3_stmt;

namespace korva::sql {

namespace detail {
class PgStatement;
class StatementWaits;
}

// Steps through the rows of a query one at a time, holding none of them:
// SQLite steps natively; PostgreSQL sends a forward-only statement in
// single-row mode, so rows arrive as they are read. Values read as in a
// DataSet (numbers as doubles, dates as QDateTime - SQLite's ISO date texts
// included, read by a fixed-format parser - texts as QString, nulls invalid).
// Both backends are read off the driver's own handle: SQLite's columns as
// 64-bit integers, doubles and UTF-8 texts, PostgreSQL's text forms parsed
// once (numbers without a detour through QString, a `date` as a QDate, a
// `timestamp` as its wall-clock reading held in UTC: no time-zone look-up per
// row); other types go through the driver.
// While a stream is open its connection runs no other statement: open the
// data a stream needs besides its own rows first. With a follower on the
// database object (FollowedWaits), open() and next() follow their waits and
// throw SqlError::cancelled() when it cancels; a row already read costs a
// clock reading (SQLite) or a look at libpq's buffer (PostgreSQL) more.
class RowStream {
public:
    // The statement and parameters of `query` (copied; its database must
    // outlive the stream).
    explicit RowStream(const Query& query);
    ~RowStream();
    RowStream(const RowStream&) = delete;
    RowStream& operator=(const RowStream&) = delete;

    // Runs the statement (again, from its first row, when already open).
    // Throws SqlError naming the statement when it fails.
    void open();
    void close();
    bool isOpen() const { return q_ != nullptr || pg_ != nullptr; }

    // The result's fields (upper-case names), known after open().
    const QList<FieldDef>& fields() const { return fields_; }
    int indexOf(const QString& name) const;   // -1 when absent

    // Reads the next row into `row` (its storage is reused); false after the
    // last row. Throws SqlError when reading fails.
    bool next(std::vector<QVariant>& row);
    // Rows read since open().
    long long rowsRead() const { return rowsRead_; }

private:
    bool step();
    void readSqliteRow(std::vector<QVariant>& row);
    void readDriverRow(std::vector<QVariant>& row);
    void noteType(int column, const QVariant& v);

    Query query_;
    std::unique_ptr<QSqlQuery> q_;                    // SQLite and other drivers
    std::unique_ptr<detail::StatementWaits> waits_;   // follows the waits
    std::unique_ptr<detail::PgStatement> pg_;         // PostgreSQL: libpq drives the statement
    QList<FieldDef> fields_;
    std::vector<signed char> dateColumn_;   // SQLite text columns: -1 unknown, 0 text, 1 dates
    bool sqlite_ = false;
    sqlite3_stmt* stmt_ = nullptr;   // SQLite: the statement stepped directly
    bool firstRowPending_ = false;   // SQLite: exec() stepped onto the first row
    long long rowsRead_ = 0;
};

} // namespace korva::sql
