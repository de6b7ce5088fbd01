#pragma once

#include "data_pipeline.h"

#include <platform/sql/row_stream.h>

namespace korva::report {

// A pipeline that streams the rows of a query: every walk runs the statement
// (from its first row) and reads row by row, two rows held at a time. The
// query's connection runs nothing else while a walk goes on.
class QueryPipeline : public StreamPipeline {
public:
    explicit QueryPipeline(const sql::Query& query) : stream_(query) {}

    // Known once the statement has run (the first walk runs it if needed).
    int fieldIndex(const QString& name) const override;
    // Rows read in the last walk so far.
    long long rowsRead() const { return stream_.rowsRead(); }

protected:
    void restart() override { stream_.open(); }
    bool fetch(std::vector<QVariant>& row) override { return stream_.next(row); }

private:
    mutable sql::RowStream stream_;
};

} // namespace korva::report
