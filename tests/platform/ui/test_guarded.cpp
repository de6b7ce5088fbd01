/*
 * Checks that an exception thrown by a widget's handler stops at the guard around it instead of
 * travelling into Qt's event delivery. Small windows wire their buttons through guarded(), or wrap
 * an event override in runGuarded(), and QTest's simulated mouse and keys drive them. A caught
 * exception goes to the error handler set on the ModuleApplication; with no handler, or when the
 * handler itself throws, the message goes to the message presenter, here a scripted one that can
 * be read back. A silent abort reaches neither.
 */
#include <platform/ui/guarded.h>
#include <platform/ui/module_application.h>
#include <platform/ui/silent_abort.h>

#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <stdexcept>

using namespace korva::ui;

namespace {

enum class Throw { Nothing, Silent, StdError, Unknown };

// `message` is compared only when `handlerCalled` is true, so the cases that expect no call leave
// it empty.
struct GuardCase {
    const char* name;
    Throw what;
    bool handlerCalled;
    const char* message;
};

// A window whose button runs a handler that fails the way the case says.
class FailingWindow : public QWidget {
public:
    explicit FailingWindow(Throw what) : what_(what)
    {
        auto* layout = new QVBoxLayout(this);
        button = new QPushButton(QStringLiteral("&Visualiza"), this);
        layout->addWidget(button);
        // The first argument of guarded() is what the error handler receives as sender: here the
        // button, not the window.
        connect(button, &QPushButton::clicked, this, guarded(button, [this](bool) { onClick(); }));
    }
    void onClick()
    {
        // Counted before anything is thrown, so a click whose handler fails still shows in
        // `clicks`.
        ++clicks;
        switch (what_) {
        case Throw::Nothing:
            return;
        case Throw::Silent:
            // Must leave by throwing: there is no break, so a return would run on into the
            // StdError case and the handler would be called.
            silentAbort();
        case Throw::StdError:
            throw std::runtime_error("Falha de conexão com o banco");
        case Throw::Unknown:
            // An int has no what() to take a text from, so this case expects the fixed message
            // "Erro desconhecido."
            throw 42;
        }
    }
    QPushButton* button = nullptr;
    int clicks = 0;

private:
    Throw what_;
};

struct Received {
    QObject* sender = nullptr;
    CaughtError error;
};

class GuardedSlot : public ::testing::TestWithParam<GuardCase> {
protected:
    void SetUp() override
    {
        app = std::make_unique<ModuleApplication>();
        // Shared with the application, so that the test can still read what was shown.
        presenter = std::make_shared<ScriptedMessagePresenter>();
        app->setMessagePresenter(presenter);
        app->setErrorHandler([this](QObject* sender, const CaughtError& e) { received.push_back({sender, e}); });
    }
    std::unique_ptr<ModuleApplication> app;
    std::shared_ptr<ScriptedMessagePresenter> presenter;
    std::vector<Received> received;
};

TEST_P(GuardedSlot, ExceptionFromARealClickReachesTheHandlerAndTheLoopGoesOn)
{
    const GuardCase& c = GetParam();
    auto* window = app->create<FailingWindow>(c.what);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window));

    QTest::mouseClick(window->button, Qt::LeftButton);
    EXPECT_EQ(window->clicks, 1);
    // An ASSERT, because received[0] is read next and must exist.
    ASSERT_EQ(received.size(), c.handlerCalled ? 1u : 0u);
    if (c.handlerCalled) {
        EXPECT_EQ(received[0].sender, window->button);
        EXPECT_EQ(received[0].error.message, QString::fromUtf8(c.message));
        // Rethrowing a null exception pointer is undefined, so this has to hold before the lines
        // below.
        ASSERT_TRUE(received[0].error.exception);
        // The handler gets the original exception and not only its text: rethrown, it still has
        // its own type. The else branch is the thrown int, since the other two cases expect no
        // handler call.
        if (c.what == Throw::StdError)
            EXPECT_THROW(std::rethrow_exception(received[0].error.exception), std::runtime_error);
        else
            EXPECT_THROW(std::rethrow_exception(received[0].error.exception), int);
    }
    EXPECT_TRUE(presenter->shown().isEmpty()) << "the handler, not a default box, deals with it";

    // The event loop survived: a timer still fires and the button still works.
    bool fired = false;
    QTimer::singleShot(0, [&] { fired = true; });
    // Runs the event loop for 20 ms, in which the zero timer must fire; `fired` is captured by
    // reference and outlives that wait.
    QTest::qWait(20);
    EXPECT_TRUE(fired);
    // The same connection is used again: a failing case now has two errors, one for each click.
    QTest::mouseClick(window->button, Qt::LeftButton);
    EXPECT_EQ(window->clicks, 2);
    EXPECT_EQ(received.size(), c.handlerCalled ? 2u : 0u);
}

// The names become part of the test names, so they hold only letters and no spaces.
INSTANTIATE_TEST_SUITE_P(
    Cases, GuardedSlot,
    ::testing::Values(GuardCase{"Nothing", Throw::Nothing, false, ""},
                      GuardCase{"SilentAbort", Throw::Silent, false, ""},
                      GuardCase{"StdException", Throw::StdError, true, "Falha de conexão com o banco"},
                      GuardCase{"UnknownException", Throw::Unknown, true, "Erro desconhecido."}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(ModuleApplication, WithoutHandlerTheDefaultErrorBoxShowsTheMessage)
{
    ModuleApplication app;
    auto presenter = std::make_shared<ScriptedMessagePresenter>();
    app.setMessagePresenter(presenter);
    ASSERT_FALSE(app.hasErrorHandler());
    auto* window = app.create<FailingWindow>(Throw::StdError);
    window->show();
    QTest::mouseClick(window->button, Qt::LeftButton);
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].text, QStringLiteral("Falha de conexão com o banco"));
    EXPECT_EQ(presenter->shown()[0].kind, MessageKind::Error);
    EXPECT_EQ(presenter->shown()[0].buttons, MessageButtons::Ok);
}

TEST(ModuleApplication, AFailingHandlerEndsInTheDefaultBoxNotInQt)
{
    ModuleApplication app;
    auto presenter = std::make_shared<ScriptedMessagePresenter>();
    app.setMessagePresenter(presenter);
    int calls = 0;
    // Two errors arise from one click: the button's own, then this one. Only the second is shown,
    // and `calls` staying at 1 proves that the handler is not called again with its own failure.
    app.setErrorHandler([&](QObject*, const CaughtError&) {
        ++calls;
        throw std::runtime_error("Sem conexão para traduzir o erro");
    });
    auto* window = app.create<FailingWindow>(Throw::StdError);
    window->show();
    QTest::mouseClick(window->button, Qt::LeftButton);
    EXPECT_EQ(calls, 1);
    ASSERT_EQ(presenter->shown().size(), 1);
    EXPECT_EQ(presenter->shown()[0].text, QStringLiteral("Sem conexão para traduzir o erro"));
}

// An event override goes through runGuarded and returns its default on failure.
class KeyWindow : public QLineEdit {
public:
    int handled = 0;

protected:
    void keyPressEvent(QKeyEvent* e) override
    {
        runGuarded(this, [&] {
            ++handled;
            // Thrown before the base class sees the key, so a refused character never enters the
            // text.
            if (e->key() == Qt::Key_X)
                throw std::logic_error("tecla recusada");
            QLineEdit::keyPressEvent(e);
        });
    }
};

TEST(ModuleApplication, EventOverrideThroughRunGuarded)
{
    ModuleApplication app;
    std::vector<QString> messages;
    app.setErrorHandler([&](QObject* sender, const CaughtError& e) {
        EXPECT_NE(sender, nullptr);
        messages.push_back(e.message);
    });
    auto* edit = app.create<KeyWindow>();
    edit->show();
    // Four presses are handled, "x" throws, and the "c" after it still arrives: the text is "abc"
    // with one message.
    QTest::keyClicks(edit, QStringLiteral("abxc"));
    EXPECT_EQ(edit->handled, 4);
    EXPECT_EQ(edit->text(), QStringLiteral("abc"));
    EXPECT_EQ(messages, std::vector<QString>{QStringLiteral("tecla recusada")});

    // On failure the result is a value-initialised int, 0. This call also reports "x" to the
    // handler, so `messages` has to be compared before it.
    EXPECT_EQ(runGuarded(edit, []() -> int { throw std::runtime_error("x"); }), 0);
    EXPECT_EQ(runGuarded(edit, []() -> int { return 7; }), 7);
}

TEST(ModuleApplication, OwnsItsWindowsAndObjectsAndDestroysWhatIsLeft)
{
    // A QPointer becomes null when its object is destroyed, which lets the checks after the scope
    // see what the application deleted.
    QPointer<QWidget> kept, closedEarly, appWindow;
    QPointer<QObject> plain;
    {
        ModuleApplication app;
        kept = app.create<QWidget>();
        closedEarly = app.create<QWidget>();
        plain = app.create<QObject>();
        EXPECT_EQ(plain->parent(), &app);
        // Windows are listed in order of creation; the plain QObject is owned too but is not among
        // them.
        EXPECT_EQ(app.windows(), (QList<QWidget*>{kept.data(), closedEarly.data()}));
        // A window deleted by other hands must drop out of the list, and the application must not
        // delete it again.
        delete closedEarly.data();
        EXPECT_EQ(app.windows(), (QList<QWidget*>{kept.data()}));

        EXPECT_EQ(app.applicationWindow(), nullptr);
        appWindow = app.ensureApplicationWindow();
        // A second call gives back the same window instead of making another.
        EXPECT_EQ(app.ensureApplicationWindow(), appWindow.data());
        EXPECT_FALSE(appWindow->isVisible());
        EXPECT_EQ(ModuleApplication::instance(), &app);
    }
    EXPECT_TRUE(kept.isNull());
    EXPECT_TRUE(plain.isNull());
    EXPECT_TRUE(appWindow.isNull());
    EXPECT_EQ(ModuleApplication::instance(), nullptr);
}

// Handlers as member functions, with and without the signal's argument.
class MemberWindow : public QWidget {
public:
    MemberWindow()
    {
        auto* layout = new QVBoxLayout(this);
        plain = new QPushButton(QStringLiteral("Sem argumento"), this);
        withArg = new QPushButton(QStringLiteral("Com argumento"), this);
        // Without this a click would not change the checked state, and toggled would not be
        // emitted.
        withArg->setCheckable(true);
        layout->addWidget(plain);
        layout->addWidget(withArg);
        // clicked carries a bool that PlainClick does not take; guarded() accepts the member
        // either way.
        connect(plain, &QPushButton::clicked, this, guarded(this, &MemberWindow::PlainClick));
        connect(withArg, &QPushButton::toggled, this, guarded(this, &MemberWindow::Toggled));
    }
    void PlainClick() { throw std::runtime_error("falha no clique"); }
    void Toggled(bool on)
    {
        // Stored before the abort, so the test can tell that the handler ran even when it ended
        // silently.
        lastToggle = on;
        if (!on)
            silentAbort();
    }
    QPushButton* plain = nullptr;
    QPushButton* withArg = nullptr;
    // -1 means not toggled yet, distinct from 0 (off) and 1 (on).
    int lastToggle = -1;
};

TEST(ModuleApplication, MemberFunctionHandlersAreGuardedWithTheWindowAsSender)
{
    ModuleApplication app;
    std::vector<Received> received;
    app.setErrorHandler([&](QObject* sender, const CaughtError& e) { received.push_back({sender, e}); });
    auto* window = app.create<MemberWindow>();
    window->show();
    QTest::mouseClick(window->plain, Qt::LeftButton);
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].sender, window);
    EXPECT_EQ(received[0].error.message, QStringLiteral("falha no clique"));
    QTest::mouseClick(window->withArg, Qt::LeftButton);
    EXPECT_EQ(window->lastToggle, 1);
    // The second click switches the button off, which takes the silentAbort() path: `lastToggle`
    // goes from 1 to 0 while `received` keeps only the error from PlainClick.
    QTest::mouseClick(window->withArg, Qt::LeftButton);
    EXPECT_EQ(window->lastToggle, 0);
    EXPECT_EQ(received.size(), 1u) << "the silent abort reached nobody";
}

} // namespace
