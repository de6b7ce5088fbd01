#include <QPointer>
#include <forms/file_presenters.h>
#include <forms/spreadsheet_export.h>
#include <forms/tf_preview.h>
#include <forms/tf_print_form5.h>
#include <forms/tf_relatorio_exportar.h>
#include <forms/tnumedit.h>

#include <platform/report/report.h>
#include <platform/sql/dataset.h>
#include <platform/ui/guarded.h>
#include <platform/ui/language_dispatcher.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <platform/xlsx/xlsx_readback.h>

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QElapsedTimer>
#include <QImage>
#include <QScreen>
#include <QFile>
#include <QFileDevice>
#include <QLineEdit>
#include <QMessageBox>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>
#include <gtest/gtest.h>

#include <stdexcept>

using namespace korva;
using namespace korva::forms;
using korva::test::cellOf;
using korva::test::readWorkbook;
using korva::test::sheetOf;
using Kind = ui::MessageKind;

namespace {

// Compared character for character with the message shown, including the space before the line
// break, so a change of wording in the export has to be made here as well.
const QString kOverwrite =
    QStringLiteral("O Arquivo informado já existe. \r\nDeseja sobrescrever o arquivo existente?");
const QString kExported = QStringLiteral("Relatório exportado com sucesso");

// Starts no process: it notes the request and answers by program name. With `succeedFor` empty
// every launch fails, which is how a test plays a machine without any spreadsheet program.
class RecordingLauncher : public ProgramLauncher {
public:
    bool launch(const QString& program, const QStringList& arguments) override
    {
        // The program name goes in front of its arguments, so one launch compares as a single
        // list, such as {"soffice", "--calc", file}.
        calls << (QStringList{program} + arguments);
        return succeedFor.contains(program);
    }
    QList<QStringList> calls;
    QStringList succeedFor;
};

// Stands for the user at the save dialog: `typed` is the name entered, and an empty one comes back
// empty, without a suffix. `seenSuffix` keeps the default extension the caller asked for, so a
// test can check it apart from the path that results.
class ChosenFile : public SaveDialogPresenter {
public:
    QString getSaveFileName(QWidget*, const QString&, const QString&, const QString&, const QString& suffix) override
    {
        seenSuffix = suffix;
        // As the file dialog does: the default extension when none was typed.
        return typed.contains(QLatin1Char('.')) || typed.isEmpty() ? typed : typed + QLatin1Char('.') + suffix;
    }
    QString typed;
    QString seenSuffix;
};

// Purchases as a query returns them (hand-made: two rows and a row of nulls).
sql::DataSet purchases()
{
    // The field order fixes the sheet columns, CODIGO in A through ENTREGA in F, and the row order
    // fixes sheet rows 2 to 4 below the header. The cell names in the export tests depend on both.
    sql::DataSet ds;
    ds.addField(QStringLiteral("CODIGO"), sql::FieldType::Number, QStringLiteral("Código"));
    ds.addField(QStringLiteral("FORNECEDOR"), sql::FieldType::Text, QStringLiteral("Fornecedor"));
    ds.addField(QStringLiteral("DATA"), sql::FieldType::Date, QStringLiteral("Data"));
    ds.addField(QStringLiteral("VALOR"), sql::FieldType::Number, QStringLiteral("Valor"));
    // LOTE and ENTREGA are text fields whose first row looks like a number and a date. They show
    // the difference between the two exports: one types a cell by its text, the other by its
    // field.
    ds.addField(QStringLiteral("LOTE"), sql::FieldType::Text, QStringLiteral("Lote"));
    ds.addField(QStringLiteral("ENTREGA"), sql::FieldType::Text, QStringLiteral("Entrega"));
    ds.appendRow({12.0, QStringLiteral("Fazenda Boa Vista Ltda"), QDate(2026, 3, 7), 1234.5, QStringLiteral("12"),
                  QStringLiteral("09/03/2026")});
    ds.appendRow({7.0, QStringLiteral("Ana"), QDate(2026, 1, 31), -0.25, QStringLiteral("L-7"), QStringLiteral("x")});
    ds.appendRow({QVariant(), QVariant(), QVariant(), QVariant(), QVariant(), QVariant()});
    return ds;
}

class PrintForm : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default locale belongs to the whole process, not to the fixture, so TearDown has to
        // set it back to C or later tests would run with Brazilian number and date formats.
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        app_.setMessagePresenter(messages_);
        // An exception that reaches the module's guard ends up here as its message text. An empty
        // `errors_` therefore means that nothing escaped to the handler.
        app_.setErrorHandler([this](QObject*, const ui::CaughtError& e) { errors_ << e.message; });
        setProgramLauncher(launcher_);
        setSaveDialogPresenter(saveDialog_);
        ASSERT_TRUE(dir_.isValid());
    }
    void TearDown() override
    {
        // Both were installed through free functions rather than on `app_`, so destroying the
        // fixture's application does not by itself take them back.
        setProgramLauncher(nullptr);
        setSaveDialogPresenter(nullptr);
        QLocale::setDefault(QLocale::c());
    }
    QStringList shownTexts() const
    {
        // Keeps the order in which the messages appeared, so comparing the whole list also proves
        // that no extra message was shown.
        QStringList out;
        for (const auto& s : messages_->shown())
            out << s.text;
        return out;
    }
    QString path(const QString& name) const { return dir_.filePath(name); }

    ui::ModuleApplication app_;
    std::shared_ptr<ui::ScriptedMessagePresenter> messages_ = std::make_shared<ui::ScriptedMessagePresenter>();
    std::shared_ptr<RecordingLauncher> launcher_ = std::make_shared<RecordingLauncher>();
    std::shared_ptr<ChosenFile> saveDialog_ = std::make_shared<ChosenFile>();
    QStringList errors_;
    QTemporaryDir dir_;
};

// A report window as the report windows derive it: one handler for both
// buttons, which runs a nested event loop as a long query does.
class ReportWindow : public TF_Print_Form5 {
public:
    ReportWindow()
    {
        auto* l = new QVBoxLayout(clientArea());
        code = new TNumEdit(clientArea());
        code->setDecimals(0);
        l->addWidget(code);
        connect(code, &TNumEdit::OnExit, this, [this] { log << QStringLiteral("exit"); });
        // The print button gets a copy of the view button's handler, so both clicks arrive in
        // B_VisualizaClick and only `sender` tells them apart. The copy is taken once: giving
        // EventoVisualizaFilho a new value later leaves the print button with this one.
        EventoImprimeFilho = EventoVisualizaFilho;
    }
    // As the report windows do: the dialog's destructor takes the focus from
    // the field, after `log` has gone.
    ~ReportWindow() override { disconnectChildren(); }
    // Logs which button called, then optionally runs `duringHandler` inside a nested event loop,
    // then optionally throws. The order matters: the log entry is there even when the handler
    // fails.
    void B_VisualizaClick(QObject* sender) override
    {
        log << (sender == B_Visualiza ? QStringLiteral("visualiza") : QStringLiteral("imprime"));
        if (duringHandler) {
            auto inside = std::move(duringHandler);
            // The zero timer can only fire once `loop` runs, so `inside` executes while this
            // handler is still on the stack, just as a click would arrive during a long query.
            // Quitting the loop afterwards lets the handler go on; without it exec() would never
            // return.
            QEventLoop loop;
            QTimer::singleShot(0, &loop, [&] {
                inside();
                loop.quit();
            });
            loop.exec();
        }
        if (fail)
            throw std::runtime_error("consulta falhou");
    }
    TNumEdit* code;
    QStringList log;
    std::function<void()> duringHandler;
    bool fail = false;
};

// Covers the guard in three clicks: one that is interrupted by another click, one whose handler
// throws, and a plain one. The last would leave the log empty if the failure had kept the guard
// closed.
TEST_F(PrintForm, ASecondClickWhileTheFirstRunsIsIgnoredAndTheGuardIsReleasedAfterSuccessAndFailure)
{
    ReportWindow w;
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    // The field must really hold the focus before the click, because the "exit" entry expected
    // below is logged only when it loses it. The pending events are processed so that the focus
    // has settled.
    w.code->setFocus();
    QApplication::processEvents();

    w.duringHandler = [&] {
        EXPECT_TRUE(w.botaoClicado());
        QTest::mouseClick(w.B_Imprime, Qt::LeftButton);   // delivered while the first click runs
    };
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    // "imprime" is absent although that button was clicked inside the handler. Had the inner click
    // been queued instead of dropped, it would show up here as a third entry.
    EXPECT_EQ(w.log, (QStringList{QStringLiteral("exit"), QStringLiteral("visualiza")}))
        << "the focused field's exit handling runs first; the second click is dropped";
    EXPECT_FALSE(w.botaoClicado());
    EXPECT_TRUE(messages_->shown().isEmpty());
    EXPECT_TRUE(errors_.isEmpty());

    w.log.clear();
    w.fail = true;
    QTest::mouseClick(w.B_Imprime, Qt::LeftButton);
    // No "exit" this time: the field was already left by the first click, so only the handler
    // itself logs.
    EXPECT_EQ(w.log, QStringList{QStringLiteral("imprime")});
    EXPECT_EQ(errors_, QStringList{QStringLiteral("consulta falhou")});
    EXPECT_FALSE(w.botaoClicado()) << "released after a failure too";

    w.fail = false;
    w.log.clear();
    QTest::mouseClick(w.B_Visualiza, Qt::LeftButton);
    EXPECT_EQ(w.log, QStringList{QStringLiteral("visualiza")});
}

// A host or the module may close a window for good from inside its own
// handler; the guard must not be released on memory that is gone (ASan sees it).
TEST_F(PrintForm, AWindowDestroyedByItsOwnHandlerIsNotTouchedAfterwards)
{
    // Created on the heap and without a parent because the handler deletes it; a window on the
    // stack would be destroyed twice. The QPointer turns null when the object dies, so the test
    // can ask about the window without touching it.
    auto* w = new ReportWindow;
    QPointer<ReportWindow> alive(w);
    w->EventoVisualizaFilho = [w](QObject*) { delete w; };
    w->ExecutaVisualizaFilho(nullptr);
    EXPECT_TRUE(alive.isNull());
    EXPECT_TRUE(errors_.isEmpty());
}

// Starts from the texts the constructor sets and walks through languages 2, 3, 4 and back to 1.
// Language 4 comes after 3 on purpose: the title must still be the English "Report", which shows
// that an unknown language changes nothing rather than falling back to Portuguese.
TEST_F(PrintForm, TextsFollowTheLanguageDispatcher)
{
    TF_Print_Form5 w;
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Relatorio"));
    EXPECT_EQ(w.size(), QSize(481, 199));
    // The window is never shown, so isVisible() would be false for every button. isVisibleTo()
    // asks whether the button would appear if the window did, which is what tells a hidden button
    // from the others.
    EXPECT_FALSE(w.B_Exportar->isVisibleTo(&w));
    EXPECT_FALSE(w.B_Envia->isVisibleTo(&w));
    ui::LanguageDispatcher languages;
    w.setLanguageDispatcher(&languages);
    languages.setActiveLanguage(2);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Reporte"));
    EXPECT_EQ(w.B_Visualiza->text(), QStringLiteral("&Ver"));
    EXPECT_EQ(w.B_Sair->toolTip(), QStringLiteral("Cierre la ventana"));
    languages.setActiveLanguage(3);
    EXPECT_EQ(w.B_Sair->text(), QStringLiteral("E&xit"));
    EXPECT_EQ(w.B_Visualiza->toolTip(), QStringLiteral("View the report on video"));
    EXPECT_EQ(w.B_Imprime->text(), QStringLiteral("&Print"));
    languages.setActiveLanguage(4);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Report")) << "no texts for language 4: they stay";
    languages.setActiveLanguage(1);
    EXPECT_EQ(w.B_Visualiza->toolTip(), QStringLiteral("Exibir o relatório em vídeo"));
}

// The standard boxes' titles and buttons the print form carries: Spanish has
// its own, Portuguese and English the standard ones.
TEST(PrintFormMessageBoxTexts, TheTableOfTheThreeLanguages)
{
    // All fifteen texts are laid out in one fixed order and compared as a list, so two captions
    // that have changed places are caught as well as a wrong one.
    const ui::MessageBoxTexts es = TF_Print_Form5::messageBoxTexts(2);
    const QStringList spanish{es.warning, es.error, es.information, es.confirmation, es.yes, es.no, es.ok,
                              es.cancel, es.abort, es.retry, es.ignore, es.all, es.noToAll, es.yesToAll, es.help};
    EXPECT_EQ(spanish, (QStringList{"Advertencia", "Error", "Información", "Confirmar", "&Sí", "&No", "OK",
                                    "Cancelar", "&Abortar", "&Reintente", "&Pasar por alto", "&Todo", "N&o a todo",
                                    "Sí &a todo", "&Ayudar"}));
    const ui::MessageBoxTexts pt = TF_Print_Form5::messageBoxTexts(1);
    const QStringList portuguese{pt.warning, pt.error, pt.information, pt.confirmation, pt.yes, pt.no, pt.ok,
                                 pt.cancel, pt.abort, pt.retry, pt.ignore, pt.all, pt.noToAll, pt.yesToAll, pt.help};
    EXPECT_EQ(portuguese, (QStringList{"Warning", "Error", "Information", "Confirm", "&Yes", "&No", "OK", "Cancel",
                                       "&Abort", "&Retry", "&Ignore", "&All", "N&o to All", "Yes to &All", "&Help"}));
    // Compares the whole structure, so English and Portuguese must agree in every text and not
    // just in the ones listed above.
    EXPECT_EQ(TF_Print_Form5::messageBoxTexts(3), pt);
}

// The module's message boxes follow the window's dispatcher: the overwrite
// question of an export is asked with the active language's title and
// buttons, a window made later without a dispatcher (the export dialog's
// auxiliary print window) does not switch them back, and a language without
// a translation leaves them.
TEST_F(PrintForm, StandardMessageBoxesFollowTheLanguageDispatcher)
{
    // The file has to exist beforehand, since only then does the export ask its question. The old
    // content also serves as proof at the end that no refused export wrote to it.
    const QString file = path(QStringLiteral("compras.xlsx"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("antigo");
    }
    TF_Print_Form5 w;
    ui::LanguageDispatcher languages;
    w.setLanguageDispatcher(&languages);
    const sql::DataSet data = purchases();
    // Makes the export ask its question once and returns the box as it was recorded. Nothing is
    // queued, so the answer is No and the file stays in place, which is why this can be called
    // again for each language. If no box appeared it returns an empty record instead of reading
    // the front of an empty list, and the checks then fail in the ordinary way.
    const auto askOverwrite = [&] {
        messages_->clear();
        w.exportar_excel(data, file, 0);   // answered No
        EXPECT_EQ(shownTexts(), QStringList{kOverwrite});
        return messages_->shown().isEmpty() ? ui::ScriptedMessagePresenter::Shown{} : messages_->shown().front();
    };

    languages.setActiveLanguage(2);
    { TF_Print_Form5 auxiliary; }
    ui::ScriptedMessagePresenter::Shown asked = askOverwrite();
    EXPECT_EQ(asked.title, QStringLiteral("Advertencia"));
    EXPECT_EQ(asked.buttonCaptions, (QStringList{QStringLiteral("&Sí"), QStringLiteral("&No")}));

    // The title is expected to remain the Spanish one from language 2, the last language that had
    // texts. A fallback to the standard texts would give "Warning".
    languages.setActiveLanguage(4);
    EXPECT_EQ(askOverwrite().title, QStringLiteral("Advertencia"));

    languages.setActiveLanguage(1);
    asked = askOverwrite();
    EXPECT_EQ(asked.title, QStringLiteral("Warning"));
    EXPECT_EQ(asked.buttonCaptions, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));

    // The real box, in Spanish, answered by the user's click on "&No".
    languages.setActiveLanguage(2);
    app_.setMessagePresenter(nullptr);
    QString title;
    QStringList captions;
    // Must be set before the export, because the real box blocks inside exportar_excel. The timer
    // then fires in the box's own event loop, finds the visible box among the top-level windows,
    // notes its texts and clicks "&No". If there is no such button it closes the box with done(0),
    // so a wrong caption gives a failed check and not a test that hangs.
    QTimer::singleShot(0, [&] {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* box = qobject_cast<QMessageBox*>(top);
            if (!box || !box->isVisible())
                continue;
            title = box->windowTitle();
            QAbstractButton* no = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                captions << b->text();
                if (b->text() == QStringLiteral("&No"))
                    no = b;
            }
            if (no)
                QTest::mouseClick(no, Qt::LeftButton);
            else
                box->done(0);
        }
    });
    w.exportar_excel(data, file, 0);
    EXPECT_EQ(title, QStringLiteral("Advertencia"));
    EXPECT_EQ(captions, (QStringList{QStringLiteral("&Sí"), QStringLiteral("&No")}));
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("antigo")) << "refused in Spanish: the file stays";
    languages.setActiveLanguage(1);
}

// The last argument of exportar_excel limits the columns: 0 writes all six, 2 writes only A and B.
// The cells are typed from their text, so text fields that read as a number or a date come out as
// one.
TEST_F(PrintForm, ExportarExcelTypesEachCellFromItsText)
{
    TF_Print_Form5 w;
    const sql::DataSet data = purchases();
    const QString file = path(QStringLiteral("compras.xlsx"));
    w.exportar_excel(data, file, 0);
    EXPECT_EQ(shownTexts(), QStringList{kExported});
    EXPECT_EQ(messages_->shown().front().kind, Kind::Information);

    const QJsonObject s = sheetOf(readWorkbook(file), 0);
    const struct {
        const char* cell;
        QVariant value;
        const char* type;
    } cells[] = {
        {"A1", QStringLiteral("Código"), "s"},
        {"F1", QStringLiteral("Entrega"), "s"},
        {"A2", 12.0, "n"},
        {"B2", QStringLiteral("Fazenda Boa Vista Ltda"), "s"},
        {"C2", QStringLiteral("2026-03-07T00:00:00"), "d"},
        {"D2", 1234.5, "n"},
        {"E2", 12.0, "n"},                                      // the text "12" is a number here
        {"F2", QStringLiteral("2026-03-09T00:00:00"), "d"},     // and a date text a date
        {"D3", -0.25, "n"},
        {"E3", QStringLiteral("L-7"), "s"},
    };
    for (const auto& c : cells) {
        const QJsonArray got = cellOf(s, QString::fromUtf8(c.cell));
        ASSERT_FALSE(got.isEmpty()) << c.cell;
        EXPECT_EQ(got.at(0).toVariant(), c.value) << c.cell;
        EXPECT_EQ(got.at(1).toString(), QString::fromUtf8(c.type)) << c.cell;
    }
    EXPECT_TRUE(cellOf(s, "A4").isEmpty()) << "a null is an empty cell";
    EXPECT_TRUE(cellOf(s, "B4").isEmpty());
    // Row 1 is the header and rows 2 and 3 are the two purchases. The row of nulls would be row 4,
    // and counting 3 shows that not even blank cells were written for it.
    EXPECT_EQ(s.value("max_row").toInt(), 3) << "the row of nulls writes nothing";
    // Widths: wide enough for the captions (+3) and the values (+10).
    const QJsonObject widths = s.value("widths").toObject();
    // "Fazenda Boa Vista Ltda" has 22 characters and is the longest text in column B, so the value
    // decides: 22 + 10 = 32, against 10 + 3 = 13 for the caption "Fornecedor". In column C a date
    // such as "07/03/2026" has 10 characters, giving 20.
    EXPECT_DOUBLE_EQ(widths.value("B").toDouble(), korva::test::fileColumnWidth(22 + 10));
    EXPECT_DOUBLE_EQ(widths.value("C").toDouble(), korva::test::fileColumnWidth(10 + 10));
    EXPECT_FALSE(widths.contains("A")) << "'Código' and '12' fit the default width";

    // Only the first N columns.
    w.exportar_excel(data, path(QStringLiteral("duas.xlsx")), 2);
    const QJsonObject two = sheetOf(readWorkbook(path(QStringLiteral("duas.xlsx"))), 0);
    EXPECT_FALSE(cellOf(two, "B2").isEmpty());
    EXPECT_TRUE(cellOf(two, "C1").isEmpty());
    EXPECT_TRUE(cellOf(two, "C2").isEmpty());

    // An empty query: a workbook without even a header, and success.
    messages_->clear();
    // Clearing the rows keeps the fields, so the export still knows the captions. That it writes
    // no header is its own choice here, and exportar_excel2 does the opposite with the same data.
    sql::DataSet empty = purchases();
    empty.clearRows();
    w.exportar_excel(empty, path(QStringLiteral("vazia.xlsx")), 0);
    EXPECT_EQ(shownTexts(), QStringList{kExported});
    EXPECT_TRUE(sheetOf(readWorkbook(path(QStringLiteral("vazia.xlsx"))), 0).value("cells").toObject().isEmpty());
}

// Three exports to disk: refused, accepted, and one into a folder that does not exist. Each checks
// the messages together with the file, because a success message alone would not show that
// anything was written.
TEST_F(PrintForm, RefusedOverwriteKeepsTheFileAndAFailedWriteNeverReportsSuccess)
{
    TF_Print_Form5 w;
    const QString file = path(QStringLiteral("existe.xlsx"));
    {
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("planilha antiga");
    }
    messages_->answer(ui::MessageResult::No);
    w.exportar_excel(purchases(), file, 0);
    ASSERT_EQ(messages_->shown().size(), 1);
    EXPECT_EQ(messages_->shown().front().text, kOverwrite);
    EXPECT_EQ(messages_->shown().front().kind, Kind::Warning);
    EXPECT_EQ(messages_->shown().front().buttons, ui::MessageButtons::YesNo);
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("planilha antiga"));
    f.close();
    // Hidden files are listed too, so a temporary file left beside the refused target would make
    // this fail.
    EXPECT_EQ(QDir(dir_.path()).entryList(QDir::Files | QDir::Hidden), QStringList{QStringLiteral("existe.xlsx")});

    messages_->clear();
    messages_->answer(ui::MessageResult::Yes);
    w.exportar_excel(purchases(), file, 0);
    EXPECT_EQ(shownTexts(), (QStringList{kOverwrite, kExported}));
    EXPECT_FALSE(cellOf(sheetOf(readWorkbook(file), 0), "A1").isEmpty());

    // A folder that is not there: the error names the file, no success.
    messages_->clear();
    // Unlike exportar_excel2, this export lets its failure escape. runGuarded catches it as a
    // button click would and passes it to the error handler, which puts its text in `errors_`.
    ui::runGuarded(&w, [&] { w.exportar_excel(purchases(), path(QStringLiteral("falta/x.xlsx")), 0); });
    ASSERT_EQ(errors_.size(), 1);
    EXPECT_TRUE(errors_.front().contains(QStringLiteral("x.xlsx"))) << errors_.front().toStdString();
    EXPECT_TRUE(messages_->shown().isEmpty());
}

// This export takes the cell type from the field, writes nulls of number and date fields as zero,
// overwrites without asking and then offers to open the file. The same purchases give different
// cells from exportar_excel: the text "12" in E2 stays a text.
TEST_F(PrintForm, ExportarExcel2TypesByFieldOffersToOpenAndReportsItsOwnFailure)
{
    TF_Print_Form5 w;
    const QString file = path(QStringLiteral("relatorio.xlsx"));
    messages_->answer(ui::MessageResult::Yes);
    // Only the desktop's opener succeeds, so a single recorded launch also shows that the export
    // stops at the first program that starts.
    launcher_->succeedFor = {QStringLiteral("xdg-open")};
    w.exportar_excel2(purchases(), file);
    ASSERT_EQ(messages_->shown().size(), 1);
    EXPECT_EQ(messages_->shown().front().text, QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"));
    EXPECT_EQ(messages_->shown().front().kind, Kind::Confirmation);
    EXPECT_EQ(messages_->shown().front().title, QStringLiteral(".:: Processo Concluído ::."));
    ASSERT_EQ(launcher_->calls.size(), 1);
    EXPECT_EQ(launcher_->calls.front(), (QStringList{QStringLiteral("xdg-open"), file}));

    const QJsonObject book = readWorkbook(file);
    ASSERT_EQ(book.value("sheets").toArray().size(), 2);
    const QJsonObject s = sheetOf(book, 0);
    EXPECT_EQ(s.value("name").toString(), QStringLiteral("Relatório"));
    EXPECT_TRUE(sheetOf(book, 1).value("cells").toObject().isEmpty());
    const struct {
        const char* cell;
        QVariant value;
        const char* type;
    } cells[] = {
        {"A1", QStringLiteral("Código"), "s"},
        {"A2", 12.0, "n"},
        {"C2", QStringLiteral("2026-03-07T00:00:00"), "d"},
        {"E2", QStringLiteral("12"), "s"},            // a text field stays text
        {"F2", QStringLiteral("09/03/2026"), "s"},
        {"A4", 0.0, "n"},                             // null number: 0
        {"D4", 0.0, "n"},
        {"C4", QStringLiteral("00:00:00"), "d"},      // null date: the date-time 0
    };
    for (const auto& c : cells) {
        const QJsonArray got = cellOf(s, QString::fromUtf8(c.cell));
        ASSERT_FALSE(got.isEmpty()) << c.cell;
        EXPECT_EQ(got.at(0).toVariant(), c.value) << c.cell;
        EXPECT_EQ(got.at(1).toString(), QString::fromUtf8(c.type)) << c.cell;
    }
    EXPECT_TRUE(cellOf(s, "B4").isEmpty()) << "a null text is an empty text";

    // Neither program can be started: the warning, and the call returns.
    messages_->clear();
    // The earlier launch has to be forgotten, since the positions in `calls` are checked below.
    // With nothing in `succeedFor` the attempts go on past the first one: xdg-open at 0, then
    // soffice with "--calc" at 1.
    launcher_->calls.clear();
    launcher_->succeedFor.clear();
    messages_->answer(ui::MessageResult::Yes);
    w.exportar_excel2(purchases(), file);
    ASSERT_EQ(messages_->shown().size(), 2);
    EXPECT_EQ(messages_->shown().at(1).text,
              QStringLiteral("Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum "
                             "destes softwares estão instalado!"));
    EXPECT_EQ(messages_->shown().at(1).kind, Kind::Warning);
    EXPECT_EQ(messages_->shown().at(1).title, QStringLiteral(".:: Advertência ::."));
    // At least two, not exactly two: the order of the first attempts is fixed here, while further
    // programs may be tried after them.
    ASSERT_GE(launcher_->calls.size(), 2);
    EXPECT_EQ(launcher_->calls.at(1), (QStringList{QStringLiteral("soffice"), QStringLiteral("--calc"), file}));

    // An empty query writes the header row only.
    messages_->clear();
    sql::DataSet empty = purchases();
    empty.clearRows();
    w.exportar_excel2(empty, path(QStringLiteral("so_cabecalho.xlsx")));
    const QJsonObject header = sheetOf(readWorkbook(path(QStringLiteral("so_cabecalho.xlsx"))), 0);
    // Six cells are the six captions in row 1; any row written for the empty query would raise the
    // count.
    EXPECT_EQ(header.value("cells").toObject().size(), 6);

    // A write that fails: its own message, no question, nothing left behind.
    messages_->clear();
    // The failure is handled inside the export, so it appears as a message of its own and
    // `errors_` stays empty. Being the only message, it also shows that the question about opening
    // the sheet was not asked.
    w.exportar_excel2(purchases(), path(QStringLiteral("falta/r.xlsx")));
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Erro ao Gerar Arquivo! Por favor verifique se esta instalado "
                                                       "o programa: Office ou OpenOffice.")});
    EXPECT_TRUE(errors_.isEmpty());
}

// A one-page report with a title, for the PDF export.
struct TitledReport {
    // `rep` is given the address of `data`, so `data` is declared first and outlives it. Copying
    // or moving the struct would not redirect that address to the new object's own data.
    sql::DataSet data;
    report::Report rep;
    TitledReport()
    {
        rep.pageSetup().setPaperSize(report::PageSetup::kPaperA4);
        rep.pageSetup().setMargins(10.0);
        data.addField(QStringLiteral("N"), sql::FieldType::Number);
        data.appendRow({1.0});
        rep.setDataSet(&data);
        rep.title().setHeightMm(10);
        rep.title().addLabel(QStringLiteral("Compras de matéria-prima"), {0, 0, 120, 0},
                             report::ReportFont{QStringLiteral("Arial"), 12, true});
    }
};

// Needs the pdftotext program on PATH; "-" sends its output to standard output, where it can be
// read. If the program cannot be started the result is empty, so a check for a contained text
// fails rather than passing unnoticed.
QString pdfText(const QString& file)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {file, QStringLiteral("-")});
    p.waitForFinished(30000);
    return QString::fromUtf8(p.readAllStandardOutput());
}

TEST_F(PrintForm, ExportarPdfAsksBeforeOverwritingAndWritesTheReport)
{
    TF_Print_Form5 w;
    TitledReport r;
    const QString file = path(QStringLiteral("relatorio.pdf"));
    w.exportar_pdf(&r.rep, file);
    EXPECT_EQ(shownTexts(), QStringList{kExported});
    EXPECT_TRUE(pdfText(file).contains(QStringLiteral("Compras de matéria-prima")));

    messages_->clear();
    // Read inside a lambda that runs at once, so the file is closed again before the second
    // export. Comparing bytes is stricter than comparing the text: a PDF written afresh with the
    // same title could still differ.
    const QByteArray before = [&] {
        QFile f(file);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();
    w.exportar_pdf(&r.rep, file);   // answered No (nothing queued)
    EXPECT_EQ(shownTexts(), QStringList{kOverwrite});
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), before);

    // A folder that is not there: the engine's error, no success message.
    messages_->clear();
    ui::runGuarded(&w, [&] { w.exportar_pdf(&r.rep, path(QStringLiteral("falta/r.pdf"))); });
    EXPECT_EQ(errors_.size(), 1);
    EXPECT_TRUE(messages_->shown().isEmpty());
    EXPECT_FALSE(QDir(path(QStringLiteral("falta"))).exists());
}

// Follows one dialog through a session: no path, a path from the save dialog, two Excel exports
// and two PDF exports. The steps build on each other, as the path chosen for Excel is still in the
// field when the format changes to PDF.
TEST_F(PrintForm, ExportDialogSavesThroughTheAuxiliaryPrintWindow)
{
    TitledReport r;
    const sql::DataSet data = purchases();
    TF_RelatorioExportar dlg;
    dlg.Q_Registro = &data;
    dlg.ppRelatorio = &r.rep;
    // The dialog makes its auxiliary print window itself, and F_Print_Form5() must return that
    // same window. It stays hidden and is there only to carry out the exports.
    QPointer<TF_Print_Form5> aux = dlg.printForm();
    ASSERT_TRUE(aux);
    EXPECT_EQ(F_Print_Form5(), aux.data());
    EXPECT_FALSE(aux->isVisible());
    dlg.show();
    QApplication::processEvents();
    EXPECT_EQ(dlg.windowTitle(), QStringLiteral("Exportar"));
    EXPECT_EQ(dlg.B_Localiza->text(), QStringLiteral("&Salvar"));
    EXPECT_FALSE(dlg.b_detalhe->isVisible());
    EXPECT_FALSE(dlg.b_imprime->isVisible());
    EXPECT_EQ(dlg.cxComboFormaExportar->currentText(), QStringLiteral("Excel"));

    // No path: the message, the focus on the path.
    dlg.activateWindow();
    QApplication::setActiveWindow(&dlg);
    dlg.B_Localiza->click();
    EXPECT_EQ(shownTexts(),
              QStringList{QStringLiteral("Não foi informado o caminho para salvar o arquivo. Por favor, verifique!")});
    EXPECT_EQ(messages_->shown().front().kind, Kind::Information);
    EXPECT_TRUE(dlg.caminho->hasFocus());

    // The save dialog adds "xlsx"; Excel writes it twice without asking.
    saveDialog_->typed = path(QStringLiteral("relatorio"));
    dlg.b_arquivo->click();
    EXPECT_EQ(saveDialog_->seenSuffix, QStringLiteral("xlsx"));
    EXPECT_EQ(dlg.caminho->text(), path(QStringLiteral("relatorio.xlsx")));
    messages_->clear();
    dlg.B_Localiza->click();
    dlg.B_Localiza->click();
    EXPECT_EQ(shownTexts(), (QStringList{QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"),
                                         QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?")}));
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("relatorio.xlsx"))));

    // PDF: ".pdf" always appended; the second time it asks.
    messages_->clear();
    // The path still ends in ".xlsx" and the PDF extension is appended rather than exchanged,
    // hence "relatorio.xlsx.pdf". The first click finds no such file and reports success; the
    // second finds it and asks, and with no answer queued that counts as No, so no second success
    // follows.
    dlg.cxComboFormaExportar->setCurrentIndex(1);
    dlg.B_Localiza->click();
    EXPECT_TRUE(QFile::exists(path(QStringLiteral("relatorio.xlsx.pdf"))));
    dlg.B_Localiza->click();
    EXPECT_EQ(shownTexts(), (QStringList{kExported, kOverwrite}));
    EXPECT_TRUE(dlg.isVisible()) << "the dialog stays open after saving";
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(';').toStdString();
}

// Runs `action` once the window that `window` returns is shown.
void whenVisible(std::function<QWidget*()> window, std::function<void()> action)
{
    // Polls every 5 ms from the event loop, so it must be called before the blocking call whose
    // window it waits for. The timer is stopped before `action` runs, because an action that
    // enters an event loop would otherwise be started again. It is released with deleteLater()
    // since its own signal is still being delivered. If the window never appears the timer goes on
    // and `action` is not run.
    auto* timer = new QTimer;
    timer->setInterval(5);
    QObject::connect(timer, &QTimer::timeout, [timer, window = std::move(window), action = std::move(action)] {
        QWidget* w = window();
        if (!w || !w->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action();
    });
    timer->start();
}

// Both windows are held only by QPointers, which turn null when the object is destroyed. That lets
// the test check after the call that the window is gone and not merely closed.
TEST_F(PrintForm, ExportarRelatorioAndPreviewReleaseTheirWindows)
{
    TF_Print_Form5 w;
    TitledReport r;
    const sql::DataSet data = purchases();
    QPointer<TF_RelatorioExportar> seen;
    QPointer<TF_Print_Form5> aux;
    // Runs inside exportar_relatorio, while the dialog is open. It checks that data, report and
    // column count were handed over, remembers both windows and then closes the dialog so that the
    // call can return.
    whenVisible([] { return static_cast<QWidget*>(F_RelatorioExportar().data()); }, [&] {
        seen = F_RelatorioExportar();
        EXPECT_EQ(seen->Q_Registro, &data);
        EXPECT_EQ(seen->ppRelatorio, &r.rep);
        EXPECT_EQ(seen->NumeroTotalColunas, 4);
        aux = seen->printForm();
        seen->B_Sair->click();
    });
    w.exportar_relatorio(&data, &r.rep, 4);
    // Objects released with deleteLater() are destroyed only when that event is delivered. Sending
    // the deferred deletes now makes the pointers below show the final state instead of depending
    // on a later event loop.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(seen) << "released when it closes";
    EXPECT_FALSE(aux) << "and the auxiliary print window with it";

    QPointer<TF_Preview> preview;
    whenVisible([] { return static_cast<QWidget*>(F_Preview().data()); }, [&] {
        preview = F_Preview();
        // `preview` is the timer's context object, so the close is dropped if the window is
        // destroyed within the 50 ms.
        QTimer::singleShot(50, preview, [&] { preview->close(); });
    });
    w.Preview(&w, &r.rep);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(preview);
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(';').toStdString();
}

// A report window has no Esc action: whatever has the focus, Esc leaves the
// window open with what was typed.
TEST_F(PrintForm, EscLeavesAReportWindowOpenWithWhatWasTyped)
{
    ReportWindow w;
    auto* other = new QLineEdit(w.clientArea());
    w.clientArea()->layout()->addWidget(other);
    w.show();
    w.activateWindow();
    QApplication::setActiveWindow(&w);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    // Esc is tried from the number field, from an ordinary line edit and from the window itself.
    // The two edits first get "12" typed into them, so the final checks can show that Esc did not
    // undo the text; the window has nothing to type into and gets the key alone.
    for (QWidget* target : std::initializer_list<QWidget*>{w.code, other, &w}) {
        target->setFocus();
        if (auto* e = qobject_cast<QLineEdit*>(target))
            QTest::keyClicks(e, QStringLiteral("12"));
        QTest::keyClick(target, Qt::Key_Escape);
        QApplication::processEvents();
        EXPECT_TRUE(w.isVisible()) << target->objectName().toStdString();
    }
    EXPECT_EQ(w.code->text(), QStringLiteral("12"));
    EXPECT_EQ(other->text(), QStringLiteral("12"));
    EXPECT_EQ(w.result(), 0);
    // The close box still closes it.
    w.close();
    EXPECT_FALSE(w.isVisible());
}

// Fake spreadsheet programs on PATH: each ends at once with the status given,
// or keeps running a while.
class FakePrograms {
public:
    // The folder is put in front of the existing PATH, so a fake wins over an installed program of
    // the same name while the shell still finds `sleep`. The destructor puts the old value back,
    // so the object has to live until the export under test has returned.
    FakePrograms()
    {
        savedPath_ = qgetenv("PATH");
        qputenv("PATH", (dir_.path() + QLatin1Char(':') + QString::fromLocal8Bit(savedPath_)).toLocal8Bit());
    }
    ~FakePrograms() { qputenv("PATH", savedPath_); }
    void add(const QString& name, const QByteArray& body)
    {
        // Writes a small shell script. It is closed before it gets its execute permission so that
        // its whole content is on file by then, and without that permission the system would
        // refuse to start it.
        QFile f(dir_.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("#!/bin/sh\n" + body + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
    }
    // Each program writes its name and arguments here when it runs.
    QString log() const { return dir_.filePath(QStringLiteral("ran.log")); }
    QByteArray logLine(const QString& name) const
    {
        return ("echo " + name + " \"$@\" >> '" + log() + "'").toLocal8Bit();
    }
    QString ran() const
    {
        QFile f(log());
        // No log file means that no fake has run, and this reads as an empty text.
        return f.open(QIODevice::ReadOnly) ? QString::fromLocal8Bit(f.readAll()) : QString();
    }

private:
    QTemporaryDir dir_;
    QByteArray savedPath_;
};

// Answered Yes, "open the sheet" starts the desktop's program, then the
// office suite: one that ends with an error at once is a failure like one
// that is missing, and the warning follows; one that keeps running, or hands
// the file over and ends with 0, is not.
TEST_F(PrintForm, ASpreadsheetProgramThatFailsAtOnceIsReportedLikeAMissingOne)
{
    // Takes the place of the recording launcher from SetUp, so processes really start in this
    // test. TearDown removes it again.
    setProgramLauncher(std::make_shared<DesktopProgramLauncher>());
    const QString warning = QStringLiteral(
        "Não foi possível iniciar o Microsoft Excel ou o OpenOffice.\r\nVerifique se algum destes softwares estão instalado!");
    const QString ask = QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?");
    // The scripts cover the ways a start can end: "exit 1" fails at once, "kill -9 $$" makes the
    // shell end itself by a signal, and "exec sleep 4" turns the script into a process that is
    // still running when the launcher looks. In the last case xdg-open fails with 3 and soffice
    // stays alive, so only the question is shown and no warning follows.
    const struct {
        const char* name;
        QByteArray xdgOpen, soffice, libreoffice;
        QStringList shown;
        const char* ranFirst;
    } cases[] = {
        {"every program ends with 1", "exit 1", "exit 1", "exit 1", {ask, warning}, "xdg-open"},
        {"a signal ends the suite", "exit 4", "kill -9 $$", "exit 2", {ask, warning}, "xdg-open"},
        {"the desktop hands it over", "exit 0", "exit 1", "exit 1", {ask}, "xdg-open"},
        {"the suite keeps running", "exit 3", "exec sleep 4", "exit 1", {ask}, "xdg-open"},
    };
    TF_Print_Form5 w;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // New for each case, so every case begins with an empty log and the PATH is restored
        // before the next one.
        FakePrograms fake;
        // The log line has to come before the body, because the bodies end or replace the shell
        // and nothing after them would run.
        fake.add(QStringLiteral("xdg-open"), fake.logLine(QStringLiteral("xdg-open")) + "\n" + c.xdgOpen);
        fake.add(QStringLiteral("soffice"), fake.logLine(QStringLiteral("soffice")) + "\n" + c.soffice);
        fake.add(QStringLiteral("libreoffice"), fake.logLine(QStringLiteral("libreoffice")) + "\n" + c.libreoffice);
        messages_->clear();
        messages_->answer(ui::MessageResult::Yes);
        const QString file = path(QStringLiteral("aberta.xlsx"));
        w.exportar_excel2(purchases(), file);
        EXPECT_EQ(shownTexts(), c.shown);
        EXPECT_TRUE(fake.ran().startsWith(QStringLiteral("xdg-open ") + file)) << fake.ran().toStdString();
    }
    EXPECT_TRUE(errors_.isEmpty());
}

// The export dialog's messages appear over the dialog, not over its hidden
// auxiliary print window at the corner of the screen.
TEST_F(PrintForm, ExportMessagesAppearOverTheExportDialog)
{
    TitledReport r;
    const sql::DataSet data = purchases();
    TF_RelatorioExportar dlg;
    dlg.Q_Registro = &data;
    dlg.ppRelatorio = &r.rep;
    dlg.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dlg));
    // The scripted presenter opens no window, so parent and position can only be checked on the
    // real boxes. From here on something has to answer them, or the first export would block for
    // good.
    app_.setMessagePresenter(nullptr);   // the real boxes

    struct Seen {
        QString text;
        QWidget* parent = nullptr;
        QRect geometry;
    };
    QList<Seen> seen;
    auto* timer = new QTimer(&dlg);
    timer->setInterval(10);
    // Fires inside each box's own event loop and answers whichever box is active. Text, parent and
    // frame are noted before the click, since the box goes away with it. A box with neither a No
    // button nor a single button is closed with done(0) so that the test cannot hang.
    QObject::connect(timer, &QTimer::timeout, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible())
            return;
        seen << Seen{box->text(), box->parentWidget(), box->frameGeometry()};
        // "No" where asked (leave the file, do not open the sheet), else OK.
        for (QAbstractButton* b : box->buttons())
            if (box->buttonRole(b) == QMessageBox::NoRole || box->buttons().size() == 1) {
                QTest::mouseClick(b, Qt::LeftButton);
                return;
            }
        box->done(0);
    });
    timer->start();

    dlg.caminho->setText(path(QStringLiteral("saida")));
    dlg.cxComboFormaExportar->setCurrentIndex(0);
    dlg.B_Localiza->click();   // the sheet: "open it?"
    dlg.cxComboFormaExportar->setCurrentIndex(1);
    dlg.B_Localiza->click();   // the PDF: "exported"
    dlg.B_Localiza->click();   // again: "overwrite?"
    timer->stop();

    // One box per click: the sheet's question, the PDF's success message and, as the same PDF then
    // exists, the overwrite question. The texts are checked in that order before the positions.
    ASSERT_EQ(seen.size(), 3);
    EXPECT_EQ(seen[0].text, QStringLiteral("Exportação concluída! \r\nDeseja visualizar a planilha?"));
    EXPECT_EQ(seen[1].text, kExported);
    EXPECT_EQ(seen[2].text, kOverwrite);
    for (const Seen& s : seen) {
        SCOPED_TRACE(s.text.toStdString());
        EXPECT_EQ(s.parent, &dlg);
        // The parent alone does not fix where a box appears, so the position is checked
        // separately: the centre of the box must lie within the dialog's frame.
        EXPECT_TRUE(dlg.frameGeometry().contains(s.geometry.center()))
            << "box centre " << s.geometry.center().x() << "," << s.geometry.center().y();
    }
    EXPECT_TRUE(errors_.isEmpty()) << errors_.join(';').toStdString();
}

// Report windows shown one after the other (modeless) never open exactly on
// top of each other; the first stands in the centre of the screen.
TEST_F(PrintForm, ReportWindowsOpenedTogetherDoNotCoverEachOther)
{
    TF_Print_Form5 a, b, c;
    a.show();
    b.show();
    c.show();
    QApplication::processEvents();
    const QRect area = a.screen()->availableGeometry();
    // The distance is the sum of the horizontal and vertical offsets, and a few pixels are allowed
    // because the centre of a rectangle is rounded to whole pixels.
    EXPECT_LE((a.geometry().center() - area.center()).manhattanLength(), 4);
    EXPECT_NE(a.pos(), b.pos());
    EXPECT_NE(b.pos(), c.pos());
    EXPECT_NE(a.pos(), c.pos());
    for (QWidget* w : {&a, &b, &c})
        EXPECT_TRUE(area.contains(w->frameGeometry().topLeft()));
    // A window closed frees its place for the next one.
    b.close();
    TF_Print_Form5 d;
    d.show();
    QApplication::processEvents();
    // `b` still exists and keeps its last position after closing, so it can be compared with `d`.
    // The place is therefore freed by closing the window, not by destroying it.
    EXPECT_EQ(d.pos(), b.pos());
}

// The toolbar captions are drawn whole in their 26-pixel buttons: the
// descenders and the underline of the Alt letter are not cut at the bottom.
TEST_F(PrintForm, ToolbarCaptionsAreNotCutAtTheBottom)
{
    // Draws each caption on a roomy canvas to learn how many rows of ink it needs, then looks for
    // that many rows in the picture of the real button. Measuring it each time keeps the test
    // independent of the font installed.
    ReportWindow w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    for (QToolButton* b : {w.B_Visualiza, w.B_Imprime, w.B_Sair}) {
        SCOPED_TRACE(b->text().toStdString());
        ASSERT_EQ(b->height(), 26);
        // The caption alone, with room to spare: how many rows of ink it has.
        const auto inkRows = [](const QImage& img, int from, int to) {
            // Finds the first and last row from `from` up to but not including `to` that hold a
            // dark pixel, or -1 for both if there is none. Only grey values below 140 count as
            // ink, so the light background and the faint edges of smoothed letters are ignored.
            int first = -1, last = -1;
            for (int y = from; y < to; ++y)
                for (int x = 0; x < img.width(); ++x)
                    if (qGray(img.pixel(x, y)) < 140) {
                        if (first < 0)
                            first = y;
                        last = y;
                        break;
                    }
            return std::pair{first, last};
        };
        QImage alone(200, 60, QImage::Format_RGB32);
        alone.fill(Qt::white);
        {
            QPainter p(&alone);
            p.setFont(b->font());
            p.setPen(Qt::black);
            // With TextShowMnemonic the "&" is not drawn and the letter after it is underlined.
            // The underline is part of the ink to be measured, as it can lie lower than the
            // letters.
            p.drawText(QRect(0, 10, 200, 40), Qt::AlignHCenter | Qt::AlignTop | Qt::TextShowMnemonic, b->text());
        }
        const auto [top, bottom] = inkRows(alone, 0, alone.height());
        ASSERT_GE(top, 0);
        // Both ends count: ink from row 14 to row 24 makes 11 rows.
        const int captionInk = bottom - top + 1;

        const QImage drawn = b->grab().toImage();
        const auto [btop, bbottom] = inkRows(drawn, 0, drawn.height());
        // In a picture 26 rows high the last row is 25, so the lowest ink may be at row 24 at
        // most. Ink on row 25 would mean that the caption runs on beyond the edge.
        EXPECT_LT(bbottom, drawn.height() - 1) << "ink on the last row: the caption is cut";
        // Below the picture, the caption's full height of ink.
        const auto [ctop, cbottom] = inkRows(drawn, drawn.height() - 1 - captionInk - 1, drawn.height());
        // The search covers the lowest captionInk + 2 rows: with 11 rows of ink and a height of 26
        // it starts at row 13 and ends at row 25. The ink found there must be at least as tall as
        // the caption drawn alone, so a caption that has lost its descenders or underline falls
        // short.
        EXPECT_GE(cbottom - ctop + 1, captionInk);
        (void)btop;
        (void)ctop;
    }
}

// Fixes where a text counts as a number or a date, on which the typing of spreadsheet cells rests.
// An empty optional means that the text is not one, and the rows of each table differ from a valid
// text by a single detail.
TEST(SpreadsheetText, NumbersAndDatesUnderTheLocale)
{
    const QLocale ptBr(QLocale::Portuguese, QLocale::Brazil);
    EXPECT_EQ(textToFloat(QStringLiteral("12,5"), ptBr), 12.5);
    EXPECT_EQ(textToFloat(QStringLiteral(" -3 "), ptBr), -3.0);
    EXPECT_EQ(textToFloat(QStringLiteral("1,5E3"), ptBr), 1500.0);
    EXPECT_FALSE(textToFloat(QStringLiteral("1.234,5"), ptBr)) << "no grouping";
    EXPECT_FALSE(textToFloat(QStringLiteral("12.5"), ptBr));
    EXPECT_FALSE(textToFloat(QString(), ptBr));
    EXPECT_EQ(textToDate(QStringLiteral("7/3/2026")), QDateTime(QDate(2026, 3, 7), QTime(0, 0)));
    // A two-digit year is read as 20xx, so 26 gives 2026, and a time may follow the date. The day
    // comes first: 7/3 is the 7th of March.
    EXPECT_EQ(textToDate(QStringLiteral("07/03/26 14:05")), QDateTime(QDate(2026, 3, 7), QTime(14, 5)));
    EXPECT_FALSE(textToDate(QStringLiteral("31/02/2026")));
    // Where the text stops being a number or a date: a separator alone, grouping, the other
    // locale's separator, a sign without digits; a day or hour out of range, a 3-digit year.
    const struct {
        // One digit on either side of the separator is enough, so ",5" is 0.5 and "5," is 5, but a
        // lone "," has none and is refused. The whole text must fit: "12,5 kg" is no number, not
        // 12.5.
        const char* text;
        std::optional<double> number;
    } numbers[] = {{",5", 0.5}, {"5,", 5.0}, {"+7", 7.0}, {"-0,25", -0.25}, {"2e2", 200.0}, {",", std::nullopt},
                   {"-", std::nullopt}, {"1e", std::nullopt}, {"1,2,3", std::nullopt}, {"1 000", std::nullopt},
                   {"--3", std::nullopt}, {"12,5 kg", std::nullopt}, {"0x10", std::nullopt}};
    for (const auto& c : numbers)
        EXPECT_EQ(textToFloat(QString::fromUtf8(c.text), ptBr), c.number) << c.text;
    const QLocale enUs(QLocale::English, QLocale::UnitedStates);
    EXPECT_EQ(textToFloat(QStringLiteral("12.5"), enUs), 12.5);
    EXPECT_FALSE(textToFloat(QStringLiteral("12,5"), enUs));
    // The separator has to match as itself. In a regular expression an unescaped "." accepts any
    // character, and "12x5" would then pass as a number under this locale.
    EXPECT_FALSE(textToFloat(QStringLiteral("12x5"), enUs));
    const struct {
        const char* text;
        // A time needs minutes, so "07/03/2026 12" is refused while spaces around the text are
        // ignored. Only slashes separate the parts, which keeps the form "2026-03-07" a text.
        std::optional<QDateTime> date;
    } dates[] = {{"31/12/2026 23:59:59", QDateTime(QDate(2026, 12, 31), QTime(23, 59, 59))},
                 {"1/1/00", QDateTime(QDate(2000, 1, 1), QTime(0, 0))},
                 {" 07/03/2026 ", QDateTime(QDate(2026, 3, 7), QTime(0, 0))},
                 {"07/03/2026 24:00", std::nullopt},
                 {"07/03/2026 12:60", std::nullopt},
                 {"32/01/2026", std::nullopt},
                 {"07/13/2026", std::nullopt},
                 {"07/03/202", std::nullopt},
                 {"07/03/2026 12", std::nullopt},
                 {"07-03-2026", std::nullopt},
                 {"2026-03-07", std::nullopt}};
    for (const auto& c : dates)
        EXPECT_EQ(textToDate(QString::fromUtf8(c.text)), c.date) << c.text;
    EXPECT_EQ(fieldDisplayText(1234.5, ptBr), QStringLiteral("1234,5"));
    // A date-time text at midnight is displayed as the date alone, in day, month, year order. The
    // number above gets the locale's decimal comma but no thousands separator.
    EXPECT_EQ(fieldDisplayText(QStringLiteral("2026-03-07 00:00:00"), ptBr), QStringLiteral("07/03/2026"));
}

} // namespace
