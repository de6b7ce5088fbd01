#pragma once

// Internal to the engine: lays out one band as it prints now.

#include "block.h"
#include "text_metrics.h"

#include <QHash>
#include <QString>

namespace korva::report {
class Band;
class DataPipeline;
class ReportRun;
}

namespace korva::report::layout {

// Run-wide helpers shared by every report and band of one generation.
class Context {
public:
    TextMetrics metrics;
    // Column of a field in a pipeline, cached; throws ReportError when absent.
    int column(const DataPipeline* p, const QString& field);
    // The same, cached for an item (the field is checked on every call).
    int column(const DataPipeline* p, const void* item, const QString& field);

private:
    struct ItemColumn {
        const DataPipeline* pipeline = nullptr;
        QString field;
        int column = -1;
    };
    QHash<const DataPipeline*, QHash<QString, int>> columns_;
    QHash<const void*, ItemColumn> itemColumns_;
};

// Lays out `band` of the report that `run` walks, as it prints now (runs its
// before-print handler first). Returns false when the band is hidden.
bool renderBand(Band& band, ReportRun& run, Context& ctx, Block& out);

} // namespace korva::report::layout
