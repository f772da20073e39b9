#pragma once
// The one item delegate of an owner-data list or tree: every cell goes first to the control's
// draw hook, which may paint it itself, and only then to Qt's own drawing. It also names the
// parts of an item (picture and label) that hit tests report, from the same geometry that Qt
// paints with.

#include <QRect>
#include <QStyle>
#include <QStyledItemDelegate>

class QAbstractItemView;

namespace tollaven {

// One cell to paint: item is the row (in the tree: the row under its parent), subItem the
// column; rect the cell in viewport coordinates.
struct SItemPaint {
    QModelIndex index;
    int item = -1;
    int subItem = 0;
    QRect rect;
    QStyle::State state;

    bool IsSelected() const { return state.testFlag(QStyle::State_Selected); }
    bool HasFocus() const { return state.testFlag(QStyle::State_HasFocus); }
    bool IsHot() const { return state.testFlag(QStyle::State_MouseOver); }
};

class IItemPainter {
public:
    virtual ~IItemPainter() = default;
    // True when the cell was painted (Qt draws nothing more); the painter is saved around it.
    virtual bool PaintItem(QPainter& painter, const SItemPaint& item) = 0;
};

// Where an item's picture and label are, in viewport coordinates (empty when it has none).
struct SItemParts {
    QRect bounds;
    QRect icon;
    QRect label;
};

class CItemPaintDelegate final : public QStyledItemDelegate {
public:
    CItemPaintDelegate(IItemPainter& painter, QObject* parent);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;

    // The parts of the item as the view paints it.
    SItemParts ItemParts(const QAbstractItemView& view, const QModelIndex& index) const;

private:
    IItemPainter& m_painter;
};

} // namespace tollaven
