#include "report_items.h"

#include "band.h"
#include "display_format.h"
#include "group.h"
#include "item_container.h"
#include "report.h"

namespace korva::report {

Band* ReportItem::band() const
{
    return parent_ ? parent_->owningBand() : nullptr;
}

Report* ReportItem::report() const
{
    Band* b = band();
    return b ? b->report() : nullptr;
}

QString DBText::currentText() const
{
    const Report* r = report();
    if (!r || !r->pipeline())
        return {};
    if (firstRowOf_ && !firstRowOf_->atFirstRow())
        return {};
    const QVariant v = r->pipeline()->value(field_);
    if (blankWhenZero_ && isZeroOrNull(v))
        return {};
    return formatDisplay(v, format_, r->locale());
}

void CalcValue::accumulate(const QVariant& v)
{
    if (v.isNull() || !v.isValid()) {
        if (calcKind_ == CalcKind::Count || nullAsZero_)
            ++count_;
        return;
    }
    bool ok = true;
    double d = 0.0;
    if (v.typeId() == QMetaType::QString)
        d = v.toString().trimmed().toDouble(&ok);
    else
        d = v.toDouble(&ok);
    if (!ok) {
        if (calcKind_ == CalcKind::Count)
            ++count_;
        return;
    }
    sum_ += d;
    ++count_;
}

double CalcValue::value() const
{
    switch (calcKind_) {
    case CalcKind::Sum:
        return sum_;
    case CalcKind::Average:
        return count_ ? sum_ / double(count_) : 0.0;
    case CalcKind::Count:
        return double(count_);
    }
    return 0.0;
}

QString CalcValue::currentText() const
{
    const double v = value();
    if (blankWhenZero_ && v == 0.0)
        return {};
    const Report* r = report();
    return formatDisplay(v, format_, r ? r->locale() : QLocale());
}

QString SystemVariable::currentText() const
{
    const Report* r = report();
    if (!r)
        return {};
    Report* main = const_cast<Report*>(r)->mainReport();
    const QDateTime now = main->now();
    switch (varKind_) {
    case SystemVariableKind::Date:
        return r->locale().toString(now.date(), shortDateFormat(r->locale()));
    case SystemVariableKind::Time:
        return now.time().toString(QStringLiteral("HH:mm"));
    case SystemVariableKind::DateTime:
        return r->locale().toString(now.date(), shortDateFormat(r->locale())) + QLatin1Char(' ')
            + now.time().toString(QStringLiteral("HH:mm"));
    case SystemVariableKind::PageNumber:
        return QString::number(main->absolutePageNo());
    case SystemVariableKind::PageCaption:
        return main->pageCaption() + QLatin1Char(' ') + QString::number(main->absolutePageNo());
    }
    return {};
}

} // namespace korva::report
