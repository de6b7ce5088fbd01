/*
 * Feeds a Qt table view from a result set held in memory. Cells are read from ds_ on demand and
 * formatted by displayText, so nothing is cached beside the data set, and setDataSet swaps the
 * whole of it at once.
 */
#include "dataset_table_model.h"

#include <QDateTime>

namespace korva::lookup {

DataSetTableModel::DataSetTableModel(QObject* parent) : QAbstractTableModel(parent) {}

void DataSetTableModel::setDataSet(sql::DataSet dataSet)
{
    // Rows and columns may both change, so the swap is a full reset. Views lose their current
    // index with it, and the caller has to set one again.
    beginResetModel();
    ds_ = std::move(dataSet);
    endResetModel();
}

int DataSetTableModel::rowCount(const QModelIndex& parent) const
{
    // A valid parent is a cell, and the cells of a table have no children.
    return parent.isValid() ? 0 : ds_.rowCount();
}

int DataSetTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : ds_.fieldCount();
}

QString DataSetTableModel::displayText(const QVariant& value)
{
    if (value.isNull() || !value.isValid())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // Midnight counts as "no time of day": 14:30 on 5 March 2024 prints "05/03/2024 14:30:00",
        // 00:00 prints just "05/03/2024".
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss"));
    }
    case QMetaType::Double: {
        QLocale l;
        l.setNumberOptions(QLocale::OmitGroupSeparator);
        // Fifteen significant digits hide binary rounding: 0.1 + 0.2 prints as 0.3 in the local
        // notation. Values from 1e15 up switch to exponent form.
        return l.toString(value.toDouble(), 'g', 15);
    }
    default:
        return sql::DataSet::toText(value);
    }
}

QVariant DataSetTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= ds_.rowCount() || index.column() >= ds_.fieldCount())
        return {};
    const QVariant v = ds_.value(index.row(), index.column());
    if (role == Qt::DisplayRole)
        return displayText(v);
    if (role == Qt::TextAlignmentRole && v.typeId() == QMetaType::Double)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

QVariant DataSetTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal)
        return section < ds_.fieldCount() ? QVariant(ds_.field(section).displayName) : QVariant();
    return QVariant();
}

} // namespace korva::lookup
