/*
 * Runs a search dialog in which the user filters by column, operator and text, orders by a title
 * click and picks a row. prepararAbertura comes first: it opens the caller's statement unfiltered
 * and records column names and types. mostrarEObterResultado then runs the dialog and returns one
 * field of the chosen row. In between, executarPesquisa and DBGrid1TitleClick edit the shared sql_
 * and valor_ and reload through abrirQuery, which keeps aberta_ in step with the grid. nomesReais_
 * and tipos_ share the grid's column index.
 */
#include "pesquisa_composta.h"
#include "colunas_reais.h"

#include <platform/error/error.h>
#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>
#include <platform/ui/guarded.h>
#include <platform/ui/wait_cursor.h>

#include <QEvent>
#include <QAbstractItemView>
#include <QHeaderView>
#include <QKeyEvent>
#include <stdexcept>

namespace korva::lookup {

using ui::guarded;

// Tested at each use and not once at construction, so a dialog whose banco_ has become null ends
// in a ModuleError instead of a null dereference.
sql::Database& BancoPesquisa::operator()() const
{
    if (!banco_)
        throw ModuleError(QStringLiteral("O diálogo de pesquisa não tem banco de dados: o módulo foi liberado."));
    return *banco_;
}


// `operadores` fills ComboBox2 in the given order, and prepararAbertura selects from it by
// position. All widgets, menus and the model get a Qt parent, so none is deleted by hand.
PesquisaComposta::PesquisaComposta(QWidget* parent, QStringList operadores) : QDialog(parent)
{
    modelo_ = new DataSetTableModel(this);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox2 = new QComboBox(Panel1);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    ComboBox2->addItems(operadores);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    RadioMaiuscula = new QRadioButton(QStringLiteral("&Maiúsculas"), Panel1);
    RadioMaiuscula->setObjectName(QStringLiteral("RadioMaiuscula"));
    RadioMinuscula = new QRadioButton(QStringLiteral("Mi&núsculas"), Panel1);
    RadioMinuscula->setObjectName(QStringLiteral("RadioMinuscula"));
    RadioIdentico = new QRadioButton(QStringLiteral("&Idêntico"), Panel1);
    RadioIdentico->setObjectName(QStringLiteral("RadioIdentico"));
    // The three radio buttons exclude one another because they share the parent Panel1.
    RadioMaiuscula->setChecked(true);

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(modelo_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->setTabKeyNavigation(true);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->horizontalHeader()->setHighlightSections(true);
    DBGrid1->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    QFont titulos = DBGrid1->horizontalHeader()->font();
    titulos.setBold(true);
    DBGrid1->horizontalHeader()->setFont(titulos);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->verticalHeader()->setFixedWidth(12); // row indicator
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Localizar"));
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    OK1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction* a : {Pesquisar1, OK1, Cancela1}) {
        // The actions must also be added to the dialog: in a popup menu alone their shortcuts
        // would not fire while the menu is closed.
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    PopupMenu2 = new QMenu(this);
    PopupMenu2->setObjectName(QStringLiteral("PopupMenu2"));
    Localizar1 = PopupMenu2->addAction(QStringLiteral("Localizar"));
    Localizar1->setObjectName(QStringLiteral("Localizar1"));
    Localizar1->setShortcut(QKeySequence(Qt::Key_Return));
    Localizar1->setShortcutContext(Qt::WidgetShortcut); // taken by the edit's key handling, see eventFilter
    Word_Search->setContextMenuPolicy(Qt::CustomContextMenu);
    tratarEnterEm(Word_Search);
    // An open drop-down list takes Enter (choose the item) and Esc (close)
    // for itself; the window's OK and Cancel shortcuts must not see them.
    // Installed after the list's own filter, so it runs first.
    for (QComboBox* lista : {ComboBox1, ComboBox2})
        lista->view()->installEventFilter(this);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            guarded(this, [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); }));
    // A scroll area reports this position in viewport coordinates, hence the mapping through
    // viewport() and not through the grid.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            guarded(this, [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); }));
    connect(Word_Search, &QWidget::customContextMenuRequested, this,
            guarded(this, [this](const QPoint& p) { PopupMenu2->popup(Word_Search->mapToGlobal(p)); }));
    connect(OK1, &QAction::triggered, this, guarded(this, &PesquisaComposta::OK1Click));
    connect(Cancela1, &QAction::triggered, this, guarded(this, &PesquisaComposta::Cancela1Click));
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guarded(this, &PesquisaComposta::DBGrid1DblClick));
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded(this, [this](int section) { DBGrid1TitleClick(section); }));
    connect(Word_Search, &QLineEdit::textChanged, this, guarded(this, &PesquisaComposta::Word_SearchChange));
}

// The row is -1 when nothing is current, as with an empty result.
int PesquisaComposta::linhaAtual() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

ModoCaixa PesquisaComposta::modoCaixa() const
{
    if (RadioMinuscula->isChecked())
        return ModoCaixa::Minusculas;
    if (RadioIdentico->isChecked())
        return ModoCaixa::Identico;
    return ModoCaixa::Maiusculas;
}

void PesquisaComposta::B_OKClick()
{
    // Ends the exec() in mostrarEObterResultado, which reads the current row only for this code.
    done(QDialog::Accepted);
}

void PesquisaComposta::B_CancelaClick()
{
    done(QDialog::Rejected);
}

void PesquisaComposta::DBGrid1DblClick()
{
    B_OKClick();
}

void PesquisaComposta::OK1Click()
{
    B_OKClick();
}

void PesquisaComposta::Cancela1Click()
{
    B_CancelaClick();
}

void PesquisaComposta::Word_SearchChange() {}

// The one place that loads rows from sql_ and valor_. Both must be up to date before the call; the
// grid, aberta_ and the current row follow from it.
void PesquisaComposta::abrirQuery()
{
    sql::Query q(bancoPesquisa());
    q.setSql(sql_);
    q.bindValue(kParametroPesquisa(), valor_);
    try {
        modelo_->setDataSet(q.open());
    } catch (...) {
        // Old rows must not stay visible under a statement they do not belong to. With aberta_
        // false, OK returns no value from this state.
        modelo_->setDataSet(sql::DataSet());
        aberta_ = false;
        throw;
    }
    aberta_ = true;
    // Called with the rows in place but before widths and current cell are set, so the loop below
    // already sees any column hidden here.
    QueryAfterOpen();
    ajustarColunas();
    if (modelo_->rowCount() > 0) {
        int coluna = 0;
        // Finds the first visible column: with 0 and 1 hidden it stops at 2. The bound keeps the
        // index valid even if all columns are hidden.
        while (coluna < modelo_->columnCount() - 1 && DBGrid1->isColumnHidden(coluna))
            ++coluna;
        // Loading reset the model and with it the current index; without this line OK would return
        // nothing until the user picked a row.
        DBGrid1->setCurrentIndex(modelo_->index(0, coluna));
    }
}

void PesquisaComposta::ajustarColunas()
{
    DBGrid1->resizeColumnsToContents();
    // Keeps widths between 40 and 320 pixels: 12 becomes 40, 900 becomes 320.
    for (int c = 0; c < modelo_->columnCount(); ++c)
        DBGrid1->setColumnWidth(c, qBound(40, DBGrid1->columnWidth(c), 320));
}

// Opens the statement before filling anything, because names, types and the entries of ComboBox1
// all come from the opened data set. An error while opening leaves the dialog closed and without
// rows.
void PesquisaComposta::prepararAbertura(const QString& sql, const QString& campoOrdem, int defaultField,
                                        int defaultOperator, pgStyle style)
{
    aberta_ = false;
    modelo_->setDataSet(sql::DataSet());
    sql_ = montarInstrucao(sql, campoOrdem);
    valor_ = QVariant();
    {
        // The inner block limits the wait cursor to the opening itself.
        ui::WaitCursor espera;
        abrirQuery();
    }
    nomesReais_ = nomesDasColunas(bancoPesquisa(), sql, {});
    const sql::DataSet& ds = modelo_->dataSet();
    // The name query gives an empty list when it fails. Falling back to the data set's own names
    // keeps one name per field, which the indexing by i below relies on.
    if (nomesReais_.size() != ds.fieldCount())
        nomesReais_ = ds.fieldNames();
    tipos_.clear();
    for (const sql::FieldDef& f : ds.fields())
        tipos_ << f.type;
    if (style == pgStyle::pgWordSearch) {
        ComboBox1->clear();
        // The user sees the display name, while the entry carries the real column name that
        // executarPesquisa puts into the filter.
        for (int i = 0; i < ds.fieldCount(); ++i)
            ComboBox1->addItem(ds.field(i).displayName, nomesReais_[i]);
        // Counted from 1: 3 selects index 2, and 0 gives -1, no choice, which executarPesquisa
        // refuses with an InputError.
        ComboBox1->setCurrentIndex(defaultField - 1);
    }
    aplicarEstilo(style);
    if (style == pgStyle::pgWordSearch)
        ComboBox2->setCurrentIndex(defaultOperator - 1);
}

// `resultField` counts from 1. The result is an invalid QVariant after a cancel, without a current
// row, with a closed query or for a field out of range.
QVariant PesquisaComposta::mostrarEObterResultado(int resultField)
{
    QVariant resultado;
    if (exec() == QDialog::Accepted) {
        const int linha = linhaAtual();
        if (aberta_ && linha >= 0 && resultField >= 1 && resultField <= modelo_->columnCount())
            resultado = modelo_->dataSet().value(linha, resultField - 1);
    }
    // The value has been copied by now, so the rows can be let go.
    modelo_->setDataSet(sql::DataSet());
    aberta_ = false;
    return resultado;
}

void PesquisaComposta::executarPesquisa()
{
    ui::WaitCursor espera;
    const int i = ComboBox1->currentIndex();
    if (i < 0)
        throw InputError(QStringLiteral("Nenhuma coluna escolhida para a pesquisa."));
    const QString coluna = ComboBox1->itemData(i).toString();
    // Leads from the column name to its type. A name that is not found counts as Unknown, and
    // filtro then binds the text unconverted.
    const qsizetype posicao = nomesReais_.indexOf(coluna);
    const sql::FieldType tipo = posicao >= 0 && posicao < tipos_.size() ? tipos_[posicao] : sql::FieldType::Unknown;
    Filtro f;
    try {
        f = filtro(coluna, tipo, ComboBox2->currentText(), Word_Search->text(), modoCaixa());
    } catch (const InputError&) {
        // The comparison does not fit the column's type: the new filter
        // stays and the query ends closed, as when the database refuses it.
        const Filtro comoTexto =
            filtro(coluna, sql::FieldType::Text, ComboBox2->currentText(), Word_Search->text(), modoCaixa());
        // As FieldType::Text skips both conversions in filtro, the second call cannot raise the
        // same error. A later title click reopens the query with this filter.
        aplicarFiltro(sql_, comoTexto.linha);
        valor_ = comoTexto.valor;
        modelo_->setDataSet(sql::DataSet());
        aberta_ = false;
        throw;
    }
    // Statement and value change together and before the opening, so both keep the new filter even
    // if the database refuses it.
    aplicarFiltro(sql_, f.linha);
    valor_ = f.valor;
    abrirQuery();
}

void PesquisaComposta::DBGrid1TitleClick(int coluna)
{
    ui::WaitCursor espera;
    if (coluna < 0 || coluna >= nomesReais_.size())
        return;
    // Each click orders ascending, also when repeated on one column. valor_ is untouched, so the
    // current filter stays in force.
    aplicarOrdem(sql_, nomesReais_[coluna]);
    abrirQuery();
}

void PesquisaComposta::tratarEnterEm(QWidget* controle)
{
    enterPesquisa_ << controle;
    controle->installEventFilter(this);
}

// Before running a shortcut, Qt offers the key to the focused widget as a ShortcutOverride;
// accepting that event turns the key into a normal KeyPress. The filter uses this to keep Enter
// and Esc from the window's OK and Cancel.
bool PesquisaComposta::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::ShortcutOverride
        && (watched == ComboBox1->view() || watched == ComboBox2->view())) {
        const auto* tecla = static_cast<QKeyEvent*>(event);
        if (tecla->key() == Qt::Key_Return || tecla->key() == Qt::Key_Enter || tecla->matches(QKeySequence::Cancel))
            event->accept();   // claimed by the list: no shortcut runs
        return false;          // the list's own handling goes on
    }
    if (enterPesquisa_.contains(watched)) {
        // Casts without a check, so it may be called only after the event type has been tested, as
        // both conditions below do.
        auto enter = [](QEvent* e) {
            const int k = static_cast<QKeyEvent*>(e)->key();
            return k == Qt::Key_Return || k == Qt::Key_Enter;
        };
        // Enter in the search text belongs to the edit's own menu, not to
        // the window's OK.
        if (event->type() == QEvent::ShortcutOverride && enter(event)) {
            // The same Enter now comes back as a KeyPress and reaches the next block, which starts
            // the search.
            event->accept();
            return true;
        }
        if (event->type() == QEvent::KeyPress && enter(event)) {
            ui::runGuarded(this, [this] { enterNaPesquisa(); });
            // Consumes the key, so that it does not travel on through the edit to the dialog,
            // where Enter could press a default button.
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korva::lookup
