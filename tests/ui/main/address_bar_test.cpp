// The address bar: its layout as the bar is resized, what Enter and the go button send, the
// address as read back, the history list, and the go button's state from the frame.

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QTest>
#include <string>
#include <vector>

#include "platform/window/command_target.h"
#include "platform/window/control_id.h"
#include "platform/window/frame_window.h"
#include "platform/window/resource_loader.h"
#include "res/resource_ids.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/controls/hover_button.h"
#include "ui/main/address_bar.h"

namespace tollaven {
namespace {

class AddressBarTest : public testing::Test {
protected:
    void SetUp() override {
        m_bar.SetCommandHandler([this](uint32_t id) { m_sent.push_back(id); });
    }

    CAddressBar m_bar;
    std::vector<uint32_t> m_sent;
};

TEST_F(AddressBarTest, ControlsCarryTheirIdsAndTheBoxIsLimited) {
    EXPECT_TRUE(m_bar.IsReady());
    EXPECT_EQ(FindControl<QComboBox>(&m_bar, kControlAddressCombo), m_bar.GetCombo());
    EXPECT_EQ(FindControl(&m_bar, kCommandGo), m_bar.GetGoButton());
    ASSERT_TRUE(m_bar.GetCombo()->isEditable());
    QLineEdit* edit = m_bar.GetCombo()->lineEdit();
    edit->setText(QString(2000, QLatin1Char('a')));
    EXPECT_EQ(edit->text().size(), CAddressBar::kMaxAddressLength);
    EXPECT_FALSE(m_bar.GetGoButton()->toolTip().isEmpty());
}

TEST_F(AddressBarTest, BoxStretchesAndGoButtonKeepsItsSizeAtTheRightEnd) {
    m_bar.show();
    const QRect combo0 = m_bar.GetCombo()->geometry();
    const QSize go0 = m_bar.GetGoButton()->size();
    const int widths[] = {900, 300, m_bar.minimumSizeHint().width(), 1600};
    const int heights[] = {m_bar.sizeHint().height(), m_bar.sizeHint().height() + 20};
    for (const int width : widths) {
        for (const int height : heights) {
            SCOPED_TRACE(testing::Message() << width << " x " << height);
            m_bar.resize(width, height);
            const QRect combo = m_bar.GetCombo()->geometry();
            const QRect go = m_bar.GetGoButton()->geometry();
            EXPECT_EQ(combo.left(), combo0.left());
            EXPECT_EQ(combo.top(), combo0.top());
            EXPECT_EQ(combo.height(), combo0.height());
            // The box ends 8 pixels short of the go button's width from the bar's right end.
            EXPECT_EQ(combo.left() + combo.width(), width - go0.width() - 8);
            EXPECT_EQ(go.size(), go0);
            EXPECT_EQ(go.left(), combo.left() + combo.width() + 4);
            EXPECT_EQ(go.top(), (height - go0.height()) / 2);
        }
    }
}

TEST_F(AddressBarTest, EnterAndTheGoButtonSendGo) {
    m_bar.show();
    m_bar.GetCombo()->setEditText(QStringLiteral("http://www.example.org/"));
    QTest::keyClick(m_bar.GetCombo(), Qt::Key_Return);
    EXPECT_EQ(m_sent, std::vector<uint32_t>{kCommandGo});
    QTest::keyClick(m_bar.GetCombo(), Qt::Key_Enter); // the keypad's
    ASSERT_TRUE(ClickControl(&m_bar, kCommandGo));
    EXPECT_EQ(m_sent, (std::vector<uint32_t>{kCommandGo, kCommandGo, kCommandGo}));
    // Enter never adds the typed address to the list: the frame refills it from the history.
    EXPECT_EQ(m_bar.GetCombo()->count(), 0);
}

TEST_F(AddressBarTest, AddressTextIsTrimmed) {
    struct SCase {
        QString typed;
        std::string address;
    };
    const SCase cases[] = {
        {QString(), ""},
        {QStringLiteral("   "), ""},
        {QStringLiteral("  http://h/a b  \t"), "http://h/a b"},
        {QStringLiteral("/home/user/site"), "/home/user/site"},
        {QStringLiteral("http://h/\u00e9t\u00e9"), "http://h/\xc3\xa9t\xc3\xa9"},
    };
    for (const SCase& test : cases) {
        m_bar.GetCombo()->setEditText(test.typed);
        EXPECT_EQ(m_bar.GetAddressText(), test.address) << test.typed.toStdString();
    }
}

TEST_F(AddressBarTest, RefillShowsTheHistoryWithTheLatestSelected) {
    m_bar.GetCombo()->addItem(QStringLiteral("old"));
    m_bar.GetCombo()->setEditText(QStringLiteral("typed"));
    m_bar.RefillAddressList([](IStringSink& sink) {
        sink.Add("http://b.example/");
        sink.Add("http://a.example/");
    });
    ASSERT_EQ(m_bar.GetCombo()->count(), 2);
    EXPECT_EQ(m_bar.GetCombo()->itemText(0), QStringLiteral("http://b.example/"));
    EXPECT_EQ(m_bar.GetCombo()->itemText(1), QStringLiteral("http://a.example/"));
    EXPECT_EQ(m_bar.GetCombo()->currentIndex(), 0);
    EXPECT_EQ(m_bar.GetAddressText(), "http://b.example/");

    m_bar.RefillAddressList([](IStringSink&) {});
    EXPECT_EQ(m_bar.GetCombo()->count(), 0);
}

// The history is read from a file: a line break or NUL in an entry is shown, never acted on.
TEST_F(AddressBarTest, ControlCharactersOfTheHistoryAreShownNotActedOn) {
    m_bar.RefillAddressList(
        [](IStringSink& sink) { sink.Add(std::string_view("http://a.example/\r\nx\0y", 22)); });
    ASSERT_EQ(m_bar.GetCombo()->count(), 1);
    const QString shown = QStringLiteral("http://a.example/\uFFFD\uFFFDx\uFFFDy");
    EXPECT_EQ(m_bar.GetCombo()->itemText(0), shown);
    EXPECT_EQ(m_bar.GetCombo()->currentText(), shown);
}

TEST_F(AddressBarTest, ResizeClearsTheSelectionOnlyWithoutFocus) {
    QWidget other;
    auto* elsewhere = new QLineEdit(&other);
    m_bar.setParent(&other);
    other.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&other));
    QLineEdit* edit = m_bar.GetCombo()->lineEdit();
    edit->setText(QStringLiteral("http://www.example.org/"));

    m_bar.GetCombo()->setFocus();
    edit->selectAll();
    m_bar.resize(m_bar.width() + 10, m_bar.height());
    EXPECT_TRUE(edit->hasSelectedText()) << "the user may be about to type over it";

    elsewhere->setFocus();
    edit->selectAll();
    m_bar.resize(m_bar.width() + 10, m_bar.height());
    EXPECT_FALSE(edit->hasSelectedText());
    m_bar.setParent(nullptr);
}

// What the frame will do: Enter runs the frame's go command, and the go button shows its
// state from the idle pass, so it is disabled while the box is empty.
TEST(AddressBarInFrame, GoRunsThroughTheFrameAndIsDisabledWhileEmpty) {
    CFrameWindow frame(CResourceLoader::Program());
    auto* bar = new CAddressBar(&frame);
    frame.setCentralWidget(bar);
    std::vector<std::string> started;
    frame.AddCommandHandler(
        kCommandGo, [&] { started.push_back(bar->GetAddressText()); },
        [&](CCommandState& state) { state.Enable(!bar->GetAddressText().empty()); });
    bar->SetCommandHandler([&frame](uint32_t id) { frame.ExecuteCommand(id); });
    frame.AddBarControl(kCommandGo, bar->GetGoButton());
    frame.show();
    frame.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));
    // Keys typed into the box reach the combo box, which hands them to its edit field.
    bar->GetCombo()->lineEdit()->setFocus();
    QWidget* typing = QApplication::focusWidget();
    ASSERT_EQ(typing, bar->GetCombo());

    frame.UpdateBars();
    EXPECT_FALSE(bar->GetGoButton()->isEnabled());
    QTest::keyClick(typing, Qt::Key_Return);
    EXPECT_TRUE(started.empty());

    QTest::keyClicks(typing, QStringLiteral(" ftp://h/f "));
    frame.UpdateBars();
    EXPECT_TRUE(bar->GetGoButton()->isEnabled());
    QTest::keyClick(typing, Qt::Key_Return);
    EXPECT_EQ(started, std::vector<std::string>{"ftp://h/f"});
}

} // namespace
} // namespace tollaven
