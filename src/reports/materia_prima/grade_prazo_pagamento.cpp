/*
 * Shows the payment-term ranges held by a shared PrazoPagamento in an always-editing table and
 * turns keys, cell edits and focus changes into operations on it. The delegate builds the cell
 * editors and hands their text to the model's setData, which moves the ranges to the edited row
 * before storing the value. The grid keeps its cursor on linhaAtual(): a user's move goes through
 * currentChanged to irPara, and after an operation recarregar refreshes the model and then
 * repositions the cursor. The flag posicionando_ marks cursor moves made by the grid itself, so
 * that they are not taken for the user's.
 */
#include "grade_prazo_pagamento.h"

#include <platform/sql/dataset.h>
#include <platform/ui/guarded.h>
#include <platform/ui/message_presenter.h>

#include <QApplication>
#include <QHeaderView>
#include <QStyle>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpressionValidator>

namespace korva::materia_prima {

namespace {
// Fifteen significant digits hide binary rounding noise (0.1 + 0.2 reads as 0.3) and still hold
// the nine whole and six decimal digits the editor accepts. The decimal separator is the default
// locale's, and thousands are not grouped, so the text can be typed back as it is shown.
QString numeroCurto(double v)
{
    QLocale l;
    l.setNumberOptions(QLocale::OmitGroupSeparator);
    return l.toString(v, 'g', 15);
}
} // namespace

// ---- model

namespace {
// A value as the grid would show it, to compare with what it shows.
QVariant data_texto(const QModelIndex& index, const QVariant& value)
{
    if (index.column() == 0)
        return value.toString();
    // Comparing texts rather than values lets "10,50" match a cell showing "10,5": both become the
    // double 10.5 and then the same short text.
    bool ok = false;
    const double d = value.toDouble(&ok);
    return ok ? QVariant(numeroCurto(d)) : QVariant(value.toString());
}
} // namespace

PrazoPagamentoModel::PrazoPagamentoModel(PrazoPagamento& prazos, QObject* parent)
    : QAbstractTableModel(parent), prazos_(&prazos)
{
    // A closed set of ranges counts as zero rows, here and in atualizar, so its query is not asked
    // for a row count.
    linhas_ = prazos_->aberto() ? prazos_->Q_PrazoPagamento().rowCount() : 0;
}

// The column order here must match the titles in headerData and the three columns of columnCount.
// A column outside 0 to 2 gives an empty name.
QString PrazoPagamentoModel::campo(int coluna)
{
    switch (coluna) {
    case 0:
        return QStringLiteral("DESCRICAO");
    case 1:
        return QStringLiteral("VALOR_INICIAL");
    case 2:
        return QStringLiteral("VALOR_FINAL");
    default:
        return {};
    }
}

int PrazoPagamentoModel::rowCount(const QModelIndex& parent) const
{
    // A flat table: cells have no children, so a valid parent has no rows.
    return parent.isValid() ? 0 : linhas_;
}

int PrazoPagamentoModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : 3;
}

QVariant PrazoPagamentoModel::data(const QModelIndex& index, int role) const
{
    // linhas_ can lag behind the query between an operation on the ranges and the next atualizar,
    // so the row is checked against both counts before a value is read.
    if (!index.isValid() || index.row() >= rowCount() || !prazos_->aberto() ||
        index.row() >= prazos_->Q_PrazoPagamento().rowCount())
        return {};
    if (role == Qt::TextAlignmentRole)
        return index.column() == 0 ? QVariant(Qt::AlignLeft | Qt::AlignVCenter) : QVariant(Qt::AlignRight | Qt::AlignVCenter);
    if (role != Qt::DisplayRole && role != Qt::EditRole)
        return {};
    const QVariant v = prazos_->valor(index.row(), campo(index.column()));
    // A null becomes an empty string, not an invalid QVariant. setData relies on this when it
    // compares a cleared editor with a cell that is already null.
    if (v.isNull())
        return QString();
    if (index.column() == 0)
        return sql::DataSet::toText(v);
    bool ok = false;
    const double d = v.toDouble(&ok);
    return ok ? numeroCurto(d) : v.toString();
}

QVariant PrazoPagamentoModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role == Qt::TextAlignmentRole && orientation == Qt::Horizontal)
        return Qt::AlignCenter;
    if (role != Qt::DisplayRole)
        return {};
    if (orientation == Qt::Horizontal) {
        static const char* const titulos[] = {"Descrição", "Valor Inicial", "Valor Final"};
        return section >= 0 && section < 3 ? QString::fromUtf8(titulos[section]) : QString();
    }
    // The indicator belongs to the current row alone; the other rows get an empty title instead of
    // a row number.
    if (section != prazos_->linhaAtual())
        return QString();
    switch (prazos_->estado()) {
    case PrazoPagamento::Estado::Inserindo:
        return QStringLiteral("*");
    case PrazoPagamento::Estado::Editando:
        return QStringLiteral("I");
    default:
        return QStringLiteral(">");
    }
}

Qt::ItemFlags PrazoPagamentoModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

// Stores an editor's value in three steps: skip it if the cell already shows it, bring the ranges
// to the cell's row, then write the field. definir takes no row, so the move has to come first.
bool PrazoPagamentoModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return ui::runGuarded(this, [&] {
        // An unchanged cell changes nothing: no edit starts and the cursor
        // does not move (an editor closed on its way elsewhere commits too).
        if (data(index, Qt::EditRole) == (value.isNull() ? QVariant(QString()) : data_texto(index, value)))
            return false;
        // Moving posts the row being edited, and that can be refused. The new value is then
        // dropped, and the refresh makes the views show what the ranges really hold.
        if (index.row() != prazos_->linhaAtual() && !prazos_->irPara(index.row())) {
            atualizar();
            return false;
        }
        prazos_->definir(campo(index.column()), value.isNull() ? QVariant(QString()) : value);
        atualizar();
        return true;
    });
}

// A changed row count is announced as a full reset, which discards the views' current cell and
// open editors. With the same count only the contents are announced, so the cursor stays where it
// is.
void PrazoPagamentoModel::atualizar()
{
    const int linhas = prazos_->aberto() ? prazos_->Q_PrazoPagamento().rowCount() : 0;
    if (linhas != linhas_) {
        beginResetModel();
        // Changed only between the begin and end calls, because the views ask rowCount while
        // handling the reset.
        linhas_ = linhas;
        endResetModel();
        return;
    }
    if (linhas > 0)
        emit dataChanged(index(0, 0), index(linhas - 1, 2));
    // The row indicator can change from ">" to "I" without a different row count, so the vertical
    // titles are refreshed as well. qMax keeps the range valid for an empty table.
    emit headerDataChanged(Qt::Vertical, 0, qMax(0, linhas - 1));
}

// ---- editors

QWidget* PrazoPagamentoDelegate::createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                                              const QModelIndex& index) const
{
    // The model hands out text even for numbers, so Qt's default editor is a line edit; the
    // fallback covers an editor factory that returns something else.
    auto* e = qobject_cast<QLineEdit*>(QStyledItemDelegate::createEditor(parent, option, index));
    if (!e)
        e = new QLineEdit(parent);
    // The grid sees the keys that act on rows before the editor does.
    if (auto* grade = qobject_cast<GridPrazoPagamento*>(this->parent()))
        e->installEventFilter(grade);
    // The pattern takes an optional minus, up to nine whole digits and up to six decimals after a
    // comma or a point. Every part is optional, so an empty text or a lone "-" also passes, and
    // setModelData has to deal with them.
    if (index.column() > 0) {
        static const QRegularExpression numero(QStringLiteral("-?\\d{0,9}([.,]\\d{0,6})?"));
        e->setValidator(new QRegularExpressionValidator(numero, e));
        e->setAlignment(Qt::AlignRight);
    }
    return e;
}

// Qt's own handling of Esc closes the editor and reverts the cell. The grid is asked first, since
// the key may be meant for the whole row; if it declines, the usual handling follows.
bool PrazoPagamentoDelegate::eventFilter(QObject* object, QEvent* event)
{
    if (event->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
        if (auto* grade = qobject_cast<GridPrazoPagamento*>(parent()))
            if (grade->escNoEditor(qobject_cast<QWidget*>(object)))
                return true;
    return QStyledItemDelegate::eventFilter(object, event);
}

void PrazoPagamentoDelegate::setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const
{
    auto* e = qobject_cast<QLineEdit*>(editor);
    if (!e) {
        QStyledItemDelegate::setModelData(editor, model, index);
        return;
    }
    QString texto = e->text().trimmed();
    if (index.column() == 0) {
        model->setData(index, texto, Qt::EditRole);
        return;
    }
    texto.replace(QLatin1Char(','), QLatin1Char('.'));
    bool ok = false;
    const double v = texto.toDouble(&ok);
    // An empty or unreadable number travels as a null QVariant, which setData stores as an empty
    // string and not as zero.
    model->setData(index, texto.isEmpty() || !ok ? QVariant() : QVariant(v), Qt::EditRole);
}

// ---- grid

QString GridPrazoPagamento::PerguntaExcluir()
{
    return QStringLiteral("Excluir o registro?");
}

GridPrazoPagamento::GridPrazoPagamento(PrazoPagamento& prazos, QWidget* parent)
    : QTableView(parent), prazos_(&prazos), modelo_(new PrazoPagamentoModel(prazos, this))
{
    setObjectName(QStringLiteral("gridPrazoPagamento"));
    setModel(modelo_);
    // The grid must be the delegate's parent: createEditor and the delegate's eventFilter find the
    // grid by casting parent().
    setItemDelegate(new PrazoPagamentoDelegate(this));
    // These triggers include CurrentChanged, so merely moving the cursor opens an editor;
    // posicionar masks that one when the grid lacks the focus.
    setEditTriggers(QAbstractItemView::AllEditTriggers);
    setTabKeyNavigation(true);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setShowGrid(true);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setStretchLastSection(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    verticalHeader()->setMinimumWidth(14);
    ajustarAoTexto();
    // Moving between the grid and its own cell editor has both ends inside and does not count as
    // leaving. When the application itself loses the focus, novo is null and that does count.
    focoDaAplicacao_ = connect(qApp, &QApplication::focusChanged, this, [this](QWidget* antigo, QWidget* novo) {
        const auto dentro = [this](QWidget* w) { return w && (w == this || isAncestorOf(w)); };
        if (dentro(antigo) && !dentro(novo))
            focoSaiu();
    });
}

GridPrazoPagamento::~GridPrazoPagamento()
{
    disconnect(focoDaAplicacao_);
}

// Runs from the constructor and again on each font change, since the sizes are fixed pixels
// computed from the font.
void GridPrazoPagamento::ajustarAoTexto()
{
    // Rows and titles one line of the grid's font high (five ranges fit the
    // box); the two value columns as wide as their titles.
    const QFontMetrics fm(font());
    verticalHeader()->setDefaultSectionSize(fm.height() + 3);
    verticalHeader()->setMinimumSectionSize(fm.height() + 3);
    horizontalHeader()->setFixedHeight(fm.height() + 6);
    const int margem = 2 * style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, horizontalHeader()) + 6;
    setColumnWidth(0, 164);
    for (int c = 1; c < 3; ++c) {
        const QString titulo = model()->headerData(c, Qt::Horizontal).toString();
        // With a header margin of 4 the allowance is 2 * 4 + 6 = 14: a title 70 pixels wide gives
        // a column of 84, while one of 30 would give 44 and is raised to 62.
        setColumnWidth(c, std::max(62, horizontalHeader()->fontMetrics().horizontalAdvance(titulo) + margem));
    }
}

void GridPrazoPagamento::changeEvent(QEvent* event)
{
    QTableView::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        ajustarAoTexto();
}

void GridPrazoPagamento::atualizar()
{
    recarregar();
}

// Every operation that may change the rows ends here. The model is refreshed first, because
// posicionar needs the new row count to accept the current row.
void GridPrazoPagamento::recarregar()
{
    // A reset of the rows moves the view's cursor on its own (to the first
    // row when it takes the focus back): that is no move of the user's.
    posicionando_ = true;
    modelo_->atualizar();
    posicionando_ = false;
    posicionar();
}

void GridPrazoPagamento::posicionar()
{
    const int linha = prazos_->linhaAtual();
    // After a reset there may be no current cell; its column is then -1 and column 0 is used.
    // Otherwise the cursor keeps its column.
    const int coluna = qMax(0, currentIndex().column());
    // A grid without the focus only moves its cursor: the editor opens when
    // the user comes to it.
    const bool comFoco = hasFocus() || isAncestorOf(QApplication::focusWidget());
    const EditTriggers gatilhos = editTriggers();
    if (!comFoco)
        setEditTriggers(gatilhos & ~QAbstractItemView::CurrentChanged);
    posicionando_ = true;
    // With no valid current row, as when the table is empty, the cursor is left alone.
    if (linha >= 0 && linha < modelo_->rowCount())
        setCurrentIndex(modelo_->index(linha, coluna));
    posicionando_ = false;
    setEditTriggers(gatilhos);
}

// Turns a cursor move into a move of the ranges. Moves within the current row need no post, and
// moves made under posicionando_ are ignored; otherwise the setCurrentIndex calls below would come
// back here and try to post again.
void GridPrazoPagamento::currentChanged(const QModelIndex& current, const QModelIndex& previous)
{
    QTableView::currentChanged(current, previous);
    if (posicionando_ || !current.isValid() || current.row() == prazos_->linhaAtual())
        return;
    ui::runGuarded(this, [&] {
        const bool moveu = prazos_->irPara(current.row());
        if (!moveu) {
            // The post was refused (the warning has been shown): back to the
            // row being edited, with the user's values.
            posicionando_ = true;
            modelo_->atualizar();
            // The ranges are still on the refused row, so linhaAtual gives the row to return to,
            // and previous gives the column the user came from.
            setCurrentIndex(modelo_->index(prazos_->linhaAtual(), qMax(0, previous.column())));
            posicionando_ = false;
            return;
        }
        recarregar();
    });
}

// Maps the row keys to operations on the ranges. tratada starts as true, so an early return, such
// as answering No to the question, still consumes the key; only the branches that clear it pass
// the key on to the table view.
void GridPrazoPagamento::keyPressEvent(QKeyEvent* event)
{
    const bool ctrl = event->modifiers() & Qt::ControlModifier;
    const int linha = currentIndex().isValid() ? currentIndex().row() : -1;
    bool tratada = true;
    ui::runGuarded(this, [&] {
        if (!prazos_->aberto()) {
            tratada = false;
            return;
        }
        if (event->key() == Qt::Key_Insert && !ctrl) {
            // Without a current cell there is no row to insert before, so -1 asks for a row at the
            // end, as the Down key does.
            if (prazos_->inserir(linha < 0 ? -1 : linha))
                recarregar();
        } else if (event->key() == Qt::Key_Down && !ctrl && linha == modelo_->rowCount() - 1) {
            // A new row that is still blank swallows the key, so repeated presses of Down do not
            // pile up empty rows.
            if (linhaNovaIntocada())
                return;
            if (prazos_->inserir(-1))
                recarregar();
        } else if (event->key() == Qt::Key_Delete && ctrl) {
            if (linha < 0)
                return;
            if (ui::messageBox(PerguntaExcluir(), ui::MessageKind::Confirmation, ui::MessageButtons::YesNo, this) !=
                ui::MessageResult::Yes)
                return;
            prazos_->excluir();
            recarregar();
        } else if (event->key() == Qt::Key_Escape && (prazos_->estado() == PrazoPagamento::Estado::Editando ||
                                                      prazos_->estado() == PrazoPagamento::Estado::Inserindo)) {
            prazos_->cancelar();
            recarregar();
        } else {
            tratada = false;
        }
    });
    if (tratada)
        event->accept();
    else
        QTableView::keyPressEvent(event);
}

bool GridPrazoPagamento::escNoEditor(QWidget* editor)
{
    // Esc in a cell whose text is as the row holds it is the row's Esc
    // (drops the pending edit); otherwise the editor reverts the cell.
    auto* le = qobject_cast<QLineEdit*>(editor);
    // The editor's text is trimmed because setModelData trims it as well. If the cell holds
    // "10,5", an editor showing "10,5" passes the Esc to the row, while "10,55" makes the editor
    // revert first.
    if (!le || le->text().trimmed() != currentIndex().data(Qt::EditRole).toString())
        return false;
    if (prazos_->estado() != PrazoPagamento::Estado::Editando && prazos_->estado() != PrazoPagamento::Estado::Inserindo)
        return false;
    // Closed without committing, and before the row is cancelled, since the refresh that follows
    // may reset the very rows the editor sits on.
    closeEditor(editor, QAbstractItemDelegate::RevertModelCache);
    ui::runGuarded(this, [&] {
        prazos_->cancelar();
        recarregar();
    });
    return true;
}

// Cell editors have this filter installed by createEditor. It catches the row keys that a line
// edit would otherwise use itself, such as Ctrl+Delete; other keys go on to the editor.
bool GridPrazoPagamento::eventFilter(QObject* watched, QEvent* event)
{
    auto* editor = qobject_cast<QWidget*>(watched);
    if (event->type() == QEvent::KeyPress && editor && viewport()->isAncestorOf(editor)) {
        auto* k = static_cast<QKeyEvent*>(event);
        const bool ctrl = k->modifiers() & Qt::ControlModifier;
        const bool ultima = currentIndex().row() == modelo_->rowCount() - 1;
        if ((k->key() == Qt::Key_Insert && !ctrl) || (k->key() == Qt::Key_Delete && ctrl) ||
            (k->key() == Qt::Key_Down && !ctrl && ultima)) {
            // The cell's text first, then the row's action.
            commitData(editor);
            closeEditor(editor, QAbstractItemDelegate::NoHint);
            // Called directly, since the key was addressed to the editor. Returning true
            // afterwards keeps it from an editor that has already been closed.
            keyPressEvent(k);
            return true;
        }
    }
    return QTableView::eventFilter(watched, event);
}

// True only for a row being inserted whose three cells all read as empty text. An existing row
// with blank cells is never taken for one, so it is not dropped by focoSaiu.
bool GridPrazoPagamento::linhaNovaIntocada() const
{
    if (prazos_->estado() != PrazoPagamento::Estado::Inserindo)
        return false;
    const int l = prazos_->linhaAtual();
    for (int c = 0; c < 3; ++c)
        if (!sql::DataSet::toText(prazos_->valor(l, PrazoPagamentoModel::campo(c))).isEmpty())
            return false;
    return true;
}

// An editor already open is left alone, and a focus change caused by the grid's own repositioning
// opens none.
void GridPrazoPagamento::focusInEvent(QFocusEvent* event)
{
    QTableView::focusInEvent(event);
    // The editor is always shown: coming to the grid opens the current cell.
    if (!posicionando_ && currentIndex().isValid() && state() != QAbstractItemView::EditingState)
        edit(currentIndex());
}

// Only a blank new row is dropped; one with any value stays pending. The focus is already
// elsewhere, so posicionar moves the cursor without opening an editor.
void GridPrazoPagamento::focoSaiu()
{
    if (!linhaNovaIntocada())
        return;
    ui::runGuarded(this, [&] {
        prazos_->cancelar();
        recarregar();
    });
}

} // namespace korva::materia_prima
