#pragma once

#include <QChar>
#include <QString>

// The numeric edit's rules as plain functions: reading the text as a number,
// formatting a value, and the key filter with the edit's own handling of the
// key it leaves. TNumEdit calls these; tests drive them without a display.
namespace korva::forms {

// Separators of the number format in use (the process locale's by default).
struct NumberSeparators {
    QChar decimal = QLatin1Char(',');
    QChar thousands = QLatin1Char('.');
    static NumberSeparators fromLocale();   // QLocale() (the process default)
};

// Reads a number out of any text: digits and the first decimal separator are
// kept, everything else skipped; a minus sign counts only as the first
// character. Text without digits reads as 0. Never fails.
double parseNumEditText(const QString& text, QChar decimalSeparator);

// The value in fixed notation with `decimals` digits after the separator, no
// digit grouping ("1234,50", "-3").
QString formatNumEditFixed(double value, int decimals, QChar decimalSeparator);
// With digit groups of three ("1.234,50").
QString formatNumEditGrouped(double value, int decimals, const NumberSeparators& seps);

// The editing state the key filter works on. `selStart` is the caret when
// nothing is selected, else the start of the selection.
struct NumEditState {
    QString text;
    int selStart = 0;
    int selLength = 0;

    bool allSelected() const { return selLength > 0 && selStart == 0 && selLength == text.size(); }
};

// Characters the key filter knows besides digits and separators.
namespace numkey {
constexpr char16_t CtrlC = 3;
constexpr char16_t Backspace = 8;
constexpr char16_t Enter = 13;
constexpr char16_t CtrlV = 22;
constexpr char16_t CtrlX = 24;
}

struct NumKeyResult {
    QChar key;          // what is left of the key: QChar() when discarded
    bool beep = false;  // the key was refused with the default beep
};

// The four steps of the key filter, in order, each only while the key is not
// discarded. May rewrite the state (sign toggle, caret moves, cut text).
NumKeyResult filterNumEditKey(NumEditState& state, QChar key, int decimals, QChar decimalSeparator);

// A pasted (dropped, middle-clicked, committed) text reduced to what the
// edit's reading keeps of it: an optional leading minus sign (only when it
// lands at position 0), digits and at most one decimal separator in the whole
// text. The number is not changed otherwise: decimal digits beyond `decimals`,
// or a fraction in a field without decimals, stay for the field's reader to
// judge. `insertAt` is where it lands in `into`, `into` being the text
// without the replaced selection.
QString sanitizePastedText(const QString& pasted, const QString& into, int insertAt, QChar decimalSeparator);

// The edit's own handling of a key the filter left: a character replaces the
// selection, Backspace deletes the selection or the character before the
// caret, Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes `clipboard` (through
// sanitizePastedText). `clipboard` stands for the system clipboard, or for
// whatever else brings text in (the X11 selection, a drop, an input method).
void applyNumEditKey(NumEditState& state, QChar key, int decimals, QChar decimalSeparator, QString& clipboard);

} // namespace korva::forms
