#pragma once
// What the lists need of the tip window: show a text with its top-left corner at a screen
// point, hide it. The tip window itself (a frameless tool-tip widget shown without
// activation, CTipWnd) lives with the other pop-ups; a list gets one through the factory below
// the first time it shows a tip: by default a CTipWnd, and none while the factory is empty or
// gives none (tests set one that records).

#include <QPoint>
#include <QString>
#include <functional>
#include <memory>

class QWidget;

namespace tollaven {

class ITipWindow {
public:
    virtual ~ITipWindow() = default;
    virtual void ShowTip(const QString& text, QPoint screenPoint) = 0;
    virtual void HideTip() = 0;
    virtual bool IsTipVisible() const = 0;
};

// Makes the tip window of a list ("Arial" 10, or the desktop's sans font at that size).
using TipWindowFactory = std::function<std::unique_ptr<ITipWindow>(QWidget& owner)>;
void SetTipWindowFactory(TipWindowFactory factory);
// The factory set at start: the lists' CTipWnd.
TipWindowFactory DefaultTipWindowFactory();
std::unique_ptr<ITipWindow> MakeTipWindow(QWidget& owner);

} // namespace tollaven
