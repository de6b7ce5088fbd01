/*
 * Adds a second group of buttons to the toolbar inherited from TF_Single_Form5, makes a print
 * dialog on demand and re-sorts a query-backed grid. B_Localiza is the one button connected here,
 * through a virtual method that derived windows extend. CliqueTitulo() turns a column number into
 * a field name, edits the statement's text and reopens the model.
 */
#include "tf_consult_form5.h"

#include "order_by_clause.h"
#include "query_table_model.h"

#include <platform/ui/guarded.h>
#include <platform/ui/wait_cursor.h>

#include <QPrintDialog>
#include <QPrinter>
#include <QToolButton>

namespace korva::forms {

TF_Consult_Form5::TF_Consult_Form5(QWidget* parent) : TF_Single_Form5(parent)
{
    setObjectName(QStringLiteral("F_Consult_Form5"));
    setWindowTitle(QStringLiteral("F_Consult_Form5"));
    setWindowFlag(Qt::WindowMaximizeButtonHint, true);
    B_Sair->setToolTip(QStringLiteral("Fechar a janela"));

    ToolButton1 = strip_.addDivider(QStringLiteral("ToolButton1"), 8);
    B_Localiza = makeSpeedButton(ToolBar1, QStringLiteral("B_Localiza"), QStringLiteral("&Localizar"),
                                 QStringLiteral("Localiza um registro"), pictureIcon(Picture::Localizar));
    b_detalhe = makeSpeedButton(ToolBar1, QStringLiteral("b_detalhe"), QStringLiteral("&Detalhes"),
                                QStringLiteral("Exibir detalhes do item selecionado"), pictureIcon(Picture::Detalhes));
    b_imprime = makeSpeedButton(ToolBar1, QStringLiteral("b_imprime"), QStringLiteral("&Imprime"),
                                QStringLiteral("Imprimir os dados da consulta"), pictureIcon(Picture::Imprime));
    b_grafico = makeSpeedButton(ToolBar1, QStringLiteral("b_grafico"), QStringLiteral("&Gráfico"),
                                QStringLiteral("Exibir o gráfico da consulta"), pictureIcon(Picture::Grafico));
    for (QToolButton* b : {B_Localiza, b_detalhe, b_imprime, b_grafico})
        strip_.addButton(b);
    // Made and placed with the others but hidden; it can be shown later without rebuilding the
    // strip.
    b_grafico->hide();
    connect(B_Localiza, &QToolButton::clicked, this, ui::guarded(this, [this] { B_LocalizaClick(); }));
}

TF_Consult_Form5::~TF_Consult_Form5() = default;

QPrintDialog* TF_Consult_Form5::PrintDialog1()
{
    if (!printDialog_) {
        // The dialog is built on the printer, so the printer has to exist first.
        printer_ = std::make_unique<QPrinter>();
        printDialog_ = new QPrintDialog(printer_.get(), this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
    }
    return printDialog_;
}

void TF_Consult_Form5::B_LocalizaClick()
{
    // focusWidget() is null when no child has taken the focus; there is then nothing to commit.
    if (QWidget* active = focusWidget())
        active->clearFocus();
}

void TF_Consult_Form5::CliqueTitulo(QueryTableModel& model, int column)
{
    ui::WaitCursor wait;
    // On PostgreSQL a field reported as NOME becomes nome; on other backends it stays as reported.
    QString field = model.fieldName(column);
    // Field names come back upper-cased; PostgreSQL keeps unquoted names in
    // lower case, so the quoted name is written as the database holds it.
    if (model.query().database().backend() == sql::Backend::PostgreSQL)
        field = field.toLower();
    // The new text takes effect on reopening, hence close() and then open().
    rewriteOrderBy(model.query().sql(), field);
    model.close();
    model.open();
}

} // namespace korva::forms
