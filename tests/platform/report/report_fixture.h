#pragma once

#include <platform/report/recording_renderer.h>
#include <platform/report/report.h>
#include <platform/sql/dataset.h>

#include <QLocale>
#include <QStringList>
#include <QVariant>
#include <vector>

namespace korva::report::test {

// A data set from field names and rows of values.
inline sql::DataSet makeDataSet(const QStringList& fields, const std::vector<std::vector<QVariant>>& rows)
{
    sql::DataSet ds;
    for (const QString& f : fields)
        ds.addField(f);
    for (const auto& r : rows)
        ds.appendRow(r);
    return ds;
}

inline ReportFont font(double pt, bool bold = false, bool italic = false)
{
    ReportFont f;
    f.family = QStringLiteral("Arial");
    f.pointSize = pt;
    f.bold = bold;
    f.italic = italic;
    return f;
}

// A report on A4 portrait with 10 mm margins and a fixed clock and locale.
inline void setUpReport(Report& r)
{
    r.pageSetup().setPaperSize(PageSetup::kPaperA4);
    r.pageSetup().setMargins(10.0);
    r.setLocale(QLocale(QStringLiteral("pt_BR")));
    r.setClock([] { return QDateTime(QDate(2026, 3, 7), QTime(14, 5, 9)); });
}

inline RecordingRenderer record(Report& r)
{
    RecordingRenderer rec;
    renderReport(r, rec);
    return rec;
}

inline QStringList textsOf(const RecordingRenderer& rec, int page)
{
    QStringList out;
    for (const auto& t : rec.texts(page))
        out << t.text.text;
    return out;
}

} // namespace korva::report::test
