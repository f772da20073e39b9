#pragma once
// A caption of the main view's panes whose text changes (the content pane's shows the item's
// address) and which is marked while its pane holds the focus.

#include <string>

#include "ui/controls/pane_layout.h"

namespace tollaven {

class CViewTitleItem : public CLayoutItem {
public:
    explicit CViewTitleItem(std::string text) : m_text(std::move(text)) {}
    void Paint(ILayoutPainter& painter, const SLayoutRect& rect, bool verticalNode) override {
        painter.PaintCaption(rect, m_text, verticalNode);
    }
    const std::string& GetText() const { return m_text; }
    void SetText(std::string text) { m_text = std::move(text); }
    bool IsHighlighted() const { return m_highlighted; }
    void SetHighlighted(bool on) { m_highlighted = on; }

private:
    std::string m_text;
    bool m_highlighted = false;
};

} // namespace tollaven
