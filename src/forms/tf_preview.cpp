/*
 * Shows a report in a modal window while its pages are still being made. Execute() opens the
 * window and gerar() runs the page producer as a direct call, with a callback that asks before
 * going on; exec() then keeps the window open until the user closes it. Closing sets
 * stopRequested_, which the callback reads, and the run ends through a PagesStopped exception. The
 * page field, buttons, zoom list and shortcuts act on the viewer, whose signals in turn feed the
 * page field and the status line.
 */
#include "tf_preview.h"

#include "espera_consulta.h"
#include "form_look.h"
#include "tnumedit.h"

#include <platform/error/error.h>
#include <platform/report/page_viewer.h>
#include <platform/report/report.h>
#include <platform/report/report_output_print.h>
#include <platform/sql/sql_error.h>
#include <platform/ui/guarded.h>
#include <platform/ui/never_destroyed.h>

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QHBoxLayout>
#include <QLabel>
#include <QLocale>
#include <QMenu>
#include <QScrollBar>
#include <QShowEvent>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace korva::forms {

// Returned by reference, so that whoever makes the window can store it here.
QPointer<TF_Preview>& F_Preview()
{
    // Never destroyed: windows that go at unload, after the library's
    // statics, still clear it.
    static ui::NeverDestroyed<QPointer<TF_Preview>> janela;
    return janela.get();
}

namespace {

QFrame* panel(QWidget* parent, const QString& name, QFrame::Shape shape = QFrame::NoFrame,
              QFrame::Shadow shadow = QFrame::Plain)
{
    auto* f = new QFrame(parent);
    f->setObjectName(name);
    f->setFrameShape(shape);
    f->setFrameShadow(shadow);
    return f;
}

QLabel* navyLabel(QWidget* parent, const QString& name, const QString& text)
{
    auto* l = new QLabel(text, parent);
    l->setObjectName(name);
    QPalette p = l->palette();
    p.setColor(QPalette::WindowText, navyColor());
    l->setPalette(p);
    l->setFont(formFont());
    return l;
}

QToolButton* navButton(QWidget* parent, const QString& name, const QString& hint, Picture icon, int left)
{
    auto* b = new QToolButton(parent);
    b->setObjectName(name);
    b->setToolTip(hint);
    b->setAutoRaise(true);
    b->setIcon(pictureIcon(icon));
    b->setIconSize(QSize(16, 16));
    // The button does not take the focus from the page field, whose keys go on working between
    // clicks.
    b->setFocusPolicy(Qt::NoFocus);
    b->setGeometry(left, 19, 25, 25);
    return b;
}

} // namespace

// Builds the window from top to bottom: toolbar, edge line, viewer (the part that stretches) and
// status panel. The signals are connected last, so filling the controls with their first values
// runs no handler.
TF_Preview::TF_Preview(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Preview"));
    setWindowTitle(QStringLiteral("Visualização"));
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMinMaxButtonsHint
                   | Qt::WindowCloseButtonHint);
    setFont(formFont());
    resize(979, 692);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    // Toolbar: close, print, divider, then the navigation and zoom groups.
    ToolBar1 = panel(this, QStringLiteral("ToolBar1"));
    ToolBar1->setFixedHeight(55);
    ToolBar1->setAutoFillBackground(true);
    QPalette white = ToolBar1->palette();
    white.setColor(QPalette::Window, Qt::white);
    ToolBar1->setPalette(white);
    auto* bar = new QHBoxLayout(ToolBar1);
    bar->setContentsMargins(0, 2, 0, 3);
    bar->setSpacing(0);
    B_Sair = makeSpeedButton(ToolBar1, QStringLiteral("B_Sair"), QStringLiteral("&Sair"),
                             QStringLiteral("Fechar a janela"), pictureIcon(Picture::Sair), 65, 50);
    B_Imprime = makeSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"),
                                QStringLiteral("Imprimir o relatório"), pictureIcon(Picture::Imprime), 65, 50);
    ToolButton7 = panel(ToolBar1, QStringLiteral("ToolButton7"));
    ToolButton7->setFixedSize(8, 50);
    Panel4 = panel(ToolBar1, QStringLiteral("Panel4"));
    Panel4->setFixedSize(543, 50);
    bar->addWidget(B_Sair);
    bar->addWidget(B_Imprime);
    bar->addWidget(ToolButton7);
    bar->addWidget(Panel4);
    bar->addStretch(1);

    Panel2 = panel(Panel4, QStringLiteral("Panel2"), QFrame::Panel, QFrame::Sunken);
    // Placed by hand, without a layout, in 165 pixels: buttons at 7 and 34, the page field from 61
    // to 105, buttons at 108 and 135, the last one ending at 160. Widening one means moving those
    // to its right.
    Panel2->setGeometry(0, 0, 165, 49);
    Label2 = navyLabel(Panel2, QStringLiteral("Label2"), QStringLiteral("Paginação"));
    Label2->setAlignment(Qt::AlignHCenter);
    Label2->setGeometry(2, 2, 161, 15);
    SpeedButton3 = navButton(Panel2, QStringLiteral("SpeedButton3"), QStringLiteral("Primeira página"),
                             Picture::Primeira, 7);
    SpeedButton4 = navButton(Panel2, QStringLiteral("SpeedButton4"), QStringLiteral("Página anterior"),
                             Picture::Anterior, 34);
    NumEdit1 = new TNumEdit(Panel2);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    // 44 pixels (not 34): four-digit page numbers fit in this font.
    NumEdit1->setGeometry(61, 19, 44, 24);
    NumEdit1->setAlignment(Qt::AlignHCenter);
    NumEdit1->setDecimals(0);
    NumEdit1->setShowSeparator(true);
    NumEdit1->setFont(formFont(10, true));
    NumEdit1->setToolTip(QStringLiteral("Ir para a página ..."));
    NumEdit1->setValue(1);
    SpeedButton5 = navButton(Panel2, QStringLiteral("SpeedButton5"), QStringLiteral("Próxima página"),
                             Picture::Proxima, 108);
    SpeedButton6 = navButton(Panel2, QStringLiteral("SpeedButton6"), QStringLiteral("Última página"),
                             Picture::Ultima, 135);

    Panel3 = panel(Panel4, QStringLiteral("Panel3"), QFrame::Panel, QFrame::Sunken);
    Panel3->setGeometry(168, 0, 138, 49);
    Label3 = navyLabel(Panel3, QStringLiteral("Label3"), QStringLiteral("Zoom"));
    Label3->setAlignment(Qt::AlignHCenter);
    Label3->setGeometry(2, 2, 134, 15);
    AdrockComboBox1 = new QComboBox(Panel3);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->setToolTip(QStringLiteral("Zoom"));
    // AdrockComboBox1Change() compares the first three entries by their exact text and reads the
    // others as a number before the "%". A new percentage needs only an entry here; a changed
    // wording must be changed there too.
    AdrockComboBox1->addItems({QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"),
                               QStringLiteral("Tamanho Normal"), QStringLiteral("10%"), QStringLiteral("25%"),
                               QStringLiteral("50%"), QStringLiteral("75%"), QStringLiteral("100%"),
                               QStringLiteral("150%")});
    AdrockComboBox1->setGeometry(7, 19, 124, 24);
    layout->addWidget(ToolBar1);
    auto* line = panel(this, QStringLiteral("ToolBar1Edge"), QFrame::HLine, QFrame::Sunken);
    layout->addWidget(line);

    ppViewer1 = new report::PageViewer(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    ppViewer1->setBackgroundColor(palette().color(QPalette::Dark));
    ppViewer1->setPageColor(palette().color(QPalette::Base));
    ppViewer1->setDeadSpace(30);
    // The same mode as entry 0 of the zoom list. It is set directly because neither filling the
    // list nor FormShow() runs the change handler.
    ppViewer1->setZoomSetting(report::PageViewer::ZoomSetting::PageWidth);
    layout->addWidget(ppViewer1, 1);

    Panel1 = panel(this, QStringLiteral("Panel1"));
    Panel1->setFixedHeight(15);
    L_Status = new QLabel(QStringLiteral("..."), Panel1);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    L_Status->setFont(formFont(8, true));
    L_Status->move(11, 1);
    L_Status->resize(900, 13);
    layout->addWidget(Panel1);

    // The page field is the first control in tab order.
    setTabOrder(NumEdit1, AdrockComboBox1);
    setTabOrder(AdrockComboBox1, ppViewer1);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    Imprime1 = PopupMenu1->addAction(QStringLiteral("Imprime"));
    Imprime1->setObjectName(QStringLiteral("Imprime1"));
    Imprime1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_P));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N1"));
    Irparapgina1 = PopupMenu1->addAction(QStringLiteral("Ir para página ..."));
    Irparapgina1->setObjectName(QStringLiteral("Irparapgina1"));
    Irparapgina1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_G));
    Zoom1 = PopupMenu1->addAction(QStringLiteral("Zoom"));
    Zoom1->setObjectName(QStringLiteral("Zoom1"));
    Zoom1->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Z));
    PopupMenu1->addSeparator()->setObjectName(QStringLiteral("N3"));
    Sair1 = PopupMenu1->addAction(QStringLiteral("Sair"));
    Sair1->setObjectName(QStringLiteral("Sair1"));
    // As a window shortcut, Esc goes through Sair1Click() to close(), not through QDialog's own
    // key handling.
    Sair1->setShortcut(QKeySequence(Qt::Key_Escape));
    for (QAction* a : {Imprime1, Irparapgina1, Zoom1, Sair1}) {
        a->setShortcutContext(Qt::WindowShortcut);
        addAction(a);   // shortcuts work without the menu being open
    }
    setContextMenuPolicy(Qt::CustomContextMenu);
    connect(this, &QWidget::customContextMenuRequested, this,
            [this](const QPoint& pos) { PopupMenu1->popup(mapToGlobal(pos)); });

    using ui::guarded;
    connect(B_Sair, &QToolButton::clicked, this, guarded(this, &TF_Preview::B_SairClick));
    connect(B_Imprime, &QToolButton::clicked, this, guarded(this, &TF_Preview::B_ImprimeClick));
    connect(SpeedButton3, &QToolButton::clicked, this, guarded(this, &TF_Preview::SpeedButton3Click));
    connect(SpeedButton4, &QToolButton::clicked, this, guarded(this, &TF_Preview::SpeedButton4Click));
    connect(SpeedButton5, &QToolButton::clicked, this, guarded(this, &TF_Preview::SpeedButton5Click));
    connect(SpeedButton6, &QToolButton::clicked, this, guarded(this, &TF_Preview::SpeedButton6Click));
    connect(Imprime1, &QAction::triggered, this, guarded(this, &TF_Preview::Imprime1Click));
    connect(Irparapgina1, &QAction::triggered, this, guarded(this, &TF_Preview::Irparapgina1Click));
    connect(Zoom1, &QAction::triggered, this, guarded(this, &TF_Preview::Zoom1Click));
    connect(Sair1, &QAction::triggered, this, guarded(this, &TF_Preview::Sair1Click));
    connect(AdrockComboBox1, &QComboBox::currentIndexChanged, this,
            guarded(this, &TF_Preview::AdrockComboBox1Change));
    connect(NumEdit1, &TNumEdit::OnExit, this, guarded(this, &TF_Preview::NumEdit1Exit));
    // OnKeyDown is a callback member, not a signal, so its guard is put around the call by hand.
    NumEdit1->OnKeyDown = [this](int key, Qt::KeyboardModifiers modifiers) {
        ui::runGuarded(this, [&] { NumEdit1KeyDown(key, modifiers); });
    };
    connect(ppViewer1, &report::PageViewer::pageChanged, this, guarded(this, &TF_Preview::ppViewer1PageChange));
    connect(ppViewer1, &report::PageViewer::statusTextChanged, this,
            guarded(this, &TF_Preview::ppViewer1StatusChange));
}

TF_Preview::~TF_Preview()
{
    // Another preview may have taken the slot meanwhile, so it is cleared only if it still holds
    // this window. The QPointer would become null by itself, but only in the base class
    // destructors.
    if (F_Preview() == this)
        F_Preview() = nullptr;
}

// Prefers the follower given to setEspera(), which must outlive the run as it is not owned here.
// Otherwise the preview's own is made on first need and kept for later runs and printing.
EsperaConsulta& TF_Preview::espera()
{
    if (espera_)
        return *espera_;
    if (!esperaPropria_)
        esperaPropria_ = std::make_unique<EsperaConsulta>(this);
    return *esperaPropria_;
}

void TF_Preview::Execute(report::Report* report)
{
    // A null report is refused before the window opens. The lambda below holds the bare pointer,
    // so the report must live until the pages are made.
    if (!report)
        throw report::ReportError(QStringLiteral("A visualização não tem relatório para mostrar."));
    ppViewer1->setTitle(report->name());
    Execute([report](report::PageRenderer& sink) { return report::renderReport(*report, sink); });
}

void TF_Preview::Execute(const report::PageProducer& producer)
{
    // Pages from an earlier showing go first. The stop flag has to be cleared as well, or the
    // previous closing would stop the new run at its first callback.
    ppViewer1->releasePages();
    stopRequested_ = false;
    setWindowState(windowState() | Qt::WindowMaximized);
    // Qt applies the modality when a window is shown, so it is set before show().
    setWindowModality(Qt::ApplicationModal);
    // Showing the hidden window runs showEvent() and with it FormShow(), which clears Executed. It
    // must come before gerar(), which returns at once while Executed is still true from an earlier
    // run.
    show();   // FormShow
    activateWindow();
    NumEdit1->setFocus(Qt::ActiveWindowFocusReason);
    // The window may be deleted while the pages are made or while exec() runs, so members are
    // touched afterwards only if this pointer still holds.
    QPointer<TF_Preview> eu(this);
    gerar(producer);
    // A window closed during the run, by the user or by reject() in gerar(), is no longer visible;
    // exec() would show it again.
    if (eu && isVisible())
        exec();
    // Closed: the pages made go now (the store's spill file with them), not
    // when the window itself is released.
    if (eu)
        ppViewer1->releasePages();
}

void TF_Preview::gerar(const report::PageProducer& producer)
{
    // One complete run per showing: success sets the flag and the next FormShow() clears it.
    if (Executed)
        return;
    setPrintEnabled(false);
    // Turns printing on again however the function is left, by return or by exception. The
    // QPointer covers a window deleted during the run.
    struct Restore {
        QPointer<TF_Preview> w;
        ~Restore()
        {
            if (w)
                w->setPrintEnabled(true);
        }
    } restore{this};
    EsperaConsulta& e = espera();
    // There are four outcomes: complete, stopped, an SQL error and any other error. Each calls
    // e.ended() once. The three unfinished ones also drop the pages, so that part of a report
    // cannot be printed as the whole, and the two error cases close the window too.
    try {
        // The flag is read before and after e.gerandoPaginas(), so a close that arrives during
        // that call stops the run now and not one callback later.
        report::producePages(producer, ppViewer1->sink(),
                             [this, &e](int, int) { return !stopRequested_ && e.gerandoPaginas() && !stopRequested_; });
        // Reached only when the producer has finished; a stopped or failed run leaves the flag
        // false.
        Executed = true;
        e.ended();
    } catch (const report::PagesStopped&) {
        // Closed while the pages were made: nothing to say.
        e.ended();
        ppViewer1->releasePages();
    } catch (const sql::SqlError& err) {
        e.ended();
        ppViewer1->releasePages();
        // reject() hides the window through done(). After a cancelled statement nothing is thrown,
        // and Execute() finds the window not visible and returns without exec().
        reject();
        // The user cancelled the report's statement while it waited: the
        // run ends here, with no message, and the window with it.
        if (!err.isCancelled())
            throw;
    } catch (...) {
        // Once: the window closes and the caller shows the error.
        e.ended();
        ppViewer1->releasePages();
        reject();
        throw;
    }
}

bool TF_Preview::isGenerating() const
{
    return ppViewer1->isGenerating();
}

void TF_Preview::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for instance when a minimised window is
    // restored. Running FormShow() for them would clear Executed and reset the zoom list in the
    // middle of a showing.
    if (event->spontaneous())
        return;
    ui::runGuarded(this, [this] { FormShow(); });
}

void TF_Preview::closeEvent(QCloseEvent* event)
{
    // Set before the base class hides the window, so that a run in progress sees it at its next
    // callback.
    stopRequested_ = true;
    QDialog::closeEvent(event);
}

void TF_Preview::done(int result)
{
    // reject() and accept() arrive here without a close event, so the flag is set here as well.
    stopRequested_ = true;
    QDialog::done(result);
}

void TF_Preview::FormShow()
{
    Executed = false;
    // Without the block, selecting entry 0 could run AdrockComboBox1Change(), which sets the
    // viewer's zoom and moves the focus.
    const QSignalBlocker block(AdrockComboBox1);
    AdrockComboBox1->setCurrentIndex(0);
}

// Switches the button and the menu action together; the action also carries Ctrl+P, so the
// shortcut goes off with them.
void TF_Preview::setPrintEnabled(bool enabled)
{
    B_Imprime->setEnabled(enabled);
    Imprime1->setEnabled(enabled);
}

void TF_Preview::NumEdit1Exit()
{
    // The value as text, then as a whole number: a pasted fraction ("2,6")
    // is refused with the conversion message and the viewer stays put.
    QLocale locale;
    locale.setNumberOptions(QLocale::OmitGroupSeparator);
    // With 'g' and 15 digits, a whole number of up to 15 digits gets neither fraction nor
    // exponent: 12 gives "12" and converts. 2.6 keeps its fraction, and 3000000000 exceeds an int,
    // so both end in the error below.
    const QString text = locale.toString(NumEdit1->Value(), 'g', 15);
    bool ok = false;
    const int page = locale.toInt(text, &ok);
    if (!ok)
        throw InputError(QStringLiteral("'%1' não é um valor inteiro válido.").arg(text));
    ppViewer1->gotoPage(page);
}

// Lets the page field drive the viewer while it keeps the focus: Enter goes to the typed page, and
// the other keys scroll or turn pages.
void TF_Preview::NumEdit1KeyDown(int key, Qt::KeyboardModifiers modifiers)
{
    QScrollBar* v = ppViewer1->verticalScrollBar();
    QScrollBar* h = ppViewer1->horizontalScrollBar();
    // Keys on the numeric keypad carry KeypadModifier, which is masked out so that Ctrl+End works
    // there too. Ctrl+Shift+End does not count as Ctrl alone and only scrolls.
    const bool ctrlAlone = (modifiers & ~Qt::KeypadModifier) == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        NumEdit1Exit();
        break;
    case Qt::Key_PageUp:
        // Moves up ten single steps, 200 units if a step is 20. The scroll bar clamps the value,
        // so a shorter rest stops at the top edge and the next press turns the page. The page is
        // turned before the bar goes to its maximum, so that reading continues backwards from the
        // bottom of the prior page.
        if (v->value() > v->minimum()) {
            v->setValue(v->value() - 10 * v->singleStep());
        } else {
            ppViewer1->priorPage();
            v->setValue(v->maximum());
        }
        break;
    case Qt::Key_PageDown:
        // The mirror of PageUp: from the bottom edge it goes to the top of the next page. If the
        // page fits in the view, minimum and maximum are equal and each press turns a page.
        if (v->value() < v->maximum()) {
            v->setValue(v->value() + 10 * v->singleStep());
        } else {
            ppViewer1->nextPage();
            v->setValue(v->minimum());
        }
        break;
    case Qt::Key_End:
        // With Ctrl alone End and Home move through the report; otherwise they move within the
        // current page.
        if (ctrlAlone)
            ppViewer1->lastPage();
        else
            v->setValue(v->maximum());
        break;
    case Qt::Key_Home:
        if (ctrlAlone)
            ppViewer1->firstPage();
        else
            v->setValue(v->minimum());
        break;
    case Qt::Key_Left:
        // The arrow keys move one step, are clamped at the edges and do not turn the page.
        h->setValue(h->value() - h->singleStep());
        break;
    case Qt::Key_Right:
        h->setValue(h->value() + h->singleStep());
        break;
    case Qt::Key_Up:
        v->setValue(v->value() - v->singleStep());
        break;
    case Qt::Key_Down:
        v->setValue(v->value() + v->singleStep());
        break;
    default:
        break;
    }
}

void TF_Preview::ppViewer1PageChange()
{
    // Keeps the field in step however the page was changed. NumEdit1Exit() reads this same value,
    // so leaving the field unedited asks for the page already shown.
    NumEdit1->setValue(ppViewer1->absolutePageNo());
}

void TF_Preview::ppViewer1StatusChange()
{
    // Built anew from the viewer's text each time, so the addition does not pile up: "A" with
    // progress "B" gives "A - B". An empty progress text adds no dash.
    QString texto = ppViewer1->statusText();
    if (andamento_) {
        const QString andamento = andamento_();
        if (!andamento.isEmpty())
            texto += QStringLiteral(" - ") + andamento;
    }
    L_Status->setText(texto);
}

void TF_Preview::SpeedButton3Click() { ppViewer1->firstPage(); }
void TF_Preview::SpeedButton4Click() { ppViewer1->priorPage(); }
void TF_Preview::SpeedButton5Click() { ppViewer1->nextPage(); }
void TF_Preview::SpeedButton6Click() { ppViewer1->lastPage(); }

void TF_Preview::B_ImprimeClick()
{
    if (!ppViewer1->isGenerated())
        return;   // the pages are still being made
    // The pages held, all of them; the wait dialog counts them and cancels
    // (a cancelled file is not left behind).
    EsperaConsulta& e = espera();
    // Ends the follower after a full print, after a cancelled one and when print() throws
    // something else.
    struct Fim {
        EsperaConsulta& e;
        ~Fim() { e.ended(); }
    } fim{e};
    try {
        // The follower is told the pages done and the total, and its answer decides whether
        // printing goes on. PagesStopped is swallowed because the user asked for the stop; other
        // errors pass to the caller.
        ppViewer1->print([&e](int feitas, int total) { return e.paginas(feitas, total); });
    } catch (const report::PagesStopped&) {
    }
}

// Goes through the button, so one handler serves both; click() does nothing while the button is
// disabled.
void TF_Preview::Imprime1Click() { B_Imprime->click(); }
void TF_Preview::B_SairClick() { close(); }
void TF_Preview::Sair1Click() { B_Sair->click(); }
void TF_Preview::Irparapgina1Click() { NumEdit1->setFocus(Qt::ShortcutFocusReason); }
void TF_Preview::Zoom1Click() { AdrockComboBox1->setFocus(Qt::ShortcutFocusReason); }

void TF_Preview::AdrockComboBox1Change()
{
    using Zoom = report::PageViewer::ZoomSetting;
    const QString item = AdrockComboBox1->currentText();
    if (item == QStringLiteral("Largura da Página")) {
        ppViewer1->setZoomSetting(Zoom::PageWidth);
    } else if (item == QStringLiteral("Página Inteira")) {
        ppViewer1->setZoomSetting(Zoom::WholePage);
    } else if (item == QStringLiteral("Tamanho Normal")) {
        // The same zoom as the "100%" entry.
        ppViewer1->setZoomPercentage(100);
    } else {
        // "75%" becomes "75" and then 75; a text that is not a whole number leaves the zoom as it
        // was.
        QString digits = item;
        digits.remove(QLatin1Char('%'));
        bool ok = false;
        const int percent = digits.toInt(&ok);
        if (ok)
            ppViewer1->setZoomPercentage(percent);
    }
    // Gives the focus back to the page field, so its scrolling and paging keys work right after a
    // zoom is chosen.
    NumEdit1->setFocus(Qt::OtherFocusReason);
}

} // namespace korva::forms
