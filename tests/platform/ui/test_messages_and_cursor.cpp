/*
 * Checks what the module shows its user: captions of Qt's own buttons, message boxes, the wait
 * cursor and the change of language. The free functions messageBox(), beep() and refuse() go to
 * the presenter installed in the ModuleApplication, so a test creates the application, then
 * installs a ScriptedMessagePresenter, which records each box and answers at once. The RealBox
 * tests call a QMessageBoxPresenter directly instead; its show() blocks, so the click that ends it
 * has to be armed beforehand. runGuarded() is the frame that catches what refuse() or a failing
 * handler throws.
 */
#include <platform/ui/guarded.h>
#include <platform/ui/language_dispatcher.h>
#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>
#include <platform/ui/qt_translations.h>
#include <platform/ui/silent_abort.h>
#include <platform/ui/wait_cursor.h>

#include <QAbstractButton>
#include <QApplication>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QGuiApplication>
#include <QMessageBox>
#include <QTest>
#include <QTimer>
#include <QSignalSpy>
#include <gtest/gtest.h>
#include <stdexcept>

using namespace korva::ui;

namespace {

// Qt's own texts follow the module's language: a real button box made in each
// language shows its captions; once the object goes, Qt's English is back.
TEST(QtTranslations, QtsOwnButtonsSpeakTheModulesLanguage)
{
    // Language 1 is Portuguese, 2 Spanish and 3 English. Going back to 1 after 3 checks that a
    // catalogue can be put in again once English has taken it out.
    const struct {
        int language;
        const char* save;
        const char* cancel;
    } cases[] = {{1, "Salvar", "Cancelar"}, {2, "Guardar", "Cancelar"}, {3, "Save", "Cancel"}, {1, "Salvar", "Cancelar"}};
    // Drops the mnemonic marker, so that "&Save" and "Save" compare equal whatever the platform
    // style does with it.
    auto caption = [](QDialogButtonBox& box, QDialogButtonBox::StandardButton b) {
        return box.button(b)->text().remove(QLatin1Char('&'));
    };
    {
        QtTranslations translations;
        for (const auto& c : cases) {
            SCOPED_TRACE(c.language);
            ASSERT_TRUE(translations.setLanguage(c.language));
            // English is the language of Qt's source texts, so it needs no translator: installed()
            // is false for 3 although setLanguage(3) succeeds.
            EXPECT_EQ(translations.installed(), c.language != 3);
            QDialogButtonBox box(QDialogButtonBox::Save | QDialogButtonBox::Cancel);
            EXPECT_EQ(caption(box, QDialogButtonBox::Save), QString::fromUtf8(c.save));
            EXPECT_EQ(caption(box, QDialogButtonBox::Cancel), QString::fromUtf8(c.cancel));
        }
    }
    // translations is gone by now, and its destructor must have taken the last language,
    // Portuguese, out of the application.
    QDialogButtonBox box(QDialogButtonBox::Save);
    EXPECT_EQ(caption(box, QDialogButtonBox::Save), QStringLiteral("Save"));

    // A folder without the catalogues: false, and Qt's English stays.
    QtTranslations missing(nullptr, QStringLiteral("/nonexistent/translations"));
    EXPECT_FALSE(missing.setLanguage(2));
    EXPECT_FALSE(missing.installed());
    QDialogButtonBox english(QDialogButtonBox::Save);
    EXPECT_EQ(caption(english, QDialogButtonBox::Save), QStringLiteral("Save"));
}

TEST(ScriptedMessagePresenter, RecordsBoxesAndAnswersFromItsQueueNoWhenEmpty)
{
    ModuleApplication app;
    // Shared ownership lets the test go on reading the records after handing the presenter to the
    // application.
    auto p = std::make_shared<ScriptedMessagePresenter>();
    app.setMessagePresenter(p);
    // Answers leave the queue in the order they were put in: the first question gets this Yes, the
    // second the No below, and the third finds the queue empty and gets No by default.
    p->answer(MessageResult::Yes);
    p->answer(MessageResult::No);

    EXPECT_EQ(messageBox(QStringLiteral("Confirma a exclusão?"), MessageKind::Confirmation, MessageButtons::YesNo),
              MessageResult::Yes);
    EXPECT_EQ(messageBox(QStringLiteral("Informe a data."), MessageKind::Warning), MessageResult::Ok);
    EXPECT_EQ(p->pendingAnswers(), 1) << "an OK box takes no answer from the queue";
    EXPECT_EQ(messageBox(QStringLiteral("De novo?"), MessageKind::Confirmation, MessageButtons::YesNo), MessageResult::No);
    EXPECT_EQ(messageBox(QStringLiteral("E agora?"), MessageKind::Confirmation, MessageButtons::YesNo), MessageResult::No);
    beep();
    beep();

    // Three questions and one OK box make four records; the two beeps are counted apart.
    ASSERT_EQ(p->shown().size(), 4);
    EXPECT_EQ(p->shown()[0].text, QStringLiteral("Confirma a exclusão?"));
    EXPECT_EQ(p->shown()[0].kind, MessageKind::Confirmation);
    EXPECT_EQ(p->shown()[0].buttons, MessageButtons::YesNo);
    EXPECT_EQ(p->shown()[1].kind, MessageKind::Warning);
    EXPECT_EQ(p->shown()[1].buttons, MessageButtons::Ok);
    EXPECT_EQ(p->beeps(), 2);
}

TEST(ScriptedMessagePresenter, RefuseShowsItsBoxThenAbortsSilently)
{
    ModuleApplication app;
    auto p = std::make_shared<ScriptedMessagePresenter>();
    app.setMessagePresenter(p);
    int handled = 0;
    app.setErrorHandler([&](QObject*, const CaughtError&) { ++handled; });
    bool after = false;
    // refuse() does not return: it shows its box and then unwinds to runGuarded(), which swallows
    // the abort. That is why after stays false, and why the test itself goes on below.
    runGuarded(nullptr, [&] {
        refuse(QStringLiteral("Data inicial maior que a data final."));
        after = true;
    });
    EXPECT_FALSE(after);
    EXPECT_EQ(handled, 0) << "a silent abort never reaches the handler";
    ASSERT_EQ(p->shown().size(), 1);
    EXPECT_EQ(p->shown()[0].text, QStringLiteral("Data inicial maior que a data final."));
    EXPECT_EQ(p->shown()[0].kind, MessageKind::Warning);
}

// The real box, answered by a timer that clicks the button a user would.
class RealBox : public ::testing::Test {
protected:
    // Arms a timer that records the visible box and clicks the button with
    // that caption (or closes the box and fails when there is none).
    void answerWith(const QString& buttonText)
    {
        // A zero timer fires only when an event loop runs, which here is the loop the box starts
        // inside show(). Arm it before show(); afterwards would be too late, since show() does not
        // return until the box is answered.
        QTimer::singleShot(0, [this, buttonText] {
            QMessageBox* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* b = qobject_cast<QMessageBox*>(w); b && b->isVisible())
                    box = b;
            ASSERT_NE(box, nullptr);
            // Copied into the fixture because the test reads them after show() has returned, when
            // the box is closed.
            caption = box->windowTitle();
            text = box->text();
            buttons.clear();
            QAbstractButton* target = nullptr;
            for (QAbstractButton* b : box->buttons()) {
                buttons << b->text();
                // The comparison is exact and includes the mnemonic marker, so a test has to ask
                // for "&Yes", not "Yes".
                if (b->text() == buttonText)
                    target = b;
            }
            if (!target) {
                ADD_FAILURE() << "no button " << buttonText.toStdString();
                // Without this the box would stay open and show() would block the whole test run;
                // closing it leaves just the recorded failure.
                box->done(0);
                return;
            }
            QTest::mouseClick(target, Qt::LeftButton);
        });
    }

    QMessageBoxPresenter presenter;
    // These hold the last box answered and are overwritten by the next answerWith() that fires.
    QString caption, text;
    QStringList buttons;
};

TEST_F(RealBox, StandardTitleTextAndButtons)
{
    answerWith(QStringLiteral("&No"));
    EXPECT_EQ(presenter.show(QStringLiteral("Deseja excluir?"), MessageKind::Confirmation, MessageButtons::YesNo, nullptr),
              MessageResult::No);
    EXPECT_EQ(caption, QStringLiteral("Confirm"));
    EXPECT_EQ(text, QStringLiteral("Deseja excluir?"));
    // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));

    answerWith(QStringLiteral("&Yes"));
    EXPECT_EQ(presenter.show(QStringLiteral("Deseja excluir?"), MessageKind::Confirmation, MessageButtons::YesNo, nullptr),
              MessageResult::Yes);

    answerWith(QStringLiteral("OK"));
    EXPECT_EQ(presenter.show(QStringLiteral("Data/hora do servidor é muito diferente do computador local."),
                             MessageKind::Warning, MessageButtons::Ok, nullptr),
              MessageResult::Ok);
    EXPECT_EQ(caption, QStringLiteral("Warning"));
    EXPECT_EQ(buttons, QStringList{QStringLiteral("OK")});
}

// Switched texts reach the real box: its title and the captions a user
// clicks; a box with a title of its own keeps it.
TEST_F(RealBox, ShowsTheTextsItWasSwitchedTo)
{
    // Starting from the standard texts leaves those not set here in English, so "&No" is still
    // expected beside "&Sí".
    MessageBoxTexts spanish = MessageBoxTexts::standard();
    spanish.warning = QStringLiteral("Advertencia");
    spanish.yes = QStringLiteral("&Sí");
    spanish.ok = QStringLiteral("Aceptar");
    presenter.setTexts(spanish);

    answerWith(QStringLiteral("&Sí"));
    EXPECT_EQ(presenter.show(QStringLiteral("¿Sobrescribir?"), MessageKind::Warning, MessageButtons::YesNo, nullptr),
              MessageResult::Yes);
    EXPECT_EQ(caption, QStringLiteral("Advertencia"));
    EXPECT_EQ(buttons, (QStringList{QStringLiteral("&Sí"), QStringLiteral("&No")}));

    answerWith(QStringLiteral("Aceptar"));
    // Only the title comes from the caller; the button still takes the switched caption, which is
    // why the timer looks for "Aceptar".
    EXPECT_EQ(presenter.showTitled(QStringLiteral("x"), QStringLiteral(".:: Advertência ::."), MessageKind::Warning,
                                   MessageButtons::Ok, nullptr),
              MessageResult::Ok);
    EXPECT_EQ(caption, QStringLiteral(".:: Advertência ::."));
}

TEST(MessageBoxTexts, StandardTitlePerKindAndButtonsPerSet)
{
    const MessageBoxTexts t = MessageBoxTexts::standard();
    const struct {
        MessageKind kind;
        const char* title;
    } cases[] = {{MessageKind::Error, "Error"},
                 {MessageKind::Warning, "Warning"},
                 {MessageKind::Information, "Information"},
                 {MessageKind::Confirmation, "Confirm"}};
    for (const auto& c : cases)
        EXPECT_EQ(t.titleFor(c.kind), QString::fromUtf8(c.title)) << c.title;
    EXPECT_EQ(t.captionsFor(MessageButtons::Ok), QStringList{QStringLiteral("OK")});
    EXPECT_EQ(t.captionsFor(MessageButtons::YesNo), (QStringList{QStringLiteral("&Yes"), QStringLiteral("&No")}));
}

// The texts belong to the module's message boxes, not to one presenter:
// a presenter installed later speaks the language already switched to, and
// the free functions reach the application's presenter.
TEST(MessageBoxTexts, SurviveAPresenterReplacedAfterTheSwitch)
{
    ModuleApplication app;
    // Kept so that the standard texts can be put back at the end of the test, while the
    // application still exists.
    MessageBoxTexts english = MessageBoxTexts::standard();
    MessageBoxTexts spanish = english;
    spanish.error = QStringLiteral("Fallo");
    spanish.ok = QStringLiteral("Aceptar");
    setMessageBoxTexts(spanish);
    EXPECT_EQ(app.messages().texts(), spanish);

    auto scripted = std::make_shared<ScriptedMessagePresenter>();
    app.setMessagePresenter(scripted);
    EXPECT_EQ(messageBoxTexts(), spanish);
    messageBox(QStringLiteral("Falhou."), MessageKind::Error);
    ASSERT_EQ(scripted->shown().size(), 1);
    // The record holds the title and captions as resolved from the current texts, though the call
    // gave only a kind.
    EXPECT_EQ(scripted->shown()[0].title, QStringLiteral("Fallo"));
    EXPECT_EQ(scripted->shown()[0].buttonCaptions, QStringList{QStringLiteral("Aceptar")});

    // A null presenter does not leave the application without one: it brings the real one back.
    app.setMessagePresenter(nullptr);
    EXPECT_EQ(app.messages().texts(), spanish) << "the real presenter put back keeps them too";
    setMessageBoxTexts(english);
}

TEST(WaitCursor, NestsAndIsRestoredWhenAnExceptionUnwinds)
{
    // Qt keeps one stack of override cursors for the whole application. A cursor left on it by an
    // earlier test would spoil the checks below, so the test stops here if there is one.
    ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);
    try {
        WaitCursor outer;
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        {
            // The kind picks the shape: SqlWait gives the busy cursor, the default kind the plain
            // wait cursor. When inner goes, its entry is popped and the shape set by outer shows
            // again.
            WaitCursor inner(WaitCursor::Kind::SqlWait);
            EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BusyCursor);
        }
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // With outer still alive, two cursors are on the stack when the exception is thrown; both
        // destructors have to run for the stack to be empty after the catch.
        WaitCursor second;
        throw std::runtime_error("falhou no meio");
    } catch (const std::runtime_error&) {
    }
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

    // Also through a guarded handler that fails.
    ModuleApplication app;
    // The guarded function's locals are destroyed before this runs, so a box opened from a handler
    // would not appear under a wait cursor.
    app.setErrorHandler([](QObject*, const CaughtError&) {
        EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr) << "restored before the handler runs";
    });
    runGuarded(nullptr, [] {
        WaitCursor c;
        throw std::runtime_error("x");
    });
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(LanguageDispatcher, StartsInPortugueseAndSignalsOnlyRealChanges)
{
    LanguageDispatcher d;
    // The spy must be connected before the first call, or a signal sent for the unchanged language
    // 1 would go unnoticed.
    QSignalSpy spy(&d, &LanguageDispatcher::activeLanguageChanged);
    EXPECT_EQ(d.activeLanguage(), 1);
    d.setActiveLanguage(1);
    EXPECT_EQ(spy.count(), 0);
    d.setActiveLanguage(2);
    d.setActiveLanguage(7); // taken as given
    ASSERT_EQ(spy.count(), 2);
    // Each spy entry is one emission and its first element is the signal's argument, the new
    // language.
    EXPECT_EQ(spy[0][0].toInt(), 2);
    EXPECT_EQ(spy[1][0].toInt(), 7);
    EXPECT_EQ(d.activeLanguage(), 7);
    // Names come in the order of the language numbers, so the name of language n is at position n
    // - 1: Spanish, language 2, is at 1.
    EXPECT_EQ(LanguageDispatcher::languageNames(),
              (QStringList{QStringLiteral("Portuguese"), QStringLiteral("Spanish"), QStringLiteral("English")}));
}

} // namespace
