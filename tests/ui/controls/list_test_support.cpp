/*
 * Gives the list and tree tests their shared helpers: event loop waits, a message recorder, a
 * focus check and test doubles for the list and its tip. The waits keep handling events until a
 * condition holds, so posted messages can arrive while a test waits. The doubles answer from the
 * row and column and note what they were asked in public members or shared state, which the tests
 * read afterwards.
 */
#include "tests/ui/controls/list_test_support.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QLineEdit>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>
#include <algorithm>

namespace tollaven::testing {

LResult CMessageRecorder::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    m_messages.push_back({message, wParam, lParam});
    return 0;
}

bool WaitUntil(const std::function<bool()>& condition) {
    const QDeadlineTimer deadline(10000);
    // Each pass handles events for at most about 50 ms before it looks at the condition again.
    while (!condition() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    // Asking once more after the loop lets a condition that came true during the last pass still
    // count.
    return condition();
}

bool CMessageRecorder::WaitForCount(size_t count) {
    // Messages already recorded count as well, so clear m_messages first to wait for new ones
    // only.
    return WaitUntil([this, count] { return m_messages.size() >= count; });
}

void ExpectFocusNotices(QWidget& window, QWidget& pane, WindowHandle paneHandle,
                        const std::function<void(WindowHandle)>& setNotify) {
    auto* layout = new QVBoxLayout(&window);
    auto* edit = new QLineEdit(&window);
    layout->addWidget(&pane);
    layout->addWidget(edit);
    CMessageRecorder notify;
    setNotify(notify.GetHandle());
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    // The edit takes the focus first, and pending events are handled before the clear, so that
    // notices from showing the window don't mix with the two expected.
    edit->setFocus();
    QCoreApplication::processEvents();
    notify.m_messages.clear();

    pane.setFocus();
    edit->setFocus();
    ASSERT_TRUE(notify.WaitForCount(2));
    const std::vector<SRecordedMessage> expected = {
        {kFocusChangedMessage, paneHandle, 1},
        {kFocusChangedMessage, paneHandle, 0},
    };
    EXPECT_EQ(notify.m_messages, expected);
}

std::span<const CListColumn> CTestList::Table() {
    // The array is static because the returned span only points at it.
    static const CListColumn columns[] = {
        {0, "Name", 0, kColumnLeft, 120, 120, 0, true, true},
        {0, "Size", 5, kColumnRight, 60, 60, 0, true, true},
        {0, "Type", 8, kColumnLeft, 80, 80, 0, true, true},
    };
    return columns;
}

std::string CTestList::GetItemText(int item, int subItem) {
    ++m_calls;
    return "row " + std::to_string(item) + " col " + std::to_string(subItem);
}

int CTestList::GetItemImage(int, int subItem) {
    ++m_calls;
    return subItem == 0 ? 0 : -1;
}

bool CTestList::AutoSizeColumn(int column) {
    m_autoSized.push_back(column);
    return m_autoSizeAnswer;
}

bool CTestList::OnCustomDrawItem(QPainter& painter, const SItemPaint& item) {
    // The default of -1 matches no column, so nothing is painted or recorded until a test picks
    // one.
    if (item.subItem != m_paintRedInColumn) {
        return false;
    }
    m_painted.push_back(item);
    painter.fillRect(item.rect, Qt::red);
    return true;
}

std::string CTestList::GetTipText(int item) {
    return std::find(m_noTip.begin(), m_noTip.end(), item) != m_noTip.end()
               ? std::string()
               : "tip " + std::to_string(item);
}

std::shared_ptr<CRecordingTip::SState> CRecordingTip::Install() {
    auto state = std::make_shared<SState>();
    // The factory holds the state too, so it outlasts each tip and a test can read it after the
    // tip is gone.
    SetTipWindowFactory([state](QWidget&) { return std::make_unique<CRecordingTip>(state); });
    return state;
}

void CRecordingTip::ShowTip(const QString& text, QPoint screenPoint) {
    m_state->visible = true;
    m_state->text = text;
    m_state->at = screenPoint;
    // Counts calls, so showing an already visible tip adds one as well.
    ++m_state->shown;
}

} // namespace tollaven::testing
