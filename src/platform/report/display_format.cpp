#include "display_format.h"

#include <platform/sql/dataset.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <cmath>

namespace korva::report {

namespace {

// One section of a numeric format: literal text around a digit pattern.
struct NumberSection {
    QString prefix;
    QString suffix;
    bool grouping = false;
    int minDecimals = 0;
    int maxDecimals = 0;
    bool valid = false;
};

struct ParsedFormat {
    enum class Kind { AsIs, Number, Date } kind = Kind::AsIs;
    NumberSection positive;
    NumberSection negative;   // valid when the format gives one
    NumberSection zero;       // valid when the format gives one
    QString dateFormat;       // Qt date pattern with '/' standing for the separator
};

bool isDigitPatternChar(QChar c)
{
    return c == QLatin1Char('#') || c == QLatin1Char('0') || c == QLatin1Char(',') || c == QLatin1Char('.');
}

NumberSection parseSection(const QString& s)
{
    NumberSection sec;
    int start = -1;
    int end = -1;
    for (int i = 0; i < s.size(); ++i) {
        if (isDigitPatternChar(s[i]) && (s[i] == QLatin1Char('#') || s[i] == QLatin1Char('0') || start >= 0)) {
            if (start < 0)
                start = i;
            end = i + 1;
        } else if (start >= 0) {
            break;
        }
    }
    if (start < 0)
        return sec;
    sec.valid = true;
    sec.prefix = s.left(start);
    sec.suffix = s.mid(end);
    const QString pattern = s.mid(start, end - start);
    const int dot = pattern.indexOf(QLatin1Char('.'));
    const QString intPart = dot < 0 ? pattern : pattern.left(dot);
    sec.grouping = intPart.contains(QLatin1Char(','));
    if (dot >= 0) {
        for (QChar c : pattern.mid(dot + 1)) {
            if (c == QLatin1Char('0')) {
                ++sec.minDecimals;
                ++sec.maxDecimals;
            } else if (c == QLatin1Char('#')) {
                ++sec.maxDecimals;
            }
        }
    }
    return sec;
}

ParsedFormat parse(const QString& format)
{
    ParsedFormat p;
    if (format.isEmpty())
        return p;
    const QString upper = format.toUpper();
    if (upper.contains(QLatin1String("YY")) || upper.contains(QLatin1String("DD"))) {
        p.kind = ParsedFormat::Kind::Date;
        QString q = format;
        q.replace(QLatin1String("YYYY"), QLatin1String("yyyy"), Qt::CaseInsensitive)
            .replace(QLatin1String("YY"), QLatin1String("yy"), Qt::CaseInsensitive)
            .replace(QLatin1String("DD"), QLatin1String("dd"), Qt::CaseInsensitive)
            .replace(QLatin1String("mm"), QLatin1String("MM"));
        p.dateFormat = q;
        return p;
    }
    const QStringList sections = format.split(QLatin1Char(';'));
    p.positive = parseSection(sections.value(0));
    if (!p.positive.valid)
        return p;
    p.kind = ParsedFormat::Kind::Number;
    if (sections.size() > 1)
        p.negative = parseSection(sections.at(1));
    if (sections.size() > 2)
        p.zero = parseSection(sections.at(2));
    return p;
}

const ParsedFormat& cachedParse(const QString& format)
{
    thread_local QHash<QString, ParsedFormat> cache;
    auto it = cache.constFind(format);
    if (it == cache.constEnd())
        it = cache.insert(format, parse(format));
    return *it;
}

bool toNumber(const QVariant& v, double* out)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        *out = v.toDouble();
        return true;
    case QMetaType::QString: {
        bool ok = false;
        *out = v.toString().trimmed().toDouble(&ok);
        return ok;
    }
    default:
        return false;
    }
}

QString sectionText(double absValue, const NumberSection& sec, const QLocale& locale)
{
    QString digits = formatNumber(absValue, sec.maxDecimals, sec.grouping, locale);
    if (sec.maxDecimals > sec.minDecimals) {
        // Drop optional trailing zeros down to the minimum.
        const QString point = locale.decimalPoint();
        const int dot = digits.lastIndexOf(point);
        if (dot >= 0) {
            int keep = digits.size();
            while (keep > dot + 1 + sec.minDecimals && digits.at(keep - 1) == QLatin1Char('0'))
                --keep;
            if (keep == dot + 1)
                keep = dot;
            digits.truncate(keep);
        }
    }
    return sec.prefix + digits + sec.suffix;
}

QString dateSeparator(const QLocale& locale)
{
    const QString f = locale.dateFormat(QLocale::ShortFormat);
    for (QChar c : f) {
        if (!c.isLetter())
            return c.isPunct() ? QString(c) : QStringLiteral("/");
    }
    return QStringLiteral("/");
}

QString asDelivered(const QVariant& v, const QLocale& locale)
{
    switch (v.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        const double d = v.toDouble();
        if (std::isfinite(d) && d == std::floor(d) && std::fabs(d) < 9.0e15)
            return QString::number(qint64(d));
        QLocale plain = locale;
        plain.setNumberOptions(QLocale::OmitGroupSeparator);
        return plain.toString(d, 'g', 15);
    }
    case QMetaType::QDate:
        return locale.toString(v.toDate(), shortDateFormat(locale));
    case QMetaType::QDateTime: {
        const QDateTime dt = v.toDateTime();
        if (dt.time() == QTime(0, 0))
            return locale.toString(dt.date(), shortDateFormat(locale));
        return locale.toString(dt, shortDateFormat(locale) + QStringLiteral(" HH:mm"));
    }
    default:
        return v.toString();
    }
}

} // namespace

namespace {
// The locale with or without thousands grouping; the last one made is kept,
// as a report formats thousands of figures with the same locale.
const QLocale& withGrouping(const QLocale& locale, bool grouping)
{
    thread_local QLocale source[2];
    thread_local QLocale adjusted[2];
    thread_local bool made[2] = {false, false};
    const int i = grouping ? 1 : 0;
    if (!made[i] || source[i] != locale) {
        source[i] = locale;
        adjusted[i] = locale;
        adjusted[i].setNumberOptions(grouping ? QLocale::NumberOptions()
                                              : QLocale::NumberOptions(QLocale::OmitGroupSeparator));
        made[i] = true;
    }
    return adjusted[i];
}

double powerOfTen(int decimals)
{
    static const double table[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    return decimals >= 0 && decimals <= 10 ? table[decimals] : std::pow(10.0, decimals);
}
} // namespace

QString formatNumber(double value, int decimals, bool grouping, const QLocale& locale)
{
    const QLocale& loc = withGrouping(locale, grouping);
    const double scale = powerOfTen(decimals);
    double rounded = std::round(std::fabs(value) * scale) / scale;
    QString text = loc.toString(rounded, 'f', decimals);
    if (value < 0 && rounded != 0.0)
        text.prepend(loc.negativeSign());
    return text;
}

QString formatDisplay(const QVariant& value, const QString& format, const QLocale& locale)
{
    if (value.isNull() || !value.isValid())
        return {};
    const ParsedFormat& p = cachedParse(format);
    switch (p.kind) {
    case ParsedFormat::Kind::AsIs:
        return asDelivered(value, locale);
    case ParsedFormat::Kind::Date: {
        const QDateTime dt = korva::sql::DataSet::toDateTime(value);
        if (!dt.isValid())
            return value.toString();
        QString pattern = p.dateFormat;
        const QString sep = dateSeparator(locale);
        if (sep != QLatin1String("/"))
            pattern.replace(QLatin1Char('/'), sep);
        return locale.toString(dt, pattern);
    }
    case ParsedFormat::Kind::Number: {
        double d = 0.0;
        if (!toNumber(value, &d))
            return value.toString();
        const NumberSection& pos = p.positive;
        if (p.zero.valid && formatNumber(d, pos.maxDecimals, false, QLocale::c()).toDouble() == 0.0)
            return sectionText(0.0, p.zero, locale);
        const double scale = powerOfTen(pos.maxDecimals);
        const bool negative = d < 0 && std::round(std::fabs(d) * scale) != 0.0;
        if (!negative)
            return sectionText(std::fabs(d) < 0.5 / scale ? 0.0 : d, pos, locale);
        if (p.negative.valid)
            return sectionText(-d, p.negative, locale);
        return locale.negativeSign() + sectionText(-d, pos, locale);
    }
    }
    return {};
}

bool isZeroOrNull(const QVariant& v)
{
    if (v.isNull() || !v.isValid())
        return true;
    switch (v.typeId()) {
    case QMetaType::QString:
    case QMetaType::QDate:
    case QMetaType::QDateTime:
    case QMetaType::Bool:
        return false;
    default:
        return v.toDouble() == 0.0;
    }
}

QString shortDateFormat(const QLocale& locale)
{
    const QString sep = dateSeparator(locale);
    return QStringLiteral("dd") + sep + QStringLiteral("MM") + sep + QStringLiteral("yyyy");
}

} // namespace korva::report
