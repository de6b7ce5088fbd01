/*
 * Gathers rows and writes them with multi-row INSERT statements, to spare a round trip per row.
 * add() queues values in one flat list and sends a batch as soon as it is full; flush() sends the
 * remainder, so it belongs after the last add(). Both go through send(), which binds, executes and
 * then drops what was written.
 */
#include "batch_inserter.h"

#include <platform/sql/sql_error.h>

#include <QSqlError>

namespace korva::data {

// full_ is built from the member db_, since the parameter has been moved from by then; db_ must
// therefore be declared before full_.
BatchInserter::BatchInserter(QSqlDatabase db, QString table, QStringList columns, int rowsPerBatch)
    : db_(std::move(db)), table_(std::move(table)), columns_(std::move(columns)), rowsPerBatch_(rowsPerBatch), full_(db_)
{
    pending_.reserve(size_t(rowsPerBatch_) * size_t(columns_.size()));
}

// Two rows of three columns end in "(?,?,?),(?,?,?)". Only values are bound: table and column
// names enter the text as they stand.
QString BatchInserter::statementFor(int rows) const
{
    QString marks = QStringLiteral("(");
    for (qsizetype c = 0; c < columns_.size(); ++c)
        marks += c ? QStringLiteral(",?") : QStringLiteral("?");
    marks += QLatin1Char(')');
    QString sql = QStringLiteral("INSERT INTO %1 (%2) VALUES ").arg(table_, columns_.join(QLatin1Char(',')));
    sql.reserve(sql.size() + rows * (marks.size() + 1));
    for (int r = 0; r < rows; ++r) {
        if (r)
            sql += QLatin1Char(',');
        sql += marks;
    }
    return sql;
}

void BatchInserter::add(std::vector<QVariant> row)
{
    // Checked before anything is queued, so pending_ holds whole rows only. The divisions and
    // offsets below depend on that.
    if (qsizetype(row.size()) != columns_.size())
        throw sql::SqlError(QStringLiteral("%1: linha com %2 valores para %3 colunas").arg(table_).arg(row.size()).arg(columns_.size()));
    for (QVariant& v : row)
        pending_.push_back(std::move(v));
    if (qsizetype(pending_.size()) >= rowsPerBatch_ * columns_.size())
        send(rowsPerBatch_);
}

void BatchInserter::flush()
{
    if (!pending_.empty())
        send(int(pending_.size() / size_t(columns_.size())));
}

void BatchInserter::send(int rows)
{
    QSqlQuery partial(db_);
    QSqlQuery* q = &full_;
    // The full-size statement is prepared once and reused. Another row count needs different text,
    // so it gets a statement of its own: 7 rows in batches of 3 make two full sends and one
    // partial send of 1.
    if (rows == rowsPerBatch_) {
        if (!fullPrepared_) {
            if (!full_.prepare(statementFor(rows)))
                throw sql::SqlError::from(table_, full_.lastError());
            fullPrepared_ = true;
        }
    } else {
        if (!partial.prepare(statementFor(rows)))
            throw sql::SqlError::from(table_, partial.lastError());
        q = &partial;
    }
    // Markers are numbered across rows: with 3 columns, the last value of the second row is at
    // index 5.
    for (int i = 0; i < rows * int(columns_.size()); ++i)
        q->bindValue(i, pending_[size_t(i)]);
    if (!q->exec())
        throw sql::SqlError::from(QStringLiteral("Falha ao gravar em %1").arg(table_), q->lastError());
    // Reached only after a successful exec, so a failed batch stays queued and is not counted in
    // written_.
    pending_.erase(pending_.begin(), pending_.begin() + rows * columns_.size());
    written_ += rows;
}

} // namespace korva::data
