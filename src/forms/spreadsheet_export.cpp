/*
 * Fills a worksheet from a data set in two ways. writeTypedByText turns each value into its
 * display text and lets that text decide the cell: number first, then date, else text.
 * writeTypedByField goes by the declared type of the field instead. In both, row 0 of the sheet is
 * for the captions and data row r lands in sheet row r + 1. Display text and number reading must
 * share one locale, or a decimal would not be recognised again.
 */
#include "spreadsheet_export.h"

#include <platform/sql/dataset.h>
#include <platform/xlsx/workbook.h>

#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <list>
#include <mutex>

namespace korva::forms {

QString fieldDisplayText(const QVariant& value, const QLocale& locale)
{
    if (!value.isValid() || value.isNull())
        return {};
    switch (value.metaType().id()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: {
        const double d = value.toDouble();
        // Fifteen significant digits hide binary noise: 0.1 + 0.2 shows as 0.3.
        QString s = QString::number(d, 'g', 15);
        const QString dec = locale.decimalPoint();
        if (dec != QStringLiteral("."))
            s.replace(QLatin1Char('.'), dec);
        return s;
    }
    case QMetaType::QDate:
        return value.toDate().toString(QStringLiteral("dd/MM/yyyy"));
    case QMetaType::QDateTime: {
        const QDateTime dt = value.toDateTime();
        // A time of exactly midnight counts as no time, so just the date shows.
        return dt.time() == QTime(0, 0) ? dt.toString(QStringLiteral("dd/MM/yyyy"))
                                        : dt.toString(QStringLiteral("dd/MM/yyyy hh:mm:ss"));
    }
    default: {
        // ISO date texts from SQLite show as dates.
        const QDateTime dt = sql::DataSet::toDateTime(value);
        // The value goes back in as a QDateTime and takes the branch above, so the recursion ends
        // after one step.
        if (value.metaType().id() == QMetaType::QString && dt.isValid())
            return fieldDisplayText(QVariant(dt), locale);
        return value.toString();
    }
    }
}

std::optional<double> textToFloat(const QString& text, const QLocale& locale)
{
    const QString t = text.trimmed();
    const QString dec = QRegularExpression::escape(locale.decimalPoint());
    // The pattern of the last decimal point, one per thread. No thread_local
    // object with a destructor (glibc would keep the module loaded after the
    // host's dlclose): the patterns belong to one list destroyed with the
    // library, and a thread keeps a plain pointer to its own.
    struct Padrao {
        QString lastDec;
        QRegularExpression re;
    };
    static std::mutex guard;
    // A list does not move its elements when it grows, so a thread's pointer stays valid while
    // others add theirs. The lock guards the adding alone; after that a thread uses just its own
    // entry.
    static std::list<Padrao> all;
    thread_local Padrao* mine = nullptr;
    if (!mine) {
        const std::lock_guard<std::mutex> lock(guard);
        mine = &all.emplace_back();
    }
    QString& lastDec = mine->lastDec;
    QRegularExpression& re = mine->re;
    // Rebuilt when the decimal point differs from the last call's, and on a thread's first call,
    // when the pattern is still empty.
    if (dec != lastDec || !re.isValid() || re.pattern().isEmpty()) {
        // With ',' as decimal point this takes "12", "12,", ",5" and "-1,5e3", but not "1.234,50":
        // group separators are not accepted.
        re = QRegularExpression(QStringLiteral("^[+-]?(\\d+(%1\\d*)?|%1\\d+)([eE][+-]?\\d+)?$").arg(dec));
        lastDec = dec;
    }
    if (!re.match(t).hasMatch())
        return std::nullopt;
    QString c = t;
    c.replace(locale.decimalPoint(), QStringLiteral("."));
    bool ok = false;
    const double d = c.toDouble(&ok);
    // A text can fit the pattern and still be out of range, such as "1e999"; it then counts as no
    // number.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QDateTime> textToDate(const QString& text)
{
    static const QRegularExpression re(
        QStringLiteral("^(\\d{1,2})/(\\d{1,2})/(\\d{2}|\\d{4})(?:\\s+(\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const QRegularExpressionMatch m = re.match(text.trimmed());
    if (!m.hasMatch())
        return std::nullopt;
    int year = m.captured(3).toInt();
    // Two-digit years all fall in 2000 to 2099, so 99 means 2099.
    if (m.captured(3).size() == 2)
        year += 2000;
    // The text has the day first, while QDate wants year, month, day. A date that does not exist,
    // such as 31/02, is rejected here.
    const QDate d(year, m.captured(2).toInt(), m.captured(1).toInt());
    if (!d.isValid())
        return std::nullopt;
    QTime t(0, 0);
    // Without a time the result is midnight; without seconds they are 0.
    if (!m.captured(4).isEmpty()) {
        t = QTime(m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).isEmpty() ? 0 : m.captured(6).toInt());
        if (!t.isValid())
            return std::nullopt;
    }
    return QDateTime(d, t);
}

void writeTypedByText(xlsx::Worksheet& sheet, const sql::DataSet& data, int columns)
{
    // Zero or a negative count means all fields, and a count above the number of fields is cut to
    // it.
    const int n = columns > 0 ? std::min(columns, data.fieldCount()) : data.fieldCount();
    const QLocale locale;
    for (int j = 0; j < data.rowCount(); ++j) {
        // A data set without rows never gets here, so its sheet stays without captions too.
        if (j == 0) {
            // The header goes in while the first row is handled (rows are
            // written top to bottom, so all of it first).
            for (int i = 0; i < n; ++i) {
                const QString caption = data.field(i).displayName;
                // Columns are widened, never narrowed: a caption of 12 characters in a column 8
                // wide sets it to 15.
                if (sheet.columnWidth(i) < caption.size())
                    sheet.setColumnWidth(i, caption.size() + 3);
                sheet.writeText(0, i, caption);
            }
        }
        for (int i = 0; i < n; ++i) {
            const QVariant v = data.value(j, i);
            const QString text = fieldDisplayText(v, locale);
            if (!v.isNull() && v.isValid() && sheet.columnWidth(i) < text.size())
                sheet.setColumnWidth(i, text.size() + 10);
            // The text decides, whatever the field's type: a text field holding "12" also becomes
            // a number cell.
            if (const auto number = textToFloat(text, locale)) {
                // The field's own value when it is a number (no rounding through text).
                const bool isNumber = v.metaType().id() == QMetaType::Double || v.metaType().id() == QMetaType::Int
                    || v.metaType().id() == QMetaType::LongLong;
                sheet.writeNumber(j + 1, i, isNumber ? v.toDouble() : *number);
            } else if (const auto date = textToDate(text)) {
                sheet.writeDateTime(j + 1, i, *date);
            } else {
                sheet.writeText(j + 1, i, text);
            }
        }
    }
}

void writeTypedByField(xlsx::Worksheet& sheet, const sql::DataSet& data)
{
    const int n = data.fieldCount();
    // Written ahead of the row loop, so an empty data set still gets its captions.
    for (int c = 0; c < n; ++c)
        sheet.writeText(0, c, data.field(c).displayName);
    const QLocale locale;
    for (int r = 0; r < data.rowCount(); ++r) {
        for (int c = 0; c < n; ++c) {
            const QVariant v = data.value(r, c);
            const bool null = !v.isValid() || v.isNull();
            // The declared type decides, so "12" in a text field stays text here. Nulls keep the
            // kind of their column: 0 for numbers, date serial 0 for dates, an empty text
            // otherwise.
            switch (data.field(c).type) {
            case sql::FieldType::Number:
                sheet.writeNumber(r + 1, c, null ? 0.0 : sql::DataSet::toNumber(v));
                break;
            case sql::FieldType::Date:
            case sql::FieldType::DateTime: {
                const QDateTime dt = sql::DataSet::toDateTime(v);
                // A date that cannot be read is treated like a null one.
                if (null || !dt.isValid())
                    sheet.writeDateSerial(r + 1, c, 0);
                else
                    sheet.writeDateTime(r + 1, c, dt);
                break;
            }
            default:
                sheet.writeText(r + 1, c, null ? QString() : fieldDisplayText(v, locale));
                break;
            }
        }
    }
}

} // namespace korva::forms
