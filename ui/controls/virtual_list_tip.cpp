// The owner-data list's hover tip: a pause of the mouse over an item shows the derived list's
// tip text for it; any move, key, scroll or wheel hides it first.

#include <QAbstractItemView>
#include <QCursor>
#include <QGuiApplication>

#include "ui/controls/virtual_list_ctrl.h"

namespace tollaven {

void CVirtualListCtrl::SetTipsEnabled(bool on) {
    m_tipsEnabled = on;
    if (!on) {
        HideTip();
    }
}

void CVirtualListCtrl::HideTip() {
    m_hover.Cancel();
    ShowTip(0, 0, -1);
}

void CVirtualListCtrl::OnMouseMove(QPoint position) {
    // Qt repeats a move for a widget that scrolled under a still mouse; only a real move
    // restarts the wait.
    if (position == m_lastMouse) {
        return;
    }
    m_lastMouse = position;
    ShowTip(0, 0, -1);
    UpdateTip(kHoverTipDelayMs);
}

void CVirtualListCtrl::UpdateTip(int delayMs) {
    // A list without tips keeps no timer going.
    if (!m_tipsEnabled) {
        HideTip();
        return;
    }
    if (delayMs > 0) {
        m_hover.Post(delayMs, GetHandle(), kHoverTipMessage, 0, 0, true);
        return;
    }
    m_hover.Cancel();
    const QAbstractItemView* view = ActiveView();
    if (view->hasFocus() && isVisible() && window()->isActiveWindow() &&
        QGuiApplication::mouseButtons() == Qt::NoButton) {
        const QPoint cursor = QCursor::pos();
        uint32_t flags = 0;
        int subItem = 0;
        ShowTip(cursor.x(), cursor.y(), HitTest(mapFromGlobal(cursor), flags, subItem));
    } else {
        ShowTip(0, 0, -1);
    }
    m_hover.Post(kHoverTipStepMs, GetHandle(), kHoverTipMessage, 0, 0, true);
}

void CVirtualListCtrl::ShowTip(int x, int y, int item) {
    if (!m_tipsEnabled || item < 0) {
        m_tipItem = -1;
        if (m_tip != nullptr) {
            m_tip->HideTip();
        }
        return;
    }
    if (item == m_tipItem) {
        return;
    }
    if (m_tip == nullptr && (m_tip = MakeTipWindow(*this)) == nullptr) {
        return;
    }
    m_tipItem = item;
    const std::string text = GetTipText(item);
    if (text.empty()) {
        m_tip->HideTip();
        return;
    }
    QPoint at(x + 16, y + 16);
    if (x == -1) {
        const QAbstractItemView* view = ActiveView();
        const QRect bounds = view->visualRect(view->model()->index(item, 0));
        at = view->viewport()->mapToGlobal(bounds.bottomRight());
    }
    m_tip->ShowTip(QString::fromStdString(text), at);
}

LResult CVirtualListCtrl::OnMessage(uint32_t message, WParam wParam, LParam lParam) {
    if (message == kHoverTipMessage) {
        UpdateTip(0);
        return 0;
    }
    return CWindowCore::OnMessage(message, wParam, lParam);
}

} // namespace tollaven
