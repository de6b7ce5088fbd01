#include "key_preview.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextEdit>
#include <QWidget>

namespace korva::forms {

KeyPreview::KeyPreview(QWidget* window, Handler handler)
    : QObject(window), window_(window), handler_(std::move(handler))
{
    qApp->installEventFilter(this);
}

bool KeyPreview::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() != QEvent::KeyPress || !watched->isWidgetType())
        return false;
    auto* w = static_cast<QWidget*>(watched);
    if (w->window() != window_)
        return false;
    // Keys go to the focused control first; a key it ignores passes on to its
    // parents. The window handles each key once: at the focused control, or,
    // for a key sent elsewhere, where it is first seen.
    QWidget* focus = QApplication::focusWidget();
    if (!focus || focus->window() != window_)
        focus = window_->focusWidget();
    if (focus && w != focus && focus->isAncestorOf(w))
        return false;   // on its way to the focused control
    if (w != focus && event == seen_ && seenAt_ && w->isAncestorOf(seenAt_))
        return false;   // passing up from where it was handled
    seen_ = event;
    seenAt_ = w;
    return handler_(static_cast<QKeyEvent*>(event));
}

QChar keyCharOf(const QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter)
        return QChar(13);
    const QString t = event->text();
    return t.isEmpty() ? QChar() : t.front();
}

void enterAsTab(QWidget* window, QChar& key)
{
    if (key != QChar(13))
        return;
    QWidget* active = QApplication::focusWidget();
    if (active && active->window() != window)
        active = nullptr;
    // A cell editor stands for its grid.
    QAbstractItemView* grid = qobject_cast<QAbstractItemView*>(active);
    const bool inEditor = !grid && active && active->parentWidget()
        && (grid = qobject_cast<QAbstractItemView*>(active->parentWidget()->parentWidget()))
        && active->parentWidget() == grid->viewport();
    if (grid && grid->model()) {
        const int columns = grid->model()->columnCount(grid->rootIndex());
        if (columns > 0) {
            QModelIndex current = grid->currentIndex();
            const int row = current.isValid() ? current.row() : 0;
            const int next = current.isValid() && current.column() < columns - 1 ? current.column() + 1 : 0;
            grid->setCurrentIndex(grid->model()->index(row, next, grid->rootIndex()));
        }
        if (inEditor)
            key = QChar();
        return;   // a grid without an editor still gets the key
    }
    if (qobject_cast<QPlainTextEdit*>(active) || qobject_cast<QTextEdit*>(active))
        return;   // a line break
    key = QChar();
    // The next control in tab order, as a Tab would do.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(active ? active : window, &tab);
}

} // namespace korva::forms
