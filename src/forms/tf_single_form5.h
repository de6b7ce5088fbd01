#pragma once

#include "tf_global_form5.h"

class QAction;
class QMenu;
class QToolButton;

namespace korva::forms {

class KeyPreview;

// A single-record window: the exit button, Esc through it (the context menu's
// Sair1 clicks B_Sair, so a window that rebinds B_Sair also gets Esc) and
// Enter as Tab for every control (key preview).
class TF_Single_Form5 : public TF_Global_Form5 {
    Q_OBJECT
public:
    explicit TF_Single_Form5(QWidget* parent = nullptr);
    ~TF_Single_Form5() override;

    QToolButton* B_Sair;
    QMenu* PopupMenu3;
    QAction* Sair1;

    // Handlers; a derived window's own show/destroy handler calls these first.
    virtual void FormCreate();
    virtual void FormShow() {}
    virtual void FormDestroy() {}
    // Enter as Tab (key 13): see enterAsTab().
    void FormKeyPress(QChar& key);
    void B_SairClick();
    void Sair1Click();

protected:
    void showEvent(QShowEvent* event) override;

private:
    KeyPreview* keyPreview_;
};

} // namespace korva::forms
