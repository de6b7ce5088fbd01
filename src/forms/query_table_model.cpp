/*
 * Holds the rows of one query and serves them to a grid as text. Opening and closing replace the
 * whole data set inside a model reset, so attached views read everything anew.
 */
#include "query_table_model.h"

namespace korva::forms {

QueryTableModel::QueryTableModel(sql::Database& db, QObject* parent) : QAbstractTableModel(parent), query_(db) {}

void QueryTableModel::open()
{
    beginResetModel();
    active_ = false;
    // The old rows go before the query runs, so a failed run leaves an empty grid.
    data_ = sql::DataSet();
    try {
        data_ = query_.open();
        active_ = true;
    } catch (...) {
        // The reset must be ended before the error travels on, or attached views would stay in the
        // middle of it.
        endResetModel();
        throw;
    }
    endResetModel();
}

void QueryTableModel::close()
{
    beginResetModel();
    active_ = false;
    data_ = sql::DataSet();
    endResetModel();
}

QString QueryTableModel::fieldName(int column) const
{
    return column >= 0 && column < data_.fieldCount() ? data_.field(column).name : QString();
}

int QueryTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : data_.rowCount();
}

int QueryTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : data_.fieldCount();
}

QVariant QueryTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || role != Qt::DisplayRole)
        return {};
    return sql::DataSet::toText(data_.value(index.row(), index.column()));
}

QVariant QueryTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < data_.fieldCount() ? data_.field(section).displayName : QVariant();
    // Row headers count from 1.
    return section + 1;
}

} // namespace korva::forms
