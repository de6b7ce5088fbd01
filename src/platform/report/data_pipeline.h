#pragma once

#include <QString>
#include <QVariant>

namespace korva::sql { class DataSet; }

namespace korva::report {

// The rows a report walks, first to last. The engine moves the cursor while a
// report runs; band handlers read the current row through value().
// Implementations give random access by row so the engine can look ahead for
// group breaks without copying rows.
class DataPipeline {
public:
    virtual ~DataPipeline() = default;

    virtual int rowCount() const = 0;
    // Column of a field by name (without regard to case); -1 when absent.
    virtual int fieldIndex(const QString& name) const = 0;
    virtual QVariant value(int row, int column) const = 0;

    bool isEmpty() const { return rowCount() == 0; }

    // ---- cursor (moved by the engine)
    int currentRow() const { return current_; }
    void setCurrentRow(int row) { current_ = row; }
    // The current row's value of a field; an invalid QVariant when there is no
    // current row. Throws ReportError when the field does not exist.
    QVariant value(const QString& field) const;
    QVariant value(int column) const;
    // Throws ReportError naming the field when it does not exist.
    int requireField(const QString& name) const;

private:
    int current_ = 0;
};

// A pipeline over an in-memory DataSet (not owned; it must outlive the runs).
class DataSetPipeline : public DataPipeline {
public:
    DataSetPipeline() = default;
    explicit DataSetPipeline(const sql::DataSet* dataSet) : dataSet_(dataSet) {}

    void setDataSet(const sql::DataSet* dataSet) { dataSet_ = dataSet; }
    const sql::DataSet* dataSet() const { return dataSet_; }

    int rowCount() const override;
    int fieldIndex(const QString& name) const override;
    QVariant value(int row, int column) const override;
    using DataPipeline::value;

private:
    const sql::DataSet* dataSet_ = nullptr;
};

} // namespace korva::report
