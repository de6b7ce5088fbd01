#pragma once

#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <vector>

namespace korva::data {

// Inserts many rows into one table with multi-row INSERT statements of a
// prepared shape (one round trip per batch). Rows are buffered; flush() (or
// the destructor's caller) sends the rest. Throws korva::sql::SqlError.
class BatchInserter {
public:
    BatchInserter(QSqlDatabase db, QString table, QStringList columns, int rowsPerBatch = 250);

    void add(std::vector<QVariant> row);
    void flush();
    qint64 rowsWritten() const { return written_; }

private:
    void send(int rows);
    QString statementFor(int rows) const;

    QSqlDatabase db_;
    QString table_;
    QStringList columns_;
    int rowsPerBatch_;
    std::vector<QVariant> pending_; // rows × columns values, row-major
    QSqlQuery full_;                // prepared for rowsPerBatch_ rows
    bool fullPrepared_ = false;
    qint64 written_ = 0;
};

} // namespace korva::data
