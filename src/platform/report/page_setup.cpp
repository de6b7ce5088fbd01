/*
 * Checks and stores the sheet in portrait sense, and derives from it the sheet as it lies and the
 * area inside the margins.
 */
#include "page_setup.h"
#include "report_types.h"

namespace korva::report {

void PageSetup::setPaperSize(int code)
{
    if (code != kPaperA4)
        throw ReportError(QStringLiteral("Código de tamanho de papel desconhecido: %1 (9 é A4; informe outros tamanhos em mm).").arg(code));
    paperSize_ = code;
    portraitSizeMm_ = QSizeF(210.0, 297.0);
}

void PageSetup::setPaperSizeMm(const QSizeF& portraitSizeMm)
{
    // Checked before either field changes, so a refused size leaves the previous paper in place.
    if (portraitSizeMm.width() <= 0 || portraitSizeMm.height() <= 0)
        throw ReportError(QStringLiteral("O tamanho do papel deve ser positivo."));
    paperSize_ = 0;
    portraitSizeMm_ = portraitSizeMm;
}

QSizeF PageSetup::pageSizeMm() const
{
    return orientation_ == Orientation::Portrait ? portraitSizeMm_ : portraitSizeMm_.transposed();
}

QRectF PageSetup::printableRectMm() const
{
    // Portrait A4 with margins of 10 mm gives 190 x 277 mm at (10, 10).
    return QRectF(QPointF(0, 0), pageSizeMm()).marginsRemoved(margins_);
}

} // namespace korva::report
