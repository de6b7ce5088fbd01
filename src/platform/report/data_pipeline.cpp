/*
 * Implements two row sources: one walks an in-memory data set by row number, the other keeps a
 * two-row window over a stream. Both need first() before they give any value, and both leave the
 * last row current when next() returns false. Reading by field name goes through requireField,
 * which throws on an unknown name.
 */
#include "data_pipeline.h"
#include "report_types.h"

#include <platform/sql/dataset.h>

#include <utility>

namespace korva::report {

int DataPipeline::requireField(const QString& name) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        throw ReportError(QStringLiteral("Os dados do relatório não têm o campo \"%1\".").arg(name));
    return c;
}

QVariant DataPipeline::value(const QString& field) const
{
    const int c = requireField(field);
    return value(c);
}

int DataSetPipeline::rows() const
{
    return dataSet_ ? dataSet_->rowCount() : 0;
}

int DataSetPipeline::fieldIndex(const QString& name) const
{
    return dataSet_ ? dataSet_->indexOf(name) : -1;
}

bool DataSetPipeline::first()
{
    // Row -1 means there is no current row, so next() and value() give nothing on an empty set.
    row_ = rows() > 0 ? 0 : -1;
    return row_ == 0;
}

bool DataSetPipeline::next()
{
    if (row_ < 0 || row_ + 1 >= rows())
        return false;
    ++row_;
    return true;
}

bool DataSetPipeline::hasNext() const
{
    return row_ >= 0 && row_ + 1 < rows();
}

QVariant DataSetPipeline::value(int column) const
{
    if (row_ < 0 || row_ >= rows())
        return {};
    return dataSet_->value(row_, column);
}

QVariant DataSetPipeline::nextValue(int column) const
{
    if (!hasNext())
        return {};
    return dataSet_->value(row_ + 1, column);
}

bool StreamPipeline::first()
{
    restart();
    hasCurrent_ = fetch(current_);
    hasNext_ = hasCurrent_ && fetch(next_);
    return hasCurrent_;
}

bool StreamPipeline::next()
{
    if (!hasNext_)
        return false;
    // Swapping makes the look-ahead row current without copying its values and hands the old row's
    // storage to fetch() for reuse.
    std::swap(current_, next_);
    hasNext_ = fetch(next_);
    return true;
}

QVariant StreamPipeline::value(int column) const
{
    if (!hasCurrent_ || column < 0 || column >= int(current_.size()))
        return {};
    return current_[size_t(column)];
}

QVariant StreamPipeline::nextValue(int column) const
{
    if (!hasNext_ || column < 0 || column >= int(next_.size()))
        return {};
    return next_[size_t(column)];
}

} // namespace korva::report
