#pragma once

#include "band.h"

#include <QString>
#include <QVariant>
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

    // The break value of the current instance (valid while the report runs).
    QVariant currentValue() const { return currentValue_; }
    void setCurrentValue(const QVariant& v) { currentValue_ = v; }
    // Whether the row being printed is the first row of the current instance.
    bool atFirstRow() const { return atFirstRow_; }
    void setAtFirstRow(bool f) { atFirstRow_ = f; }

private:
    Report* report_;
    QString breakField_;
    QString name_;
    Band header_;
    Band footer_;
    bool keepTogether_ = false;
    bool reprintHeader_ = false;
    QVariant currentValue_;
    bool atFirstRow_ = false;
};

} // namespace korva::report
