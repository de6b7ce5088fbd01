/*
 * Runs a copy of a query and hands out its rows one at a time into a vector the caller reuses.
 * open() picks one of three ways to read: PgStatement for a libpq connection, direct stepping of
 * the sqlite3 statement, or QSqlQuery::next() when there is no such handle. next() fetches a row
 * and, off the PostgreSQL path, converts it, learning missing column types from the values as they
 * pass. The end of the rows and a read failure both close the stream; the fields and the row count
 * stay readable afterwards.
 */
#include "row_stream.h"

#include "driver_values.h"
#include "pg_statement.h"
#include "sql_error.h"
#include "statement_waits.h"

#include <QSqlError>
#include <QSqlField>
#include <QSqlQuery>
#include <QSqlRecord>

#include <sqlite3.h>

namespace korva::sql {

using detail::fieldTypeOf;
using detail::firstLine;
using detail::looksIsoDateTime;
using detail::readIsoDateTime;
using detail::wallClock;


RowStream::RowStream(const Query& query) : query_(query) {}

RowStream::~RowStream()
{
    close();
}

void RowStream::close()
{
    // The pointer belongs to the statement inside q_, so it is dropped before q_ finishes and goes
    // away. Calling close() on a closed stream does nothing more.
    stmt_ = nullptr;
    firstRowPending_ = false;
    // The statement goes before the waits it uses.
    pg_.reset();
    if (q_)
        q_->finish();
    q_.reset();
    waits_.reset();
}

void RowStream::open()
{
    close();
    query_.database().checkNotInWait(
        QStringLiteral("Erro ao executar a instrução \"%1\"").arg(firstLine(query_.text())));
    QSqlDatabase db = query_.database().connection();
    sqlite_ = backendOf(db) == Backend::SQLite;
    rowsRead_ = 0;
    // Kept while the stream is open; a failed open gives the connection back as it was.
    auto waits = std::make_unique<detail::StatementWaits>(query_.database(), db, firstLine(query_.text()));
    if (pg_conn* conn = detail::pgConnectionOf(db)) {
        // The statement runs and its first row comes in, followed; the next
        // rows come as the server makes them.
        auto statement = std::make_unique<detail::PgStatement>(conn, *waits, firstLine(query_.text()));
        query_.start(*statement);
        fields_ = statement->fields();
        // Moving the unique_ptr does not move the object, so the reference the statement took to
        // *waits stays good. The members are set only after all that can throw has passed, so a
        // failed open leaves isOpen() false.
        waits_ = std::move(waits);
        pg_ = std::move(statement);
        return;
    }
    auto q = std::make_unique<QSqlQuery>(db);
    // Forward only: SQLite steps through the statement.
    q->setForwardOnly(true);
    q->setNumericalPrecisionPolicy(QSql::LowPrecisionDouble);
    query_.prepararEExecutar(*q, *waits);
    const QSqlRecord rec = q->record();
    fields_.clear();
    for (int i = 0; i < rec.count(); ++i) {
        const QSqlField f = rec.field(i);
        fields_.append(FieldDef{f.name().toUpper(), fieldTypeOf(f.metaType()), f.name()});
    }
    // One entry per column, set back to -1 at each open, so a second run judges its date columns
    // afresh.
    dateColumn_.assign(size_t(rec.count()), -1);
    if (sqlite_) {
        // exec() has stepped onto the first row (if there is one): the rest
        // are stepped here, reading the columns straight off the statement.
        stmt_ = detail::sqliteStatementOf(*q);
        // A statement is busy when it has been stepped and has not reached its end, so busy right
        // after exec() means a row is waiting. Without this flag the first step() would skip that
        // row.
        firstRowPending_ = stmt_ && sqlite3_stmt_busy(stmt_);
    }
    q_ = std::move(q);
    waits_ = std::move(waits);
}

int RowStream::indexOf(const QString& name) const
{
    // With two columns of the same name the first one is found.
    for (int i = 0; i < fields_.size(); ++i) {
        if (fields_[i].name.compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Moves to the next row without reading its columns. With three rows, exec() has reached the
// first, so the first call only clears firstRowPending_, the next two step, and the fourth gets
// SQLITE_DONE and closes.
bool RowStream::step()
{
    if (stmt_) {
        if (firstRowPending_) {
            firstRowPending_ = false;
            return true;
        }
        // This must be caught before stepping: sqlite3_step() on a finished statement would start
        // it over and run it a second time.
        if (!sqlite3_stmt_busy(stmt_) && rowsRead_ == 0) {
            close();   // no row at all: exec() found the end already
            return false;
        }
        waits_->beforeRow();
        const int rc = sqlite3_step(stmt_);
        waits_->afterRow();
        if (rc == SQLITE_ROW)
            return true;
        if (rc == SQLITE_DONE) {
            close();
            return false;
        }
        // The message and the cancelled state are taken before close(), which finishes the
        // statement and destroys waits_.
        const QString text = QString::fromUtf8(sqlite3_errmsg(sqlite3_db_handle(stmt_)));
        const QSqlError e(text, text, QSqlError::StatementError, QString::number(rc));
        const bool cancelled = waits_->cancelled();
        close();
        if (cancelled)
            throw SqlError::cancelled(firstLine(query_.text()));
        throw SqlError::from(QStringLiteral("Erro ao ler o resultado de \"%1\"").arg(firstLine(query_.text())), e);
    }
    bool more = false;
    waits_->beforeRow();
    more = q_->next();
    waits_->afterRow();
    if (!more) {
        if (q_->lastError().isValid()) {
            // Copied, because close() destroys q_ and its error with it.
            const QSqlError e = q_->lastError();
            const bool cancelled = waits_->cancelled();
            close();
            if (cancelled)
                throw SqlError::cancelled(firstLine(query_.text()));
            throw SqlError::from(QStringLiteral("Erro ao ler o resultado de \"%1\"").arg(firstLine(query_.text())), e);
        }
        close();
        return false;
    }
    return true;
}

bool RowStream::next(std::vector<QVariant>& row)
{
    if (!isOpen())
        return false;
    // The flag is tested first so that the message is built only when needed, not for each row.
    if (query_.database().inFollowedWait())
        query_.database().checkNotInWait(
            QStringLiteral("Erro ao ler o resultado de \"%1\"").arg(firstLine(query_.text())));
    if (pg_) {
        bool more = false;
        try {
            more = pg_->next(row);
        } catch (...) {
            // The stream ends with the failure: later calls to next() return false until open()
            // runs again.
            close();
            throw;
        }
        if (!more) {
            close();
            return false;
        }
        ++rowsRead_;
        return true;
    }
    if (!step())
        return false;
    row.resize(size_t(fields_.size()));
    if (stmt_)
        readSqliteRow(row);
    else
        readDriverRow(row);
    ++rowsRead_;
    return true;
}

// Fills in only a type still Unknown, from the column's first non-null value. So a type in
// fields() may still change after open(), while rows are being read.
void RowStream::noteType(int column, const QVariant& v)
{
    if (!v.isNull() && fields_[column].type == FieldType::Unknown)
        fields_[column].type = fieldTypeOf(v.metaType());
}

void RowStream::readSqliteRow(std::vector<QVariant>& row)
{
    const int cols = int(fields_.size());
    for (int i = 0; i < cols; ++i) {
        QVariant& v = row[size_t(i)];
        // The type is that of this row's value, not of the column; SQLite may keep different types
        // in one column.
        switch (sqlite3_column_type(stmt_, i)) {
        case SQLITE_INTEGER:
            // Whole numbers up to 2^53 are exact as doubles; larger ones may be rounded.
            v = QVariant(double(sqlite3_column_int64(stmt_, i)));
            break;
        case SQLITE_FLOAT:
            v = QVariant(sqlite3_column_double(stmt_, i));
            break;
        case SQLITE_NULL:
            v = QVariant();
            continue;
        case SQLITE_BLOB: {
            const void* p = sqlite3_column_blob(stmt_, i);
            v = QVariant(QByteArray(static_cast<const char*>(p), sqlite3_column_bytes(stmt_, i)));
            break;
        }
        default: {   // SQLITE_TEXT
            const char* p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
            // Asked after sqlite3_column_text(), so that it counts the bytes of the UTF-8 form.
            const int n = sqlite3_column_bytes(stmt_, i);
            // SQLite keeps dates as ISO texts: a column whose first value is
            // one is a date column, read by a fixed-format parser.
            signed char& kind = dateColumn_[size_t(i)];
            if (kind < 0) {
                kind = looksIsoDateTime(p, n) ? 1 : 0;
                if (kind == 1)
                    fields_[i].type = FieldType::DateTime;
            }
            QDate date;
            QTime time;
            // A value in a date column that does not parse is kept as text, so one odd entry is
            // not lost. Query::open() differs: there such a value makes the whole column text.
            if (kind == 1 && readIsoDateTime(p, n, false, &date, &time))
                v = QVariant(wallClock(date, time));
            else
                v = QVariant(QString::fromUtf8(p, n));
            continue;
        }
        }
        noteType(i, v);
    }
}

void RowStream::readDriverRow(std::vector<QVariant>& row)
{
    const int cols = int(fields_.size());
    for (int i = 0; i < cols; ++i) {
        QVariant v = DataSet::normalise(q_->value(i));
        // Date texts are recognised for SQLite only; values from other drivers, and nulls, go to
        // noteType(), which passes over nulls.
        if (sqlite_ && v.typeId() == QMetaType::QString) {
            signed char& kind = dateColumn_[size_t(i)];
            const QString s = v.toString();
            if (kind < 0) {
                kind = looksIsoDateTime(s) ? 1 : 0;
                if (kind == 1)
                    fields_[i].type = FieldType::DateTime;
            }
            if (kind == 1) {
                const QDateTime dt = DataSet::parseIsoDateTime(s);
                if (dt.isValid())
                    v = dt;
            }
        } else {
            noteType(i, v);
        }
        row[size_t(i)] = std::move(v);
    }
}

} // namespace korva::sql
