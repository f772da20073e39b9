#include "ui/controls/tip_window.h"

#include <QPointer>

#include "ui/controls/tip_wnd.h"

namespace tollaven {

namespace {

// The lists' tip: the tip window in the lists' font, a window of its own that goes with its
// owner or with this, whichever goes first.
class CListTip : public ITipWindow {
public:
    explicit CListTip(QWidget& owner) : m_tip(new CTipWnd(&owner)) { m_tip->SetFont(10, "Arial"); }
    ~CListTip() override { delete m_tip.data(); }
    CListTip(const CListTip&) = delete;
    CListTip& operator=(const CListTip&) = delete;

    void ShowTip(const QString& text, QPoint screenPoint) override {
        if (m_tip != nullptr)
            m_tip->ShowTip(text, screenPoint.x(), screenPoint.y());
    }
    void HideTip() override {
        if (m_tip != nullptr)
            m_tip->HideTip();
    }
    bool IsTipVisible() const override { return m_tip != nullptr && m_tip->isVisible(); }

private:
    QPointer<CTipWnd> m_tip;
};

TipWindowFactory& Factory() {
    static TipWindowFactory factory = DefaultTipWindowFactory();
    return factory;
}

} // namespace

TipWindowFactory DefaultTipWindowFactory() {
    return [](QWidget& owner) -> std::unique_ptr<ITipWindow> {
        return std::make_unique<CListTip>(owner);
    };
}

void SetTipWindowFactory(TipWindowFactory factory) {
    Factory() = std::move(factory);
}

std::unique_ptr<ITipWindow> MakeTipWindow(QWidget& owner) {
    return Factory() ? Factory()(owner) : nullptr;
}

} // namespace tollaven
