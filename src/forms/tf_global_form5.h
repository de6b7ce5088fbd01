#pragma once

#include "form_look.h"

#include <QDialog>
#include <QFrame>

class QFrame;
class QVBoxLayout;

namespace korva::forms {

// The root of the suite's ordinary windows: the white toolbar strip across
// the top and a client area below it; no behaviour of its own.
class TF_Global_Form5 : public QDialog {
    Q_OBJECT
public:
    explicit TF_Global_Form5(QWidget* parent = nullptr);

    QFrame* Panel_ToolBar;
    QFrame* Panel_TopToolBar;
    QFrame* ToolBar1;
    QFrame* Bevel_Panel;
    QFrame* Panel_Separator_1;

    // Where derived windows put their controls.
    QWidget* clientArea() const { return client_; }
    ToolbarStrip& toolbar() { return strip_; }

protected:
    ToolbarStrip strip_;
    QWidget* client_;
    QVBoxLayout* layout_;
};

} // namespace korva::forms
