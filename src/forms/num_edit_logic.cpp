/*
 * Converts between text and numbers for a numeric field and works out what one key does to it,
 * without touching a widget. A key takes two calls on the same state: filterNumEditKey refuses it,
 * acts on it or lets it through, and applyNumEditKey then edits the text with the key that is
 * left. The parser is also the yardstick for the others: the filter takes the sign from it, and
 * the fixed formatter uses it to spot a value rounded to zero. The same decimal separator must go
 * into each call, or the text reads as another number.
 */
#include "num_edit_logic.h"

#include <QLocale>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace korva::forms {

NumberSeparators NumberSeparators::fromLocale()
{
    const QLocale locale;
    NumberSeparators s;
    const QString dec = locale.decimalPoint();
    const QString grp = locale.groupSeparator();
    // A separator that is not exactly one QChar does not fit the field, so the struct's default
    // stays.
    if (dec.size() == 1)
        s.decimal = dec.front();
    if (grp.size() == 1)
        s.thousands = grp.front();
    return s;
}

namespace {

bool isDigit(QChar c)
{
    // Compares with ASCII digits on purpose: QChar::isDigit also accepts digits of other scripts,
    // which strtod does not read.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

const QChar kMinus = QLatin1Char('-');

} // namespace

double parseNumEditText(const QString& text, QChar decimalSeparator)
{
    // The leading 0 gives strtod something to read when the text is empty or starts with the
    // separator. With ',' as separator, "-1.234,50" collects "01234.50" and returns -1234.5.
    QByteArray acc("0");
    bool hasSeparator = false;
    for (QChar c : text) {
        if (isDigit(c)) {
            acc.append(char(c.unicode()));
        } else if (c == decimalSeparator && !hasSeparator) {
            acc.append('.');
            hasSeparator = true;
        }
    }
    double value = std::strtod(acc.constData(), nullptr);
    // Too many digits overflow to infinity, which is capped at the largest double.
    if (!std::isfinite(value))
        value = DBL_MAX;
    if (acc != "0" && !text.isEmpty() && text.front() == kMinus)
        value = -value;
    return value == 0 ? 0.0 : value;   // never a negative zero
}

QString formatNumEditFixed(double value, int decimals, QChar decimalSeparator)
{
    if (value == 0 || !std::isfinite(value))
        value = std::isfinite(value) ? 0.0 : (value > 0 ? DBL_MAX : -DBL_MAX);
    decimals = std::clamp(decimals, 0, 255);
    QString s = QString::number(value, 'f', decimals);
    // With two decimals -0.004 prints as "-0.00", which parses as 0 and loses its sign. This runs
    // before the separator is replaced, hence the '.' given to the parser.
    if (s.startsWith(kMinus) && parseNumEditText(s, QLatin1Char('.')) == 0)
        s.remove(0, 1);   // a negative value rounded to zero shows as zero
    if (decimalSeparator != QLatin1Char('.'))
        s.replace(QLatin1Char('.'), decimalSeparator);
    return s;
}

QString formatNumEditGrouped(double value, int decimals, const NumberSeparators& seps)
{
    QString s = formatNumEditFixed(value, decimals, seps.decimal);
    const int start = s.startsWith(kMinus) ? 1 : 0;
    int end = s.indexOf(seps.decimal);
    if (end < 0)
        end = s.size();
    // Works from right to left so that an insertion does not shift the positions still to come:
    // "1234567,50" gets a mark at 4, then at 1, giving "1.234.567,50". Stopping above `start`
    // keeps "-123" from becoming "-.123".
    for (int pos = end - 3; pos > start; pos -= 3)
        s.insert(pos, seps.thousands);
    return s;
}

NumKeyResult filterNumEditKey(NumEditState& s, QChar key, int decimals, QChar sep)
{
    NumKeyResult r;
    // The start is clamped first because the limit of the length depends on it.
    s.selStart = std::clamp(s.selStart, 0, int(s.text.size()));
    s.selLength = std::clamp(s.selLength, 0, int(s.text.size() - s.selStart));
    const auto refuse = [&r] {
        r.key = QChar();
        r.beep = true;
        return r;
    };

    // 1. Accept or refuse.
    if (key == QLatin1Char(',') || key == QLatin1Char('.'))
        key = sep;
    // Taken after ',' and '.' have both been mapped to the separator, so either key types it.
    const char16_t k = key.unicode();
    const bool known = k == numkey::CtrlC || k == numkey::Backspace || k == numkey::CtrlV || k == numkey::CtrlX
        || key == sep || key == kMinus || isDigit(key);
    // With a negative value and the caret before its sign, nothing selected, just the minus key
    // gets through; a digit there would land in front of the sign.
    const bool mayType = parseNumEditText(s.text, sep) >= 0 || s.selStart != 0 || s.selLength > 0 || key == kMinus;
    if (!known || !mayType || (key == sep && decimals == 0))
        return refuse();

    // 2. Minus sign: toggles the sign unless it replaces the whole text.
    if (key == kMinus && !s.allSelected()) {
        const double value = parseNumEditText(s.text, sep);
        const int oldLength = int(s.text.size());
        if (value < 0)
            s.text.remove(0, 1);
        else if (value > 0)
            s.text.prepend(kMinus);
        // The caret moves with the text: "12" with the caret at 1 becomes "-12" with the caret at
        // 2. A zero value keeps its text, and the key is still used up.
        s.selStart = std::clamp(s.selStart + int(s.text.size()) - oldLength, 0, int(s.text.size()));
        s.selLength = 0;
        r.key = QChar();
        return r;
    }

    // 3. Decimal separator.
    if (key == sep) {
        // A second separator is not typed; the caret jumps behind the one already there.
        if (s.text.contains(sep) && !s.allSelected()) {
            s.selStart = int(s.text.indexOf(sep)) + 1;
            s.selLength = 0;
            r.key = QChar();
            return r;
        }
        // The digits after the caret become the decimals, so the surplus is cut: "12345" with the
        // caret at 1 and two decimals is cut to "123", and the separator then makes it "1,23".
        if (!s.allSelected() && s.selStart + decimals < s.text.size()) {
            s.text.truncate(s.selStart + decimals);
            s.selLength = 0;
        }
    }

    // 4. Decimal places full.
    const int sepAt = int(s.text.indexOf(sep));
    // In "1,23" with two decimals, typing 9 right after the separator drops the 3 here and ends as
    // "1,92". At the end of the text there is no digit to push out, so a key other than Backspace
    // is refused.
    if (sepAt >= 0 && s.selStart > sepAt && s.selLength == 0 && s.text.size() - sepAt - 1 >= decimals) {
        if (s.selStart < s.text.size()) {
            // Typing inside a full decimal part shifts the digits right and
            // drops the last one. Copy, cut, paste and Backspace are not
            // typing: they leave the digits alone.
            if (!key.isNull() && k >= 32)
                s.text.chop(1);
        } else if (k != numkey::Backspace) {
            return refuse();
        }
    }
    r.key = key;
    return r;
}

QString sanitizePastedText(const QString& pasted, const QString& into, int insertAt, QChar sep)
{
    // What the reading of the text would skip goes; the number stays the one
    // pasted (a fraction pasted into a field without decimals is kept, so the
    // field's reader reports it instead of taking another number).
    QString out;
    bool hasSep = into.contains(sep);
    // A sign is kept solely where it would become the first character of a text that has none.
    const bool minusAllowed = insertAt == 0 && !into.startsWith(kMinus);
    for (QChar c : pasted) {
        if (isDigit(c)) {
            out.append(c);
        } else if (c == sep && !hasSep) {
            out.append(sep);
            hasSep = true;
        } else if (c == kMinus && out.isEmpty() && minusAllowed) {
            out.append(kMinus);
        }
    }
    return out;
}

void applyNumEditKey(NumEditState& s, QChar key, int /*decimals: a paste keeps the ones it brings*/, QChar sep,
                     QString& clipboard)
{
    if (key.isNull())
        return;
    s.selStart = std::clamp(s.selStart, 0, int(s.text.size()));
    s.selLength = std::clamp(s.selLength, 0, int(s.text.size() - s.selStart));
    const auto removeSelection = [&s] {
        s.text.remove(s.selStart, s.selLength);
        s.selLength = 0;
    };
    switch (key.unicode()) {
    case numkey::CtrlC:
        if (s.selLength > 0)
            clipboard = s.text.mid(s.selStart, s.selLength);
        return;
    case numkey::CtrlX:
        if (s.selLength > 0) {
            clipboard = s.text.mid(s.selStart, s.selLength);
            removeSelection();
        }
        return;
    case numkey::Backspace:
        if (s.selLength > 0) {
            removeSelection();
        } else if (s.selStart > 0) {
            s.text.remove(s.selStart - 1, 1);
            --s.selStart;
        }
        return;
    case numkey::CtrlV: {
        // The selection goes first, so a separator or sign inside it does not stop the pasted text
        // from bringing its own.
        removeSelection();
        const QString piece = sanitizePastedText(clipboard, s.text, s.selStart, sep);
        s.text.insert(s.selStart, piece);
        s.selStart += int(piece.size());
        return;
    }
    default:
        if (key.unicode() < 32)
            return;
        removeSelection();
        s.text.insert(s.selStart, key);
        ++s.selStart;
        return;
    }
}

} // namespace korva::forms
