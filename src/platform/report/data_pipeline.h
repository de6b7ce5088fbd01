#pragma once

#include <QString>
#include <QVariant>
#include <vector>

namespace korva::sql { class DataSet; }

namespace korva::report {

// The rows a report walks, forward only: the engine starts a walk with
// first(), steps with next(), and looks at the current row and at the one
// after it (for group breaks) - never further, never back, so a pipeline may
// stream its rows from a query without holding them. After the last row the
// current row stays the last one (for summaries). A report walks its
// pipeline once per generation; a child report once per printing of the band
// that holds it, so first() may be called again: a pipeline starts over
// (a query runs again).
class DataPipeline {
public:
    virtual ~DataPipeline() = default;

    // Column of a field by name (without regard to case); -1 when absent.
    // Known before the first row.
    virtual int fieldIndex(const QString& name) const = 0;

    // Starts a walk on the first row; false when there are no rows.
    virtual bool first() = 0;
    // Moves to the next row; false at the end (the current row stays).
    virtual bool next() = 0;
    // Whether a row follows the current one.
    virtual bool hasNext() const = 0;
    // Values of the current row and of the row after it; an invalid QVariant
    // when there is no such row.
    virtual QVariant value(int column) const = 0;
    virtual QVariant nextValue(int column) const = 0;

    // The current row's value of a field. Throws ReportError when the field
    // does not exist.
    QVariant value(const QString& field) const;
    // Throws ReportError naming the field when it does not exist.
    int requireField(const QString& name) const;
};

// A pipeline over an in-memory DataSet (not owned; it must outlive the runs).
class DataSetPipeline : public DataPipeline {
public:
    DataSetPipeline() = default;
    explicit DataSetPipeline(const sql::DataSet* dataSet) : dataSet_(dataSet) {}

    void setDataSet(const sql::DataSet* dataSet) { dataSet_ = dataSet; row_ = -1; }
    const sql::DataSet* dataSet() const { return dataSet_; }

    int fieldIndex(const QString& name) const override;
    bool first() override;
    bool next() override;
    bool hasNext() const override;
    QVariant value(int column) const override;
    QVariant nextValue(int column) const override;
    using DataPipeline::value;

private:
    int rows() const;
    const sql::DataSet* dataSet_ = nullptr;
    int row_ = -1;
};

// A pipeline that reads its rows one by one from a source (a query being
// stepped through, a generator) and keeps two of them: the current one and
// the one after it.
class StreamPipeline : public DataPipeline {
public:
    bool first() override;
    bool next() override;
    bool hasNext() const override { return hasNext_; }
    QVariant value(int column) const override;
    QVariant nextValue(int column) const override;
    using DataPipeline::value;

protected:
    // Starts reading from the first row again (runs the query again).
    virtual void restart() = 0;
    // Reads the next row into `row` (its storage is reused); false at the end.
    virtual bool fetch(std::vector<QVariant>& row) = 0;

private:
    std::vector<QVariant> current_;
    std::vector<QVariant> next_;
    bool hasCurrent_ = false;
    bool hasNext_ = false;
};

} // namespace korva::report
