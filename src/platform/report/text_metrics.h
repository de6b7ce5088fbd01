#pragma once

#include "report_types.h"

#include <QFont>
#include <QHash>
#include <QImage>
#include <QString>
#include <QStringList>
#include <memory>
#include <utility>
#include <vector>

class QFontMetricsF;

namespace korva::report {

// Measures text for the layout stage on a fixed 1200 dpi reference device,
// so pagination never depends on the screen. Unhinted fonts, so widths scale
// linearly to every device.
class TextMetrics {
public:
    static constexpr int kDpi = 1200;

    TextMetrics();
    ~TextMetrics();

    // The QFont for a report font on a device of `dpi` drawn at `scale` (the
    // point size is adjusted so the text has the same size in mm).
    static QFont toQFont(const ReportFont& f);

    double lineHeightMm(const ReportFont& f);
    double widthMm(const ReportFont& f, const QString& text);
    // Breaks `text` into lines no wider than `widthMm` at word boundaries
    // (a word longer than the width is broken inside); '\n' starts a line.
    QStringList wrap(const ReportFont& f, const QString& text, double widthMm);

private:
    struct Entry;
    Entry& entry(const ReportFont& f);

    QImage device_;
    std::vector<std::pair<ReportFont, std::unique_ptr<Entry>>> cache_;
    size_t last_ = 0;
};

} // namespace korva::report
