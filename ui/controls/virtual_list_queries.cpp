// What the owner-data list answers about its items on screen: the visible range, hit tests,
// the focused item, and the selection of every item.

#include <QHeaderView>
#include <QListView>
#include <QTreeView>
#include <algorithm>

#include "ui/controls/virtual_list_ctrl.h"

namespace tollaven {

namespace {

// Where an item lies against the viewport along the direction the view scrolls in: -1 before
// it, 1 after it, 0 at least partly on it.
int CompareToViewport(const QRect& item, const QRect& viewport, bool horizontal) {
    const int start = horizontal ? item.left() : item.top();
    const int end = horizontal ? item.right() : item.bottom();
    const int viewStart = horizontal ? viewport.left() : viewport.top();
    const int viewEnd = horizontal ? viewport.right() : viewport.bottom();
    return end < viewStart ? -1 : start > viewEnd ? 1 : 0;
}

} // namespace

void CVirtualListCtrl::SelectAll() {
    ActiveView()->selectAll();
}

int CVirtualListCtrl::GetFocusedItem() const {
    const QModelIndex current = ActiveView()->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QRect CVirtualListCtrl::GetListRect() const {
    return ActiveView()->viewport()->geometry().translated(ActiveView()->pos());
}

void CVirtualListCtrl::GetVisibleRange(int& first, int& last) const {
    first = 0;
    last = -1;
    const int count = m_model->ItemCount();
    if (count == 0) {
        return;
    }
    const QAbstractItemView* view = ActiveView();
    const QRect viewport = view->viewport()->rect();
    if (m_view == kListViewReport) {
        // Rows are all as high as the first: the top row and a page of rows below it.
        const QModelIndex top = view->indexAt(viewport.topLeft());
        if (top.isValid()) {
            const int perPage = viewport.height() / std::max(1, view->visualRect(top).height());
            first = top.row();
            last = std::min(first + perPage, count - 1);
        }
        return;
    }
    const bool horizontal = m_view == kListViewList;
    // Items lie in index order along the scrolling direction, so a binary search finds one on
    // screen and its neighbours are walked to the ends of the range.
    int low = 0;
    int high = count - 1;
    int found = -1;
    while (low <= high && found < 0) {
        const int middle = low + (high - low) / 2;
        const int side =
            CompareToViewport(view->visualRect(m_model->index(middle, 0)), viewport, horizontal);
        if (side == 0) {
            found = middle;
        } else if (side < 0) {
            low = middle + 1;
        } else {
            high = middle - 1;
        }
    }
    if (found < 0) {
        return;
    }
    const auto onScreen = [&](int item) {
        return CompareToViewport(view->visualRect(m_model->index(item, 0)), viewport, horizontal) ==
               0;
    };
    first = found;
    while (first > 0 && onScreen(first - 1)) {
        --first;
    }
    last = found;
    while (last + 1 < count && onScreen(last + 1)) {
        ++last;
    }
}

int CVirtualListCtrl::HitTest(QPoint point, uint32_t& flags, int& subItem) const {
    const QAbstractItemView* view = ActiveView();
    const QPoint inViewport = view->viewport()->mapFrom(this, point);
    const QModelIndex hit = view->indexAt(inViewport);
    subItem = hit.isValid() ? hit.column() : -1;
    if (!hit.isValid()) {
        flags = kHitNowhere;
        return -1;
    }
    const SItemParts parts = m_delegate->ItemParts(*view, hit);
    flags = 0;
    if (parts.icon.contains(inViewport)) {
        flags |= kHitOnIcon;
    }
    if (parts.label.contains(inViewport)) {
        flags |= kHitOnLabel;
    }
    if (inViewport.x() >= parts.bounds.left() &&
        inViewport.x() < parts.bounds.left() + kStateIconWidth) {
        flags |= kHitOnStateIcon;
    }
    return hit.row();
}

} // namespace tollaven
