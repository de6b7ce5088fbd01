#pragma once

#include <QLocale>
#include <QString>
#include <QVariant>

namespace korva::report {

// Turns a value into the text a report prints, by a display format:
//   "#,0;-#,0"            whole number, thousands grouped, leading minus
//   "#,0.00;-#,0.00"      two decimals
//   "#,0.000;-#,0.000"    three decimals
//   "DD/MM/YYYY"          a date (QDate, QDateTime or an ISO date text)
// An empty format prints the value as delivered (numbers without grouping,
// shortest form with the locale's decimal point; dates in shortDateFormat()). Separators come from `locale`. A null value prints as "".
// Numeric formats are general: "#,0" groups thousands, ".0..0" fixes the
// decimals, ";..." gives the negative section (its literal prefix used before
// the absolute value). A value that is not a number under a numeric format is
// printed as it is.
QString formatDisplay(const QVariant& value, const QString& format, const QLocale& locale = QLocale());

// A number with `decimals` fixed decimals, thousands grouped, leading minus;
// "-0,00" never appears (a value that rounds to zero prints without sign).
QString formatNumber(double value, int decimals, bool grouping, const QLocale& locale = QLocale());

// `value` rounded to `decimals` places half away from zero, as SQL's ROUND
// rounds a decimal figure: the value is read to 15 significant digits first
// (what a double holds of a decimal figure), so a figure computed in binary as
// 5.00499999999999989 stands for 5.005 and rounds to 5.01.
double roundDecimal(double value, int decimals);

// The short date format of the reports: day, month and four-digit year
// ("dd/MM/yyyy") with the date separator of the locale's own short format;
// "/" when that format has no punctuation between its parts.
QString shortDateFormat(const QLocale& locale = QLocale());

// True for a null value and for a number equal to zero (what "blank when zero" hides).
bool isZeroOrNull(const QVariant& value);

} // namespace korva::report
