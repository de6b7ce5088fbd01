#include <forms/tnumedit.h>

#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <QWidget>
#include <gtest/gtest.h>

using namespace korva::forms;
using namespace korva::ui;

namespace {

class TNumEditTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Portuguese, QLocale::Brazil));
        app_.setMessagePresenter(messages_);
        auto* layout = new QVBoxLayout(&window_);
        edit_ = new TNumEdit(&window_);
        edit_->setObjectName(QStringLiteral("NumEdit1"));
        other_ = new QLineEdit(&window_);
        layout->addWidget(edit_);
        layout->addWidget(other_);
        window_.show();
        window_.activateWindow();
        QApplication::setActiveWindow(&window_);
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    void focusEdit()
    {
        edit_->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
    }
    void leaveEdit()
    {
        other_->setFocus(Qt::TabFocusReason);
        QApplication::processEvents();
        QApplication::processEvents();
    }

    ModuleApplication app_;
    std::shared_ptr<ScriptedMessagePresenter> messages_ = std::make_shared<ScriptedMessagePresenter>();
    QWidget window_;
    TNumEdit* edit_ = nullptr;
    QLineEdit* other_ = nullptr;
};

TEST_F(TNumEditTest, DrawsGroupedWhenUnfocusedAndShowsFixedWhenFocused)
{
    edit_->setValue(1234.5);
    EXPECT_EQ(edit_->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit_->displayText(), QStringLiteral("1.234,50"));
    edit_->setShowSeparator(false);
    EXPECT_EQ(edit_->displayText(), QStringLiteral("1234,50"));
    edit_->setShowSeparator(true);

    focusEdit();
    EXPECT_EQ(edit_->text(), QStringLiteral("1234,50"));
    EXPECT_EQ(edit_->selectedText(), QStringLiteral("1234,50")) << "focus entry selects all";

    edit_->setDecimals(0);
    EXPECT_EQ(edit_->text(), QStringLiteral("1235"));   // 1234,5 rounded to no decimals
    edit_->setDecimals(3);
    EXPECT_EQ(edit_->text(), QStringLiteral("1235,000"));

    // The placeholder text (the control's name) reads as 0.
    edit_->setText(QStringLiteral("NumEdit1"));
    EXPECT_EQ(edit_->Value(), 0.0);
}

TEST_F(TNumEditTest, RealKeysGoThroughTheFilter)
{
    edit_->setValue(0);
    focusEdit();
    QTest::keyClicks(edit_, QStringLiteral("1234"));
    EXPECT_EQ(edit_->text(), QStringLiteral("1234"));
    edit_->setCursorPosition(1);
    QTest::keyClick(edit_, Qt::Key_Comma);
    EXPECT_EQ(edit_->text(), QStringLiteral("1,23"));
    QTest::keyClick(edit_, Qt::Key_End);
    QTest::keyClick(edit_, Qt::Key_5);
    EXPECT_EQ(edit_->text(), QStringLiteral("1,23"));
    EXPECT_EQ(messages_->beeps(), 1);
    QTest::keyClick(edit_, Qt::Key_Minus);
    EXPECT_EQ(edit_->text(), QStringLiteral("-1,23"));
    EXPECT_EQ(edit_->cursorPosition(), 5);
    QTest::keyClick(edit_, Qt::Key_Home);
    QTest::keyClick(edit_, Qt::Key_7);
    EXPECT_EQ(edit_->text(), QStringLiteral("-1,23"));
    EXPECT_EQ(messages_->beeps(), 2);
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(messages_->beeps(), 3) << "an Enter that reaches the edit is refused";
    QTest::keyClicks(edit_, QStringLiteral("x"));
    EXPECT_EQ(edit_->text(), QStringLiteral("-1,23"));
    EXPECT_DOUBLE_EQ(edit_->Value(), -1.23);

    // The window's own key handler runs first and may discard the key.
    edit_->OnKeyPress = [](QChar& key) {
        if (key == QLatin1Char('9'))
            key = QChar();
    };
    QTest::keyClick(edit_, Qt::Key_End);
    QTest::keyClick(edit_, Qt::Key_Backspace);
    QTest::keyClick(edit_, Qt::Key_9);
    EXPECT_EQ(edit_->text(), QStringLiteral("-1,2"));
}

TEST_F(TNumEditTest, NoMoreTextThanFitsTheWidth)
{
    edit_->setDecimals(0);
    edit_->setValue(0);
    edit_->setFixedWidth(40);
    QApplication::processEvents();
    focusEdit();
    QTest::keyClicks(edit_, QStringLiteral("1234567890123456"));
    const QString kept = edit_->text();
    EXPECT_GE(kept.size(), 2);
    EXPECT_LT(kept.size(), 16);
    EXPECT_TRUE(QStringLiteral("1234567890123456").startsWith(kept));
    EXPECT_EQ(messages_->beeps(), 16 - kept.size());
    QTest::keyClick(edit_, Qt::Key_Backspace);
    EXPECT_EQ(edit_->text(), kept.left(kept.size() - 1)) << "shorter texts always go";
}

// Drops and an input method's commits bring text in without key presses:
// they go through the same cleaning as a typed key or a Ctrl+V paste, and
// the same width limit.
TEST_F(TNumEditTest, DroppedAndCommittedTextGoThroughTheFilterAndTheWidth)
{
    enum class Via { Drop, InputMethod };
    struct Case {
        const char* name;
        Via via;
        int decimals;
        const char* before;
        const char* text;
        const char* after;
        int beeps;
    };
    const Case cases[] = {
        {"drop of a hostile text", Via::Drop, 2, "", "-77abc;DROP x77", "-7777", 0},
        {"drop of a grouped number", Via::Drop, 2, "", "1.234,5", "1234,5", 0},
        {"drop of a fraction into a whole-number field", Via::Drop, 0, "", "2,6", "2,6", 0},
        {"drop past the width", Via::Drop, 0, "12", "99999999999999999999", "12", 1},
        {"commit typed key by key", Via::InputMethod, 2, "", "-77abc;DROP x77", "7777", 10},
        {"commit of a separator with Decimals 0", Via::InputMethod, 0, "5", ",3", "53", 1},
        {"commit past the width", Via::InputMethod, 0, "", "99999999999999999999", "", -1},
    };
    edit_->setFixedWidth(60);
    QApplication::processEvents();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        edit_->setDecimals(c.decimals);
        focusEdit();
        edit_->setText(QString::fromUtf8(c.before));
        edit_->setCursorPosition(int(edit_->text().size()));
        messages_->clear();
        if (c.via == Via::Drop) {
            QMimeData mime;
            mime.setText(QString::fromUtf8(c.text));
            const QPoint at(edit_->width() - 4, edit_->height() / 2);   // after the text
            QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit_, &enter);
            EXPECT_TRUE(enter.isAccepted());
            QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit_, &move);
            QDropEvent drop(QPointF(at), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
            QApplication::sendEvent(edit_, &drop);
        } else {
            QInputMethodEvent commit;
            commit.setCommitString(QString::fromUtf8(c.text));
            QApplication::sendEvent(edit_, &commit);
        }
        if (c.beeps >= 0) {
            EXPECT_EQ(edit_->text(), QString::fromUtf8(c.after));
            EXPECT_EQ(messages_->beeps(), c.beeps);
        } else {
            // Typed until the width is full: some digits went in, the rest was refused.
            EXPECT_GE(edit_->text().size(), 2);
            EXPECT_LT(edit_->text().size(), 20);
            EXPECT_EQ(messages_->beeps(), 20 - edit_->text().size());
        }
    }
}

// Undo and redo are no keys of the numeric edit: without a window shortcut
// on them they are refused like any other key the filter does not know.
TEST_F(TNumEditTest, UndoAndRedoAreRefused)
{
    edit_->setDecimals(0);
    focusEdit();
    QTest::keyClicks(edit_, QStringLiteral("45"));
    ASSERT_EQ(edit_->text(), QStringLiteral("45"));
    messages_->clear();
    QTest::keyClick(edit_, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(edit_->text(), QStringLiteral("45"));
    QTest::keyClick(edit_, Qt::Key_Y, Qt::ControlModifier);
    EXPECT_EQ(edit_->text(), QStringLiteral("45"));
    EXPECT_EQ(messages_->beeps(), 2);
}

// The X11 selection pasted with the middle button. Only X11 has that
// selection: on another platform the case runs again in a child process on
// a virtual X server (xvfb-run).
TEST_F(TNumEditTest, MiddleClickPasteOfTheSelectionGoesThroughTheFilterAndTheWidth)
{
    const QString self = QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->test_suite_name())
        + QLatin1Char('.') + QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
    if (QGuiApplication::platformName() != QLatin1String("xcb")) {
        ASSERT_FALSE(qEnvironmentVariableIsSet("KORVA_X11_CHILD")) << "the child process did not get X11";
        const QString xvfb = QStandardPaths::findExecutable(QStringLiteral("xvfb-run"));
        if (xvfb.isEmpty())
            GTEST_SKIP() << "xvfb-run is not installed (scripts/install-deps installs it)";
        QProcess child;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        env.insert(QStringLiteral("KORVA_X11_CHILD"), QStringLiteral("1"));
        child.setProcessEnvironment(env);
        child.setProcessChannelMode(QProcess::MergedChannels);
        child.start(xvfb, {QStringLiteral("-a"), QCoreApplication::applicationFilePath(),
                           QStringLiteral("--gtest_filter=") + self});
        ASSERT_TRUE(child.waitForFinished(120000));
        const QString out = QString::fromUtf8(child.readAll());
        EXPECT_EQ(child.exitCode(), 0) << out.toStdString();
        EXPECT_TRUE(out.contains(QStringLiteral("[  PASSED  ] 1 test"))) << out.toStdString();
        return;
    }
    QClipboard* clipboard = QGuiApplication::clipboard();
    ASSERT_TRUE(clipboard->supportsSelection());
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window_));
    edit_->setDecimals(0);
    edit_->setFixedWidth(60);
    focusEdit();   // the click only places the caret
    const struct {
        const char* selection;
        const char* after;
        int beeps;
    } cases[] = {
        {"-77abc;DROP x77", "-7777", 0},
        {"2,6", "2,6", 0},
        {"99999999999999999999", "", 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.selection);
        edit_->setText(QString());
        messages_->clear();
        clipboard->setText(QString::fromUtf8(c.selection), QClipboard::Selection);
        QTest::mouseClick(edit_, Qt::MiddleButton, Qt::NoModifier, QPoint(5, edit_->height() / 2));
        QApplication::processEvents();
        EXPECT_EQ(edit_->text(), QString::fromUtf8(c.after));
        EXPECT_EQ(messages_->beeps(), c.beeps);
    }
}

TEST_F(TNumEditTest, LeavingOutOfRangeKeepsTheFocusAndSkipsTheExitHandler)
{
    edit_->setDecimals(0);
    edit_->setMinValue(1);
    edit_->setMaxValue(10);
    QSignalSpy exits(edit_, &TNumEdit::OnExit);
    int outOfRange = 0;
    edit_->OnOutOfRange = [&](TNumEdit* sender) {
        EXPECT_EQ(sender, edit_);
        ++outOfRange;
    };

    focusEdit();
    QTest::keyClicks(edit_, QStringLiteral("11"));
    leaveEdit();
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits.count(), 0);
    EXPECT_TRUE(edit_->hasFocus());
    EXPECT_EQ(edit_->selectedText(), QStringLiteral("11"));

    QTest::keyClicks(edit_, QStringLiteral("10"));
    leaveEdit();
    EXPECT_EQ(outOfRange, 1);
    EXPECT_EQ(exits.count(), 1);
    EXPECT_TRUE(other_->hasFocus());

    // Without a handler: the default beep.
    edit_->OnOutOfRange = nullptr;
    focusEdit();
    QTest::keyClicks(edit_, QStringLiteral("0"));
    leaveEdit();
    EXPECT_EQ(messages_->beeps(), 1);
    EXPECT_TRUE(edit_->hasFocus());

    // No range when both bounds are 0.
    edit_->setMinValue(0);
    edit_->setMaxValue(0);
    QTest::keyClicks(edit_, QStringLiteral("99999"));
    leaveEdit();
    EXPECT_TRUE(other_->hasFocus());
}

TEST_F(TNumEditTest, PaintsTheFormattedValueAlignedWhenUnfocused)
{
    edit_->setValue(1234.5);
    edit_->resize(160, 24);
    other_->setFocus();
    QApplication::processEvents();
    const QImage right = edit_->grab().toImage();
    edit_->setAlignment(Qt::AlignLeft);
    const QImage left = edit_->grab().toImage();
    // The ink of the right-aligned text lies further right than the left-aligned one.
    auto firstInkColumn = [](const QImage& img) {
        for (int x = 4; x < img.width() - 4; ++x)
            for (int y = 4; y < img.height() - 4; ++y)
                if (qGray(img.pixel(x, y)) < 100)
                    return x;
        return -1;
    };
    ASSERT_GT(firstInkColumn(left), 0);
    EXPECT_GT(firstInkColumn(right), firstInkColumn(left) + 40);
}

} // namespace
