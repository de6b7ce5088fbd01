#pragma once

#include <platform/sql/dataset.h>
#include <platform/sql/query.h>

#include <QAbstractTableModel>

namespace korva::forms {

// A query shown in a grid: the statement (a list of lines with named
// parameters) and, while open, its rows. Columns are the data set's fields in
// order, titled by their display names.
class QueryTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit QueryTableModel(sql::Database& db, QObject* parent = nullptr);

    sql::Query& query() { return query_; }
    const sql::DataSet& dataSet() const { return data_; }
    bool isActive() const { return active_; }

    // Runs the statement and shows its rows; on failure the model stays
    // closed and the error propagates.
    void open();
    // Empties the grid; the statement stays.
    void close();

    // The field name of a column (empty when out of range).
    QString fieldName(int column) const;

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

private:
    sql::Query query_;
    sql::DataSet data_;
    bool active_ = false;
};

} // namespace korva::forms
