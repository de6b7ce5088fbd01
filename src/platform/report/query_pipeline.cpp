#include "query_pipeline.h"

namespace korva::report {

int QueryPipeline::fieldIndex(const QString& name) const
{
    if (!stream_.isOpen() && stream_.fields().isEmpty()) {
        // Asked before any walk: run the statement for its fields only.
        stream_.open();
        stream_.close();
    }
    return stream_.indexOf(name);
}

} // namespace korva::report
