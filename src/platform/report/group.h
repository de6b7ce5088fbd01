#pragma once

#include "band.h"

#include <QString>
#include <memory>

namespace korva::report {

class Report;

// Rows with the same value of the break field (consecutive rows) form one
// instance of the group: its header prints before the first row, its footer
// after the last. Groups nest in the order they were added (the first added
// is the outermost).
class Group {
public:
    Group(Report* report, QString breakField);

    Report* report() const { return report_; }
    const QString& breakField() const { return breakField_; }
    void setBreakField(const QString& f) { breakField_ = f; }
    QString name() const { return name_; }
    void setName(const QString& n) { name_ = n; }

    Band& header() { return header_; }
    Band& footer() { return footer_; }
    const Band& header() const { return header_; }
    const Band& footer() const { return footer_; }

    // A group instance that does not fit in the rest of the page starts on the
    // next page (unless it is taller than a whole page, when it is split).
    bool keepTogether() const { return keepTogether_; }
    void setKeepTogether(bool k) { keepTogether_ = k; }

    // The header prints again at the top of every further page the group runs
    // onto, below the page header (main reports).
    bool reprintHeaderOnNewPage() const { return reprintHeader_; }
    void setReprintHeaderOnNewPage(bool r) { reprintHeader_ = r; }

    // The break value of the current instance and whether a row is its first
    // one belong to the run (ReportRun::groupValue, ReportRun::atFirstRowOf).

private:
    Report* report_;
    QString breakField_;
    QString name_;
    Band header_;
    Band footer_;
    bool keepTogether_ = false;
    bool reprintHeader_ = false;
};

} // namespace korva::report
