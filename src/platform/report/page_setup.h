#pragma once

#include <QMarginsF>
#include <QRectF>
#include <QSizeF>

namespace korva::report {

enum class Orientation { Portrait, Landscape };

// Paper, orientation and margins, all in millimetres. Paper size codes follow
// the usual printer codes; 9 is A4 (210 x 297 mm), the only code the engine
// knows by number. Any other size is given by setPaperSizeMm.
class PageSetup {
public:
    static constexpr int kPaperA4 = 9;

    int paperSize() const { return paperSize_; }
    void setPaperSize(int code);                       // 9 = A4; throws ReportError for an unknown code
    void setPaperSizeMm(const QSizeF& portraitSizeMm); // custom paper, width < height, portrait sense

    Orientation orientation() const { return orientation_; }
    void setOrientation(Orientation o) { orientation_ = o; }

    // Margins in mm (left, top, right, bottom).
    QMarginsF margins() const { return margins_; }
    void setMargins(const QMarginsF& mm) { margins_ = mm; }
    void setMargins(double allSidesMm) { margins_ = QMarginsF(allSidesMm, allSidesMm, allSidesMm, allSidesMm); }

    // The sheet as it lies (landscape swaps width and height).
    QSizeF pageSizeMm() const;
    // The printable area inside the margins, in page coordinates.
    QRectF printableRectMm() const;
    double printableWidthMm() const { return printableRectMm().width(); }
    double printableHeightMm() const { return printableRectMm().height(); }

private:
    int paperSize_ = kPaperA4;
    QSizeF portraitSizeMm_{210.0, 297.0};
    Orientation orientation_ = Orientation::Portrait;
    QMarginsF margins_{6.35, 6.35, 6.35, 6.35};
};

} // namespace korva::report
