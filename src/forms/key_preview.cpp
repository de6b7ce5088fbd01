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
    if (auto* grid = qobject_cast<QAbstractItemView*>(active); grid && grid->model()) {
        const int columns = grid->model()->columnCount(grid->rootIndex());
        if (columns > 0) {
            QModelIndex current = grid->currentIndex();
            const int row = current.isValid() ? current.row() : 0;
            const int next = current.isValid() && current.column() < columns - 1 ? current.column() + 1 : 0;
            grid->setCurrentIndex(grid->model()->index(row, next, grid->rootIndex()));
        }
        return;   // the grid still gets the key
    }
    if (qobject_cast<QPlainTextEdit*>(active) || qobject_cast<QTextEdit*>(active))
        return;   // a line break
    key = QChar();
    // The next control in tab order, as a Tab would do.
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(active ? active : window, &tab);
}

} // namespace korva::forms
