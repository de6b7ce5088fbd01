#include "data_pipeline.h"
#include "report_types.h"

#include <platform/sql/dataset.h>

namespace korva::report {

int DataPipeline::requireField(const QString& name) const
{
    const int c = fieldIndex(name);
    if (c < 0)
        throw ReportError(QStringLiteral("The report's data has no field \"%1\".").arg(name));
    return c;
}

QVariant DataPipeline::value(const QString& field) const
{
    const int c = requireField(field);
    return value(c);
}

QVariant DataPipeline::value(int column) const
{
    if (current_ < 0 || current_ >= rowCount())
        return {};
    return value(current_, column);
}

int DataSetPipeline::rowCount() const
{
    return dataSet_ ? dataSet_->rowCount() : 0;
}

int DataSetPipeline::fieldIndex(const QString& name) const
{
    return dataSet_ ? dataSet_->indexOf(name) : -1;
}

QVariant DataSetPipeline::value(int row, int column) const
{
    if (!dataSet_)
        return {};
    return dataSet_->value(row, column);
}

} // namespace korva::report
