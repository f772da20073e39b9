// How the queue list draws its rows: the row's colours by selection and focus, the state
// picture before the name, a progress bar with its percentage, and every other cell as the
// owner-data list's cell text.

#include <QAbstractItemView>
#include <QPainter>
#include <algorithm>

#include "core/text/text_format.h"
#include "imaging/sys_color_pair.h"
#include "net/transfer/transfer_task.h"
#include "ui/queue/queue_list_ctrl.h"

namespace tollaven {
namespace {

// Room around the state picture in the name column.
constexpr int kIconMargin = 2;
// The progress bar sits this far inside its cell.
constexpr int kBarInset = 2;

// The desktop colour of an index, from the table the list's background comes from too, so that
// text and background always belong together.
QColor SysColor(int index) {
    return QColorFromColorRef(GetSysColor(index));
}

QRect IconRect(const QRect& cell) {
    return {cell.left() + kIconMargin, cell.top() + (cell.height() - kQueueStateIconSize) / 2,
            kQueueStateIconSize, kQueueStateIconSize};
}

} // namespace

bool CQueueListCtrl::OnCustomDrawItem(QPainter& painter, const SItemPaint& item) {
    CTransferTask* task = GetRowTask(item.item);
    if (GetView() != kListViewReport || task == nullptr || !Columns().IsValid(item.subItem)) {
        return false;
    }
    // A row on screen whose task is not held came into view since the last refresh.
    if (item.subItem == 0 && !IsHeld(task) && !m_refresh.IsPending()) {
        ScheduleRefresh();
    }
    const bool focused = ActiveView()->hasFocus();
    QColor rowBack = GetBackground().Color();
    QColor rowText = SysColor(kSysColorWindowText);
    if (item.IsSelected()) {
        rowBack = SysColor(focused ? kSysColorHighlight : kSysColorButtonFace);
        rowText = SysColor(focused ? kSysColorHighlightText : kSysColorButtonText);
    }
    // Without whole-row selection only the name shows that the row is selected.
    const bool fullRow = (GetExtendedStyle() & kListFullRowSelect) != 0;
    const QColor cellBack = fullRow ? rowBack : GetBackground().Color();
    const QColor cellText = fullRow ? rowText : SysColor(kSysColorWindowText);
    const CListColumn& column = Columns().Column(item.subItem);
    if (item.subItem == 0) {
        CTaskStatus status;
        task->GetStatus(status);
        PaintName(painter, item, status, rowBack, cellBack, rowText);
        return true;
    }
    if (column.m_id == kQueueColumnProgress) {
        CTaskStatus status;
        task->GetStatus(status);
        PaintProgress(painter, item, status, cellBack, cellText);
        return true;
    }
    painter.fillRect(item.rect, cellBack);
    DrawCellText(painter, item.item, item.subItem, item.rect, column.m_format, cellText,
                 fullRow ? std::optional<QColor>(rowBack) : std::nullopt);
    return true;
}

void CQueueListCtrl::PaintName(QPainter& painter, const SItemPaint& item, const CTaskStatus& status,
                               const QColor& rowBack, const QColor& cellBack, const QColor& text) {
    painter.fillRect(item.rect, cellBack);
    const QRect icon = IconRect(item.rect);
    painter.fillRect(icon, rowBack);
    QRect label = item.rect;
    label.setLeft(icon.right() + 1 + kIconMargin);
    DrawCellText(painter, item.item, item.subItem, label, Columns().Column(item.subItem).m_format,
                 text, rowBack);
    const int index = GetQueueStateText(status, nullptr);
    if (index >= 0 && (index + 1) * kQueueStateIconSize <= m_stateIcons.width()) {
        painter.drawPixmap(
            icon, m_stateIcons,
            QRect(index * kQueueStateIconSize, 0, kQueueStateIconSize, kQueueStateIconSize));
    }
}

void CQueueListCtrl::PaintProgress(QPainter& painter, const SItemPaint& item,
                                   const CTaskStatus& status, const QColor& back,
                                   const QColor& text) {
    painter.fillRect(item.rect, back);
    const QRect frame = item.rect.adjusted(kBarInset, kBarInset, -kBarInset - 1, -kBarInset - 1);
    const double percent = GetPercentDone(status.localBytes, status.remoteBytes);
    if (frame.width() > 0 && frame.height() > 0) {
        const QColor highlight = SysColor(kSysColorHighlight);
        // A bar on a selected row would vanish in the selection's own colour.
        const QColor bar = back == highlight ? highlight.darker(140) : highlight.lighter(150);
        if (percent > 0) {
            QRect done = frame;
            done.setWidth(
                std::max(1, static_cast<int>(frame.width() * std::min(percent, 100.0) / 100.0)));
            painter.fillRect(done, bar);
        }
        painter.setPen(SysColor(kSysColorButtonShadow));
        painter.drawRect(frame);
    }
    painter.setPen(text);
    painter.drawText(item.rect, Qt::AlignCenter | Qt::TextSingleLine,
                     QString::fromStdString(GetQueueCellText({status, {}}, kQueueColumnProgress)));
}

} // namespace tollaven
