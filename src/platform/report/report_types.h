#pragma once

#include <platform/error/error.h>

#include <QColor>
#include <QString>

namespace korva::report {

// Every position and size of the engine is in millimetres, measured from the
// top-left corner of the band (or page) that holds it; font sizes and line
// weights are in points (1 pt = 25.4 / 72 mm).
constexpr double kMmPerPoint = 25.4 / 72.0;
inline double pointsToMm(double pt) { return pt * kMmPerPoint; }
inline double mmToPoints(double mm) { return mm / kMmPerPoint; }

// A font as the report describes it; the renderers turn it into a QFont.
struct ReportFont {
    QString family = QStringLiteral("Arial");
    double pointSize = 10.0;
    bool bold = false;
    bool italic = false;
    QColor color = Qt::black;

    bool operator==(const ReportFont&) const = default;
};

// Where a text sits in its box. Texts always sit at the top of their box.
enum class HAlign { Left, Center, Right };

// A failure of the report engine (a field that the pipeline does not have, a
// PDF file that cannot be written, a printer that refuses the job ...), and
// of a report that cannot be made (its statement missing from the resources).
class ReportError : public korva::Error {
public:
    explicit ReportError(const QString& message) : korva::Error(korva::ErrorKind::Report, message) {}
};

} // namespace korva::report
