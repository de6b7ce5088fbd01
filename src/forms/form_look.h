#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QIcon;

class QFrame;
class QHBoxLayout;
class QToolButton;
class QVBoxLayout;
class QWidget;

// The suite's window look: the white toolbar strip across the top and its
// flat navy buttons with the picture above the caption.
namespace korva::forms {

// "MS Sans Serif" 8 pt: the nearest metric sans on this platform.
QFont formFont(int pointSize = 8, bool bold = false);
QColor navyColor();

// One of the module's own pictures (":/forms/icons/NAME.png").
QString iconPath(const QString& name);

// A flat speed button: bold navy caption, picture above it, hint on hover.
QToolButton* makeSpeedButton(QWidget* parent, const QString& objectName, const QString& caption,
                             const QString& hint, const QString& icon, int width = 65, int height = 26);

// The toolbar strip: Panel_ToolBar (white, 37 high) holding Panel_TopToolBar
// (5 high spacer), ToolBar1 (30 high, buttons left to right, starting with the
// 1-pixel Panel_Separator_1) and Bevel_Panel (the bottom line).
struct ToolbarStrip {
    QFrame* Panel_ToolBar = nullptr;
    QFrame* Panel_TopToolBar = nullptr;
    QFrame* ToolBar1 = nullptr;
    QFrame* Bevel_Panel = nullptr;
    QFrame* Panel_Separator_1 = nullptr;
    QHBoxLayout* buttons = nullptr;   // the buttons, left to right, then a stretch

    // Appends a button (or any widget) after the last one.
    void addButton(QWidget* button);

    // Appends a speed button on the strip showing `icon` (an empty icon: no
    // picture) and returns it.
    QToolButton* addSpeedButton(const QString& objectName, const QString& caption, const QString& hint,
                                const QIcon& icon, int width = 65);

    // A toolbar divider (ToolButton1): `width` pixels of white.
    QFrame* addDivider(const QString& objectName, int width = 8);
};

// Builds the strip at the top of `layout` (the window's vertical layout).
ToolbarStrip buildToolbarStrip(QWidget* window, QVBoxLayout* layout);

} // namespace korva::forms
