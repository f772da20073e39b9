#pragma once
// The owner-data tree that the link tree derives from: a QTreeView over a lazy model whose
// items are the derived tree's keys. Texts, pictures and whether an item has children are asked
// of the derived tree each time they are shown; children are listed when their parent opens.
// The background is a colour setting (a green of its own by default), cells go to a draw hook
// first, and focus changes are posted to the notify window as message 2733. User-interface
// thread only.

#include <QPixmap>
#include <QTreeView>
#include <vector>

#include "platform/window/window.h"
#include "ui/controls/control_background.h"
#include "ui/controls/focus_notice.h"
#include "ui/controls/item_paint_delegate.h"
#include "ui/controls/virtual_tree_model.h"

namespace tollaven {

// The tree's background until the owner sets one: red 100, green 200, blue 0.
inline constexpr uint32_t kTreeBackgroundColor = 0x0000C864;

class CVirtualTreeCtrl : public CWindow<QTreeView>,
                         private IVirtualTreeSource,
                         private IItemPainter {
public:
    explicit CVirtualTreeCtrl(QWidget* parent = nullptr);
    ~CVirtualTreeCtrl() override;

    // Lists the top level; the derived tree calls it once it can answer.
    void Create(int id);
    // Every level listed anew, the top one at once.
    void ResetItems() { m_model->ResetItems(); }
    // The item's children listed again; false when the item is not shown.
    bool RelistChildren(TreeItemKey item) { return m_model->RelistChildren(item); }
    // Texts and pictures are asked again as items are painted.
    void RedrawItems() { viewport()->update(); }

    TreeItemKey ItemOf(const QModelIndex& index) const { return m_model->KeyOf(index); }
    QModelIndex IndexOf(TreeItemKey item) const { return m_model->IndexOf(item); }

    void SetNotifyWindow(WindowHandle window) { m_notifyWindow = window; }
    void SetBackground(const CSysColorPair& colors, int32_t blendWeight);
    const CControlBackground& GetBackground() const { return m_background; }
    void SetImages(std::vector<QPixmap> images);

protected:
    // The hooks of the derived tree, with what they do here.
    // The visible part of the tree moved.
    virtual void OnViewScrolled() {}
    // True when the hook painted the cell itself.
    virtual bool OnCustomDrawItem(QPainter& painter, const SItemPaint& item);
    // Fills in what the request asks; here nothing (no text, no picture, no children).
    virtual void OnGetDispInfo(STreeItemRequest& request);
    // The children of an item, in order; here none.
    virtual std::vector<TreeItemKey> GetChildItems(TreeItemKey parent);

    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    void AnswerItem(STreeItemRequest& request) override { OnGetDispInfo(request); }
    std::vector<TreeItemKey> ListChildren(TreeItemKey parent) override {
        return GetChildItems(parent);
    }
    QVariant GetImage(int image) const override;
    bool PaintItem(QPainter& painter, const SItemPaint& item) override {
        return OnCustomDrawItem(painter, item);
    }

    CVirtualTreeModel* m_model;
    CItemPaintDelegate* m_delegate;
    CControlBackground m_background{{{-1, kTreeBackgroundColor}, {-1, 0}}, -1};
    WindowHandle m_notifyWindow = kNoWindow;
    std::vector<QPixmap> m_images;
};

} // namespace tollaven
