/*
 * Decides whether a text is drawn as it is, condensed or clipped.
 */
#include "text_fit.h"

#include <QRegularExpression>

namespace korva::report {

bool looksLikeFigure(const QString& text, const QString& displayFormat)
{
    if (displayFormat.startsWith(QLatin1Char('#')) || displayFormat.startsWith(QLatin1Char('0')))
        return true;
    static const QRegularExpression figure(QStringLiteral("^[-+]?[0-9][0-9.,]*%?$"));
    return figure.match(text).hasMatch();
}

TextFit fitText(const QString& text, const QString& displayFormat, double width, double boxWidth, double tolerance,
                bool keepWhole)
{
    if (width <= boxWidth + tolerance || boxWidth <= 0)
        return {};
    // In a box 40 wide, a text of 44 gives k = 0.91 and is condensed; one of 50 gives 0.8 and is
    // clipped, unless it is a figure or kept whole.
    const double k = boxWidth / width;
    if (keepWhole || k >= kMaxCondense || looksLikeFigure(text, displayFormat))
        return {TextFit::Kind::Condensed, k};
    return {TextFit::Kind::Clipped, 1.0};
}

} // namespace korva::report
