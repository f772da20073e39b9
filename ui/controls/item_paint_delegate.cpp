/*
 * Offers each cell to the control's painter first and hands it to Qt's own drawing only when the
 * painter declines. For hit tests, ItemParts rebuilds the style options outside a paint event and
 * asks the view's style for the picture and label rectangles. Neither path keeps state between
 * calls.
 */
#include "ui/controls/item_paint_delegate.h"

#include <QAbstractItemView>
#include <QListView>
#include <QPainter>

namespace tollaven {

CItemPaintDelegate::CItemPaintDelegate(IItemPainter& painter, QObject* parent)
    : QStyledItemDelegate(parent), m_painter(painter) {}

void CItemPaintDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option,
                               const QModelIndex& index) const {
    const SItemPaint item{index, index.row(), index.column(), option.rect, option.state};
    painter->save();
    const bool painted = m_painter.PaintItem(*painter, item);
    // Restored before the fallback, so a pen, font or transform the hook changed cannot leak into
    // Qt's drawing.
    painter->restore();
    if (!painted) {
        QStyledItemDelegate::paint(painter, option, index);
    }
}

SItemParts CItemPaintDelegate::ItemParts(const QAbstractItemView& view,
                                         const QModelIndex& index) const {
    SItemParts parts;
    parts.bounds = view.visualRect(index);
    if (!index.isValid() || parts.bounds.isEmpty()) {
        return parts;
    }
    QStyleOptionViewItem option;
    option.initFrom(&view);
    option.rect = parts.bounds;
    option.decorationSize = view.iconSize().isValid() ? view.iconSize() : QSize(16, 16);
    const auto* list = qobject_cast<const QListView*>(&view);
    if (list != nullptr && list->viewMode() == QListView::IconMode) {
        option.decorationPosition = QStyleOptionViewItem::Top;
        option.displayAlignment = Qt::AlignHCenter | Qt::AlignBottom;
    }
    // Sets the text, icon and feature flags from the model; without it both flag tests below fail
    // and the icon and label stay empty.
    initStyleOption(&option, index);
    const QStyle* style = view.style();
    if (option.features.testFlag(QStyleOptionViewItem::HasDecoration)) {
        parts.icon = style->subElementRect(QStyle::SE_ItemViewItemDecoration, &option, &view);
    }
    if (option.features.testFlag(QStyleOptionViewItem::HasDisplay)) {
        parts.label = style->subElementRect(QStyle::SE_ItemViewItemText, &option, &view);
    }
    return parts;
}

} // namespace tollaven
