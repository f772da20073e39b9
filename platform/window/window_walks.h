#pragma once
// Walks over windows and tree controls, and the first or last control a dialog's Tab key
// reaches. User-interface thread only.

#include <QModelIndex>

class QTreeView;
class QWidget;

namespace tollaven {

// The window's first child window; null when it has none.
QWidget* GetFirstChildWindow(QWidget* window);

// The item after `item` in a depth-first walk of the tree's items: the first top-level item
// for an invalid index; else its first child, else its next sibling, else the next sibling of
// its nearest ancestor that has one; an invalid index at the end.
QModelIndex GetNextTreeItemDepthFirst(const QTreeView& tree, const QModelIndex& item);
// The same walk without going into the item's children.
QModelIndex GetNextTreeItemAfterSubtree(const QTreeView& tree, const QModelIndex& item);
// Expands the item's ancestors and scrolls to the item and then to each ancestor in turn, so
// that the whole path from the top is in view as far as it fits.
bool EnsureTreePathVisible(QTreeView& tree, const QModelIndex& item);

// Gives the focus to the dialog's first control in Tab order (the last with `last`); false,
// and nothing changes, when that control is hidden or disabled.
bool FocusDialogTabItem(QWidget* dialog, bool last);

} // namespace tollaven
