/*
 * Ties a tree view to a lazy model and a painting delegate that are both given this object to call
 * back. Their questions end in virtual hooks for the derived tree; the versions here answer with
 * nothing, so without overrides the tree is empty.
 */
#include "ui/controls/virtual_tree_ctrl.h"

#include <QFocusEvent>
#include <QScrollBar>

#include "platform/window/control_id.h"

namespace tollaven {

CVirtualTreeCtrl::CVirtualTreeCtrl(QWidget* parent)
    : CWindow<QTreeView>(parent), m_model(new CVirtualTreeModel(*this, this)),
      m_delegate(new CItemPaintDelegate(*this, this)) {
    setModel(m_model);
    setItemDelegate(m_delegate);
    setHeaderHidden(true);
    // The view measures one row and uses that height for the others, so rows must not differ in
    // height.
    setUniformRowHeights(true);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    m_background.ApplyTo(*this);
    for (QScrollBar* bar : {verticalScrollBar(), horizontalScrollBar()}) {
        connect(bar, &QScrollBar::valueChanged, this, [this] { OnViewScrolled(); });
    }
}

CVirtualTreeCtrl::~CVirtualTreeCtrl() {
    // The derived tree's hooks are gone by now: the view must not ask the model again.
    verticalScrollBar()->disconnect(this);
    horizontalScrollBar()->disconnect(this);
    // The view lets go of the model before it is deleted. Left to Qt's parent ownership, the model
    // would outlive m_images and the source interface it refers to.
    setModel(nullptr);
    delete m_model;
}

void CVirtualTreeCtrl::Create(int id) {
    SetControlId(this, id);
    m_model->ResetItems();
}

void CVirtualTreeCtrl::SetBackground(const CSysColorPair& colors, int32_t blendWeight) {
    m_background = {colors, blendWeight};
    m_background.ApplyTo(*this);
}

void CVirtualTreeCtrl::SetImages(std::vector<QPixmap> images) {
    m_images = std::move(images);
    viewport()->update();
}

QVariant CVirtualTreeCtrl::GetImage(int image) const {
    if (image < 0 || image >= static_cast<int>(m_images.size())) {
        return {};
    }
    return m_images[image];
}

bool CVirtualTreeCtrl::OnCustomDrawItem(QPainter&, const SItemPaint&) {
    return false;
}

void CVirtualTreeCtrl::OnGetDispInfo(STreeItemRequest&) {}

std::vector<TreeItemKey> CVirtualTreeCtrl::GetChildItems(TreeItemKey) {
    return {};
}

void CVirtualTreeCtrl::focusInEvent(QFocusEvent* event) {
    // The view handles the event first, so its own focus work is done when the notice is posted.
    CWindow<QTreeView>::focusInEvent(event);
    PostFocusNotice(m_notifyWindow, GetHandle(), *event);
}

void CVirtualTreeCtrl::focusOutEvent(QFocusEvent* event) {
    CWindow<QTreeView>::focusOutEvent(event);
    PostFocusNotice(m_notifyWindow, GetHandle(), *event);
}

} // namespace tollaven
