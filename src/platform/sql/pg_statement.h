#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QVariant>

#include <vector>

#include "dataset.h"
#include "driver_values.h"

struct pg_conn;
struct pg_result;

namespace korva::sql::detail {

class StatementWaits;

// One statement on a PostgreSQL connection, driven with libpq's asynchronous
// calls on the connection Qt's driver opened (its handle), on the thread that
// opened it: sent with its parameters bound (PQsendQueryParams: the extended
// protocol, every value apart from the text), its rows taken one at a time as
// the server sends them (single-row mode), every wait for the server in
// StatementWaits::awaitServer() (followed, held to the statement timeout).
// No QSqlQuery is active on the connection meanwhile; the connection must be
// idle when the statement starts (a RowStream still open on it is not).
//
// A statement not read to its end when it is closed or destroyed is
// cancelled on the server and its remaining results are read and dropped,
// so the connection is idle again for whatever comes next (the driver's own
// statements included).
//
// Errors are SqlError: "<what>: <server's message>(SQLSTATE)" naming the
// statement's first line; a statement its follower cancelled is
// SqlError::cancelled(); one that passed the statement timeout (the client's
// watch, or the server's own statement_timeout) says statementTimeoutMessage().
class PgStatement {
public:
    PgStatement(pg_conn* connection, StatementWaits& waits, const QString& firstLine);
    ~PgStatement();
    PgStatement(const PgStatement&) = delete;
    PgStatement& operator=(const PgStatement&) = delete;

    // Sends `text` ("$1" markers) with `params` and waits for the first row
    // (or the end of a statement without rows): the result's fields are then
    // known. Throws SqlError.
    void start(const QString& text, const std::vector<QVariant>& params);

    // The result's fields (upper-case names, the server's spelling as the
    // display name) and how each column is read.
    const QList<FieldDef>& fields() const { return fields_; }
    const std::vector<PgKind>& kinds() const { return kinds_; }

    // The next row, read into `row` (resized to the fields); false after the
    // last one. Throws SqlError ("Erro ao ler o resultado de ...").
    bool next(std::vector<QVariant>& row);
    // Rows a statement without a result changed (PQcmdTuples), after its end.
    int rowsAffected() const { return rowsAffected_; }
    bool atEnd() const { return done_; }

    // Ends the statement now: cancelled when it has not reached its end,
    // its results dropped. Never throws.
    void close() noexcept;

private:
    // The next result from libpq, waited for; null at the end.
    pg_result* nextResult();
    void describe(const pg_result* result);
    void finishWith(pg_result* result);
    [[noreturn]] void fail(const QString& what, pg_result* result);

    pg_conn* conn_;
    StatementWaits& waits_;
    QString firstLine_;
    QList<FieldDef> fields_;
    std::vector<PgKind> kinds_;
    pg_result* pending_ = nullptr;   // a row taken in but not yet given
    bool sent_ = false;
    bool done_ = false;   // the last result was read: the connection is idle
    int rowsAffected_ = 0;
};

// A value as PostgreSQL's text form of a parameter (`binary`: the bytes as they
// are, for a QByteArray); null (`isNull`) for a null value.
QByteArray pgParameterText(const QVariant& value, bool* isNull, bool* binary);

} // namespace korva::sql::detail
