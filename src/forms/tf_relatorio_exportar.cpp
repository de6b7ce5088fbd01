/*
 * Asks for a format and a path and has a hidden print window write the file. The opener sets the
 * data pointers and runs the dialog; saving in B_LocalizaClick checks the path and hands over to
 * exportar_excel2 or exportar_pdf of printForm_. That window is created in the constructor and
 * deleted in FormDestroy, and both windows are also reachable through shared references that their
 * destructors clear.
 */
#include "tf_relatorio_exportar.h"

#include "file_presenters.h"
#include "tf_print_form5.h"

#include <platform/sql/dataset.h>
#include <platform/ui/guarded.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <platform/ui/never_destroyed.h>

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QToolButton>

namespace korva::forms {

QPointer<TF_RelatorioExportar>& F_RelatorioExportar()
{
    // Never destroyed: windows that go at unload, after the library's
    // statics, still clear it.
    static ui::NeverDestroyed<QPointer<TF_RelatorioExportar>> janela;
    return janela.get();
}

TF_RelatorioExportar::TF_RelatorioExportar(QWidget* parent) : TF_Consult_Form5(parent)
{
    setObjectName(QStringLiteral("F_RelatorioExportar"));
    setWindowTitle(QStringLiteral("Exportar"));
    resize(489, 168 + 0);
    setModal(true);

    // The inherited search button serves as the save button, so a click on it arrives in the
    // B_LocalizaClick override below.
    B_Localiza->setText(QStringLiteral("&Salvar"));
    B_Localiza->setToolTip(QStringLiteral("Salvar"));
    B_Localiza->setIcon(pictureIcon(Picture::Salvar));
    b_detalhe->hide();
    b_imprime->hide();

    // Positions are those of the window's client area, under the toolbar (37).
    QWidget* area = clientArea();
    // Heights are written as window positions and reduced by the toolbar: the combo box at 74 ends
    // up at 37 inside the client area.
    const int top = 37;
    Label1 = new QLabel(QStringLiteral("Formato"), area);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label1->setGeometry(14, 78 - top, 56, 17);
    cxComboFormaExportar = new QComboBox(area);
    cxComboFormaExportar->setObjectName(QStringLiteral("cxComboFormaExportar"));
    // The order is part of the logic: B_LocalizaClick takes index 0 as the spreadsheet and
    // anything else as PDF.
    cxComboFormaExportar->addItems({QStringLiteral("Excel"), QStringLiteral("PDF")});
    cxComboFormaExportar->setGeometry(75, 74 - top, 219, 22);
    Label11 = new QLabel(QStringLiteral("Caminho"), area);
    Label11->setObjectName(QStringLiteral("Label11"));
    Label11->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Label11->setGeometry(13, 108 - top, 56, 17);
    caminho = new QLineEdit(area);
    caminho->setObjectName(QStringLiteral("caminho"));
    caminho->setGeometry(75, 104 - top, 331, 22);
    b_arquivo = new QToolButton(area);
    b_arquivo->setObjectName(QStringLiteral("b_arquivo"));
    b_arquivo->setAutoRaise(true);
    b_arquivo->setIcon(pictureIcon(Picture::Pasta));
    b_arquivo->setIconSize(QSize(16, 16));
    b_arquivo->setGeometry(412, 103 - top, 20, 22);
    // Without focus the button stays out of the tab order, and a click on it leaves the cursor in
    // the path field.
    b_arquivo->setFocusPolicy(Qt::NoFocus);
    setTabOrder(cxComboFormaExportar, caminho);

    connect(b_arquivo, &QToolButton::clicked, this, ui::guarded(this, &TF_RelatorioExportar::b_arquivoClick));

    // FormCreate: the auxiliary print window, never shown, owned by this
    // dialog (FormDestroy releases it first).
    printForm_ = new TF_Print_Form5(this);
    F_Print_Form5() = printForm_;
    // Its messages (done, overwrite?, open the sheet?) belong over this dialog.
    printForm_->setMessageOwner(this);
}

// Inside a destructor the virtual call resolves to this class's FormDestroy, so an override in a
// further derived class would not run from here.
TF_RelatorioExportar::~TF_RelatorioExportar()
{
    FormDestroy();
    if (F_RelatorioExportar() == this)
        F_RelatorioExportar() = nullptr;
}

void TF_RelatorioExportar::FormShow()
{
    TF_Consult_Form5::FormShow();
    // Each showing starts with Excel selected, whatever was chosen before.
    cxComboFormaExportar->setCurrentIndex(0);
}

void TF_RelatorioExportar::FormDestroy()
{
    TF_Consult_Form5::FormDestroy();
    // The QPointer becomes null with the deletion, so a second FormDestroy deletes nothing. The
    // print window's own destructor clears F_Print_Form5.
    delete printForm_.data();   // the auxiliary window lives exactly as long as the dialog
}

void TF_RelatorioExportar::b_arquivoClick()
{
    const QString chosen = saveDialogPresenter().getSaveFileName(this, windowTitle(), caminho->text(), {},
                                                                 QStringLiteral("xlsx"));
    // An empty result means no file was chosen; the path typed earlier then stays.
    if (!chosen.isEmpty())
        caminho->setText(chosen);
}

// An empty path stops the export before any file is touched and puts the cursor back in the field.
void TF_RelatorioExportar::B_LocalizaClick()
{
    TF_Consult_Form5::B_LocalizaClick();
    if (caminho->text().isEmpty()) {
        ui::messageBox(QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!"),
                       ui::MessageKind::Information, ui::MessageButtons::Ok, this);
        caminho->setFocus();
        return;
    }
    if (cxComboFormaExportar->currentIndex() == 0) {
        // exportar_excel2 takes a reference, so a missing data set is replaced by an empty one
        // that lives until the call ends.
        if (Q_Registro)
            printForm_->exportar_excel2(*Q_Registro, caminho->text());
        else
            printForm_->exportar_excel2(sql::DataSet(), caminho->text());
    } else {
        // The extension is added to the typed text, so "/tmp/vendas" is written as
        // "/tmp/vendas.pdf". A null report raises an error in exportar_pdf.
        printForm_->exportar_pdf(ppRelatorio, caminho->text() + QStringLiteral(".pdf"));
    }
}

} // namespace korva::forms
