#include <forms/num_edit_logic.h>

#include <gtest/gtest.h>

#include <cmath>
#include <random>

using namespace korva::forms;

namespace {

const QChar kSep = QLatin1Char(',');
const NumberSeparators kPtBr{QLatin1Char(','), QLatin1Char('.')};

// "12,3|4" is the text with the caret after the 3; "1[23]4" selects "23".
NumEditState stateOf(const QString& spec)
{
    NumEditState s;
    for (QChar c : spec) {
        if (c == QLatin1Char('|')) {
            s.selStart = int(s.text.size());
        } else if (c == QLatin1Char('[')) {
            s.selStart = int(s.text.size());
        } else if (c == QLatin1Char(']')) {
            s.selLength = int(s.text.size()) - s.selStart;
        } else {
            s.text.append(c);
        }
    }
    return s;
}

QString specOf(const NumEditState& s)
{
    QString out = s.text;
    if (s.selLength > 0) {
        out.insert(s.selStart + s.selLength, QLatin1Char(']'));
        out.insert(s.selStart, QLatin1Char('['));
    } else {
        out.insert(s.selStart, QLatin1Char('|'));
    }
    return out;
}

TEST(NumEditParser, ReadsDigitsTheFirstSeparatorAndALeadingMinusOnly)
{
    const struct {
        const char* text;
        double value;
    } cases[] = {
        {"1.234,56", 1234.56}, {"-12,5", -12.5}, {"12-5", 125},  {"", 0},      {"-", 0},
        {"1,2,3", 1.23},       {"abc", 0},       {"-0,00", 0},   {" -7", 7},   {"--3", -3},
        {",5", 0.5},           {"-,25", -0.25},  {"007", 7},     {"1 000", 1000},
    };
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(parseNumEditText(QString::fromUtf8(c.text), kSep), c.value) << c.text;
    EXPECT_FALSE(std::signbit(parseNumEditText(QStringLiteral("-0"), kSep))) << "no negative zero";
    EXPECT_TRUE(std::isfinite(parseNumEditText(QString(400, QLatin1Char('9')), kSep)));
}

TEST(NumEditFormat, FixedAndGroupedNotation)
{
    EXPECT_EQ(formatNumEditFixed(1234.5, 2, kSep), QStringLiteral("1234,50"));
    EXPECT_EQ(formatNumEditGrouped(1234.5, 2, kPtBr), QStringLiteral("1.234,50"));
    EXPECT_EQ(formatNumEditGrouped(-1234567.891, 2, kPtBr), QStringLiteral("-1.234.567,89"));
    EXPECT_EQ(formatNumEditGrouped(999, 0, kPtBr), QStringLiteral("999"));
    EXPECT_EQ(formatNumEditGrouped(-100, 0, kPtBr), QStringLiteral("-100"));
    EXPECT_EQ(formatNumEditGrouped(100000, 1, kPtBr), QStringLiteral("100.000,0"));
    EXPECT_EQ(formatNumEditFixed(0, 0, kSep), QStringLiteral("0"));
    EXPECT_EQ(formatNumEditFixed(-0.001, 2, kSep), QStringLiteral("0,00")) << "rounded to zero: no sign";
}

// One key through the filter and the edit's own handling.
struct KeyCase {
    const char* before;
    int decimals;
    char16_t key;
    const char* after;
    bool beep;
};

TEST(NumEditKeyFilter, KeysAsTheEditSeesThem)
{
    using namespace numkey;
    const KeyCase cases[] = {
        // Decimals 0 refuses every separator key.
        {"12|", 0, u',', "12|", true},
        {"12|", 0, u'.', "12|", true},
        // A full decimal part: a digit at the end is refused, Backspace is not.
        {"12,34|", 2, u'5', "12,34|", true},
        {"12,34|", 2, Backspace, "12,3|", false},
        // Typing inside a full decimal part shifts the digits right.
        {"12,|34", 2, u'5', "12,5|3", false},
        {"12,3|4", 2, u'5', "12,35|", false},
        // The separator cuts the text to caret + Decimals, then goes in.
        {"1|234", 2, u',', "1,|23", false},
        {"1|234", 2, u'.', "1,|23", false},
        {"1|5", 2, u'.', "1,|5", false},
        // With a separator already there the caret jumps after it.
        {"|12,5", 2, u',', "12,|5", false},
        {"[1]2,5", 2, u',', "12,|5", false},
        {"[12,5]", 2, u',', ",|", false},
        // The minus key toggles the sign, the caret keeping its digits.
        {"15|", 2, u'-', "-15|", false},
        {"-15|", 2, u'-', "15|", false},
        {"-1|5", 2, u'-', "1|5", false},
        {"1|5", 2, u'-', "-1|5", false},
        {"0|", 2, u'-', "0|", false},
        {"0,00|", 2, u'-', "0,00|", false},
        {"[15]", 2, u'-', "-|", false},
        // Nothing goes in front of the minus sign of a negative number.
        {"|-15", 2, u'5', "|-15", true},
        {"|-15", 2, Backspace, "|-15", true},
        {"[-]15", 2, u'5', "5|15", false},
        {"|-0", 2, u'5', "5|-0", false},
        // Keys that are no part of a number.
        {"1|2", 2, Enter, "1|2", true},
        {"1|2", 2, u'a', "1|2", true},
        {"1|2", 2, u' ', "1|2", true},
        // Copy and Backspace inside a full decimal part touch only what they say.
        {"12,3|4", 2, CtrlC, "12,3|4", false},
        {"12,3|4", 2, Backspace, "12,|4", false},
        {"1[2,3]4", 2, Backspace, "1|4", false},
    };
    for (const KeyCase& c : cases) {
        NumEditState s = stateOf(QString::fromUtf8(c.before));
        QString clipboard;
        const NumKeyResult r = filterNumEditKey(s, QChar(c.key), c.decimals, kSep);
        applyNumEditKey(s, r.key, c.decimals, kSep, clipboard);
        EXPECT_EQ(specOf(s), QString::fromUtf8(c.after)) << c.before << " + key " << int(c.key);
        EXPECT_EQ(r.beep, c.beep) << c.before << " + key " << int(c.key);
    }
}

TEST(NumEditKeyFilter, CopyCutAndPasteKeepTheNumberWellFormed)
{
    using namespace numkey;
    const struct {
        const char* before;
        int decimals;
        const char* clipboard;
        const char* after;
    } pastes[] = {
        {"[0,00]", 2, "1.234,567", "1234,567|"},  // grouping dropped, the number kept
        {"|3", 2, "-5", "-5|3"},                   // a leading minus lands at 0
        {"3|", 2, "-5", "35|"},                    // anywhere else it is dropped
        {"1,|5", 2, "7,8", "1,78|5"},              // a second separator is dropped
        {"[1]", 0, "2,6", "2,6|"},                 // a fraction stays for the field's reader to refuse,
        {"12|", 0, "3,9", "123,9|"},               // it does not become another whole number
        {"[12]", 2, "-77abc;DROP x77", "-7777|"},  // what the reading skips goes
        {"[12]", 2, "abc", "|"},
    };
    for (const auto& p : pastes) {
        NumEditState s = stateOf(QString::fromUtf8(p.before));
        QString clipboard = QString::fromUtf8(p.clipboard);
        const NumKeyResult r = filterNumEditKey(s, QChar(CtrlV), p.decimals, kSep);
        applyNumEditKey(s, r.key, p.decimals, kSep, clipboard);
        EXPECT_EQ(specOf(s), QString::fromUtf8(p.after)) << p.before << " + paste " << p.clipboard;
    }

    NumEditState s = stateOf(QStringLiteral("1[23],4"));
    QString clipboard;
    applyNumEditKey(s, filterNumEditKey(s, QChar(CtrlX), 2, kSep).key, 2, kSep, clipboard);
    EXPECT_EQ(specOf(s), QStringLiteral("1|,4"));
    EXPECT_EQ(clipboard, QStringLiteral("23"));
}

// Any sequence of keys, caret moves and pasted texts leaves a text the edit
// can hold: only digits, separator and minus signs, at most one separator,
// the caret and selection inside; a typed key never takes the decimal part
// past Decimals digits (a paste keeps the digits it brings).
TEST(NumEditKeyFilter, RandomKeysAndPastesKeepTheInvariants)
{
    std::mt19937 rng(20260101);
    const char16_t keys[] = {u'0', u'1', u'5', u'9', u',', u'.', u'-', u'a', u' ', u'+', 3, 8, 13, 22, 24};
    const QString pasteAlphabet = QStringLiteral("0123456789,,.--ax ");
    NumEditState s;
    QString clipboard;
    int decimals = 2;
    long beeps = 0;
    for (int step = 0; step < 400000; ++step) {
        if (step % 5000 == 0) {
            decimals = int(rng() % 4);
            s.text = formatNumEditFixed(parseNumEditText(s.text, kSep), decimals, kSep);
            s.selStart = int(s.text.size());
            s.selLength = 0;
        }
        const unsigned what = rng() % 10;
        if (what == 0) {   // the caret or the selection moves
            s.selStart = int(rng() % (s.text.size() + 1));
            s.selLength = int(rng() % (s.text.size() - s.selStart + 1));
            continue;
        }
        if (what == 1) {   // something else lands on the clipboard
            clipboard.clear();
            const int n = int(rng() % 12);
            for (int i = 0; i < n; ++i)
                clipboard.append(pasteAlphabet.at(int(rng() % pasteAlphabet.size())));
        }
        const QChar key(what == 1 ? char16_t(numkey::CtrlV) : keys[rng() % std::size(keys)]);
        const auto decimalPlaces = [](const QString& t) {
            const int at = int(t.indexOf(kSep));
            return at < 0 ? 0 : int(t.size()) - at - 1;
        };
        const int placesBefore = decimalPlaces(s.text);
        const NumKeyResult r = filterNumEditKey(s, key, decimals, kSep);
        beeps += r.beep;
        applyNumEditKey(s, r.key, decimals, kSep, clipboard);

        ASSERT_GE(s.selStart, 0);
        ASSERT_GE(s.selLength, 0);
        ASSERT_LE(s.selStart + s.selLength, s.text.size()) << s.text.toStdString();
        for (QChar c : s.text)
            ASSERT_TRUE(c.isDigit() || c == kSep || c == QLatin1Char('-')) << s.text.toStdString();
        const int sepAt = int(s.text.indexOf(kSep));
        ASSERT_EQ(s.text.count(kSep), sepAt < 0 ? 0 : 1) << s.text.toStdString();
        if (key != QChar(numkey::CtrlV) && decimalPlaces(s.text) > placesBefore) {
            ASSERT_LE(decimalPlaces(s.text), decimals) << s.text.toStdString() << " decimals " << decimals;
        }
        ASSERT_TRUE(std::isfinite(parseNumEditText(s.text, kSep)));
    }
    EXPECT_GT(beeps, 0);
}

} // namespace
