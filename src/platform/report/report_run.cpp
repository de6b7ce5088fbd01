/*
 * Serves what a band asks while its report is walked: field values, calculated figures, group
 * break values, the page number and the clock. The walker fills the figures and groups and calls
 * accumulate() as it moves through the rows; the readers here find an entry by searching for the
 * address of its item or group. Page number and clock are read from the outermost run, reached
 * through the parent links.
 */
#include "report_run.h"

#include "data_pipeline.h"
#include "group.h"
#include "report.h"

#include <cmath>

namespace korva::report {

ReportRun::ReportRun(Report& report, const ReportRun* parent)
    : report_(report), parent_(parent), pipeline_(report.pipeline())
{
}

QVariant ReportRun::fieldValue(const QString& field) const
{
    if (!pipeline_)
        throw ReportError(QStringLiteral("O relatório não tem dados: não é possível ler o campo \"%1\".").arg(field));
    return pipeline_->value(field);
}

const ReportRun::Figure* ReportRun::figure(const CalcValue& item) const
{
    for (const Figure& f : figures_) {
        if (f.item == &item)
            return &f;
    }
    return nullptr;
}

// Membership is checked before the kind, so a formula of another report throws too. A formula is
// worked out again at each read, with this run as its argument, so it sees the other figures as
// they stand at that row.
std::optional<double> ReportRun::calcFigure(const CalcValue& item) const
{
    const Figure* f = figure(item);
    if (!f)
        throw ReportError(QStringLiteral("O valor calculado \"%1\" não pertence a este relatório.").arg(item.name()));
    if (item.calcKind() == CalcKind::Formula)
        return item.formula() ? item.formula()(*this) : std::nullopt;
    return f->value();
}

// When two items share a name, the first one collected answers.
std::optional<double> ReportRun::calcFigure(const QString& name) const
{
    for (const Figure& f : figures_) {
        if (f.item->name() == name)
            return calcFigure(*f.item);
    }
    throw ReportError(QStringLiteral("O relatório não tem o valor calculado \"%1\".").arg(name));
}

double ReportRun::calcValue(const CalcValue& item) const
{
    return calcFigure(item).value_or(0.0);
}

double ReportRun::calcValue(const QString& name) const
{
    return calcFigure(name).value_or(0.0);
}

const ReportRun::GroupState* ReportRun::state(const Group& g) const
{
    for (const GroupState& s : groups_) {
        if (s.group == &g)
            return &s;
    }
    return nullptr;
}

QVariant ReportRun::groupValue(const Group& g) const
{
    const GroupState* s = state(g);
    return s ? s->value : QVariant();
}

bool ReportRun::atFirstRowOf(const Group& g) const
{
    const GroupState* s = state(g);
    return s && s->atFirstRow;
}

int ReportRun::pageNo() const
{
    const ReportRun* r = this;
    while (r->parent_)
        r = r->parent_;
    return r->pageNo_;
}

QDateTime ReportRun::now() const
{
    const ReportRun* r = this;
    while (r->parent_)
        r = r->parent_;
    return r->report_.now();
}

void ReportRun::Figure::accumulate(const QVariant& v)
{
    const CalcKind kind = item->calcKind();
    if (v.isNull() || !v.isValid()) {
        // With nullAsZero a null also enlarges an average's divisor: 10, null, 20 gives 30 / 3 =
        // 10 instead of 30 / 2 = 15. `values` stays as it was, so emptyWhenNoValue still sees that
        // no number came.
        if (kind == CalcKind::Count || item->nullAsZero())
            ++count;
        return;
    }
    bool ok = true;
    double d = 0.0;
    if (v.typeId() == QMetaType::QString)
        d = v.toString().trimmed().toDouble(&ok);
    else
        d = v.toDouble(&ok);
    if (!ok) {
        if (kind == CalcKind::Count)
            ++count;
        return;
    }
    // Neumaier's summation: what each addition rounds away is kept apart and
    // added back at the end.
    const double t = sum + d;
    // The difference starts from the larger operand, because the smaller one loses digits: with
    // sum 1e16 and d 1, t stays 1e16 and (sum - t) + d recovers the 1.
    if (std::fabs(sum) >= std::fabs(d))
        compensation += (sum - t) + d;
    else
        compensation += (d - t) + sum;
    sum = t;
    ++count;
    ++values;
}

std::optional<double> ReportRun::Figure::value() const
{
    const bool none = item->emptyWhenNoValue() && values == 0;
    switch (item->calcKind()) {
    case CalcKind::Sum:
        if (none)
            return std::nullopt;
        return sum + compensation;
    case CalcKind::Average:
        if (none)
            return std::nullopt;
        return count ? (sum + compensation) / double(count) : 0.0;
    case CalcKind::Count:
        return double(count);
    case CalcKind::Formula:
        return std::nullopt;
    }
    return 0.0;
}

} // namespace korva::report
