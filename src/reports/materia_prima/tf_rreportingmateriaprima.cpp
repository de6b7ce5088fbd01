/*
 * Builds the filter window of the raw-material purchase report, checks what the user entered and
 * sends a run of the report to the preview or the printer. The constructor stores the context,
 * creates the payment-term ranges and then the controls; FormShow fills them from the database,
 * and FormClose lets the ranges go again. Both report buttons reach B_VisualizaClick, which
 * validates the dates, packs the controls into parameters, opens an ExecucaoRelatorio and hands it
 * to enviar. The ranges object is shared by the grid, which edits it, and the summary run, which
 * reads it, so it must exist before the grid and outlive it.
 */
#include "tf_rreportingmateriaprima.h"
#include "estilo_relatorio.h"
#include "legendas_analitico.h"
#include "mensagens.h"
#include "mensagens_presenter.h"

#include <data/query_helpers.h>
#include <forms/espera_consulta.h>
#include <forms/form_look.h>
#include <forms/tf_preview.h>
#include <lookup/tf_pesquisaglobal5.h>
#include <platform/report/page_viewer.h>
#include <platform/report/report_output_print.h>
#include <platform/sql/database.h>
#include <platform/sql/query.h>
#include <platform/sql/sql_error.h>
#include <platform/sql/wait_follower.h>
#include <platform/ui/guarded.h>
#include <platform/ui/language_dispatcher.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/silent_abort.h>
#include <platform/ui/wait_cursor.h>

#include <QLocale>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QVBoxLayout>

namespace korva::materia_prima {

QString TF_RReportingMateriaPrima::MensagemDataInvalida()
{
    return QStringLiteral("Data Inicial ou Data Final Inválida!");
}
QString TF_RReportingMateriaPrima::MensagemDataInicialMaior()
{
    return QStringLiteral("Data Inicial não pode ser maior que a Data Final!");
}
QString TF_RReportingMateriaPrima::MensagemSemDados()
{
    return QStringLiteral("Não Existem Dados para o Período Informado!");
}

namespace {

// Serves both as the text and as the item data of the first entry in the state list. parametros()
// recognises "no state chosen" by comparing against this same string, so the two uses must stay
// identical.
QString kTodos()
{
    return QStringLiteral("<Todos>");
}
QString kModuloLiberado()
{
    return QStringLiteral("O módulo foi liberado: a janela não tem mais banco de dados.");
}

// The context as the window keeps it: the module's presenter is the one way
// its boxes are shown, so a context without one is refused.
forms::ContextoJanelas completo(forms::ContextoJanelas contexto)
{
    // Runs inside the constructor's initializer list, before mensagens_ is built from the same
    // presenter, so an incomplete context stops the window before a control exists.
    if (!contexto.mensagens)
        throw ModuleError(QStringLiteral("A janela do relatório foi criada sem o apresentador de mensagens do módulo."));
    return contexto;
}

QLabel* rotulo(QWidget* pai, const QString& nome, const QString& texto, int x, int y)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    // Fixes the label's width to its text; rotuloAntes reads that width to place the caption, so
    // the size has to be settled before the label is moved.
    l->adjustSize();
    l->move(x, y);
    return l;
}

// The caption of a filter row: sized to its text and ending a few pixels
// before the control it names, whatever the font's widths.
QLabel* rotuloAntes(QWidget* pai, const QString& nome, const QString& texto, int xControle, int y)
{
    QLabel* l = rotulo(pai, nome, texto, 0, y);
    l->setAlignment(Qt::AlignRight | Qt::AlignTop);
    // The right edge lands 5 pixels before the control: for a control at x = 69 and a caption 50
    // wide, the label goes to 69 - 5 - 50 = 14 and ends at 64.
    l->move(xControle - 5 - l->width(), y);
    return l;
}

// A value label: navy, bold, 234 wide, not sized to its text.
QLabel* rotuloValor(QWidget* pai, const QString& nome, const QString& texto, int x, int y)
{
    auto* l = new QLabel(texto, pai);
    l->setObjectName(nome);
    QFont f = l->font();
    f.setBold(true);
    // Setting a font explicitly also marks the label with WA_SetFont, the mark fonteDoConteudo
    // looks for; without it the bold would be replaced by the window's plain font.
    l->setFont(f);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, forms::navyColor());
    l->setPalette(p);
    // The size is fixed, so a long name read from the database does not push the layout; what
    // exceeds 234 pixels is cut off.
    l->setGeometry(x, y, 234, 16);
    return l;
}

forms::TNumEdit* editCodigo(QWidget* pai, const QString& nome, int x, int y)
{
    auto* e = new forms::TNumEdit(pai);
    e->setObjectName(nome);
    e->setDecimals(0);
    e->setShowSeparator(true);
    e->setAlignment(Qt::AlignRight);
    e->setValue(0);
    e->setGeometry(x, y, 70, 21);
    return e;
}

QToolButton* botaoPesquisa(QWidget* pai, const QString& nome, int x, int y)
{
    auto* b = new QToolButton(pai);
    b->setObjectName(nome);
    b->setAutoRaise(true);
    // A click leaves the focus where it was, so pressing the button does not by itself make the
    // code field lose the focus. pesquisar calls the field's exit handler on its own once a code
    // has been chosen.
    b->setFocusPolicy(Qt::NoFocus);
    b->setToolTip(QStringLiteral("Pesquisa Pecuaristas"));
    b->setIcon(forms::pictureIcon(forms::Picture::Localizar));
    if (b->icon().isNull())
        b->setText(QStringLiteral("..."));
    b->setGeometry(x, y, 20, 20);
    return b;
}

QGroupBox* caixa(QWidget* pai, const QString& nome, const QString& titulo, int x, int y, int w, int h)
{
    auto* g = new QGroupBox(titulo, pai);
    g->setObjectName(nome);
    // The caption bold in the window's own font; the controls inside keep
    // the window's font (see fonteDoConteudo).
    QFont negrito = pai->font();
    // Qt passes a parent's font on to its children, so the bold set here would reach the controls
    // inside too; fonteDoConteudo undoes that after the box has been filled.
    negrito.setBold(true);
    g->setFont(negrito);
    g->setGeometry(x, y, w, h);
    // Opaque: the "Abate" box lies over the payment-term box.
    g->setAutoFillBackground(true);
    return g;
}

// The controls of a box with a bold caption in the window's font (unless
// they chose one of their own, as the value labels do).
void fonteDoConteudo(QGroupBox* caixa)
{
    // Takes the font from the box's parent, since the box itself is already bold. Only direct
    // children are set; deeper ones, such as the grid inside pnlGrid, inherit from them. It must
    // run after the box has its children, because one added later would come up bold.
    const QFont comum = caixa->parentWidget()->font();
    for (QWidget* w : caixa->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!w->testAttribute(Qt::WA_SetFont))
            w->setFont(comum);
}

} // namespace

// The order matters: contexto_ is declared before mensagens_ and so is ready when the presenter is
// read from it. The ranges need the database and mensagens_, and montarControles hands *prazos_ to
// the grid, so both steps wait for the body and keep this sequence. A context without a database
// makes banco() throw here.
TF_RReportingMateriaPrima::TF_RReportingMateriaPrima(const forms::ContextoJanelas& contexto, QWidget* parent)
    : forms::TF_Print_Form5(parent), contexto_(completo(contexto)),
      mensagens_(std::make_unique<MensagensDoPresenter>(contexto_.mensagens, this))
{
    setObjectName(QStringLiteral("F_RReportingMateriaPrima"));
    prazos_ = std::make_unique<PrazoPagamento>(banco(), *mensagens_);
    montarControles();
    seguirIdioma(contexto_.idioma);
    // Both report buttons end in B_VisualizaClick, the button as sender.
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    EventoImprimeFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
}

// Tests the context's database at each call instead of keeping a reference in the window, so a
// missing one ends in a ModuleError and not in a null dereference. Code that needs the database
// should come through here.
sql::Database& TF_RReportingMateriaPrima::banco() const
{
    if (!contexto_.banco)
        throw ModuleError(kModuloLiberado());
    return *contexto_.banco;
}

ui::MessageResult TF_RReportingMateriaPrima::mensagem(const QString& texto, ui::MessageKind tipo,
                                                      ui::MessageButtons botoes)
{
    return contexto_.mensagens().show(texto, tipo, botoes, this);
}

TF_RReportingMateriaPrima::~TF_RReportingMateriaPrima()
{
    disconnectChildren();
    // The preview shows a report of this window and the grid edits its
    // ranges: both go before the window's data.
    qDeleteAll(findChildren<forms::TF_Preview*>(Qt::FindDirectChildrenOnly));
    // Left to Qt, the box would be deleted in the base class's destructor, after the members have
    // been destroyed, and the grid inside it would for a while refer to a PrazoPagamento that no
    // longer exists. Deleting the box takes pnlGrid and the grid with it as children.
    delete gpPrazoPagamento;
}

// The control pointers have no initial value until this has run, so nothing may touch a control
// earlier. Creation order also decides which sibling lies in front: a later one covers an earlier
// one where they overlap.
void TF_RReportingMateriaPrima::montarControles()
{
    QWidget* c = clientArea();
    // Subtracted from each y given for a direct child of the client area: the company caption at
    // 63 goes to 63 - 37 = 26. Controls inside a frame or box use that parent's own coordinates
    // and take no correction.
    const int topo = 37;  // positions are given from the top of the window, the toolbar included
    setWindowTitle(QStringLiteral("Reporting Matéria-Prima"));

    lblEmpresa = rotulo(c, QStringLiteral("lblEmpresa"), QStringLiteral("Empresa"), 58, 63 - topo);
    DBLookupComboEmpresa = new QComboBox(c);
    DBLookupComboEmpresa->setObjectName(QStringLiteral("DBLookupComboEmpresa"));
    DBLookupComboEmpresa->setGeometry(105, 58 - topo, 346, 21);

    lblPeriodo = rotulo(c, QStringLiteral("lblPeriodo"), QStringLiteral("Período"), 61, 88 - topo);
    cxDataInicial = new MaskedDateEdit(c);
    cxDataInicial->setObjectName(QStringLiteral("cxDataInicial"));
    cxDataInicial->setGeometry(105, 84 - topo, 110, 21);
    cxDataFinal = new MaskedDateEdit(c);
    cxDataFinal->setObjectName(QStringLiteral("cxDataFinal"));
    cxDataFinal->setGeometry(223, 84 - topo, 110, 21);

    Label2 = rotulo(c, QStringLiteral("Label2"), QStringLiteral("Modo"), 72, 123 - topo);
    cxRGEstiloRelatorio = new QWidget(c);
    cxRGEstiloRelatorio->setObjectName(QStringLiteral("cxRGEstiloRelatorio"));
    cxRGEstiloRelatorio->setGeometry(103, 106 - topo, 381, 35);
    {
        auto* l = new QGridLayout(cxRGEstiloRelatorio);
        l->setContentsMargins(4, 0, 4, 0);
        rbAnalitico = new QRadioButton(QStringLiteral("Analítico"), cxRGEstiloRelatorio);
        rbAnalitico->setObjectName(QStringLiteral("rbAnalitico"));
        rbSintetico = new QRadioButton(QStringLiteral("Sintético"), cxRGEstiloRelatorio);
        rbSintetico->setObjectName(QStringLiteral("rbSintetico"));
        l->addWidget(rbAnalitico, 0, 0, Qt::AlignLeft);
        l->addWidget(rbSintetico, 0, 1, Qt::AlignLeft);
        grupoEstilo_ = new QButtonGroup(this);
        // The ids are the style numbers the rest of the class works with: ItemIndexEstilo returns
        // them, and 0 selects the analytic run, 1 the summary. Renumbering them means changing
        // cxRGEstiloRelatorioClick, B_VisualizaClick and enviar as well.
        grupoEstilo_->addButton(rbAnalitico, 0);
        grupoEstilo_->addButton(rbSintetico, 1);
        rbSintetico->setChecked(true);
        forms::tabStopOnChecked(grupoEstilo_);
    }

    pnlForn = new QFrame(c);
    pnlForn->setObjectName(QStringLiteral("pnlForn"));
    pnlForn->setGeometry(36, 143 - topo, 516, 28);
    pnlForn->setAutoFillBackground(true);
    Label1 = rotuloAntes(pnlForn, QStringLiteral("Label1"), QStringLiteral("Fornecedor"), 69, 7);
    NumEdit4 = editCodigo(pnlForn, QStringLiteral("NumEdit4"), 69, 3);
    b_fornecedor = botaoPesquisa(pnlForn, QStringLiteral("b_fornecedor"), 141, 4);
    lbFornecedor = rotuloValor(pnlForn, QStringLiteral("lbFornecedor"), legendaFiltro(FiltroAnalitico::Fornecedor, 0, {}), 165, 6);

    // The payment-term box first, so the "Abate" box lies in front of it.
    gpPrazoPagamento = caixa(c, QStringLiteral("gpPrazoPagamento"), QStringLiteral("Prazo Pagamento"), 41, 172 - topo,
                             387, 132);
    {
        auto* h = new QHBoxLayout(gpPrazoPagamento);
        h->setContentsMargins(2, 0, 2, 2);   // the box's title already stands above
        h->setSpacing(0);
        pnlGrid = new QFrame(gpPrazoPagamento);
        pnlGrid->setObjectName(QStringLiteral("pnlGrid"));
        auto* g = new QVBoxLayout(pnlGrid);
        g->setContentsMargins(7, 2, 7, 7);
        // The grid works directly on the window's ranges and not on a copy given here, which is
        // why a summary run can use edits that were not saved.
        gridPrazoPagamento = new GridPrazoPagamento(*prazos_, pnlGrid);
        g->addWidget(gridPrazoPagamento);
        h->addWidget(pnlGrid, 1);
        pnlButton = new QFrame(gpPrazoPagamento);
        pnlButton->setObjectName(QStringLiteral("pnlButton"));
        pnlButton->setFixedWidth(38);
        btnAlterar = new QToolButton(pnlButton);
        btnAlterar->setObjectName(QStringLiteral("btnAlterar"));
        btnAlterar->setAutoRaise(true);
        btnAlterar->setFocusPolicy(Qt::NoFocus);
        btnAlterar->setToolTip(QStringLiteral("Atualizar parametros prazo pagamento"));
        btnAlterar->setIcon(forms::pictureIcon(forms::Picture::Salvar));
        if (btnAlterar->icon().isNull())
            btnAlterar->setText(QStringLiteral("OK"));
        btnAlterar->setGeometry(5, 7, 28, 28);
        h->addWidget(pnlButton);
    }

    // Covers the ranges box completely in height and width: it spans 170 to 304 against 172 to
    // 304, and is 528 wide against 387 from the same left edge. Showing or hiding this one box is
    // therefore enough to switch between the two.
    cxGBanalitico = caixa(c, QStringLiteral("cxGBanalitico"), QStringLiteral("Abate"), 41, 170 - topo, 528, 134);
    Label6 = rotuloAntes(cxGBanalitico, QStringLiteral("Label6"), QStringLiteral("Espécie"), 64, 28);
    NumEdit3 = editCodigo(cxGBanalitico, QStringLiteral("NumEdit3"), 64, 24);
    SpeedButton2 = botaoPesquisa(cxGBanalitico, QStringLiteral("SpeedButton2"), 136, 25);
    lbEspecie = rotuloValor(cxGBanalitico, QStringLiteral("lbEspecie"), legendaFiltro(FiltroAnalitico::Especie, 0, {}), 160, 27);
    Label4 = rotuloAntes(cxGBanalitico, QStringLiteral("Label4"), QStringLiteral("Município"), 64, 60);
    NumEdit2 = editCodigo(cxGBanalitico, QStringLiteral("NumEdit2"), 64, 56);
    SpeedButton1 = botaoPesquisa(cxGBanalitico, QStringLiteral("SpeedButton1"), 136, 57);
    lbMunicipio = rotuloValor(cxGBanalitico, QStringLiteral("lbMunicipio"), legendaFiltro(FiltroAnalitico::Municipio, 0, {}), 160, 59);
    Label5 = rotuloAntes(cxGBanalitico, QStringLiteral("Label5"), QStringLiteral("UF"), 64, 92);
    DBLookupComboBox2 = new QComboBox(cxGBanalitico);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    DBLookupComboBox2->setGeometry(64, 88, 60, 21);

    grpMateriaPrima = caixa(c, QStringLiteral("grpMateriaPrima"), QStringLiteral("Matéria Prima"), 41, 311 - topo, 528, 68);
    Label3 = rotuloAntes(grpMateriaPrima, QStringLiteral("Label3"), QStringLiteral("Produto"), 64, 30);
    NumEditprod = editCodigo(grpMateriaPrima, QStringLiteral("NumEditprod"), 64, 26);
    btnProd = botaoPesquisa(grpMateriaPrima, QStringLiteral("btnProd"), 136, 27);
    LabelProd = rotuloValor(grpMateriaPrima, QStringLiteral("LabelProd"), legendaFiltro(FiltroAnalitico::Produto, 0, {}), 160, 29);

    for (QGroupBox* g : {gpPrazoPagamento, cxGBanalitico, grpMateriaPrima})
        fonteDoConteudo(g);
    // The state list 60 wide, or as wide as "<Todos>" and the list's arrow
    // need in this style and font.
    {
        // Measured after fonteDoConteudo, since the width of the text depends on the font the list
        // ends up with; measured earlier, it would be that of the bold caption font.
        QStyleOptionComboBox opcao;
        opcao.initFrom(DBLookupComboBox2);
        const QSize texto(DBLookupComboBox2->fontMetrics().horizontalAdvance(kTodos()), DBLookupComboBox2->height());
        const QSize preciso =
            DBLookupComboBox2->style()->sizeFromContents(QStyle::CT_ComboBox, &opcao, texto, DBLookupComboBox2);
        DBLookupComboBox2->resize(std::max(60, preciso.width()), DBLookupComboBox2->height());
    }

    // Tab order of the controls that take the focus.
    QWidget* ordem[] = {DBLookupComboEmpresa, cxDataInicial, cxDataFinal, rbAnalitico, rbSintetico, NumEdit4,
                        NumEdit3, NumEdit2, DBLookupComboBox2, NumEditprod, gridPrazoPagamento};
    // Qt links the tab order pair by pair, so the eleven controls need ten calls, each starting
    // from the control the previous call ended on. A new control goes into the array at its place,
    // and the chain stays whole.
    for (size_t i = 1; i < std::size(ordem); ++i)
        setTabOrder(ordem[i - 1], ordem[i]);

    // Handlers.
    connect(grupoEstilo_, &QButtonGroup::idClicked, this, ui::guarded(this, [this] { cxRGEstiloRelatorioClick(); }));
    connect(b_fornecedor, &QToolButton::clicked, this, ui::guarded(this, [this] { b_fornecedorClick(); }));
    connect(SpeedButton2, &QToolButton::clicked, this, ui::guarded(this, [this] { SpeedButton2Click(); }));
    connect(SpeedButton1, &QToolButton::clicked, this, ui::guarded(this, [this] { SpeedButton1Click(); }));
    connect(btnProd, &QToolButton::clicked, this, ui::guarded(this, [this] { btnProdClick(); }));
    connect(NumEdit4, &forms::TNumEdit::OnExit, this, ui::guarded(this, [this] { NumEdit4Exit(); }));
    connect(NumEdit3, &forms::TNumEdit::OnExit, this, ui::guarded(this, [this] { NumEdit3Exit(); }));
    connect(NumEdit2, &forms::TNumEdit::OnExit, this, ui::guarded(this, [this] { NumEdit2Exit(); }));
    connect(NumEditprod, &forms::TNumEdit::OnExit, this, ui::guarded(this, [this] { NumEditprodExit(); }));
    // OnKeyDown is a plain function member, not a signal, so assigning it replaces any handler set
    // before. The outer lambda copies the method pointer because it outlives this call; the inner
    // one may take key and modifiers by reference, as it runs while they are still in scope.
    const auto teclas = [this](forms::TNumEdit* e, void (TF_RReportingMateriaPrima::*h)(int, Qt::KeyboardModifiers)) {
        e->OnKeyDown = [this, h](int key, Qt::KeyboardModifiers m) {
            ui::runGuarded(this, [&] { (this->*h)(key, m); });
        };
    };
    teclas(NumEdit4, &TF_RReportingMateriaPrima::NumEdit4KeyDown);
    teclas(NumEdit3, &TF_RReportingMateriaPrima::NumEdit3KeyDown);
    teclas(NumEdit2, &TF_RReportingMateriaPrima::NumEdit2KeyDown);
    teclas(NumEditprod, &TF_RReportingMateriaPrima::NumEditprodKeyDown);
    connect(btnAlterar, &QToolButton::clicked, this, ui::guarded(this, [this] { btnAlterarClick(); }));

    setFixedSize(614, 401);
}

// ---- style and company

int TF_RReportingMateriaPrima::ItemIndexEstilo() const
{
    // Gives -1 when no button is checked, a value B_VisualizaClick tests for before it starts a
    // run.
    return grupoEstilo_->checkedId();
}

void TF_RReportingMateriaPrima::setItemIndexEstilo(int index)
{
    // An index without a button leaves the choice as it is. Checking a button from code does not
    // emit the group's idClicked, so the filter boxes do not follow; a caller that wants them
    // switched calls cxRGEstiloRelatorioClick afterwards.
    if (QAbstractButton* b = grupoEstilo_->button(index))
        b->setChecked(true);
}

QVariant TF_RReportingMateriaPrima::chaveEmpresa() const
{
    // A selected entry wins over the code set aside by setChaveEmpresa, so the stored code counts
    // only while nothing is selected in the list.
    if (DBLookupComboEmpresa->currentIndex() >= 0)
        return DBLookupComboEmpresa->currentData();
    return chaveForaDaLista_;
}

void TF_RReportingMateriaPrima::setChaveEmpresa(const QVariant& codigo)
{
    // The items hold their codes as double, hence the conversion before the search. If code 7 is
    // not in the list, the index becomes -1, chaveForaDaLista_ keeps 7 and chaveEmpresa still
    // answers 7; if it is found, the stored code is emptied. A null key selects nothing and is
    // kept as null.
    const int i = codigo.isNull() ? -1 : DBLookupComboEmpresa->findData(codigo.toDouble());
    DBLookupComboEmpresa->setCurrentIndex(i);
    chaveForaDaLista_ = i < 0 ? codigo : QVariant();
}

// ---- showing and closing

void TF_RReportingMateriaPrima::abrirListas(sql::Database& db)
{
    {
        sql::Query q(db);
        q.setSql(QStringLiteral("select codigo_empresa, razao_social from korva_fis.empresa order by codigo_empresa"));
        const sql::DataSet empresas = q.open();
        // Emptied before filling, so that showing the window again does not list the companies
        // twice. This also loses the selection, which is why FormShow sets the company after the
        // lists are loaded.
        DBLookupComboEmpresa->clear();
        // "< Todas >" (code 0) first, then the companies by code.
        DBLookupComboEmpresa->addItem(rotuloEmpresaLista(0, {}), 0.0);
        for (int r = 0; r < empresas.rowCount(); ++r) {
            const double codigo = empresas.number(r, QStringLiteral("codigo_empresa"));
            DBLookupComboEmpresa->addItem(rotuloEmpresaLista(codigo, empresas.text(r, QStringLiteral("razao_social"))),
                                          codigo);
        }
    }
    {
        sql::Query q(db);
        q.setSql(QStringLiteral("select distinct uf from korva_mat.estado order by uf"));
        const sql::DataSet ufs = q.open();
        DBLookupComboBox2->clear();
        // Stands at index 0, the entry FormShow selects once the list is loaded.
        DBLookupComboBox2->addItem(kTodos(), kTodos());
        for (int r = 0; r < ufs.rowCount(); ++r)
            DBLookupComboBox2->addItem(ufs.text(r, QStringLiteral("uf")), ufs.text(r, QStringLiteral("uf")));
    }
}

void TF_RReportingMateriaPrima::FormShow()
{
    forms::TF_Print_Form5::FormShow();
    DBLookupComboEmpresa->setFocus();
    cxDataInicial->setDate(QDate::currentDate());
    cxDataFinal->setDate(QDate::currentDate());

    // Fetched before the ranges are opened, so a missing database raises its error while they are
    // still untouched.
    sql::Database& db = banco();
    // The ranges must be open before their row count means anything. The default ranges are
    // created only when the table came back empty, and the grid is refreshed last, so that it
    // shows them too.
    prazos_->abrir();
    if (prazos_->Q_PrazoPagamento().isEmpty())
        prazos_->CriarFaixasPadrao();
    prazos_->CarregarListaValores();
    gridPrazoPagamento->atualizar();

    abrirListas(db);
    DBLookupComboBox2->setCurrentIndex(0);
    // Needs the company list already filled, because the key is looked up among its items; a
    // current company that is not listed is still kept as the key.
    setChaveEmpresa(double(data::EmpresaAtual(db)));

    grpMateriaPrima->hide();
    cxGBanalitico->hide();
    pnlForn->hide();
    gpPrazoPagamento->setEnabled(true);
}

void TF_RReportingMateriaPrima::FormClose()
{
    // Releases what FormShow opened and refreshes the grid afterwards, so that it does not go on
    // showing the rows of ranges already closed.
    prazos_->fechar();
    prazos_->LiberarListaValores();
    gridPrazoPagamento->atualizar();
}

void TF_RReportingMateriaPrima::closeEvent(QCloseEvent* event)
{
    // The base class may refuse the close, and only an accepted event releases the ranges;
    // otherwise the window stays open with its grid still working.
    forms::TF_Print_Form5::closeEvent(event);
    if (event->isAccepted())
        ui::runGuarded(this, [this] { FormClose(); });
}

void TF_RReportingMateriaPrima::cxRGEstiloRelatorioClick()
{
    // The one place that exchanges the two sets of filters: analytic shows the supplier, "Abate"
    // and product boxes, while summary leaves the ranges box uncovered and enabled. Disabling that
    // box disables btnAlterar inside it as well.
    const bool analitico = ItemIndexEstilo() == 0;
    cxGBanalitico->setVisible(analitico);
    grpMateriaPrima->setVisible(analitico);
    pnlForn->setVisible(analitico);
    // Covered by the "Abate" box, the ranges box takes neither the focus nor keys.
    gpPrazoPagamento->setEnabled(!analitico);
}

// ---- searches and names

QString TF_RReportingMateriaPrima::sqlPesquisaFornecedor()
{
    // The row added from dual offers code 0, which clears the filter when chosen. "order by 2"
    // sorts the joined rows by name, the general entry among them. The quoted aliases keep their
    // accents and mixed case.
    return QStringLiteral("select codigo_fornecedor \"Código\", razao_social \"Razão Social\" from korva_mat.fornecedor\n"
                          "union all\n"
                          "select 0, '<Todos>' from dual\n"
                          "order by 2");
}

QString TF_RReportingMateriaPrima::sqlPesquisaEspecie()
{
    return QStringLiteral("select ID_ESPECIE_GADO \"Código\", DESCRICAO \"Descrição\" from KORVA_PEC.ESPECIE_GADO\n"
                          "union all\n"
                          "select 0, '<Todas>' from dual\n"
                          "order by 2");
}

QString TF_RReportingMateriaPrima::sqlPesquisaMunicipio()
{
    // This search has a third column, so the added row supplies '.' for it: both halves of a union
    // must have the same number of columns.
    return QStringLiteral("select codigo \"Código\", descricao \"Município\", uf \"UF\" from korva_fin.cidade\n"
                          "union all\n"
                          "select 0, '<Todos>', '.' from dual");
}

QString TF_RReportingMateriaPrima::sqlPesquisaProduto()
{
    return QStringLiteral("select p.codigo_produto \"Código\", p.descricao \"Descrição\" from korva_ven.produto p\n"
                          "union all\n"
                          "select 0, '<Todos>' from dual\n"
                          "order by 2");
}

// Common path of the four search buttons: opens the dialog with the given statement, writes the
// chosen code into the field and runs that field's exit handler, which looks up the name.
void TF_RReportingMateriaPrima::pesquisar(forms::TNumEdit* edit, const QString& sql,
                                          void (TF_RReportingMateriaPrima::*saida)())
{
    lookup::TF_PesquisaGlobal5* dialogo = contexto_.pesquisaGlobal5.data();
    if (!dialogo)
        throw ModuleError(kModuloLiberado());
    // The dialog processes events while it is open, so this window may be destroyed meanwhile. The
    // QPointer then turns null, and no member may be touched after that.
    QPointer<TF_RReportingMateriaPrima> eu(this);
    const QVariant valor = dialogo->Open(sql, 1, 2, 1, lookup::pgStyle::pgWordSearch, QString());
    if (!eu)
        return;  // the window went while the dialog was open
    if (valor.isNull())
        return;
    edit->setValue(sql::DataSet::toNumber(valor));
    (this->*saida)();
}

void TF_RReportingMateriaPrima::b_fornecedorClick()
{
    pesquisar(NumEdit4, sqlPesquisaFornecedor(), &TF_RReportingMateriaPrima::NumEdit4Exit);
}

void TF_RReportingMateriaPrima::SpeedButton2Click()
{
    pesquisar(NumEdit3, sqlPesquisaEspecie(), &TF_RReportingMateriaPrima::NumEdit3Exit);
}

void TF_RReportingMateriaPrima::SpeedButton1Click()
{
    pesquisar(NumEdit2, sqlPesquisaMunicipio(), &TF_RReportingMateriaPrima::NumEdit2Exit);
}

void TF_RReportingMateriaPrima::btnProdClick()
{
    pesquisar(NumEditprod, sqlPesquisaProduto(), &TF_RReportingMateriaPrima::NumEditprodExit);
}

void TF_RReportingMateriaPrima::mostrarNome(forms::TNumEdit* edit, QLabel* rotulo, FiltroAnalitico filtro)
{
    // For code 0 the caption comes without asking for the database; only another code reaches
    // banco() and its query.
    const double codigo = edit->Value();
    // The same names the report's header shows (legendas_analitico).
    rotulo->setText(codigo == 0 ? legendaFiltro(filtro, 0, {}) : legendaFiltroDoBanco(banco(), filtro, codigo));
}

void TF_RReportingMateriaPrima::NumEdit4Exit()
{
    mostrarNome(NumEdit4, lbFornecedor, FiltroAnalitico::Fornecedor);
}

void TF_RReportingMateriaPrima::NumEdit3Exit()
{
    mostrarNome(NumEdit3, lbEspecie, FiltroAnalitico::Especie);
}

void TF_RReportingMateriaPrima::NumEdit2Exit()
{
    mostrarNome(NumEdit2, lbMunicipio, FiltroAnalitico::Municipio);
}

void TF_RReportingMateriaPrima::NumEditprodExit()
{
    mostrarNome(NumEditprod, LabelProd, FiltroAnalitico::Produto);
}

void TF_RReportingMateriaPrima::NumEdit4KeyDown(int key, Qt::KeyboardModifiers)
{
    // F3 is the keyboard's way to the search button beside the field, which takes no focus itself.
    // The modifiers are ignored, and the other keys do nothing here.
    if (key == Qt::Key_F3)
        b_fornecedorClick();
}

void TF_RReportingMateriaPrima::NumEdit3KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3)
        SpeedButton2Click();
}

void TF_RReportingMateriaPrima::NumEdit2KeyDown(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3)
        SpeedButton1Click();
}

void TF_RReportingMateriaPrima::NumEditprodKeyDown(int key, Qt::KeyboardModifiers)
{
    if (key == Qt::Key_F3)
        btnProdClick();
}

// ---- the ranges

void TF_RReportingMateriaPrima::btnAlterarClick()
{
    // A disabled button sends no clicks, so this covers direct calls of the handler. The button
    // also counts as disabled while its box is, that is, in the analytic style.
    if (!btnAlterar->isEnabled())
        return;
    // Called only for its check: with no database it throws before the pending edits are
    // confirmed.
    banco();
    prazos_->confirmarEGravar();
    gridPrazoPagamento->atualizar();
}

// ---- running the report

ParametrosRelatorio TF_RReportingMateriaPrima::parametros() const
{
    // Reads the controls as they stand, whichever style is selected, so codes typed into boxes
    // that are now hidden are passed on too.
    ParametrosRelatorio p;
    p.codigoEmpresa = sql::DataSet::toNumber(chaveEmpresa());
    p.dataInicial = cxDataInicial->date();
    p.dataFinal = cxDataFinal->date();
    p.codigoFornecedor = NumEdit4->Value();
    p.idEspecieGado = NumEdit3->Value();
    p.codigoProduto = NumEditprod->Value();
    p.cidade = NumEdit2->Value();
    const QString uf = DBLookupComboBox2->currentData().toString();
    p.uf = (uf.isEmpty() || uf == kTodos()) ? QStringLiteral("E") : uf;
    return p;
}

void TF_RReportingMateriaPrima::B_VisualizaClick(QObject* Sender)
{
    forms::TF_Print_Form5::B_VisualizaClick(Sender);

    // A date that is empty (or, typed over, not a date) is refused.
    if (cxDataInicial->vazio() || cxDataFinal->vazio() || !cxDataInicial->date().isValid() ||
        !cxDataFinal->date().isValid()) {
        mensagem(MensagemDataInvalida(), ui::MessageKind::Error, ui::MessageButtons::Ok);
        cxDataInicial->setFocus();
        ui::silentAbort();
    }
    // Equal dates pass, so a period of a single day is accepted. The test comes after the validity
    // check because comparing an invalid date would say nothing about the period.
    if (cxDataFinal->date() < cxDataInicial->date()) {
        mensagem(MensagemDataInicialMaior(), ui::MessageKind::Error, ui::MessageButtons::Ok);
        cxDataInicial->setFocus();
        ui::silentAbort();
    }
    // Only the print button prints; any other sender leads to the preview.
    const bool imprimir = Sender == B_Imprime;
    const int estilo = ItemIndexEstilo();
    if (estilo != 0 && estilo != 1)
        return;

    // The analytic lines stream from their statement into the pages as
    // they are laid out; the preview keeps the pages, not the lines. The
    // ranges are the grid's, saved or not.
    ExecucaoRelatorio::Opcoes opcoes;
    // Only the summary distributes amounts over ranges; an analytic run keeps the default options.
    if (estilo == 1)
        opcoes.faixas = prazos_->faixas();
    // While a statement of the run waits (here, in the preview, while
    // printing), the user sees it and can cancel it; cancelling ends the run
    // without a message and leaves the window as it was. The same follower
    // counts the pages printed and lets the preview live while its pages
    // are made: the one place the events run during the report.
    forms::EsperaConsulta espera(this);
    // Declared after espera and so destroyed before it: the follower stays alive for as long as
    // the database may call on it. Both last until the handler ends, which includes the time spent
    // in enviar.
    sql::FollowedWaits seguidas(banco(), espera);
    try {
        auto execucao = std::make_shared<ExecucaoRelatorio>(
            banco(), estilo == 0 ? EstiloRelatorio::Analitico : EstiloRelatorio::Sintetico, parametros(),
            std::move(opcoes));
        bool temDados = false;
        {
            // The inner block ends the wait cursor as soon as the statement is open, so neither
            // the "no data" message nor the preview appears under it.
            ui::WaitCursor cursor(ui::WaitCursor::Kind::SqlWait);
            temDados = execucao->abrir();
        }
        if (!temDados) {
            mensagem(MensagemSemDados(), ui::MessageKind::Warning, ui::MessageButtons::Ok);
            ui::silentAbort();
        }
        enviar(std::move(execucao), imprimir, espera);
    } catch (const sql::SqlError& e) {
        // Only a cancelled statement ends quietly. Any other database error is thrown on
        // unchanged, so that it is still reported.
        if (!e.isCancelled())
            throw;
        ui::silentAbort();
    }
}

void TF_RReportingMateriaPrima::seguirIdioma(ui::LanguageDispatcher* dispatcher)
{
    // The caption is set again at each language change, so it stays in Portuguese whatever the
    // switch does to the window's texts. With no dispatcher the caption is set once and nothing is
    // connected.
    setLanguageDispatcher(dispatcher);
    const QString titulo = QStringLiteral("Reporting Matéria-Prima");
    setWindowTitle(titulo);
    if (dispatcher)
        connect(dispatcher, &ui::LanguageDispatcher::activeLanguageChanged, this,
                [this, titulo] { setWindowTitle(titulo); });
}

void TF_RReportingMateriaPrima::definirImpressao(QPrinter* impressora,
                                                 std::shared_ptr<report::PrintDialogPresenter> dialogo)
{
    // Only the pointer is kept, so the caller must keep the printer alive for as long as this
    // window may print on it.
    impressora_ = impressora;
    dialogoImpressao_ = std::move(dialogo);
}

void TF_RReportingMateriaPrima::enviar(std::shared_ptr<ExecucaoRelatorio> execucao, bool imprimir,
                                       forms::EsperaConsulta& espera)
{
    report::Report& relatorio = execucao->relatorio();
    report::ReportOutput saida = estilo::saidaPadrao();
    // A copy printed to a file is offered under a name that says what it holds.
    saida.setFileName(estilo::nomeArquivoRelatorio(ItemIndexEstilo() == 0 ? rbAnalitico->text() : rbSintetico->text(),
                                                   DBLookupComboEmpresa->currentText(), cxDataInicial->date(),
                                                   cxDataFinal->date()));
    // The run makes the pages into whatever sink it is given: the preview's
    // store, the PDF writer, the printer.
    const report::PageProducer gerar = [run = execucao.get()](report::PageRenderer& destino) {
        // Captures a bare pointer, which is valid because the execucao parameter holds the run
        // until enviar returns. The producer must not be kept beyond that.
        return run->renderizar(destino);
    };
    if (imprimir) {
        // The print dialog (the report's own setting says whether it
        // shows), then the printer or a file; the wait dialog counts the
        // pages and cancels.
        saida.setAllowPrintToFile(true);
        saida.setDeviceType(report::DeviceType::Printer);
        saida.setPrinter(impressora_);
        saida.setPrintDialogPresenter(dialogoImpressao_ ? dialogoImpressao_
                                                        : std::make_shared<report::QtPrintDialogPresenter>());
        report::SendOptions envio;
        envio.dialogParent = this;
        envio.title = relatorio.name();
        // The wait dialog's answer goes back to sendPages after each count; this is how a cancel
        // during printing reaches the loop that makes the pages.
        envio.follower = [&espera](int feitas, int total) { return espera.paginas(feitas, total); };
        // Closes the page count in a destructor, so it happens after a normal print, after a stop
        // and when another exception passes through.
        struct Fim {
            forms::EsperaConsulta& e;
            ~Fim() { e.ended(); }
        } fim{espera};
        try {
            // Being stopped by the user is a normal end of printing and shows no message; other
            // exceptions travel on to the caller.
            report::sendPages(gerar, saida, envio);
        } catch (const report::PagesStopped&) {
        }
        return;
    }
    saida.setDeviceType(report::DeviceType::Screen);
    // The base's sending, the one way to the preview; the run (its statement
    // and layout) is held here until the preview closes.
    // The analytic lines are counted on the status line as they are read.
    std::function<QString()> andamento;
    if (execucao->estilo() == EstiloRelatorio::Analitico)
        andamento = [run = execucao.get()] {
            // Formatted with the default locale's digit grouping: under Brazilian Portuguese,
            // 12345 reads "12.345 linhas lidas". In the summary style andamento stays empty, and
            // the preview gets no such text.
            return QStringLiteral("%1 linhas lidas").arg(QLocale().toString(run->linhasAnaliticasLidas()));
        };
    Preview(this, gerar, relatorio.name(), &saida, std::move(andamento), &espera);
}

} // namespace korva::materia_prima
