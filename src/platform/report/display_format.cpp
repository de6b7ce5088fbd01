#include "display_format.h"

#include <platform/sql/dataset.h>

#include <QDate>
#include <QDateTime>
#include <QHash>
#include <algorithm>
#include <charconv>
#include <string>
#include <string_view>
#include <cmath>
#include <list>
#include <memory>
#include <mutex>

namespace korva::report {

namespace {

struct ParsedFormat;

// The separators of a locale, read once: asking a system locale for them
// (or to format a number) takes a lock and a query every time. Numbers are
// then written here, digit by digit, as QLocale writes them; `fast` is set
// only when a few probes came out the same as QLocale's own (Latin digits,
// groups of three), else every number goes through QLocale.
struct NumberSymbols {
    QLocale locale;
    QString decimalPoint;
    QString group;
    QString minus;
    bool fast = false;
};

// What formatting keeps between calls, one set per thread.
struct FormatCaches {
    // withGrouping(): the last locale asked for, without and with grouping.
    QLocale source[2];
    QLocale adjusted[2];
    bool made[2] = {false, false};
    // symbolsOf(): the last locale's separators.
    NumberSymbols symbols;
    bool symbolsMade = false;
    // cachedParse(): every format text parsed, the last few by their storage.
    struct Recent {
        QString key;
        std::shared_ptr<const ParsedFormat> parsed;
    };
    QHash<QString, std::shared_ptr<const ParsedFormat>> parsed;
    Recent recent[8];
    int next = 0;
};

// This thread's caches. No thread_local object with a destructor: glibc keeps
// a library that has one loaded until the thread ends (for the GUI thread,
// for ever), so the host's dlclose after LibExit would leave the module in
// place, ended, and its next dlopen would find that same ended copy. The sets
// belong to one list destroyed with the library; a thread keeps a plain
// pointer to its own.
FormatCaches& formatCaches()
{
    static std::mutex guard;
    static std::list<FormatCaches> all;
    thread_local FormatCaches* mine = nullptr;
    if (!mine) {
        const std::lock_guard<std::mutex> lock(guard);
        mine = &all.emplace_back();
    }
    return *mine;
}

// The locale with or without thousands grouping; the last one made is kept,
// as a report formats thousands of figures with the same locale.
const QLocale& withGrouping(const QLocale& locale, bool grouping)
{
    FormatCaches& c = formatCaches();
    const int i = grouping ? 1 : 0;
    if (!c.made[i] || c.source[i] != locale) {
        c.source[i] = locale;
        c.adjusted[i] = locale;
        c.adjusted[i].setNumberOptions(grouping ? QLocale::NumberOptions()
                                                : QLocale::NumberOptions(QLocale::OmitGroupSeparator));
        c.made[i] = true;
    }
    return c.adjusted[i];
}

double powerOfTen(int decimals)
{
    static const double table[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7, 1e8, 1e9, 1e10};
    return decimals >= 0 && decimals <= 10 ? table[decimals] : std::pow(10.0, decimals);
}

QString localeFixed(double rounded, int decimals, bool grouping, const QLocale& locale)
{
    return withGrouping(locale, grouping).toString(rounded, 'f', decimals);
}

QString fastFixed(double rounded, int decimals, bool grouping, const NumberSymbols& sy)
{
    char buf[400];
    const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, decimals);
    if (res.ec != std::errc())
        return {};
    const char* p = buf;
    const char* end = res.ptr;
    QString out;
    out.reserve(int(end - p) + 8);
    if (*p == '-') {
        out += sy.minus;
        ++p;
    }
    const char* dot = std::find(p, end, '.');
    const int intDigits = int(dot - p);
    for (int i = 0; i < intDigits; ++i) {
        if (grouping && i > 0 && (intDigits - i) % 3 == 0)
            out += sy.group;
        out += QLatin1Char(p[i]);
    }
    if (dot != end) {
        out += sy.decimalPoint;
        for (const char* q = dot + 1; q != end; ++q)
            out += QLatin1Char(*q);
    }
    return out;
}

const NumberSymbols& symbolsOf(const QLocale& locale)
{
    FormatCaches& c = formatCaches();
    NumberSymbols& last = c.symbols;
    if (c.symbolsMade && last.locale == locale)
        return last;
    last.locale = locale;
    last.decimalPoint = locale.decimalPoint();
    last.group = locale.groupSeparator();
    last.minus = locale.negativeSign();
    last.fast = true;
    struct Probe {
        double value;
        int decimals;
        bool grouping;
    };
    // Values as formatNumber hands them over: already rounded to their decimals.
    static const Probe probes[] = {{1234567.89, 2, true}, {1234567.89, 2, false}, {-98765.432, 3, true},
                                   {1.0, 0, true},          {12.0, 1, true},          {100.0, 0, true},
                                   {1e15, 0, true},         {0.004, 3, true}};
    for (const Probe& pr : probes) {
        if (fastFixed(pr.value, pr.decimals, pr.grouping, last) != localeFixed(pr.value, pr.decimals, pr.grouping, locale)) {
            last.fast = false;
            break;
        }
    }
    c.symbolsMade = true;
    return last;
}

} // namespace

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
    // Items hand in their own format text again and again: the last few are
    // recognised by their storage before hashing.
    FormatCaches& c = formatCaches();
    for (const FormatCaches::Recent& r : c.recent) {
        if (r.parsed && r.key.isSharedWith(format))
            return *r.parsed;
    }
    auto it = c.parsed.constFind(format);
    if (it == c.parsed.constEnd())
        it = c.parsed.insert(format, std::make_shared<const ParsedFormat>(parse(format)));
    c.recent[c.next] = FormatCaches::Recent{format, *it};
    c.next = (c.next + 1) % 8;
    return **it;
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
        const QString point = symbolsOf(locale).decimalPoint;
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
    if (sec.prefix.isEmpty() && sec.suffix.isEmpty())
        return digits;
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


QString formatNumber(double value, int decimals, bool grouping, const QLocale& locale)
{
    const NumberSymbols& sy = symbolsOf(locale);
    const double scale = powerOfTen(decimals);
    double rounded = std::round(std::fabs(value) * scale) / scale;
    QString text;
    if (sy.fast && decimals >= 0 && decimals <= 10 && std::isfinite(rounded))
        text = fastFixed(rounded, decimals, grouping, sy);
    if (text.isEmpty())
        text = localeFixed(rounded, decimals, grouping, locale);
    if (value < 0 && rounded != 0.0)
        text.prepend(sy.minus);
    return text;
}

double roundDecimal(double value, int decimals)
{
    if (!std::isfinite(value) || value == 0.0)
        return value;
    // d.dddddddddddddde±x: 15 significant digits.
    char buf[48];
    const auto r = std::to_chars(buf, buf + sizeof buf, std::fabs(value), std::chars_format::scientific, 14);
    const std::string_view text(buf, std::size_t(r.ptr - buf));
    const std::size_t e = text.find('e');
    int exponent = 0;
    std::from_chars(text.data() + e + 1 + (text[e + 1] == '+' ? 1 : 0), text.data() + text.size(), exponent);
    std::string digits;
    digits += text[0];
    digits.append(text.substr(2, e - 2));
    // The value is 0.<digits> x 10^(exponent + 1); keep the digits down to 10^-decimals.
    const int keep = exponent + 1 + decimals;
    if (keep >= int(digits.size()))
        return value < 0 ? -std::stod(std::string(text)) : std::stod(std::string(text));
    if (keep < 0)
        return 0.0;
    const bool up = digits[std::size_t(keep)] >= '5';
    digits.resize(std::size_t(keep));
    int scaleExponent = -decimals;
    if (up) {
        int i = keep - 1;
        for (; i >= 0 && digits[std::size_t(i)] == '9'; --i)
            digits[std::size_t(i)] = '0';
        if (i >= 0)
            ++digits[std::size_t(i)];
        else
            digits.insert(digits.begin(), '1');
    }
    if (digits.empty())
        return 0.0;
    std::string out = (value < 0 ? "-" : "") + digits + 'e' + std::to_string(scaleExponent);
    double d = 0.0;
    std::from_chars(out.data(), out.data() + out.size(), d);
    return d;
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
        return symbolsOf(locale).minus + sectionText(-d, pos, locale);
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
