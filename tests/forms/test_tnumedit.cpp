#include <forms/tnumedit.h>

#include <platform/ui/message_presenter.h>
#include <platform/ui/module_application.h>

#include <QApplication>
#include <QLineEdit>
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
