/*
 * Runs one query over the recorded inconsistencies and feeds its rows to both a grid and a printed
 * report. Construction does the work in order: it builds the toolbar, grid and footer, ties the
 * report to the row set, opens the rows, then reads the company name and period for the report's
 * header. The full rows stay in one member that the report and the footer count use, while the
 * grid gets a reduced copy with just its own columns. The database must still be alive whenever
 * rows or header texts are read.
 */
#include "tf_processarcontabilizacaoinconsistencia.h"

#include <data/query_helpers.h>
#include <forms/form_look.h>
#include <platform/report/display_format.h>
#include <platform/report/page_viewer.h>
#include <platform/report/report_output_print.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>
#include <platform/ui/guarded.h>

#include <QHeaderView>
#include <QToolButton>
#include <QVBoxLayout>

namespace korva::errors {

namespace {

struct ColunaGrade {
    const char* campo;
    const char* titulo;
    int largura; // 0: the grid's default width
};
// One table drives the grid's field names, captions and widths, and its order is the column order.
// DESCRICAO must stay last, because the header stretches the last section.
const ColunaGrade kGrade[] = {
    {"CODIGO_EMPRESA", "Empresa", 76}, {"DATA", "Data", 74},          {"CHAVE", "Chave", 69},
    {"ESPECIE", "Espécie", 126},       {"DOCUMENTO", "Documento", 146}, {"DESCRICAO", "Descrição", 0},
};

} // namespace

QString TF_ProcessarContabilizacaoInconsistencia::instrucaoInconsistencia()
{
    // i.* keeps descricao_erro whole, while the alias gives the grid's DESCRICAO column a copy cut
    // at 250 characters. Rows come by date, then by especie within a date.
    return QStringLiteral("SELECT i.*, SUBSTR(i.descricao_erro, 1, 250) AS descricao\n"
                          "FROM korva_fis.inconsistencia_contabilizacao i\n"
                          "ORDER BY i.data, i.especie");
}

// The guarded pointer goes null if the database object is destroyed before the window; readers
// come through here and get a ModuleError instead of a dangling reference.
sql::Database& TF_ProcessarContabilizacaoInconsistencia::banco() const
{
    if (!banco_)
        throw ModuleError(QStringLiteral("O módulo foi liberado: a listagem não tem mais banco de dados."));
    return *banco_;
}

TF_ProcessarContabilizacaoInconsistencia::TF_ProcessarContabilizacaoInconsistencia(sql::Database& banco,
                                                                                   QWidget* parent)
    : TF_Single_Form5(parent), banco_(&banco)
{
    setObjectName(QStringLiteral("F_ProcessarContabilizacaoInconsistencia"));
    setWindowTitle(QStringLiteral("Inconsistências Contábeis"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowMaximizeButtonHint | Qt::WindowCloseButtonHint);
    // Lifts any size limits already set on the form, so that the resize below and the maximize
    // button can take effect.
    setMinimumSize(0, 0);
    setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    resize(885, 560);

    ToolButton1 = toolbar().addDivider(QStringLiteral("ToolButton1"));
    B_Imprime = forms::makeSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                       QStringLiteral("Imprimir o relatório"), forms::pictureIcon(forms::Picture::Imprime));
    toolbar().addButton(B_Imprime);
    connect(B_Imprime, &QToolButton::clicked, this,
            ui::guarded(this, &TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick));

    grade_ = new lookup::DataSetTableModel(this);
    cxGrid1 = new QTableView(clientArea());
    cxGrid1->setObjectName(QStringLiteral("cxGrid1"));
    cxGrid1->setModel(grade_);
    cxGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    cxGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    cxGrid1->horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    cxGrid1->verticalHeader()->setVisible(false);
    // Row height follows the font: 14 pixels of text give rows of 20.
    cxGrid1->verticalHeader()->setDefaultSectionSize(cxGrid1->fontMetrics().height() + 6);
    cxGrid1->setWordWrap(false);
    // The description takes the room the other columns leave.
    cxGrid1->horizontalHeader()->setStretchLastSection(true);
    cxGrid1Footer = new QLabel(clientArea());
    cxGrid1Footer->setObjectName(QStringLiteral("cxGrid1Footer"));
    cxGrid1Footer->setFrameShape(QFrame::Panel);
    cxGrid1Footer->setFrameShadow(QFrame::Sunken);
    auto* layout = new QVBoxLayout(clientArea());
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(cxGrid1, 1);
    auto* rodape = new QHBoxLayout;
    rodape->setContentsMargins(0, 0, 0, 0);
    rodape->addWidget(cxGrid1Footer);
    rodape->addStretch(1);
    layout->addLayout(rodape);
    // Keeps the footer label as wide as the first column when that is dragged. With the row header
    // hidden and no margins, both start at the left edge.
    connect(cxGrid1->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int section, int, int size) {
        if (section == 0)
            cxGrid1Footer->setFixedWidth(size);
    });

    itens = montarRelatorioInconsistencia(Relatorio);
    // The report is handed the member's address, so abrirInconsistencias refills that same object
    // rather than creating another.
    Relatorio.setDataSet(&qInconsistencia_);
    Relatorio.setBeforePrint([this](report::Report&) { RelatorioBeforePrint(); });
    saidaRelatorio.setDeviceType(report::DeviceType::Printer);
    saidaRelatorio.setPrintDialogPresenter(std::make_shared<report::QtPrintDialogPresenter>());

    // Opening the rows sets column widths and the footer text, so the grid and the label must
    // exist by now. An exception here or in FormCreate leaves the constructor, and no window is
    // made.
    abrirInconsistencias();
    FormCreate();
}

void TF_ProcessarContabilizacaoInconsistencia::abrirInconsistencias()
{
    // The grid and the row set are emptied before the query, so a failing one leaves no old rows
    // in either.
    grade_->setDataSet(sql::DataSet());
    qInconsistencia_ = sql::DataSet();
    sql::Query q(banco());
    q.setSql(instrucaoInconsistencia());
    qInconsistencia_ = q.open();

    // The grid's columns, in their order, under their captions.
    sql::DataSet grade;
    for (const ColunaGrade& c : kGrade)
        grade.addField(QString::fromLatin1(c.campo), sql::FieldType::Unknown, QString::fromUtf8(c.titulo));
    QList<int> origem;
    // Finds each column's position once, so the row loop reads by index instead of looking up a
    // name for each cell.
    for (const ColunaGrade& c : kGrade)
        origem << qInconsistencia_.fieldIndex(QString::fromLatin1(c.campo));
    grade.reserve(qInconsistencia_.rowCount());
    for (int r = 0; r < qInconsistencia_.rowCount(); ++r) {
        std::vector<QVariant> linha;
        linha.reserve(origem.size());
        for (int i : origem)
            linha.push_back(qInconsistencia_.value(r, i));
        grade.appendRow(std::move(linha));
    }
    grade_->setDataSet(std::move(grade));
    const int n = int(std::size(kGrade));
    // Widths come after the model has its columns, because a header has no sections to size before
    // that.
    for (int i = 0; i < n; ++i)
        cxGrid1->setColumnWidth(i, kGrade[i].largura ? kGrade[i].largura : cxGrid1->horizontalHeader()->defaultSectionSize());
    // Also set directly, because sectionResized is not emitted when the width stays the same, as
    // on a reopen.
    cxGrid1Footer->setFixedWidth(cxGrid1->columnWidth(0));
    cxGrid1Footer->setText(totalRodape());
}

// Counts the rows already fetched, not the table, so the figure agrees with the grid until the
// next reopen.
QString TF_ProcessarContabilizacaoInconsistencia::totalRodape() const
{
    return QStringLiteral("Total:") + report::formatDisplay(qInconsistencia_.rowCount(), QStringLiteral("#,0"));
}

void TF_ProcessarContabilizacaoInconsistencia::FormCreate()
{
    TF_Single_Form5::FormCreate();
    sql::Database& db = banco();
    // The header texts are read once and kept, so printing needs no further query for them.
    sEmpresaContabil = data::NomeEmpresa(db, data::EmpresaAtual(db));
    const QString formato = QStringLiteral("dd/MM/yyyy");
    const QString inicio = data::DataHoraServidor(db).date().toString(formato);
    const QString fim = data::DataHoraServidor(db).date().toString(formato);
    sPeriodoContabil = inicio + QStringLiteral(" a ") + fim;
}

void TF_ProcessarContabilizacaoInconsistencia::FormShow()
{
    TF_Single_Form5::FormShow();
}

// Hooked to the report's before-print event, so the captions take whatever the two strings hold at
// that moment.
void TF_ProcessarContabilizacaoInconsistencia::RelatorioBeforePrint()
{
    itens.pplbEmpresa->setCaption(sEmpresaContabil);
    itens.pplbPeriodo->setCaption(sPeriodoContabil);
}

void TF_ProcessarContabilizacaoInconsistencia::B_ImprimeClick()
{
    report::printReport(Relatorio, saidaRelatorio, this);
}

} // namespace korva::errors
