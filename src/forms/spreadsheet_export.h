#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>
#include <QVariant>

#include <optional>

namespace korva::sql { class DataSet; }
namespace korva::xlsx { class Worksheet; }

// The two ways the print form base writes a data set into a worksheet.
namespace korva::forms {

// A value as its field shows it: numbers with the locale's decimal separator
// and no grouping, dates as "dd/mm/yyyy" (with " hh:mm:ss" when there is a
// time of day), a null as an empty text.
QString fieldDisplayText(const QVariant& value, const QLocale& locale = QLocale());

// The text as a number under the locale's settings (sign, digits, decimal
// separator, exponent; no grouping), or nothing.
std::optional<double> textToFloat(const QString& text, const QLocale& locale = QLocale());
// The text as a date "d/m/yyyy" (a two-digit year counts from 2000), with an
// optional time "hh:mm[:ss]", or nothing.
std::optional<QDateTime> textToDate(const QString& text);

// Cells typed from their text: the header (display names) while the first
// row is written, then each row from sheet row 1; `columns` fields from the
// first (0: all). Column widths grow to fit the header (+3) and the values
// (+10). An empty data set writes nothing.
void writeTypedByText(xlsx::Worksheet& sheet, const sql::DataSet& data, int columns);

// Cells typed by the field's type: numbers as numbers, dates and date-times
// as date-times, anything else as its display text; a null number as 0, a
// null date as the date-time 0, a null text as an empty text. The header is
// always written.
void writeTypedByField(xlsx::Worksheet& sheet, const sql::DataSet& data);

} // namespace korva::forms
