#pragma once
// The child window that arranges the main view's panes: a layout tree (pane_layout.h) under a
// left-to-right root node. Child windows are moved into their cells, bars and captions are
// painted with the palette, and a bar between two shared-size cells drags the boundary between
// them. The proportions go to and come from a short text that the owner keeps as a setting.
// User-interface thread only.

#include <QPointer>
#include <QWidget>
#include <memory>
#include <string>
#include <string_view>

#include "platform/window/window.h"
#include "ui/controls/pane_layout.h"

namespace tollaven {

// A leaf that moves a child window (not owned) into its cell.
class CWindowItem : public CLayoutItem {
public:
    explicit CWindowItem(QWidget* window) : m_window(window) {}
    void Layout(const SLayoutRect& rect) override;

private:
    QPointer<QWidget> m_window;
};

CLayoutItemPtr MakeWindowItem(QWidget* window);

class CPaneSplitterWnd : public CWindow<QWidget> {
public:
    explicit CPaneSplitterWnd(QWidget* parent = nullptr);

    // Adds a cell to the root: a share in percent above 0, else minus a fixed size in pixels.
    void AddPane(CLayoutItemPtr item, double size) { m_root.AddCell(std::move(item), size); }
    void SaveLayout(std::string& text) const { m_root.SaveLayout(text); }
    // The caller lays out afterwards (RecalcLayout).
    void LoadLayout(std::string_view text) { m_root.LoadLayout(text); }
    // Lays the tree out over the client area and repaints.
    void RecalcLayout();
    // Paints at once.
    void Redraw() { repaint(); }
    CSplitNode& GetRoot() { return m_root; }
    // The font of the captions, made on the first paint.
    const QFont& GetCaptionFont();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    SLayoutRect ClientRect() const { return {0, 0, width(), height()}; }
    // The node over whose bar the point is, or null; `index` the bar's cell.
    CSplitNode* HitBar(const QPoint& point, int& index);
    void ShowSizeCursor(const CSplitNode& node);

    CSplitNode m_root{false};
    CSplitNode* m_dragNode = nullptr;
    std::unique_ptr<QFont> m_captionFont;
};

} // namespace tollaven
