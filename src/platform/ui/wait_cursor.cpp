/*
 * Pushes a cursor on Qt's override stack and pops it on destruction, but only if the constructor
 * found a GUI application.
 */
#include "wait_cursor.h"

#include <QCursor>
#include <QGuiApplication>

namespace korva::ui {

WaitCursor::WaitCursor(Kind kind)
{
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return;
    QGuiApplication::setOverrideCursor(QCursor(kind == Kind::SqlWait ? Qt::BusyCursor : Qt::WaitCursor));
    active_ = true;
}

WaitCursor::~WaitCursor()
{
    if (active_)
        QGuiApplication::restoreOverrideCursor();
}

} // namespace korva::ui
