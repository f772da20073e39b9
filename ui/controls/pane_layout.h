#pragma once
// The arrangement of the main view's panes, without widgets: a tree of layout items whose split
// nodes stack their cells top to bottom or left to right, each cell a share of the free space or
// a fixed number of pixels. Leaves are child windows, captions and draggable bars. The splitter
// window (pane_splitter_wnd.h) moves its children and paints bars and captions through the hooks
// here, so that the geometry, hit tests, drags and the layout text are tested as plain tables.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tollaven {

struct SLayoutRect {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;

    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
    bool operator==(const SLayoutRect&) const = default;
};

// What the items draw with; the splitter window paints with its palette.
class ILayoutPainter {
public:
    virtual void PaintBar(const SLayoutRect& rect, bool verticalNode) = 0;
    // `framed`: inside a vertical node, where a caption has its edge and its text.
    virtual void PaintCaption(const SLayoutRect& rect, const std::string& text, bool framed) = 0;

protected:
    ~ILayoutPainter() = default;
};

class CSplitNode;

class CLayoutItem {
public:
    virtual ~CLayoutItem() = default;

    virtual void Layout(const SLayoutRect&) {}
    // The split node whose cell holds the point and whose cell is to be dragged, with the cell's
    // index; null (and -1) when the point is over nothing that drags.
    virtual CSplitNode* HitTest(int x, int y, CSplitNode* parent, int& index);
    virtual CSplitNode* AsSplitNode() { return nullptr; }
    virtual void Paint(ILayoutPainter&, const SLayoutRect&, bool /*verticalNode*/) {}
    // Appends the item's proportions to the text.
    virtual void SaveLayout(std::string&) const {}
    // Consumes the item's proportions from the front of the text.
    virtual void LoadLayout(std::string_view&) {}
};

struct CLayoutCell {
    std::unique_ptr<CLayoutItem> item;
    // A percentage when relative, else pixels.
    double size = 0;
    bool relative = false;
    bool visible = true;
    SLayoutRect rect;
};

class CSplitNode : public CLayoutItem {
public:
    explicit CSplitNode(bool vertical) : m_vertical(vertical) {}

    // A null item adds nothing. A size above 0 is a share in percent (at most 100); 0 or below
    // a fixed cell of minus that many pixels.
    void AddCell(std::unique_ptr<CLayoutItem> item, double size);
    // Stores the rectangle and lays the cells out.
    void SetRect(const SLayoutRect& rect);

    void Layout(const SLayoutRect& rect) override;
    CSplitNode* HitTest(int x, int y, CSplitNode* parent, int& index) override;
    CSplitNode* AsSplitNode() override { return this; }
    void Paint(ILayoutPainter& painter, const SLayoutRect& rect, bool verticalNode) override;
    void SaveLayout(std::string& text) const override;
    void LoadLayout(std::string_view& text) override;

    // The cell's item as a split node, else null.
    CSplitNode* GetChildNode(int index);

    // Dragging the bar in cell `index`: false (and no drag) when the bar is the first or last
    // cell, the node is under 2 pixels long, or it has no shared-size cell on either side.
    bool StartDrag(int index, int x, int y);
    // False when no drag runs.
    bool MoveDrag(int x, int y);
    void EndDrag() { m_dragBar = -1; }
    bool IsDragging() const { return m_dragBar >= 0; }

    bool IsVertical() const { return m_vertical; }
    const SLayoutRect& GetRect() const { return m_rect; }
    int GetCellCount() const { return static_cast<int>(m_cells.size()); }
    const CLayoutCell& GetCell(int index) const { return m_cells[index]; }
    // Hides or shows a cell; the caller lays out again.
    void SetCellVisible(int index, bool visible) { m_cells[index].visible = visible; }
    void SetCellSize(int index, double size) { m_cells[index].size = size; }

private:
    int Extent() const { return m_vertical ? m_rect.Height() : m_rect.Width(); }
    int CellLength(const CLayoutCell& cell) const {
        return m_vertical ? cell.rect.Height() : cell.rect.Width();
    }
    double FixedTotal() const;
    void NormaliseShares();
    // Moves the far edge of cell `index` (and every later cell) by `delta` pixels along the axis.
    void ShiftFrom(size_t index, int delta);
    int FindSharedCell(int from, int step) const;

    std::vector<CLayoutCell> m_cells;
    bool m_vertical;
    SLayoutRect m_rect;
    int m_dragBar = -1;
    int m_dragX = 0;
    int m_dragY = 0;
    double m_dragBefore = 0;
    double m_dragAfter = 0;
    int m_dragCellBefore = -1;
    int m_dragCellAfter = -1;
};

class CBarItem : public CLayoutItem {
public:
    CSplitNode* HitTest(int x, int y, CSplitNode* parent, int& index) override;
    // Nothing under 2 pixels wide or high.
    void Paint(ILayoutPainter& painter, const SLayoutRect& rect, bool verticalNode) override;
};

class CCaptionItem : public CLayoutItem {
public:
    explicit CCaptionItem(std::string text) : m_text(std::move(text)) {}
    void Paint(ILayoutPainter& painter, const SLayoutRect& rect, bool verticalNode) override {
        painter.PaintCaption(rect, m_text, verticalNode);
    }
    const std::string& GetText() const { return m_text; }

private:
    std::string m_text;
};

using CLayoutItemPtr = std::unique_ptr<CLayoutItem>;
// An (item, size) pair of the factories; the size as AddCell takes it.
struct SLayoutPart {
    CLayoutItemPtr item;
    double size;
};

std::unique_ptr<CSplitNode> MakeVSplit2(SLayoutPart a, SLayoutPart b);
std::unique_ptr<CSplitNode> MakeVSplit4(SLayoutPart a, SLayoutPart b, SLayoutPart c, SLayoutPart d);
std::unique_ptr<CSplitNode> MakeVSplit5(SLayoutPart a, SLayoutPart b, SLayoutPart c, SLayoutPart d,
                                        SLayoutPart e);
std::unique_ptr<CSplitNode> MakeHSplit3(SLayoutPart a, SLayoutPart b, SLayoutPart c);
CLayoutItemPtr MakeBarItem();
CLayoutItemPtr MakeCaptionItem(std::string text);

} // namespace tollaven
