/*
 * Builds the dialog frame that derived windows fill: a toolbar strip and a client area that takes
 * the remaining height. The strip's panels are copied into public members, so derived code reaches
 * them directly.
 */
#include "tf_global_form5.h"

#include <QPalette>
#include <QVBoxLayout>

namespace korva::forms {

TF_Global_Form5::TF_Global_Form5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Global_Form5"));
    setWindowTitle(QStringLiteral("<Inserir um Título>"));
    setFont(formFont());
    layout_ = new QVBoxLayout(this);
    strip_ = buildToolbarStrip(this, layout_);
    Panel_ToolBar = strip_.Panel_ToolBar;
    Panel_TopToolBar = strip_.Panel_TopToolBar;
    ToolBar1 = strip_.ToolBar1;
    Bevel_Panel = strip_.Bevel_Panel;
    Panel_Separator_1 = strip_.Panel_Separator_1;
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    layout_->addWidget(client_, 1);
    // Fixed single border, 398 x 210.
    setFixedSize(398, 210);
    // setWindowFlags() replaces the whole set, so each wanted flag is listed.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
}

} // namespace korva::forms
