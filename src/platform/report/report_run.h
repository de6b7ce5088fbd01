#pragma once

#include "report_items.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <vector>

namespace korva::report {

class DataPipeline;
class Group;
class Report;

// The state of one report while the layout walks it: the figures of its
// calculated items, the break values of its groups, the page being made.
// The report definition itself only describes; everything that changes from
// row to row lives here, made anew for every generation (and for every
// printing of a child report). Band handlers receive it read-only.
class ReportRun {
public:
    // `parent`: the run of the report whose band holds this child report.
    ReportRun(Report& report, const ReportRun* parent = nullptr);
    ReportRun(const ReportRun&) = delete;
    ReportRun& operator=(const ReportRun&) = delete;

    Report& report() const { return report_; }
    const ReportRun* parent() const { return parent_; }
    DataPipeline* pipeline() const { return pipeline_; }

    // The current row's value of a field (the row the band being printed
    // belongs to). Throws ReportError when the field does not exist.
    QVariant fieldValue(const QString& field) const;

    // The figure of a calculated item of this report (by name, or the item);
    // throws ReportError when there is no such item.
    // A figure without a value (CalcValue::emptyWhenNoValue, a formula that
    // gives none) reads as 0 here and as nothing from calcFigure.
    double calcValue(const QString& name) const;
    double calcValue(const CalcValue& item) const;
    std::optional<double> calcFigure(const QString& name) const;
    std::optional<double> calcFigure(const CalcValue& item) const;

    // The break value of the current instance of one of this report's groups,
    // and whether the row being printed is its first row.
    QVariant groupValue(const Group& g) const;
    bool atFirstRowOf(const Group& g) const;

    // The absolute page number being made (from 1); a child report shows the
    // page of the band holding it.
    int pageNo() const;
    // The clock of Date/Time system variables (the main report's).
    QDateTime now() const;

    // ---- driven by the layout
    struct Figure {
        const CalcValue* item = nullptr;
        int column = -1;
        int conditionColumn = -1;   // the condition's field; -1: every row counts
        double sum = 0.0;
        double compensation = 0.0;  // the low-order part the sum lost (Neumaier)
        long long count = 0;        // rows counted
        long long values = 0;       // rows that gave a number

        void reset() { sum = 0.0; compensation = 0.0; count = 0; values = 0; }
        void accumulate(const QVariant& v);
        // Sum, average or count; no value for a formula (read through the run).
        std::optional<double> value() const;
    };
    struct GroupState {
        Group* group = nullptr;
        int column = -1;
        QVariant value;
        bool atFirstRow = false;
        bool open = false;      // between its header and its footer
    };
    std::vector<Figure>& figures() { return figures_; }
    std::vector<GroupState>& groups() { return groups_; }
    const std::vector<GroupState>& groups() const { return groups_; }
    void setPageNo(int n) { pageNo_ = n; }

private:
    const Figure* figure(const CalcValue& item) const;
    const GroupState* state(const Group& g) const;

    Report& report_;
    const ReportRun* parent_;
    DataPipeline* pipeline_;
    std::vector<Figure> figures_;
    std::vector<GroupState> groups_;
    int pageNo_ = 0;
};

} // namespace korva::report
