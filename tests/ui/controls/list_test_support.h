#pragma once
// What the tests of the owner-data list and tree share: a list whose hooks answer from the row
// and column and record what they were asked, and a window that records the messages posted
// to it.

#include <QWidget>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "platform/window/window.h"
#include "ui/controls/virtual_list_ctrl.h"

namespace tollaven {

struct SRecordedMessage {
    uint32_t message;
    WParam wParam;
    LParam lParam;
    bool operator==(const SRecordedMessage&) const = default;
};

namespace testing {

// Handles events until the condition holds or 10 s have passed; the condition's last answer.
bool WaitUntil(const std::function<bool()>& condition);

class CMessageRecorder : public CWindow<QWidget> {
public:
    LResult OnMessage(uint32_t message, WParam wParam, LParam lParam) override;
    // Handles events until that many messages came (at most 10 s); false when they did not.
    bool WaitForCount(size_t count);

    std::vector<SRecordedMessage> m_messages;
};

// Puts the pane and a line edit in the window, shows it, and moves the focus into the pane and
// out again: the notify window given through setNotify gets 2733 with lParam 1, then 0.
void ExpectFocusNotices(QWidget& window, QWidget& pane, WindowHandle paneHandle,
                        const std::function<void(WindowHandle)>& setNotify);

// Cells read "row R col C"; every row shows picture 0.
class CTestList : public CVirtualListCtrl {
public:
    using CVirtualListCtrl::CVirtualListCtrl;
    using CVirtualListCtrl::ShowTip;

    // Three columns "Name", "Size" (right) and "Type", 120, 60 and 80 pixels.
    static std::span<const CListColumn> Table();

    int m_calls = 0;
    // Tip texts: "tip R" for every row but those listed here.
    std::vector<int> m_noTip;
    bool m_autoSizeAnswer = false;
    std::vector<int> m_autoSized;
    int m_paintRedInColumn = -1;
    std::vector<SItemPaint> m_painted;

protected:
    std::string GetItemText(int item, int subItem) override;
    int GetItemImage(int item, int subItem) override;
    bool AutoSizeColumn(int column) override;
    bool OnCustomDrawItem(QPainter& painter, const SItemPaint& item) override;
    std::string GetTipText(int item) override;
};

// A tip window that only records; the lists get it from the factory while one lives.
class CRecordingTip final : public ITipWindow {
public:
    struct SState {
        bool visible = false;
        QString text;
        QPoint at;
        int shown = 0;
    };
    // Installs a factory that hands out tips sharing one state.
    static std::shared_ptr<SState> Install();

    explicit CRecordingTip(std::shared_ptr<SState> state) : m_state(std::move(state)) {}
    void ShowTip(const QString& text, QPoint screenPoint) override;
    void HideTip() override { m_state->visible = false; }
    bool IsTipVisible() const override { return m_state->visible; }

private:
    std::shared_ptr<SState> m_state;
};

} // namespace testing
} // namespace tollaven
