#pragma once

#include <QColor>
#include <QFont>
#include <QString>

class QIcon;

class QButtonGroup;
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

// The module's own pictures (Qt resources, ":/forms/icons/NAME.png"). Windows
// ask for a picture by one of these names only, so every name asked for is
// one that ships (a QIcon made from a missing file is not null and shows
// nothing).
enum class Picture {
    Anterior, Detalhes, Envia, Exportar, Grafico, Imprime, Localizar, Pasta, Primeira, Proxima, Sair, Salvar,
    Ultima, Visualiza
};
inline constexpr Picture kAllPictures[] = {
    Picture::Anterior, Picture::Detalhes, Picture::Envia,   Picture::Exportar, Picture::Grafico,
    Picture::Imprime,  Picture::Localizar, Picture::Pasta,  Picture::Primeira, Picture::Proxima,
    Picture::Sair,     Picture::Salvar,   Picture::Ultima, Picture::Visualiza,
};

// The resource path of a picture.
QString picturePath(Picture picture);
// The picture as an icon; a null icon when its file cannot be read, so a
// caller's fallback (a caption) shows.
QIcon pictureIcon(Picture picture);

// A flat speed button: bold navy caption, picture above it, hint on hover.
// `icon` may be null (no picture).
QToolButton* makeSpeedButton(QWidget* parent, const QString& objectName, const QString& caption,
                             const QString& hint, const QIcon& icon, int width = 65, int height = 26);

// A radio group that Tab enters and leaves as one control, on its selected
// item: only the checked button is a tab stop; the arrow keys still move
// between the buttons (and select as they go).
void tabStopOnChecked(QButtonGroup* group);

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
