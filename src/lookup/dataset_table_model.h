#pragma once

#include <platform/sql/dataset.h>

#include <QAbstractTableModel>
#include <QLocale>

namespace korva::lookup {

// A read-only grid model over rows held in memory: one column per field, the
// field's display name as title. Numbers print as the database gave them
// (whole numbers without decimals), dates in "dd/mm/yyyy" (with a time of
// day when there is one), nulls empty; numbers are right-aligned.
class DataSetTableModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DataSetTableModel(QObject* parent = nullptr);

    // Replaces the rows shown (an empty data set: a closed query, no columns).
    void setDataSet(sql::DataSet dataSet);
    const sql::DataSet& dataSet() const { return ds_; }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

    // The text a cell shows.
    static QString displayText(const QVariant& value);

private:
    sql::DataSet ds_;
};

} // namespace korva::lookup
