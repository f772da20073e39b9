/*
 * The functions keep no state between calls: they start from the widget or index passed in and
 * read Qt's object tree, model or focus chain as it stands. GetNextTreeItemDepthFirst only handles
 * going down; siblings, climbing and the invalid start index fall to GetNextTreeItemAfterSubtree,
 * so a caller can mix the two to skip chosen branches. EnsureTreePathVisible and
 * FocusDialogTabItem change what they are given.
 */
#include "platform/window/window_walks.h"

#include <QTreeView>
#include <QWidget>

namespace tollaven {

QWidget* GetFirstChildWindow(QWidget* window) {
    if (window == nullptr) {
        return nullptr;
    }
    for (QObject* child : window->children()) {
        // Windows of their own (dialogs the window owns) are not its children.
        if (child->isWidgetType() && !static_cast<QWidget*>(child)->isWindow()) {
            return static_cast<QWidget*>(child);
        }
    }
    return nullptr;
}

QModelIndex GetNextTreeItemAfterSubtree(const QTreeView& tree, const QModelIndex& item) {
    const QAbstractItemModel* model = tree.model();
    if (model == nullptr) {
        return {};
    }
    if (!item.isValid()) {
        return model->index(0, 0, tree.rootIndex());
    }
    // If A holds B and C, and D follows A: from C at row 1, row 2 is invalid, so the loop climbs
    // to A and returns D. Stopping at rootIndex keeps the walk inside the part of the model the
    // view shows.
    for (QModelIndex at = item; at.isValid() && at != tree.rootIndex(); at = at.parent()) {
        const QModelIndex next = at.siblingAtRow(at.row() + 1);
        if (next.isValid()) {
            return next;
        }
    }
    return {};
}

QModelIndex GetNextTreeItemDepthFirst(const QTreeView& tree, const QModelIndex& item) {
    const QAbstractItemModel* model = tree.model();
    if (model != nullptr && item.isValid() && model->rowCount(item) > 0) {
        return model->index(0, 0, item);
    }
    return GetNextTreeItemAfterSubtree(tree, item);
}

bool EnsureTreePathVisible(QTreeView& tree, const QModelIndex& item) {
    for (QModelIndex parent = item.parent(); parent.isValid(); parent = parent.parent()) {
        tree.expand(parent);
    }
    for (QModelIndex at = item; at.isValid(); at = at.parent()) {
        tree.scrollTo(at, QAbstractItemView::EnsureVisible);
    }
    return true;
}

bool FocusDialogTabItem(QWidget* dialog, bool last) {
    if (dialog == nullptr) {
        return false;
    }
    QWidget* found = nullptr;
    // The focus chain is a ring through every widget of the window; Tab visits the dialog's
    // controls that take focus by Tab, in that order.
    for (QWidget* at = dialog->nextInFocusChain(); at != dialog; at = at->nextInFocusChain()) {
        if (dialog->isAncestorOf(at) && (at->focusPolicy() & Qt::TabFocus) != 0) {
            found = at;
            // Without the break, later matches overwrite found, which leaves the last one.
            if (!last) {
                break;
            }
        }
    }
    if (found == nullptr || !found->isVisible() || !found->isEnabled()) {
        return false;
    }
    found->setFocus(Qt::TabFocusReason);
    return true;
}

} // namespace tollaven
