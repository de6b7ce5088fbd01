/*
 * Arranges the controls inherited from PesquisaComposta into a window with a toolbar and a search
 * panel, and connects buttons and menu items to its handlers. Opening, filtering and reading the
 * result are left to the base class; Open prepares the query, centres the window and then shows
 * it. The button, the menu items and the Enter key lead to the same search, and differ in whether
 * the grid takes the focus afterwards. The style decides whether the panel is shown, and the
 * panel's visibility in turn decides where the focus starts.
 */
#include "tf_pesquisaglobal2.h"

#include <platform/ui/guarded.h>

#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace korva::lookup {

using ui::guarded;

// The base constructor has to run first, since the panel, lists, text, grid and menus placed here
// are its members and are used without being created.
TF_PesquisaGlobal2::TF_PesquisaGlobal2(QWidget* parent) : PesquisaComposta(parent, operadoresSegunda())
{
    setObjectName(QStringLiteral("F_PesquisaGlobal2"));
    setWindowTitle(QStringLiteral("Pesquisa"));
    setFont(forms::formFont());
    resize(705, 440);

    auto* layout = new QVBoxLayout(this);
    barra = forms::buildToolbarStrip(this, layout);
    auto botao = [this](const char* nome, const char* texto, const QIcon& figura) {
        return barra.addSpeedButton(QString::fromLatin1(nome), QString::fromUtf8(texto), QString(), figura, 76);
    };
    B_OK = botao("B_OK", "&OK", figuraOk());
    B_Cancela = botao("B_Cancela", "&Cancela", figuraCancela());
    ToolButton1 = barra.addDivider(QStringLiteral("ToolButton1"), 8);
    B_Tabela = botao("B_Tabela", "&Tabela", QIcon());
    B_Tabela->setVisible(false);

    Panel1->setFixedHeight(51);
    ComboBox1->setGeometry(2, 3, 145, 21);
    ComboBox2->setGeometry(150, 3, 81, 21);
    // Starting from the list's current font changes the weight and keeps its family and size.
    QFont negrito = ComboBox2->font();
    negrito.setBold(true);
    ComboBox2->setFont(negrito);
    Word_Search->setGeometry(234, 3, 196, 21);
    RadioMaiuscula->setGeometry(9, 28, 100, 17);
    RadioMinuscula->setGeometry(110, 28, 100, 17);
    RadioIdentico->setGeometry(216, 28, 100, 17);
    B_Pesquisa = botaoPesquisar(Panel1, QRect(350, 27, 81, 21));
    Panel1->setContextMenuPolicy(Qt::CustomContextMenu);
    Word_Search->setContextMenuPolicy(Qt::DefaultContextMenu);
    // Enter in these controls ends in enterNaPesquisa, which here searches and moves to the grid.
    // The casts give the list one common element type.
    for (QWidget* w : {static_cast<QWidget*>(ComboBox1), static_cast<QWidget*>(ComboBox2),
                       static_cast<QWidget*>(RadioMaiuscula), static_cast<QWidget*>(RadioMinuscula),
                       static_cast<QWidget*>(RadioIdentico)})
        tratarEnterEm(w);
    connect(Panel1, &QWidget::customContextMenuRequested, this,
            guarded(this, [this](const QPoint& p) { PopupMenu2->popup(Panel1->mapToGlobal(p)); }));

    layout->addWidget(Panel1);
    layout->addWidget(DBGrid1, 1);

    Pesquisar1->setText(QStringLiteral("&Pesquisar"));
    Localizar1->setText(QStringLiteral("&Localizar"));
    connect(B_OK, &QToolButton::clicked, this, guarded(this, &TF_PesquisaGlobal2::B_OKClick));
    connect(B_Cancela, &QToolButton::clicked, this, guarded(this, &TF_PesquisaGlobal2::B_CancelaClick));
    connect(B_Pesquisa, &QToolButton::clicked, this, guarded(this, &TF_PesquisaGlobal2::B_PesquisaClick));
    connect(Pesquisar1, &QAction::triggered, this, guarded(this, &TF_PesquisaGlobal2::Pesquisar1Click));
    connect(Localizar1, &QAction::triggered, this, guarded(this, &TF_PesquisaGlobal2::Localizar1Click));
}

// The empty string passed on is the order field, which this dialog does not offer. The query is
// opened before the window is shown, so its error reaches the caller first.
QVariant TF_PesquisaGlobal2::Open(const QString& SQL, int ResultField, int DefaultField, int DefaultOperator,
                                  pgStyle Style)
{
    prepararAbertura(SQL, QString(), DefaultField, DefaultOperator, Style);
    if (QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    return mostrarEObterResultado(ResultField);
}

// Has to take effect before the window is shown, because FormShow looks at the panel. Disabling
// the menu item also stops its shortcut when there is no search.
void TF_PesquisaGlobal2::aplicarEstilo(pgStyle style)
{
    const bool pesquisa = style == pgStyle::pgWordSearch;
    Panel1->setVisible(pesquisa);
    Pesquisar1->setEnabled(pesquisa);
}

void TF_PesquisaGlobal2::B_PesquisaClick()
{
    executarPesquisa();
}

void TF_PesquisaGlobal2::Pesquisar1Click()
{
    B_PesquisaClick();
}

// An error in the search leaves before the focus moves.
void TF_PesquisaGlobal2::Localizar1Click()
{
    B_PesquisaClick();
    DBGrid1->setFocus();
}

// Accepts both the main Return and the keypad Enter, and leaves the focus where it is, unlike
// Localizar1Click.
void TF_PesquisaGlobal2::Word_SearchKeyDown(int key)
{
    if (key == Qt::Key_Return || key == Qt::Key_Enter)
        B_PesquisaClick();
}

// isVisible is true only once the window itself is being shown, so calling this earlier would send
// the focus to the grid.
void TF_PesquisaGlobal2::FormShow()
{
    if (Panel1->isVisible() && Word_Search->isEnabled())
        Word_Search->setFocus();
    else
        DBGrid1->setFocus();
}

// The handler runs through runGuarded because Qt does not support exceptions leaving an event
// handler.
void TF_PesquisaGlobal2::showEvent(QShowEvent* event)
{
    PesquisaComposta::showEvent(event);
    ui::runGuarded(this, [this] { FormShow(); });
}

} // namespace korva::lookup
