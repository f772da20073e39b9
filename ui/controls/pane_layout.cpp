/*
 * Divides a rectangle among the cells of nested split nodes, finds the bar under a point and lets
 * a drag resize the cells around it. Layout gives fixed cells their pixels, shares out the rest
 * and recurses into the visible items. HitTest and Paint read the cell rectangles that the last
 * Layout stored, so a changed cell needs a new layout first. A drag runs from StartDrag through
 * MoveDrag, which rewrites two shares and lays out again, to EndDrag.
 */
#include "ui/controls/pane_layout.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>

namespace tollaven {
namespace {

// A length in pixels from a size in floating point: truncated, never negative.
int TruncatedLength(double length) {
    if (!(length > 0)) {
        return 0;
    }
    return length >= 1e9 ? 1000000000 : static_cast<int>(length);
}

// The parts are taken by address: an initializer list holds its elements const, and a part's
// item can only be moved.
std::unique_ptr<CSplitNode> MakeSplit(bool vertical, std::initializer_list<SLayoutPart*> parts) {
    auto node = std::make_unique<CSplitNode>(vertical);
    for (SLayoutPart* part : parts) {
        node->AddCell(std::move(part->item), part->size);
    }
    return node;
}

} // namespace

CSplitNode* CLayoutItem::HitTest(int, int, CSplitNode*, int& index) {
    index = -1;
    return nullptr;
}

// Leaves index as the calling node set it, to the bar's own cell, so that node and index together
// are what StartDrag needs.
CSplitNode* CBarItem::HitTest(int, int, CSplitNode* parent, int&) {
    return parent;
}

void CBarItem::Paint(ILayoutPainter& painter, const SLayoutRect& rect, bool verticalNode) {
    if (rect.Width() < 2 || rect.Height() < 2) {
        return;
    }
    painter.PaintBar(rect, verticalNode);
}

void CSplitNode::AddCell(std::unique_ptr<CLayoutItem> item, double size) {
    if (item == nullptr) {
        return;
    }
    CLayoutCell cell;
    cell.item = std::move(item);
    cell.relative = size > 0;
    // 250 becomes a share of 100 percent, -5 a fixed 5 pixels and 0 a fixed cell of no length.
    cell.size = cell.relative ? std::min(size, 100.0) : -size;
    m_cells.push_back(std::move(cell));
}

void CSplitNode::SetRect(const SLayoutRect& rect) {
    Layout(rect);
}

double CSplitNode::FixedTotal() const {
    double total = 0;
    for (const CLayoutCell& cell : m_cells) {
        if (cell.visible && !cell.relative && cell.size > 0) {
            total += cell.size;
        }
    }
    return total;
}

// Scales the visible shares to add up to 100: 50 and 100 become 33.3 and 66.7. When all of them
// are zero they are split evenly. Hidden cells keep their stored share and stay out of the sum.
void CSplitNode::NormaliseShares() {
    double sum = 0;
    int count = 0;
    for (CLayoutCell& cell : m_cells) {
        if (cell.visible && cell.relative) {
            // NaN from nowhere but a hostile text is treated as nothing, as a negative share.
            if (!(cell.size > 0)) {
                cell.size = 0;
            }
            sum += cell.size;
            ++count;
        }
    }
    for (CLayoutCell& cell : m_cells) {
        if (cell.visible && cell.relative) {
            // Rounding may carry a lone share a hair past 100.
            cell.size = std::min(sum > 0 ? cell.size * 100 / sum : 100.0 / count, 100.0);
        }
    }
}

void CSplitNode::ShiftFrom(size_t index, int delta) {
    for (size_t i = index; i < m_cells.size(); ++i) {
        SLayoutRect& rect = m_cells[i].rect;
        int& nearEdge = m_vertical ? rect.top : rect.left;
        int& farEdge = m_vertical ? rect.bottom : rect.right;
        // The first cell's near edge stays put, so it alone changes length while the later cells
        // slide along without a gap.
        if (i != index) {
            nearEdge += delta;
        }
        farEdge += delta;
    }
}

void CSplitNode::Layout(const SLayoutRect& rect) {
    m_rect = rect;
    const int extent = Extent();
    // The new rectangle is stored by now, but the cells keep their earlier rectangles and shares.
    if (extent < 2) {
        return;
    }
    NormaliseShares();
    const double free = std::max(extent - FixedTotal(), 0.0);
    int position = m_vertical ? rect.top : rect.left;
    int total = 0;
    int lastShared = -1;
    for (size_t i = 0; i < m_cells.size(); ++i) {
        CLayoutCell& cell = m_cells[i];
        int length = 0;
        if (cell.visible) {
            length = TruncatedLength(cell.relative ? free * cell.size * 0.01 : cell.size);
            if (cell.relative) {
                lastShared = static_cast<int>(i);
            }
        }
        cell.rect = m_vertical ? SLayoutRect{rect.left, position, rect.right, position + length}
                               : SLayoutRect{position, rect.top, position + length, rect.bottom};
        position += length;
        total += length;
    }
    // Truncation leaves pixels over: 200 pixels with a 5 pixel bar between two 50 percent cells
    // give 97 + 5 + 97 = 199, so the last shared cell takes the one left.
    const int remainder = extent - total;
    // The cell cannot shrink below zero: with 120 fixed pixels in a node of 100, the shares get
    // nothing and the cells run past the rectangle.
    if (lastShared >= 0 && remainder != 0) {
        ShiftFrom(lastShared,
                  std::max(remainder, -CellLength(m_cells[static_cast<size_t>(lastShared)])));
    }
    for (CLayoutCell& cell : m_cells) {
        if (cell.visible) {
            cell.item->Layout(cell.rect);
        }
    }
}

CSplitNode* CSplitNode::HitTest(int x, int y, CSplitNode*, int& index) {
    for (size_t i = 0; i < m_cells.size(); ++i) {
        CLayoutCell& cell = m_cells[i];
        if (cell.visible && cell.rect.Contains(x, y)) {
            // Set before the call because a bar returns this node without touching index; a nested
            // node or another leaf overwrites it.
            index = static_cast<int>(i);
            return cell.item->HitTest(x, y, this, index);
        }
    }
    index = -1;
    return nullptr;
}

void CSplitNode::Paint(ILayoutPainter& painter, const SLayoutRect&, bool) {
    for (CLayoutCell& cell : m_cells) {
        if (cell.visible) {
            cell.item->Paint(painter, cell.rect, m_vertical);
        }
    }
}

CSplitNode* CSplitNode::GetChildNode(int index) {
    if (index < 0 || index >= GetCellCount()) {
        return nullptr;
    }
    return m_cells[static_cast<size_t>(index)].item->AsSplitNode();
}

int CSplitNode::FindSharedCell(int from, int step) const {
    for (int i = from; i >= 0 && i < GetCellCount(); i += step) {
        const CLayoutCell& cell = m_cells[static_cast<size_t>(i)];
        if (cell.visible && cell.relative) {
            return i;
        }
    }
    return -1;
}

bool CSplitNode::StartDrag(int index, int x, int y) {
    // Cleared first, so a refused start also ends a drag that was running.
    m_dragBar = -1;
    if (index <= 0 || index >= GetCellCount() - 1 || Extent() < 2) {
        return false;
    }
    // Fixed and hidden cells beside the bar are passed over; the nearest shared cell on each side
    // is the one resized.
    const int before = FindSharedCell(index - 1, -1);
    const int after = FindSharedCell(index + 1, 1);
    if (before < 0 || after < 0) {
        return false;
    }
    m_dragBar = index;
    m_dragX = x;
    m_dragY = y;
    m_dragCellBefore = before;
    m_dragCellAfter = after;
    m_dragBefore = CellLength(m_cells[static_cast<size_t>(before)]);
    m_dragAfter = CellLength(m_cells[static_cast<size_t>(after)]);
    return true;
}

bool CSplitNode::MoveDrag(int x, int y) {
    if (m_dragBar < 0) {
        return false;
    }
    const double delta = m_vertical ? y - m_dragY : x - m_dragX;
    // Measured from the lengths at the start of the drag, not from the last move, so rounding does
    // not build up and a pointer that overshot can come back.
    double before = m_dragBefore + delta;
    double after = m_dragAfter - delta;
    // The pair's total is kept: from 60 and 40, a move of 70 gives 100 and 0.
    if (before < 0) {
        before = 0;
        after = m_dragBefore + m_dragAfter;
    } else if (after < 0) {
        after = 0;
        before = m_dragBefore + m_dragAfter;
    }
    const double free = std::max(Extent() - FixedTotal(), 0.0);
    // Turns pixels back into shares, 50 of 200 free pixels being 25 percent. With no free space
    // the shares stay as they were, which also avoids dividing by zero.
    if (free > 0) {
        m_cells[static_cast<size_t>(m_dragCellBefore)].size = before * 100 / free;
        m_cells[static_cast<size_t>(m_dragCellAfter)].size = after * 100 / free;
    }
    Layout(m_rect);
    return true;
}

// The factories take their parts by value, so the items pass to the new node. A null item yields
// no cell, which moves the later cells to lower indices.
std::unique_ptr<CSplitNode> MakeVSplit2(SLayoutPart a, SLayoutPart b) {
    return MakeSplit(true, {&a, &b});
}

std::unique_ptr<CSplitNode> MakeVSplit4(SLayoutPart a, SLayoutPart b, SLayoutPart c,
                                        SLayoutPart d) {
    return MakeSplit(true, {&a, &b, &c, &d});
}

std::unique_ptr<CSplitNode> MakeVSplit5(SLayoutPart a, SLayoutPart b, SLayoutPart c, SLayoutPart d,
                                        SLayoutPart e) {
    return MakeSplit(true, {&a, &b, &c, &d, &e});
}

std::unique_ptr<CSplitNode> MakeHSplit3(SLayoutPart a, SLayoutPart b, SLayoutPart c) {
    return MakeSplit(false, {&a, &b, &c});
}

CLayoutItemPtr MakeBarItem() {
    return std::make_unique<CBarItem>();
}

CLayoutItemPtr MakeCaptionItem(std::string text) {
    return std::make_unique<CCaptionItem>(std::move(text));
}

} // namespace tollaven
