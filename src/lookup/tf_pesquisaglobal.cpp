/*
 * Builds a modal search dialog and runs the caller's statement on the database handed in, filling
 * the grid from the resulting data set. The statement lines and the parameter values are kept
 * between runs, so a new search changes a value and a click on a column title rewrites the
 * statement, and both then go through abrirQuery. Open runs the first query before it shows the
 * window, and reads the chosen row after the modal loop ends and before it empties the grid. The
 * caller therefore has to set the statement, the database and the search flag before calling Open.
 */
#include "tf_pesquisaglobal.h"
#include "colunas_reais.h"
#include "composicao_pesquisa.h"
#include "pesquisa_composta.h"

#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <platform/ui/guarded.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/silent_abort.h>
#include <platform/ui/wait_cursor.h>

#include <QGuiApplication>
#include <QHeaderView>
#include <QKeyEvent>
#include <QScreen>
#include <QVBoxLayout>

namespace korva::lookup {

using ui::guarded;

namespace {
// Lower case is required here: abrirQuery lowers each parameter name before looking it up, so
// WordSearch in the statement finds this key.
QString kPalavra()
{
    return QStringLiteral("wordsearch");
}
}

// Runs no query. The bar must be built before the first button is added, because the lambda writes
// into it, and the model must exist before the grid takes it.
TF_PesquisaGlobal::TF_PesquisaGlobal(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_PesquisaGlobal"));
    setWindowTitle(QStringLiteral("Pesquisa"));
    resize(426, 336);
    modelo_ = new DataSetTableModel(this);

    setFont(forms::formFont());
    auto* layout = new QVBoxLayout(this);
    barra = forms::buildToolbarStrip(this, layout);
    auto botao = [this](const char* nome, const char* texto, const QIcon& figura) {
        return barra.addSpeedButton(QString::fromLatin1(nome), QString::fromUtf8(texto), QString(), figura, 76);
    };
    B_OK = botao("B_OK", "&OK", figuraOk());
    B_Cancela = botao("B_Cancela", "&Cancela", figuraCancela());

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    Panel1->setFixedHeight(62);
    Label1 = new QLabel(QStringLiteral("Modo de Pesquisa:"), Panel1);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setGeometry(6, 4, 110, 16);
    QFont italico(QStringLiteral("Times New Roman"));
    italico.setItalic(true);
    // membro points at the dialog's own pointer field, so the loop below can create each button
    // and store it in its field in one pass.
    struct Radio {
        QRadioButton** membro;
        const char* nome;
        QString texto, dica;
        int left;
    };
    const Radio radios[] = {
        {&RadioButton1, "RadioButton1", QStringLiteral("Conteúdo"),
         QStringLiteral("Considera o conteúdo do campo para executar a pesquisa"), 110},
        {&RadioButton2, "RadioButton2", QStringLiteral("Iniciado por"),
         QStringLiteral("Considera o início do campo para executar a pesquisa"), 200},
        {&RadioButton3, "RadioButton3", QStringLiteral("Finalizado por"),
         QStringLiteral("Considera o final do campo para executar a pesquisa"), 300},
    };
    for (const Radio& r : radios) {
        auto* b = new QRadioButton(r.texto, Panel1);
        b->setObjectName(QString::fromLatin1(r.nome));
        b->setToolTip(r.dica);
        b->setFont(italico);
        b->setGeometry(r.left, 4, 100, 17);
        *r.membro = b;
    }
    // Radio buttons with the same parent exclude one another, so from here on one of the three is
    // checked; this one stands for mode 0 in definirParametro.
    RadioButton1->setChecked(true);
    Word_Search = new QLineEdit(Panel1);
    Word_Search->setObjectName(QStringLiteral("Word_Search"));
    Word_Search->setGeometry(6, 30, 320, 21);
    B_Pesquisa = botaoPesquisar(Panel1, QRect(332, 30, 88, 21));

    DBGrid1 = new QTableView(this);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    DBGrid1->setModel(modelo_);
    DBGrid1->setEditTriggers(QAbstractItemView::NoEditTriggers);
    DBGrid1->setSelectionBehavior(QAbstractItemView::SelectRows);
    DBGrid1->setSelectionMode(QAbstractItemView::SingleSelection);
    DBGrid1->horizontalHeader()->setSectionsClickable(true);
    DBGrid1->verticalHeader()->setDefaultSectionSize(18);
    DBGrid1->verticalHeader()->setFixedWidth(12);
    DBGrid1->setContextMenuPolicy(Qt::CustomContextMenu);

    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);

    PopupMenu1 = new QMenu(this);
    Pesquisar1 = PopupMenu1->addAction(QStringLiteral("&Pesquisar"));
    Pesquisar1->setObjectName(QStringLiteral("Pesquisar1"));
    Pesquisar1->setShortcut(QKeySequence(Qt::Key_F3));
    PopupMenu1->addSeparator();
    OK1 = PopupMenu1->addAction(QStringLiteral("OK"));
    OK1->setObjectName(QStringLiteral("OK1"));
    OK1->setShortcuts({QKeySequence(Qt::Key_Return), QKeySequence(Qt::Key_Enter)});
    Cancela1 = PopupMenu1->addAction(QStringLiteral("Cancela"));
    Cancela1->setObjectName(QStringLiteral("Cancela1"));
    Cancela1->setShortcut(QKeySequence(Qt::Key_Escape));
    // Adding the actions to the dialog as well lets their shortcuts work while the popup menu is
    // closed.
    for (QAction* a : {Pesquisar1, OK1, Cancela1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);
    }
    // This action is not added to the dialog as the three above are; Return typed in the search
    // text is handled by eventFilter instead.
    PopupMenu2 = new QMenu(this);
    Pesquisar2 = PopupMenu2->addAction(QStringLiteral("&Localizar"));
    Pesquisar2->setObjectName(QStringLiteral("Pesquisar2"));
    Pesquisar2->setShortcut(QKeySequence(Qt::Key_Return));
    Pesquisar2->setShortcutContext(Qt::WidgetShortcut);
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    Word_Search->installEventFilter(this);

    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            guarded(this, [this](const QPoint& p) { PopupMenu1->popup(mapToGlobal(p)); }));
    // A scroll area reports this position in viewport coordinates, so it is mapped from the
    // viewport; mapping from the grid would shift the menu by the headers.
    connect(DBGrid1, &QWidget::customContextMenuRequested, this,
            guarded(this, [this](const QPoint& p) { PopupMenu1->popup(DBGrid1->viewport()->mapToGlobal(p)); }));
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            guarded(this, [this](const QPoint& p) { PopupMenu2->popup(Panel1->mapToGlobal(p)); }));
    connect(B_OK, &QToolButton::clicked, this, guarded(this, &TF_PesquisaGlobal::B_OKClick));
    connect(B_Cancela, &QToolButton::clicked, this, guarded(this, &TF_PesquisaGlobal::B_CancelaClick));
    connect(B_Pesquisa, &QToolButton::clicked, this, guarded(this, &TF_PesquisaGlobal::B_PesquisaClick));
    connect(Pesquisar1, &QAction::triggered, this, guarded(this, &TF_PesquisaGlobal::B_PesquisaClick));
    connect(Pesquisar2, &QAction::triggered, this, guarded(this, &TF_PesquisaGlobal::Pesquisar2Click));
    connect(OK1, &QAction::triggered, this, guarded(this, &TF_PesquisaGlobal::B_OKClick));
    connect(Cancela1, &QAction::triggered, this, guarded(this, &TF_PesquisaGlobal::B_CancelaClick));
    connect(DBGrid1, &QAbstractItemView::doubleClicked, this, guarded(this, &TF_PesquisaGlobal::B_OKClick));
    connect(DBGrid1->horizontalHeader(), &QHeaderView::sectionClicked, this,
            guarded(this, [this](int c) { OrdenarPorColuna(DBGrid1, c); }));
}

int TF_PesquisaGlobal::linhaAtual() const
{
    const QModelIndex i = DBGrid1->currentIndex();
    return i.isValid() ? i.row() : -1;
}

// The checked button gives the mode: 0 for the first, 1 for the second, 2 for the third. Inserting
// replaces the value of the previous search.
void TF_PesquisaGlobal::definirParametro()
{
    int modo = 0;
    if (RadioButton2->isChecked())
        modo = 1;
    else if (RadioButton3->isChecked())
        modo = 2;
    params_.insert(kPalavra(), valorPalavraPesquisa(Word_Search->text(), modo));
}

// Closes before it opens: the flag is cleared and the grid emptied first, so an error from the
// database or the statement leaves no old rows that could be chosen.
void TF_PesquisaGlobal::abrirQuery()
{
    ui::WaitCursor espera;
    aberta_ = false;
    modelo_->setDataSet(sql::DataSet());
    sql::Query q(bancoPesquisa());
    q.setSql(sql_);
    // A parameter with no entry in params_ is bound to an invalid QVariant, which is what the hash
    // returns for a missing key.
    for (const QString& nome : q.paramNames())
        q.bindValue(nome, params_.value(nome.toLower()));
    modelo_->setDataSet(q.open());
    aberta_ = true;
    // Selecting the first row lets OK return something at once. With no rows there is no current
    // index and linhaAtual gives -1.
    if (modelo_->rowCount() > 0)
        DBGrid1->setCurrentIndex(modelo_->index(0, 0));
}

// Clears the text and the values left by an earlier call, so the first run searches with empty
// text. Results changes only when OK is given on a row; after a cancel it still holds the earlier
// row.
QVariant TF_PesquisaGlobal::Open()
{
    Pesquisar1->setEnabled(WordSearch);
    Word_Search->clear();
    params_.clear();
    Panel1->setVisible(WordSearch);
    if (WordSearch)
        definirParametro();
    abrirQuery();
    // These names are indexed by grid column when a title is clicked. If their count differs from
    // the grid's, positions would not match, so the data set's own names are used.
    nomesReais_ = nomesDasColunas(bancoPesquisa(), sql_.join(QLatin1Char('\n')), params_);
    if (nomesReais_.size() != modelo_->columnCount())
        nomesReais_ = modelo_->dataSet().fieldNames();
    // Centres the window: a 426 by 336 dialog on a free area of 1920 by 1040 goes to 959 - 212 =
    // 747 across and 519 - 167 = 352 down.
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    if (WordSearch)
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();

    QVariant resultado;
    if (exec() == QDialog::Accepted) {
        const int linha = linhaAtual();
        const sql::DataSet& ds = modelo_->dataSet();
        if (aberta_ && linha >= 0) {
            // ResultField counts from 1, so 3 reads index 2. Outside 1 to the field count the
            // result stays null, though Results is still filled.
            if (ResultField >= 1 && ResultField <= ds.fieldCount())
                resultado = ds.value(linha, ResultField - 1);
            Results.resize(ds.fieldCount());
            for (int c = 0; c < ds.fieldCount(); ++c)
                Results[c] = ds.value(linha, c);
        }
    }
    // Must come after the reads above, since ds refers to the data set held by the model.
    modelo_->setDataSet(sql::DataSet());
    aberta_ = false;
    return resultado;
}

// Returns an invalid QVariant for an index outside 1 to the size of Results, which includes any
// index before the first OK.
QVariant TF_PesquisaGlobal::GetResults(int index) const
{
    return index >= 1 && index <= Results.size() ? Results[index - 1] : QVariant();
}

void TF_PesquisaGlobal::B_OKClick()
{
    done(QDialog::Accepted);
}

void TF_PesquisaGlobal::B_CancelaClick()
{
    done(QDialog::Rejected);
}

// Reuses the statement as it stands, so an order chosen by clicking a title survives a new search.
void TF_PesquisaGlobal::B_PesquisaClick()
{
    definirParametro();
    abrirQuery();
}

// Focus moves only after the search has succeeded; an error leaves it where it was. From the grid,
// the next Return triggers OK.
void TF_PesquisaGlobal::Pesquisar2Click()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

// Puts the reordered statement in sql_ as a single entry and runs it with the current parameter
// values, so the filter is kept. Columns without a known name are ignored.
void TF_PesquisaGlobal::OrdenarPorColuna(QTableView* grid, int coluna)
{
    ui::WaitCursor espera;
    if (grid != DBGrid1 || coluna < 0 || coluna >= nomesReais_.size())
        return;
    QString texto;
    for (const QString& linha : sql_)
        texto += linha + QStringLiteral("\r\n");
    const QStringList anterior = sql_;
    sql_ = QStringList{ordenarPorColuna(texto, nomesReais_[coluna])};
    try {
        abrirQuery();
    } catch (const ui::SilentAbort&) {
        // A silent abort passes through without the message or the restore below.
        throw;
    } catch (...) {
        ui::messageBox(QStringLiteral("Erro no filtro!"), ui::MessageKind::Error, ui::MessageButtons::Ok, this);
        // Restores the statement and reopens it so the grid shows rows again, then aborts, as the
        // user has already seen the message.
        sql_ = anterior;
        abrirQuery();
        ui::silentAbort();
    }
}

// Return is also the shortcut of OK1. Accepting ShortcutOverride makes Qt deliver the key as an
// ordinary KeyPress, which then runs the search; without it Return would close the dialog.
// Returning true keeps the key from the line edit and the dialog.
bool TF_PesquisaGlobal::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == Word_Search && (event->type() == QEvent::ShortcutOverride || event->type() == QEvent::KeyPress)) {
        const int k = static_cast<QKeyEvent*>(event)->key();
        if (k == Qt::Key_Return || k == Qt::Key_Enter) {
            event->accept();
            if (event->type() == QEvent::KeyPress)
                ui::runGuarded(this, [this] { Pesquisar2Click(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

} // namespace korva::lookup
