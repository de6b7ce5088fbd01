/*
 * Typed characters, pastes, drops and input method commits meet in handleKeyChar, which copies the
 * text and selection into a NumEditState, lets filterNumEditKey and applyNumEditKey work on that
 * copy, and writes the result back unless it grew too wide. Value() parses the text anew on each
 * read, while setValue writes it with no filter, width or range check. Gaining the focus rewrites
 * and selects the text; losing it runs inRange(), which decides between OnExit and bringing the
 * focus back. Unfocused painting goes through displayText(), so what is drawn can differ from the
 * text held.
 */
#include "tnumedit.h"

#include "num_edit_logic.h"

#include <platform/ui/message_presenter.h>

#include <QClipboard>
#include <QDropEvent>
#include <QGuiApplication>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTimer>

#include <algorithm>

namespace korva::forms {

TNumEdit::TNumEdit(QWidget* parent) : QLineEdit(parent)
{
    // The base class is called directly because the control's own setAlignment returns early when
    // the alignment equals FAlignment, as it does here.
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
    setContextMenuPolicy(Qt::NoContextMenu);   // pasting goes through the key filter only
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setValue(0);
}

namespace {
bool isUndoOrRedo(const QKeyEvent* event)
{
    return event->matches(QKeySequence::Undo) || event->matches(QKeySequence::Redo);
}
} // namespace

bool TNumEdit::event(QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride && isUndoOrRedo(static_cast<QKeyEvent*>(event))) {
        // Not claimed: a shortcut of the window on Ctrl+Z (the preview's zoom
        // list) wins; without one the key reaches keyPressEvent and is refused.
        event->ignore();
        // Returning true without calling the base class matters: QLineEdit would accept the
        // override for undo and redo and so take the key from the shortcut.
        return true;
    }
    return QLineEdit::event(event);
}

double TNumEdit::Value() const
{
    if (!objectName().isEmpty() && text() == objectName())
        return 0;
    return parseNumEditText(text(), NumberSeparators::fromLocale().decimal);
}

void TNumEdit::setValue(double value)
{
    setText(formatNumEditFixed(value, FDecimals, NumberSeparators::fromLocale().decimal));
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::rewriteText()
{
    setValue(Value());
}

// The text is the only store, so digits dropped here are gone: 12.34 set to 0 decimals becomes 12,
// and going back to 2 gives 12.00.
void TNumEdit::setDecimals(int decimals)
{
    const double value = Value();
    FDecimals = std::clamp(decimals, 0, 255);
    setValue(value);
}

void TNumEdit::setAlignment(Qt::Alignment alignment)
{
    // Vertical flags are dropped before the comparison, so AlignRight | AlignTop counts as
    // AlignRight and changes nothing.
    alignment &= Qt::AlignHorizontal_Mask;
    if (alignment == FAlignment)
        return;
    FAlignment = alignment;
    QLineEdit::setAlignment(FAlignment | Qt::AlignVCenter);
    if (hasFocus())
        selectAll();
    update();
}

void TNumEdit::setShowSeparator(bool show)
{
    if (show == FShowSeparator)
        return;
    FShowSeparator = show;
    // The text holds no grouping in either mode, so a repaint is enough.
    update();
}

bool TNumEdit::inRange() const
{
    // Both bounds are inclusive, and a single zero bound still counts: 0 to 100 is a range and
    // refuses -1. With a minimum of 5 and the maximum left at 0, no value passes.
    if (FMinValue == 0 && FMaxValue == 0)
        return true;
    const double v = Value();
    return v <= FMaxValue && v >= FMinValue;
}

QString TNumEdit::displayText() const
{
    const NumberSeparators seps = NumberSeparators::fromLocale();
    return FShowSeparator ? formatNumEditGrouped(Value(), FDecimals, seps)
                          : formatNumEditFixed(Value(), FDecimals, seps.decimal);
}

void TNumEdit::keyPressEvent(QKeyEvent* event)
{
    if (OnKeyDown)
        OnKeyDown(event->key(), event->modifiers());

    // A null key means the event was not translated and goes to QLineEdit. The others are reduced
    // to one character, so OnKeyPress and the filter see shortcuts and typed characters alike.
    QChar key;
    if (isUndoOrRedo(event))
        key = QChar(event->matches(QKeySequence::Undo) ? char16_t(26) : char16_t(25));   // Ctrl+Z, Ctrl+Y: refused
    else if (event->matches(QKeySequence::Copy))
        key = QChar(numkey::CtrlC);
    else if (event->matches(QKeySequence::Paste))
        key = QChar(numkey::CtrlV);
    else if (event->matches(QKeySequence::Cut))
        key = QChar(numkey::CtrlX);
    else if (event->key() == Qt::Key_Backspace)
        key = QChar(numkey::Backspace);
    else if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        key = QChar(numkey::Enter);
    else if (!event->text().isEmpty() && event->text().front().isPrint()
             && !(event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier)))
        key = event->text().front();

    if (key.isNull()) {
        // Navigation, Delete and the like: the edit's own handling.
        QLineEdit::keyPressEvent(event);
        return;
    }
    // Keys the filter refuses are accepted too, so they do not travel on to the parent widget.
    // Enter also ends here, which means QLineEdit does not emit returnPressed for it.
    event->accept();
    handleKeyChar(key);
}

void TNumEdit::handleKeyChar(QChar key, const QString* pasted)
{
    if (OnKeyPress) {
        // The hook gets the key by reference, so it can replace the character as well as discard
        // it. It runs before the read-only test and therefore sees keys of a read-only edit too.
        OnKeyPress(key);
        if (key.isNull())
            return;
    }
    if (isReadOnly()) {
        if (key == QChar(numkey::CtrlC))
            copy();
        return;
    }
    const QChar sep = NumberSeparators::fromLocale().decimal;
    NumEditState state;
    state.text = text();
    state.selLength = int(selectedText().size());
    // selectionStart() is -1 when nothing is selected, hence the caret position in that case.
    state.selStart = state.selLength > 0 ? selectionStart() : cursorPosition();

    const NumKeyResult r = filterNumEditKey(state, key, FDecimals, sep);
    if (r.beep)
        ui::beep();
    if (!r.key.isNull()) {
        QClipboard* cb = QGuiApplication::clipboard();
        QString clip;
        if (r.key == QChar(numkey::CtrlV))
            clip = pasted ? *pasted : cb ? cb->text() : QString();
        // From here clip works both ways: for a paste it brings the text in, for a copy or cut
        // applyNumEditKey fills it with what goes to the clipboard.
        const NumEditState before = state;
        applyNumEditKey(state, r.key, FDecimals, sep, clip);
        // Only growth is measured, so a text that setValue made too wide can still be shortened. A
        // paste that does not fit is refused whole, not cut to size, because the entire earlier
        // state comes back.
        if (state.text.size() > before.text.size() && !fits(state.text)) {
            // The edit does not scroll: what does not fit its width is refused.
            ui::beep();
            state = before;
        } else if ((r.key == QChar(numkey::CtrlC) || r.key == QChar(numkey::CtrlX)) && cb && !clip.isEmpty()) {
            cb->setText(clip);
        }
    }
    // setText moves the caret to the end and drops the selection, so the selection or caret from
    // the state has to be set after it. Skipping it for an unchanged text avoids a needless reset.
    if (state.text != text())
        setText(state.text);
    if (state.selLength > 0)
        setSelection(state.selStart, state.selLength);
    else
        setCursorPosition(state.selStart);
}

bool TNumEdit::fits(const QString& text) const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    // The 4 pixels taken off below are 2 on each side, matching hMargin in paintEvent: contents 84
    // pixels wide take a text of up to 80.
    const QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this).marginsRemoved(textMargins());
    // The line edit keeps a small margin on each side of the text.
    return fontMetrics().horizontalAdvance(text) <= r.width() - 4;
}

void TNumEdit::focusInEvent(QFocusEvent* event)
{
    // Brings the text to the full number of decimals before editing starts: with two decimals and
    // a point as separator, a text left as 5 becomes 5.00. OnEnter handlers already see this form.
    setText(formatNumEditFixed(Value(), FDecimals, NumberSeparators::fromLocale().decimal));
    QLineEdit::focusInEvent(event);
    emit OnEnter();
    // The line edit places the caret after a focus change; select afterwards.
    selectAll();
    QTimer::singleShot(0, this, [self = QPointer<TNumEdit>(this)] {
        if (self && self->hasFocus())
            self->selectAll();
    });
}

// With a range of 1 to 10 and a text of 12, OnOutOfRange runs (or the beep sounds), OnExit is not
// emitted and the focus is asked back. Its return passes through focusInEvent, so OnEnter is
// emitted again.
void TNumEdit::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    if (inRange()) {
        update();
        emit OnExit();
        return;
    }
    if (OnOutOfRange)
        OnOutOfRange(this);
    else
        ui::beep();
    selectAll();
    // The focus comes back once the focus change under way is over.
    QTimer::singleShot(0, this, [self = QPointer<TNumEdit>(this)] {
        // A control hidden or disabled in the meantime, for example by its window closing, must
        // not pull the focus back.
        if (self && self->isVisible() && self->isEnabled()) {
            self->setFocus(Qt::OtherFocusReason);
            self->selectAll();
        }
    });
}

void TNumEdit::mousePressEvent(QMouseEvent* event)
{
    const bool hadFocus = hasFocus();
    QLineEdit::mousePressEvent(event);
    // A press that finds the edit unfocused selects the whole text over the caret just placed;
    // with the focus already there, the click positions the caret as usual.
    if (!hadFocus)
        selectAll();
}

void TNumEdit::mouseReleaseEvent(QMouseEvent* event)
{
    QClipboard* cb = QGuiApplication::clipboard();
    if (event->button() == Qt::MiddleButton && cb && cb->supportsSelection()) {
        // The X11 selection pasted at the caret the middle press placed.
        event->accept();
        if (!isReadOnly()) {
            // With no selection, handleKeyChar uses the caret position as the place to insert. The
            // base class is not called for this release, as it would paste the text unfiltered.
            deselect();
            const QString selection = cb->text(QClipboard::Selection);
            handleKeyChar(QChar(numkey::CtrlV), &selection);
        }
        return;
    }
    QLineEdit::mouseReleaseEvent(event);
}

void TNumEdit::dropEvent(QDropEvent* event)
{
    if (isReadOnly() || !event->mimeData() || !event->mimeData()->hasText()) {
        event->ignore();
        return;
    }
    // Dropped text lands where it is dropped, as a paste would (the drag's
    // own caret is put away first).
    QDragLeaveEvent leave;
    QLineEdit::dragLeaveEvent(&leave);
    // Moving the caret also clears the selection, so the drop inserts at that point instead of
    // replacing selected text.
    setCursorPosition(cursorPositionAt(event->position().toPoint()));
    const QString dropped = event->mimeData()->text();
    handleKeyChar(QChar(numkey::CtrlV), &dropped);
    event->acceptProposedAction();
}

void TNumEdit::inputMethodEvent(QInputMethodEvent* event)
{
    // A composition in progress is not shown; what the input method commits
    // is typed key by key.
    event->accept();
    if (isReadOnly())
        return;
    // A commit of 12,5 makes four separate calls, each with its own OnKeyPress and filter pass, so
    // one refused character does not stop the rest.
    for (QChar c : event->commitString())
        handleKeyChar(c);
}

void TNumEdit::paintEvent(QPaintEvent* event)
{
    if (hasFocus()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter p(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &p, this);

    QRect r = style()->subElementRect(QStyle::SE_LineEditContents, &panel, this);
    const QMargins m = textMargins();
    r = r.marginsRemoved(m);
    const int hMargin = 2;   // the edit's own left margin
    p.setFont(font());
    QColor color = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::Text);
    p.setPen(color);
    const QString s = displayText();
    const int width = p.fontMetrics().horizontalAdvance(s);
    int x = r.left() + hMargin;
    // QRect::right() is the last pixel inside. For r from 0 to 99 and a text 40 wide, x is 56
    // aligned right, 29 centred and 2 aligned left.
    if (FAlignment & Qt::AlignRight)
        x = r.right() - width - hMargin - 1;
    else if (FAlignment & Qt::AlignHCenter)
        x = (r.left() + r.right() - width) / 2;
    // Grouping can make the drawn text wider than the one fits() measured; the clip keeps it off
    // the frame.
    p.setClipRect(r);
    // drawText takes the baseline: in a height of 20 with a font height of 14 and ascent of 11, it
    // lies 3 + 11 = 14 below the top.
    const int y = r.top() + (r.height() - p.fontMetrics().height()) / 2 + p.fontMetrics().ascent();
    p.drawText(x, y, s);
}

} // namespace korva::forms
