/*
 * Arranges the inherited controls into a search window that can close itself: a search that finds
 * one row accepts it as if OK had been pressed. With several rows the first is selected and the
 * rest of the calling handler is cut short; with none the dialog simply stays open. Row identifier
 * columns are hidden in the grid after each open, and in search style one is also taken off the
 * column list. The style is remembered in a dynamic property, which FormShow reads to place the
 * focus.
 */
#include "tf_pesquisaglobal5.h"

#include <platform/ui/guarded.h>
#include <platform/ui/silent_abort.h>

#include <QHeaderView>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korva::lookup {

using ui::guarded;

namespace {
// Ignores case but needs the whole name: RowId matches, ROWID1 does not.
bool ehRowId(const QString& nome)
{
    return nome.toUpper() == QLatin1String("ROWID");
}
} // namespace

TF_PesquisaGlobal5::TF_PesquisaGlobal5(QWidget* parent) : PesquisaComposta(parent, operadoresQuinta())
{
    setObjectName(QStringLiteral("F_PesquisaGlobal5"));
    setWindowTitle(QStringLiteral("Pesquisa "));
    setFont(forms::formFont());
    resize(540, 438);

    auto* layout = new QVBoxLayout(this);
    barra = forms::buildToolbarStrip(this, layout);
    barra.ToolBar1->setObjectName(QStringLiteral("ToolBar2"));
    auto botao = [this](const char* nome, const char* texto, const QString& dica, const QIcon& figura) {
        return barra.addSpeedButton(QString::fromLatin1(nome), QString::fromUtf8(texto), dica, figura);
    };
    B_OK = botao("B_OK", "&OK", QString(), figuraOk());
    B_Cancela = botao("B_Cancela", "&Cancela", QString(), figuraCancela());
    ToolButton2 = barra.addDivider(QStringLiteral("ToolButton2"), 8);
    Panel2 = barra.addDivider(QStringLiteral("Panel2"), 1);
    B_Localiza = botao("B_Localiza", "&Localizar", QStringLiteral("Localiza um registro"), figuraLocaliza());
    // Starts disabled because the text is empty; Word_SearchChange enables it.
    B_Localiza->setEnabled(false);
    B_Tabela = botao("B_Tabela", "&Tabela", QString(), QIcon());
    B_Tabela->setVisible(false);

    Panel1->setFixedHeight(54);
    ComboBox1->setGeometry(2, 8, 145, 21);
    ComboBox2->setGeometry(152, 8, 81, 21);
    Word_Search->setGeometry(237, 7, 196, 21);
    QFont radio(QStringLiteral("Tahoma"));
    radio.setPointSize(7);
    radio.setBold(true);
    // The three buttons are stacked 16 apart, at 4, 20 and 36, so the last ends at 52, inside the
    // panel's height of 54.
    int top = 4;
    for (QRadioButton* r : {RadioMaiuscula, RadioMinuscula, RadioIdentico}) {
        r->setFont(radio);
        r->setGeometry(435, top, 100, 16);
        top += 16;
    }

    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);

    Pesquisar1->setText(QStringLiteral("&Localizar"));
    connect(B_OK, &QToolButton::clicked, this, guarded(this, &TF_PesquisaGlobal5::B_OKClick));
    connect(B_Cancela, &QToolButton::clicked, this, guarded(this, &TF_PesquisaGlobal5::B_CancelaClick));
    connect(B_Localiza, &QToolButton::clicked, this, guarded(this, &TF_PesquisaGlobal5::B_LocalizaClick));
    connect(Pesquisar1, &QAction::triggered, this, guarded(this, &TF_PesquisaGlobal5::Pesquisar1Click));
    connect(Localizar1, &QAction::triggered, this, guarded(this, &TF_PesquisaGlobal5::Localizar1Click));
    // Giving the focus to the dialog itself passes it to the search text.
    setFocusProxy(Word_Search);
}

// Unlike the second dialog it passes a starting order on to the query, and it does not move the
// window.
QVariant TF_PesquisaGlobal5::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style, const QString& OrderField)
{
    prepararAbertura(SQL, OrderField, DefaultField, DefaultOperator, Style);
    return mostrarEObterResultado(ResultField);
}

void TF_PesquisaGlobal5::aplicarEstilo(pgStyle style)
{
    const bool pesquisa = style == pgStyle::pgWordSearch;
    if (pesquisa) {
        // The row identifier is not offered: the last entry called ROWID
        // goes (after the preselection, which counts every column).
        int rowid = -1;
        for (int i = 0; i < ComboBox1->count(); ++i)
            if (ehRowId(ComboBox1->itemText(i)))
                rowid = i;
        // Later entries move up by one, so a list position no longer equals the column's position:
        // after A, ROWID, B loses its middle entry, B is at 1 instead of 2.
        if (rowid >= 0)
            ComboBox1->removeItem(rowid);
    }
    B_Localiza->setVisible(pesquisa);
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
    // FormShow reads this when the window appears, so it must be set before then. A property never
    // set reads as 0, the style without search.
    setProperty("Tag", pesquisa ? 1 : 0);
}

// Sets each column either way instead of only hiding, so a column hidden for one statement shows
// again when the next has another field in that position.
void TF_PesquisaGlobal5::QueryAfterOpen()
{
    const sql::DataSet& ds = modelo_->dataSet();
    for (int c = 0; c < ds.fieldCount(); ++c)
        DBGrid1->setColumnHidden(c, ehRowId(ds.field(c).name));
}

// Callers continue only when there are 0 or 1 rows. In the selection below, column() is -1 when
// the grid has no current cell, and qMax turns that into 0 so the index is valid.
void TF_PesquisaGlobal5::B_LocalizaClick()
{
    executarPesquisa();
    const int linhas = modelo_->rowCount();
    if (linhas >= 2) {
        // Several rows: the user chooses; what followed the search does not run.
        DBGrid1->setCurrentIndex(modelo_->index(0, qMax(0, DBGrid1->currentIndex().column())));
        // Leaves by way of the abort, so the statements after this call in Localizar1Click are
        // skipped too.
        ui::silentAbort();
    }
    // Ends the modal loop with OK, and Open then reads the result. With 0 rows nothing happens and
    // the user can change the text.
    if (linhas == 1)
        B_OKClick();
}

void TF_PesquisaGlobal5::Pesquisar1Click()
{
    B_LocalizaClick();
}

// The focus line is reached after a search with 0 or 1 rows; two or more abort before it.
void TF_PesquisaGlobal5::Localizar1Click()
{
    B_LocalizaClick();
    DBGrid1->setFocus();
}

void TF_PesquisaGlobal5::Word_SearchKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        B_LocalizaClick();
}

// Spaces count as text, so a single blank enables the button. The menu item does not depend on
// this; its state follows the style.
void TF_PesquisaGlobal5::Word_SearchChange()
{
    B_Localiza->setEnabled(!Word_Search->text().isEmpty());
}

// Selecting the text lets the first key typed replace whatever is there.
void TF_PesquisaGlobal5::FormShow()
{
    if (property("Tag").toInt() == 1) {
        Word_Search->setFocus();
        Word_Search->selectAll();
    } else {
        DBGrid1->setFocus();
    }
}

// The base class handles the event first, then the focus is set under runGuarded, since exceptions
// must not escape into Qt's event delivery.
void TF_PesquisaGlobal5::showEvent(QShowEvent* event)
{
    PesquisaComposta::showEvent(event);
    ui::runGuarded(this, [this] { FormShow(); });
}

} // namespace korva::lookup
