/*
 * Pins down how report values become text and how figures are rounded. A table of cases goes
 * through formatDisplay, which takes a value, a format with sections parted by semicolons, and a
 * locale. formatNumber is then compared with texts built by QLocale over a grid of locales,
 * decimals, grouping and values, and roundDecimal with fixed results. The three share one rule,
 * that a half rounds away from zero; in the texts a value that rounds to zero also loses its minus
 * sign.
 */
#include <platform/report/display_format.h>

#include <QDate>
#include <QDateTime>

#include <cmath>
#include <gtest/gtest.h>

using korva::report::formatDisplay;
using korva::report::roundDecimal;

namespace {

// One row of the table. The value is a QVariant because its type matters as well as its content:
// numbers, numeric and other texts, dates, date-times and a null all take part.
struct FormatCase {
    const char* locale;
    QVariant value;
    const char* format;
    const char* expected;
};

class DisplayFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DisplayFormat, PrintsWithTheLocaleSeparators)
{
    const FormatCase& c = GetParam();
    // The format and the expected text are read as UTF-8, so a case may hold characters outside
    // ASCII; the locale name is plain Latin-1.
    EXPECT_EQ(formatDisplay(c.value, QString::fromUtf8(c.format), QLocale(QString::fromLatin1(c.locale))),
              QString::fromUtf8(c.expected))
        << c.locale << " " << c.format << " " << c.value.toString().toStdString();
}

// Grouped whole number; the second section, for negatives, writes its minus sign as a literal.
const QString kWhole = QStringLiteral("#,0;-#,0");

// Rounding comes before the choice of sign and the trimming of decimals. So -0.2 under "#,0;-#,0"
// is 0 and prints without a minus, and 999.996 under "#,0.##" becomes 1000.00, gains a group
// separator, then loses both zeros and the decimal separator: "1.000" in pt_BR. A "0" after the
// point keeps its digit ("#,0.0#" gives "12,0"), a "#" does not ("12"). Without the comma in the
// format there is no grouping: 1000 under "0.##" is "1000".
INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayFormat,
    ::testing::Values(
        // Brazilian locale: "," decimal, "." thousands.
        FormatCase{"pt_BR", 1234567.0, "#,0;-#,0", "1.234.567"},
        FormatCase{"pt_BR", -1234567.4, "#,0;-#,0", "-1.234.567"},
        FormatCase{"pt_BR", 2.5, "#,0;-#,0", "3"},
        FormatCase{"pt_BR", 0.0, "#,0;-#,0", "0"},
        FormatCase{"pt_BR", -0.2, "#,0;-#,0", "0"},
        FormatCase{"pt_BR", 999.0, "#,0;-#,0", "999"},
        FormatCase{"pt_BR", 1234.5, "#,0.00;-#,0.00", "1.234,50"},
        FormatCase{"pt_BR", -1234.567, "#,0.00;-#,0.00", "-1.234,57"},
        FormatCase{"pt_BR", 0.004, "#,0.00;-#,0.00", "0,00"},
        FormatCase{"pt_BR", -0.004, "#,0.00;-#,0.00", "0,00"},
        FormatCase{"pt_BR", 0.0, "#,0.00;-#,0.00", "0,00"},
        FormatCase{"pt_BR", 1000000.125, "#,0.000;-#,0.000", "1.000.000,125"},
        FormatCase{"pt_BR", -12.3456, "#,0.000;-#,0.000", "-12,346"},
        FormatCase{"pt_BR", 0.0, "#,0.000;-#,0.000", "0,000"},
        FormatCase{"pt_BR", QString("42.5"), "#,0.00;-#,0.00", "42,50"},
        FormatCase{"pt_BR", QDate(2026, 3, 7), "DD/MM/YYYY", "07/03/2026"},
        FormatCase{"pt_BR", QDateTime(QDate(2026, 12, 31), QTime(23, 59)), "DD/MM/YYYY", "31/12/2026"},
        FormatCase{"pt_BR", QString("2026-01-02 00:00:00"), "DD/MM/YYYY", "02/01/2026"},
        // English locale: "." decimal, "," thousands.
        FormatCase{"en_US", 1234567.0, "#,0;-#,0", "1,234,567"},
        FormatCase{"en_US", -1234.5, "#,0.00;-#,0.00", "-1,234.50"},
        FormatCase{"en_US", -1234.5678, "#,0.000;-#,0.000", "-1,234.568"},
        FormatCase{"en_US", 0.5, "#,0.000;-#,0.000", "0.500"},
        // Optional decimals ("#"): trailing zeros go, and with them a decimal
        // separator left with nothing after it; the grouping stays.
        FormatCase{"pt_BR", 12.5, "#,0.##;-#,0.##", "12,5"},
        FormatCase{"pt_BR", 12.0, "#,0.##;-#,0.##", "12"},
        FormatCase{"pt_BR", 1000.0, "#,0.##;-#,0.##", "1.000"},
        FormatCase{"pt_BR", 0.0, "#,0.##;-#,0.##", "0"},
        FormatCase{"pt_BR", -0.5, "#,0.##;-#,0.##", "-0,5"},
        FormatCase{"pt_BR", 1000.25, "#,0.##;-#,0.##", "1.000,25"},
        FormatCase{"pt_BR", 1000000.1, "#,0.##;-#,0.##", "1.000.000,1"},
        FormatCase{"pt_BR", 120.0, "#,0.##;-#,0.##", "120"},
        FormatCase{"pt_BR", -1000.0, "#,0.##;-#,0.##", "-1.000"},
        FormatCase{"pt_BR", -0.004, "#,0.##;-#,0.##", "0"},
        FormatCase{"pt_BR", 0.004, "#,0.##;-#,0.##", "0"},
        FormatCase{"pt_BR", -0.5, "#,0.##", "-0,5"},
        FormatCase{"pt_BR", 1000.0, "#,0.##", "1.000"},
        FormatCase{"pt_BR", 1000.0, "0.##", "1000"},
        FormatCase{"pt_BR", 1234.5, "0.##", "1234,5"},
        FormatCase{"pt_BR", 12.0, "#,0.0#", "12,0"},
        FormatCase{"pt_BR", 1000.0, "#,0.0#", "1.000,0"},
        FormatCase{"pt_BR", 12.25, "#,0.0#", "12,25"},
        FormatCase{"pt_BR", 12.5, "#,0.0#;-#,0.0#", "12,5"},
        FormatCase{"pt_BR", -0.5, "#,0.0#;-#,0.0#", "-0,5"},
        FormatCase{"pt_BR", 1000.0, "#,0.###;-#,0.###", "1.000"},
        FormatCase{"pt_BR", 1000.05, "#,0.###;-#,0.###", "1.000,05"},
        FormatCase{"en_US", 12.5, "#,0.##;-#,0.##", "12.5"},
        FormatCase{"en_US", 12.0, "#,0.##;-#,0.##", "12"},
        FormatCase{"en_US", 1000.0, "#,0.##;-#,0.##", "1,000"},
        FormatCase{"en_US", 0.0, "#,0.##;-#,0.##", "0"},
        FormatCase{"en_US", -0.5, "#,0.##;-#,0.##", "-0.5"},
        FormatCase{"en_US", 1000.25, "#,0.##;-#,0.##", "1,000.25"},
        FormatCase{"en_US", 120.0, "#,0.##;-#,0.##", "120"},
        FormatCase{"en_US", -1000.0, "#,0.##;-#,0.##", "-1,000"},
        FormatCase{"en_US", 1000.0, "0.##", "1000"},
        FormatCase{"en_US", 12.0, "#,0.0#", "12.0"},
        FormatCase{"en_US", 1000.0, "#,0.0#", "1,000.0"},
        // rounding that carries into a new whole number (and a new group)
        FormatCase{"pt_BR", 999.996, "#,0.##;-#,0.##", "1.000"},
        FormatCase{"pt_BR", -999.996, "#,0.##;-#,0.##", "-1.000"},
        FormatCase{"pt_BR", 12.999, "#,0.##;-#,0.##", "13"},
        FormatCase{"en_US", 999.996, "#,0.##;-#,0.##", "1,000"},
        // Dates are day, month, four-digit year with the locale's separator,
        // "/" where its short format has none.
        FormatCase{"en_US", QDate(2026, 1, 6), "DD/MM/YYYY", "06/01/2026"},
        FormatCase{"de_DE", QDate(2026, 1, 6), "DD/MM/YYYY", "06.01.2026"},
        FormatCase{"C", QDate(2026, 1, 6), "DD/MM/YYYY", "06/01/2026"},
        FormatCase{"en_US", QDate(2026, 1, 6), "", "06/01/2026"},
        FormatCase{"de_DE", QDateTime(QDate(2026, 1, 6), QTime(0, 0)), "", "06.01.2026"},
        // Without a format: as delivered.
        FormatCase{"pt_BR", 123.0, "", "123"},
        FormatCase{"pt_BR", 1234.5, "", "1234,5"},
        FormatCase{"pt_BR", QString("abc"), "", "abc"},
        // Nulls print nothing; texts under a numeric format print as they are.
        FormatCase{"pt_BR", QVariant(), "#,0.00;-#,0.00", ""},
        FormatCase{"pt_BR", QString("n/a"), "#,0;-#,0", "n/a"}));

TEST(DisplayFormatSections, NegativeSectionAndZeroSectionAreHonoured)
{
    const QLocale br(QStringLiteral("pt_BR"));
    // The negative section supplies its own marks, here brackets, and no minus sign is added to
    // them.
    EXPECT_EQ(formatDisplay(-5.0, QStringLiteral("#,0.00;(#,0.00)"), br), QStringLiteral("(5,00)"));
    // Zero is expected as the plain figure even with a third section present.
    EXPECT_EQ(formatDisplay(0.0, QStringLiteral("#,0;-#,0;zero"), br), QStringLiteral("0"));
    // The minus comes from the section's literal, so the figure itself must be written without a
    // sign, or the result would be "--5".
    EXPECT_EQ(formatDisplay(-5.0, kWhole, br), QStringLiteral("-5"));
}

} // namespace

namespace {

// Figures are written without asking the locale for each one; whatever the
// locale (grouping of two digits, other digits, apostrophes, blanks), the
// text must be the one QLocale itself writes.
TEST(FormatNumber, WritesWhatQLocaleWritesInEveryLocale)
{
    const char* const locales[] = {"C", "pt_BR", "en_US", "de_CH", "fr_FR", "hi_IN", "ar_EG", "fa_IR"};
    // Chosen for their edges: 0.004 vanishes at 2 decimals but not at 3, 7.5 is a half at 0
    // decimals, 999.995 carries into a new group, and the large ones need several separators.
    const double values[] = {0.0, 0.004, -0.004, 7.5, 999.995, 1000.0, -1234567.891, 98765432109.87, 1e15};
    for (const char* name : locales) {
        const QLocale loc{QString::fromLatin1(name)};
        for (int decimals : {0, 2, 3}) {
            for (bool grouping : {true, false}) {
                QLocale ref = loc;
                // Options are set both ways because a locale has its own defaults: Qt's "C" locale
                // omits group separators unless they are cleared. formatNumber gets the untouched
                // `loc`, so its `grouping` argument must decide, not the locale's option.
                ref.setNumberOptions(grouping ? QLocale::NumberOptions() : QLocale::OmitGroupSeparator);
                for (double v : values) {
                    const double scale = std::pow(10.0, decimals);
                    // Rounding the magnitude first makes halves go away from zero for both signs
                    // and leaves toString() with digits to write, not to round. For 999.995 at 2
                    // decimals: 99999.5 becomes 100000, then 1000.00.
                    const double rounded = std::round(std::fabs(v) * scale) / scale;
                    QString expected = ref.toString(rounded, 'f', decimals);
                    // The sign depends on the rounded figure: -0.004 gets none at 2 decimals and
                    // one at 3. It is the locale's own sign, which need not be "-".
                    if (v < 0 && rounded != 0.0)
                        expected.prepend(loc.negativeSign());
                    EXPECT_EQ(korva::report::formatNumber(v, decimals, grouping, loc), expected)
                        << name << " " << v << " " << decimals << " " << grouping;
                }
            }
        }
    }
}

} // namespace

// SQL's ROUND on figures computed in binary: half away from zero on the
// decimal the double stands for.
TEST(RoundDecimal, HalfAwayFromZeroOnTheDecimalFigure)
{
    struct Case {
        double value;
        int decimals;
        double expected;
    };
    // The difficult cases lie a hair below a half. 0.004999999999999999 counts as 0.005 and gives
    // 0.01, while 0.0049 and 1.0049 are truly lower and must round down. A tolerance that is too
    // wide would break the latter, plain rounding of the binary value the former.
    const Case cases[] = {
        {2.01 / 2, 2, 1.01},            // 1.00499999999999989... stands for 1.005
        {-2.01 / 2, 2, -1.01},
        {2.01 / (2.0 / 15), 2, 15.08},  // 15.075
        {1.0049, 2, 1.0},
        {0.004999999999999999, 2, 0.01},
        {0.0049, 2, 0.0},
        {9.995, 2, 10.0},               // carries into a new digit
        {99999.995, 2, 100000.0},
        {123.456, 0, 123.0},
        {0.5, 0, 1.0},
        {-0.5, 0, -1.0},
        {1234567.125, 2, 1234567.13},
        {0.0, 2, 0.0},
        {5.0, 2, 5.0},
        {1e-20, 2, 0.0},
    };
    // EXPECT_DOUBLE_EQ accepts a difference of a few units in the last place, far less than one
    // step of the decimals asked for, so a wrong rounding still fails.
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(roundDecimal(c.value, c.decimals), c.expected) << c.value << " " << c.decimals;
}
