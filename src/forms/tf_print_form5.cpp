/*
 * Builds the report window that derived windows extend and carries out their previews and exports.
 * A click on either report button passes through the error guard, then executeGuarded, then the
 * replaceable handler, and by default ends in B_VisualizaClick or B_ImprimeClick. Both Preview
 * overloads meet in showPreview, which sets up one TF_Preview and runs it. exportar_relatorio
 * opens the export dialog, and that dialog calls exportar_excel2 or exportar_pdf on a second,
 * unshown instance of this class. The message boxes take their parent from messageParent, so the
 * same operations work from a shown or an unshown window.
 */
#include "tf_print_form5.h"

#include "file_presenters.h"
#include "key_preview.h"
#include "spreadsheet_export.h"
#include "tf_preview.h"
#include "tf_relatorio_exportar.h"

#include <platform/report/page_viewer.h>
#include <platform/report/report.h>
#include <platform/report/report_output_print.h>
#include <platform/sql/dataset.h>
#include <platform/ui/guarded.h>
#include <platform/ui/language_dispatcher.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <platform/ui/never_destroyed.h>
#include <platform/ui/silent_abort.h>
#include <platform/ui/wait_cursor.h>
#include <platform/xlsx/workbook.h>

#include <QApplication>
#include <QCoreApplication>
#include <QScreen>
#include <QStyle>
#include <QFileInfo>
#include <QKeyEvent>
#include <QPrintDialog>
#include <QPointer>
#include <QPrinter>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <stdexcept>

namespace korva::forms {

QPointer<TF_Print_Form5>& F_Print_Form5()
{
    // Never destroyed: windows that go at unload, after the library's
    // statics, still clear it.
    static ui::NeverDestroyed<QPointer<TF_Print_Form5>> janela;
    return janela.get();
}

namespace {

QString kOverwrite()
{
    return QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
}
QString kExported()
{
    return QStringLiteral("Relatório exportado com sucesso");
}
QString kTituloConcluido()
{
    return QStringLiteral(".:: Processo Concluído ::.");
}
QString kTituloAdvertencia()
{
    return QStringLiteral(".:: Advertência ::.");
}
QString kAskOpen()
{
    return QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
}
QString kExcel2Failed()
{
    return QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado o programa: Office ou OpenOffice.");
}
QString kNoSpreadsheetProgram()
{
    return QStringLiteral(
    "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes softwares estão instalado!");
}

// One language's captions and hints as UTF-8 literals, converted by applyWindowTexts. An ampersand
// makes the next letter the button's Alt key, so "E&xit" answers to Alt+X. The rows of kTexts are
// filled by position and must keep this field order.
struct WindowTexts {
    const char* caption;
    const char* visualiza;
    const char* imprime;
    const char* envia;
    const char* sair;
    const char* visualizaHint;
    const char* imprimeHint;
    const char* enviaHint;
    const char* sairHint;
};

// Portuguese, Spanish, English.
const WindowTexts kTexts[3] = {
    {"Relatorio", "&Visualiza", "&Imprime", "&Envia", "&Sair", "Exibir o relatório em vídeo", "Imprimir o relatório",
     "Enviar E-mail", "Fechar a janela"},
    {"Reporte", "&Ver", "&Imprime", "&Envia", "&Salir", "Vea el informe en video", "Imprimir el informe",
     "Enviar correo", "Cierre la ventana"},
    {"Report", "&View", "&Print", "&Send", "E&xit", "View the report on video", "Print the report", "Send E-mail",
     "Close the window"},
};

} // namespace

// The order of the steps matters: the strip must exist before buttons can be added to it,
// applyWindowTexts writes to four of those buttons, and FormCreate comes last because it connects
// them.
TF_Print_Form5::TF_Print_Form5(QWidget* parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("F_Print_Form5"));
    QFont f = formFont();
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::WindowText, Qt::black);
    setPalette(p);
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint);
    setFixedSize(481, 199);

    auto* layout = new QVBoxLayout(this);
    strip_ = buildToolbarStrip(this, layout);
    Panel_ToolBar = strip_.Panel_ToolBar;
    Panel_TopToolBar = strip_.Panel_TopToolBar;
    Bevel_Panel = strip_.Bevel_Panel;
    ToolBar1 = strip_.ToolBar1;
    // This toolbar starts at the left edge, without the separator.
    strip_.Panel_Separator_1->hide();

    B_Visualiza = makeSpeedButton(ToolBar1, QStringLiteral("B_Visualiza"), {}, {}, pictureIcon(Picture::Visualiza));
    B_Imprime = makeSpeedButton(ToolBar1, QStringLiteral("B_Imprime"), {}, {}, pictureIcon(Picture::Imprime));
    B_Exportar = makeSpeedButton(ToolBar1, QStringLiteral("B_Exportar"), QStringLiteral("E&xportar"),
                                 QStringLiteral("Exportar"), pictureIcon(Picture::Exportar));
    B_Envia = makeSpeedButton(ToolBar1, QStringLiteral("B_Envia"), {}, {}, pictureIcon(Picture::Envia));
    B_Sair = makeSpeedButton(ToolBar1, QStringLiteral("B_Sair"), {}, {}, pictureIcon(Picture::Sair));
    for (QToolButton* b : {B_Visualiza, B_Imprime, B_Exportar, B_Envia, B_Sair})
        strip_.addButton(b);
    ToolButton1 = strip_.addDivider(QStringLiteral("ToolButton1"), 8);
    // Hidden rather than left out: applyWindowTexts sets the text of B_Envia without a null check,
    // so the button has to exist even in windows that don't offer it.
    B_Exportar->hide();
    B_Envia->hide();

    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("ClientArea"));
    layout->addWidget(client_, 1);

    // The design-time texts; the message boxes keep theirs until a dispatcher
    // is followed.
    applyWindowTexts(1);
    // Close goes through the error guard but not through executeGuarded, so it still works while a
    // report handler is running.
    connect(B_Sair, &QToolButton::clicked, this, ui::guarded(this, &TF_Print_Form5::B_SairClick));

    // Only Enter (character 13) is looked at here; other keys go on to the focused control.
    // FormKeyPress takes the character by reference and reports a handled key by setting it to
    // null, which is what makes the filter swallow the event.
    keyPreview_ = new KeyPreview(this, [this](QKeyEvent* e) {
        QChar key = keyCharOf(e);
        if (key != QChar(13))
            return false;
        bool swallow = false;
        ui::runGuarded(this, [&] {
            FormKeyPress(key);
            swallow = key.isNull();
        });
        return swallow;
    });

    FormCreate();
}

void TF_Print_Form5::disconnectChildren()
{
    // findChildren searches the whole tree, so fields nested in the client area are covered too.
    // Only connections that have this window as receiver are cut; signals between the children
    // stay connected.
    for (QObject* child : findChildren<QObject*>())
        child->disconnect(this);
}

TF_Print_Form5::~TF_Print_Form5()
{
    // The shared reference may already point to a newer window, so it is cleared only when it
    // still names this one.
    if (F_Print_Form5() == this)
        F_Print_Form5() = nullptr;
}

void TF_Print_Form5::FormCreate()
{
    // 1. Pending window messages first.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    // 2. The handlers of the two report buttons (the window's own ones; a
    // derived window may replace them before the first click).
    EventoVisualizaFilho = [this](QObject* sender) { B_VisualizaClick(sender); };
    // The lambdas make a virtual call at click time, so an override in a derived window is reached
    // even though they are created while only the base part exists.
    EventoImprimeFilho = [this](QObject* sender) { B_ImprimeClick(sender); };
    // 3. The buttons run them through the guard.
    connect(B_Visualiza, &QToolButton::clicked, this,
            ui::guarded(this, [this] { ExecutaVisualizaFilho(B_Visualiza); }));
    // The connection leads to ExecutaImprimeFilho, which reads the handler member at each click;
    // replacing EventoImprimeFilho later therefore needs no new connection. Running FormCreate
    // twice would connect both buttons twice.
    connect(B_Imprime, &QToolButton::clicked, this, ui::guarded(this, [this] { ExecutaImprimeFilho(B_Imprime); }));
    // 4.
    BotaoClicado = false;
}

// Runs one report handler at a time. Both buttons share the flag, so a click on print while a
// preview handler is still running is turned away as well.
void TF_Print_Form5::executeGuarded(const ClickEvent& handler, QObject* sender)
{
    // The focused control finishes its exit handling before the report.
    if (QWidget* active = focusWidget())
        active->clearFocus();
    // Tested before the Release object below exists: an abort raised here leaves the flag set for
    // the handler that is still running, which clears it when it ends.
    if (BotaoClicado)
        ui::silentAbort();
    BotaoClicado = true;
    // The handler may destroy this window (a module unloading, a host closing
    // it): release the guard only on a window that still exists.
    struct Release {
        QPointer<TF_Print_Form5> form;
        ~Release()
        {
            if (form)
                form->BotaoClicado = false;
        }
    } release{QPointer<TF_Print_Form5>(this)};
    // A copy: the handler may go with the window it belongs to.
    if (const ClickEvent run = handler)
        run(sender);
}

void TF_Print_Form5::ExecutaVisualizaFilho(QObject* Sender)
{
    executeGuarded(EventoVisualizaFilho, Sender);
}

void TF_Print_Form5::ExecutaImprimeFilho(QObject* Sender)
{
    executeGuarded(EventoImprimeFilho, Sender);
}

void TF_Print_Form5::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored. Skipping them ties FormShow to the program's own show calls, so a restore doesn't
    // repeat the derived window's setup.
    if (!event->spontaneous())
        ui::runGuarded(this, [this] { FormShow(); });
}

void TF_Print_Form5::keyPressEvent(QKeyEvent* event)
{
    // Ignoring the event and returning early keeps Esc from reaching QDialog, whose handler would
    // reject the dialog.
    if (event->matches(QKeySequence::Cancel)) {
        event->ignore();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TF_Print_Form5::setVisible(bool visible)
{
    // Placement applies only to a parentless window that is about to appear and has no position
    // yet. The move below sets WA_Moved, so a later hide and show keeps the place where the user
    // left the window.
    if (visible && !isVisible() && isWindow() && !testAttribute(Qt::WA_Moved) && !parentWidget()) {
        if (QScreen* screen = this->screen()) {
            const QRect area = screen->availableGeometry();
            const int step = std::max(24, style()->pixelMetric(QStyle::PM_TitleBarHeight));
            // On a free area of 1920 x 1040 at the origin, the centre is (959, 519); a 481 x 199
            // window loses (240, 99) and lands at (719, 420). With a 30 pixel title bar, a second
            // one goes to (749, 450).
            QPoint at = area.center() - QPoint(width() / 2, height() / 2);
            const auto taken = [this](const QPoint& p) {
                // Positions less than 4 pixels apart, x and y differences added, count as the same
                // spot: (719, 420) and (721, 421) differ by 3 and collide.
                for (QWidget* w : QApplication::topLevelWidgets())
                    if (w != this && w->isVisible() && qobject_cast<TF_Print_Form5*>(w)
                        && (w->pos() - p).manhattanLength() < 4)
                        return true;
                return false;
            };
            // When a step would cross the right or bottom edge, the search goes on from the top
            // left corner. The limit of 50 tries ends the loop even if the screen is full of
            // report windows.
            for (int tries = 0; taken(at) && tries < 50; ++tries) {
                at += QPoint(step, step);
                if (at.x() + width() > area.right() || at.y() + height() > area.bottom())
                    at = area.topLeft();
            }
            move(at);
        }
    }
    QDialog::setVisible(visible);
}

QWidget* TF_Print_Form5::messageParent() const
{
    // The owner is used only while this window is hidden; once it is shown, messages appear over
    // the window itself. messageOwner_ is a QPointer, so an owner that has been destroyed reads as
    // null and this window is used instead.
    if (!isVisible() && messageOwner_)
        return messageOwner_;
    return const_cast<TF_Print_Form5*>(this);
}

void TF_Print_Form5::FormKeyPress(QChar& key)
{
    enterAsTab(this, key);
}

void TF_Print_Form5::B_SairClick()
{
    close();
}

void TF_Print_Form5::ToolButton6Click()
{
    close();
}

QPrintDialog* TF_Print_Form5::PrintDialog1()
{
    // Later calls return the same dialog and printer, so the settings chosen in one call are still
    // there in the next.
    if (!printDialog_) {
        printer_ = std::make_unique<QPrinter>();
        printDialog_ = new QPrintDialog(printer_.get(), this);
        printDialog_->setObjectName(QStringLiteral("PrintDialog1"));
        printDialog_->setOption(QAbstractPrintDialog::PrintPageRange, true);
    }
    return printDialog_;
}

void TF_Print_Form5::B_ConfiguraClick()
{
    PrintDialog1()->exec();
}

// ---- language

void TF_Print_Form5::setLanguageDispatcher(ui::LanguageDispatcher* dispatcher)
{
    // The old dispatcher is let go first, otherwise two of them could switch the texts in turn.
    // Passing null just stops following and leaves the current texts in place.
    if (dispatcher_)
        disconnect(dispatcher_, nullptr, this, nullptr);
    dispatcher_ = dispatcher;
    if (!dispatcher)
        return;
    connect(dispatcher, &ui::LanguageDispatcher::activeLanguageChanged, this,
            [this](int language) { applyLanguage(language); });
    // The signal reports changes only, so the language that is already active has to be applied by
    // hand.
    applyLanguage(dispatcher->activeLanguage());
}

void TF_Print_Form5::applyLanguage(int language)
{
    // This check also protects the table lookup in applyWindowTexts, which uses language - 1 as
    // index: 2 reads row 1, Spanish, while 0 or 4 would read outside the three rows.
    if (language < 1 || language > 3)
        return;   // no translation for it: the texts stay
    applyWindowTexts(language);
    ui::setMessageBoxTexts(messageBoxTexts(language));
}

void TF_Print_Form5::applyWindowTexts(int language)
{
    language_ = language;
    const WindowTexts& t = kTexts[language - 1];
    setWindowTitle(QString::fromUtf8(t.caption));
    B_Visualiza->setText(QString::fromUtf8(t.visualiza));
    B_Imprime->setText(QString::fromUtf8(t.imprime));
    B_Envia->setText(QString::fromUtf8(t.envia));
    B_Sair->setText(QString::fromUtf8(t.sair));
    B_Visualiza->setToolTip(QString::fromUtf8(t.visualizaHint));
    B_Imprime->setToolTip(QString::fromUtf8(t.imprimeHint));
    B_Envia->setToolTip(QString::fromUtf8(t.enviaHint));
    B_Sair->setToolTip(QString::fromUtf8(t.sairHint));
}

ui::MessageBoxTexts TF_Print_Form5::messageBoxTexts(int language)
{
    if (language != 2)
        return ui::MessageBoxTexts::standard();   // Portuguese and English alike
    // Filled by position: four box titles first, then the eleven button captions.
    return {QStringLiteral("Advertencia"), QStringLiteral("Error"), QStringLiteral("Información"),
            QStringLiteral("Confirmar"), QStringLiteral("&Sí"), QStringLiteral("&No"), QStringLiteral("OK"),
            QStringLiteral("Cancelar"), QStringLiteral("&Abortar"), QStringLiteral("&Reintente"),
            QStringLiteral("&Pasar por alto"), QStringLiteral("&Todo"), QStringLiteral("N&o a todo"),
            QStringLiteral("Sí &a todo"), QStringLiteral("&Ayudar")};
}

// ---- operations

void TF_Print_Form5::Preview(QObject*, report::Report* Report, const report::ReportOutput* saida,
                             std::function<QString()> andamento)
{
    showPreview([Report](TF_Preview& w) { w.Execute(Report); }, saida, std::move(andamento));
}

void TF_Print_Form5::Preview(QObject*, const std::function<int(report::PageRenderer&)>& gerar, const QString& titulo,
                             const report::ReportOutput* saida, std::function<QString()> andamento,
                             EsperaConsulta* espera)
{
    // Capturing by reference is fine here because showPreview calls the function before it
    // returns. The follower and the title are set before Execute, which starts the run that uses
    // them.
    showPreview(
        [&](TF_Preview& w) {
            w.setEspera(espera);
            w.ppViewer1->setTitle(titulo);
            w.Execute(gerar);
        },
        saida, std::move(andamento));
}

void TF_Print_Form5::showPreview(const std::function<void(TF_Preview&)>& execute, const report::ReportOutput* saida,
                                 std::function<QString()> andamento)
{
    // Owned by this window (it goes with it at the latest) and held in the
    // shared reference while it is shown; released once its pending events
    // ran, also when Execute fails.
    auto* w = new TF_Preview(this);
    F_Preview() = w;
    struct Release {
        QPointer<TF_Preview> w;
        ~Release()
        {
            if (w)
                w->deleteLater();
        }
    } release{w};
    // Output settings and status text go in before execute, since the preview is already on screen
    // while that call runs. Without saida the viewer keeps its own settings.
    if (saida)
        w->ppViewer1->setOutput(*saida);
    w->setAndamento(std::move(andamento));
    execute(*w);
}

// A path that doesn't exist yet is accepted without a question; for an existing file only an
// explicit Yes counts.
bool TF_Print_Form5::mayWrite(const QString& caminho)
{
    if (!QFileInfo::exists(caminho))
        return true;
    return ui::messageBox(kOverwrite(), ui::MessageKind::Warning, ui::MessageButtons::YesNo, messageParent())
        == ui::MessageResult::Yes;
}

void TF_Print_Form5::exportar_excel(const sql::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas)
{
    if (!mayWrite(caminho))
        return;
    {
        // The inner block ends the wait cursor and closes the workbook before the success message
        // appears, so the message doesn't come up under a busy cursor.
        xlsx::Workbook book(caminho);
        xlsx::Worksheet& sheet = book.addWorksheet();
        ui::WaitCursor wait(ui::WaitCursor::Kind::SqlWait);
        writeTypedByText(sheet, Q_Registro, NumeroTotalColunas);
        book.save();
    }
    ui::messageBox(kExported(), ui::MessageKind::Information, ui::MessageButtons::Ok, messageParent());
}

// Standard exceptions from creating, filling or saving the workbook end in one message, with the
// detail sent to the log; the question about opening the file is reached only after a successful
// save.
void TF_Print_Form5::exportar_excel2(const sql::DataSet& Q_Registro, const QString& caminho)
{
    QString fileName;
    try {
        xlsx::Workbook book(caminho);
        xlsx::Worksheet& sheet = book.addWorksheet(QStringLiteral("Relatório"));
        book.addWorksheet();   // the writer's further, empty sheet
        writeTypedByField(sheet, Q_Registro);
        book.save();
        // Copied out because the workbook ends with the try block, while the name is needed after
        // it.
        fileName = book.fileName();
    } catch (const std::exception& e) {
        qWarning("exportar_excel2: %s", e.what());
        ui::messageBox(kExcel2Failed(), ui::MessageKind::Information, ui::MessageButtons::Ok, messageParent());
        return;
    }
    if (ui::messageBoxTitled(kAskOpen(), kTituloConcluido(), ui::MessageKind::Confirmation, ui::MessageButtons::YesNo, messageParent())
        == ui::MessageResult::Yes)
        AbrirPlanilha(fileName);
}

void TF_Print_Form5::exportar_pdf(report::Report* ppRelatorio, const QString& caminho)
{
    // A missing report raises before the overwrite question, so the user isn't asked about a file
    // that can't be produced.
    if (!ppRelatorio)
        throw report::ReportError(QStringLiteral("Não há relatório para exportar."));
    if (!mayWrite(caminho))
        return;
    report::ReportOutput saida;
    saida.setDeviceType(report::DeviceType::PdfFile);
    saida.setFileName(caminho);
    // The target is already fixed as a PDF file, so the run goes ahead without asking for a
    // printer.
    saida.setShowPrintDialog(false);
    report::printReport(*ppRelatorio, saida, messageParent());
    ui::messageBox(kExported(), ui::MessageKind::Information, ui::MessageButtons::Ok, messageParent());
}

void TF_Print_Form5::exportar_relatorio(const sql::DataSet* Q_Registro, report::Report* ppRelatorio,
                                        int NumeroTotalColunas)
{
    // Owned by this window (which the module owns), released when it closes.
    auto* dlg = new TF_RelatorioExportar(this);
    F_RelatorioExportar() = dlg;
    struct Release {
        TF_RelatorioExportar* w;
        ~Release() { w->deleteLater(); }
    } release{dlg};
    // The dialog keeps plain pointers to the data and the report and reads them when the user
    // saves, so they must be set before exec and stay alive until it returns.
    dlg->Q_Registro = Q_Registro;
    dlg->ppRelatorio = ppRelatorio;
    dlg->NumeroTotalColunas = NumeroTotalColunas;
    dlg->exec();
}

void TF_Print_Form5::AbrirPlanilha(const QString& fileName)
{
    // Turns every exception of an attempt into false, so a failed first program leads on to the
    // second instead of ending the search. The || below stops at the first success.
    const auto attempt = [&](bool (TF_Print_Form5::*way)(const QString&)) noexcept {
        try {
            return (this->*way)(fileName);
        } catch (...) {
            return false;   // any failure: the next way
        }
    };
    bool opened = false;
    {
        // Each program is watched for a moment after it starts.
        ui::WaitCursor wait;
        opened = attempt(&TF_Print_Form5::AbrirNoExcel) || attempt(&TF_Print_Form5::AbrirNoOpenOffice);
    }
    if (!opened)
        ui::messageBoxTitled(kNoSpreadsheetProgram(), kTituloAdvertencia(), ui::MessageKind::Warning,
                             ui::MessageButtons::Ok, messageParent());
}

bool TF_Print_Form5::AbrirNoExcel(const QString& fileName)
{
    // The desktop's program for spreadsheets.
    return programLauncher().launch(QStringLiteral("xdg-open"), {QFileInfo(fileName).absoluteFilePath()});
}

bool TF_Print_Form5::AbrirNoOpenOffice(const QString& fileName)
{
    // Tries the two command names in turn; the second is started only if the first launch returns
    // false.
    const QStringList args{QStringLiteral("--calc"), QFileInfo(fileName).absoluteFilePath()};
    return programLauncher().launch(QStringLiteral("soffice"), args)
        || programLauncher().launch(QStringLiteral("libreoffice"), args);
}

} // namespace korva::forms
