// The link list's painting: every row is looked up in the project as it comes on screen and
// drawn by mode, with the status colours, selection colours, icons, the progress bar of the
// Progress column and the focus rectangle once the keyboard is in use. Texts from servers and
// pages are drawn as plain text.

#include <QAbstractItemView>
#include <QPainter>
#include <QStyleOptionFocusRect>

#include "imaging/sys_color_pair.h"
#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "platform/kernel/format.h"
#include "platform/shell/system_image_list.h"
#include "platform/window/drawing.h"
#include "platform/window/system_colors.h"
#include "ui/links/item_load_request.h"
#include "ui/links/link_list_ctrl.h"
#include "ui/links/link_status_color.h"

namespace tollaven {

namespace {

// Compared with a column's id, not with its index, so the bar stays with its column wherever that
// stands.
constexpr int kProgressColumn = 11;

} // namespace

QColor CLinkListCtrl::RowBackground(const CLinkItem& item, bool selected) const {
    const QAbstractItemView* view = ActiveView();
    // The icon and list modes paint their own selection behind the name, so only the other modes
    // take a selection colour here. It goes before the status colour, and it turns from Highlight
    // to Button when the view loses the focus.
    if (selected && m_mode != kLinkListLargeIcons && m_mode != kLinkListSmallIcons &&
        m_mode != kLinkListList)
        return view->palette().color(view->hasFocus() ? QPalette::Highlight : QPalette::Button);
    const uint32_t status = m_statusColors ? GetLinkStatusColor(item) : kNoStatusColor;
    if (status != kNoStatusColor)
        return QColorFromColorRef(status);
    return view->palette().color(QPalette::Base);
}

bool CLinkListCtrl::OnCustomDrawItem(QPainter& painter, const SItemPaint& paint) {
    // GetLinkItem hands over a reference, given back after the switch. A new case has to leave by
    // break, not by return, or the node's count stays one too high.
    CLinkItem* item = GetLinkItem(paint.item);
    if (item == nullptr)
        return true; // the node left the project: the next refill takes its row away
    switch (m_mode) {
    case kLinkListDetails:
    case kLinkListThumbDetails:
        PaintReportCell(painter, paint, *item);
        break;
    case kLinkListThumbnails: {
        const QRect& rect = paint.rect;
        const int width = m_thumbSize.width + 2 * m_thumbSize.borderWidth;
        const int height = m_thumbSize.height + 2 * m_thumbSize.borderHeight;
        // The box, borders on both sides included, is centred across the cell: a thumbnail 100
        // wide with borders of 4 makes 108, which in a cell 140 wide starts 16 from the left.
        const QRect box(rect.x() + (rect.width() - width) / 2, rect.y(), width, height);
        DrawThumbnailCell(painter, paint, *item, box);
        // QRect::bottom() is the last row inside the box, so one more is the first row beneath it.
        QRect line(rect.x(), box.bottom() + 1, rect.width(), m_fontHeight);
        const QColor text = ActiveView()->palette().color(QPalette::Text);
        if (m_showName) {
            // A name wider than the cell ends in an ellipsis rather than losing both its ends.
            const QString name =
                QFontMetrics(painter.font())
                    .elidedText(
                        QString::fromStdString(GetLinkItemColumnText(*item, kLinkColumnName, true)),
                        Qt::ElideRight, line.width() - 4);
            DrawStyledText(painter, name.toStdString(), line,
                           Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextSingleLine,
                           {text, {}, nullptr, {}});
            // The info line moves down only when a name was drawn; without one it takes the name's
            // place right under the thumbnail.
            line.translate(0, m_fontHeight);
        }
        if (m_showInfo)
            DrawInfoLine(painter, *item, line);
        DrawFocus(painter, paint);
        break;
    }
    default:
        PaintIconItem(painter, paint, *item);
        break;
    }
    item->Release();
    return true;
}

void CLinkListCtrl::PaintReportCell(QPainter& painter, const SItemPaint& paint, CLinkItem& item) {
    const QAbstractItemView* view = ActiveView();
    const bool selected = paint.IsSelected();
    const QColor back = RowBackground(item, selected);
    // The text turns to HighlightedText only while the view has the focus, the same test
    // RowBackground makes, so text and background change together.
    const QColor text = view->palette().color(
        selected && view->hasFocus() ? QPalette::HighlightedText : QPalette::Text);
    painter.fillRect(paint.rect, back);
    const CListColumn& column = Columns().Column(paint.subItem);
    if (column.m_id == kProgressColumn) {
        DrawProgressBar(painter, paint.rect.adjusted(2, 2, -2, -2), GetProgress(item), false,
                        view->palette().color(QPalette::Text), &painter.font());
        return;
    }
    QRect cell = paint.rect;
    if (paint.subItem == 0 && m_mode == kLinkListThumbDetails) {
        const int width = m_thumbSize.width + 2 * m_thumbSize.borderWidth;
        const int height = m_thumbSize.height + 2 * m_thumbSize.borderHeight;
        const QRect box(cell.x(), cell.y() + (cell.height() - height) / 2, width, height);
        DrawThumbnailCell(painter, paint, item, box);
        // The label lines: the display name, then what the picture is.
        const QRect name(box.right() + 6, cell.center().y() - m_fontHeight,
                         std::max(0, cell.right() - box.right() - 6), m_fontHeight);
        DrawStyledText(painter, GetLinkItemColumnText(item, kLinkColumnName, true), name,
                       Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine,
                       {text, {}, nullptr, {}});
        // The name ends at the middle of the cell and this line begins there, so the two stay
        // centred as a pair whatever the font height.
        DrawInfoLine(painter, item, name.translated(0, m_fontHeight));
        DrawFocus(painter, paint);
        return;
    }
    if (paint.subItem == 0) {
        DrawItemIcons(painter, item, QPoint(cell.x() + 2, cell.y() + (cell.height() - 16) / 2),
                      false);
        // Only the left edge moves, so the text gets what is left of the cell after the icons.
        cell.setLeft(cell.left() + 2 + m_imageSize.width());
    }
    DrawCellText(painter, paint.item, paint.subItem, cell, column.m_format, text, back);
    if (paint.subItem == 0)
        DrawFocus(painter, paint);
}

void CLinkListCtrl::PaintIconItem(QPainter& painter, const SItemPaint& paint, CLinkItem& item) {
    const QAbstractItemView* view = ActiveView();
    const QRect& rect = paint.rect;
    const bool selected = paint.IsSelected();
    QRect label;
    if (m_mode == kLinkListLargeIcons) {
        const int width = m_imageSize.width();
        DrawItemIcons(painter, item, QPoint(rect.x() + (rect.width() - width) / 2, rect.y() + 2),
                      true);
        // 36 is 2 above the icon, its height of 32 and 2 below. A cell shorter than that gets a
        // label of no height, not a negative one.
        label = QRect(rect.x(), rect.y() + 36, rect.width(), std::max(0, rect.height() - 36));
    } else {
        DrawItemIcons(painter, item, QPoint(rect.x() + 2, rect.y() + (rect.height() - 16) / 2),
                      false);
        label = rect.adjusted(4 + m_imageSize.width(), 0, 0, 0);
    }
    const QString name = QString::fromStdString(GetLinkItemColumnText(item, kLinkColumnName, true));
    const QFontMetrics metrics(painter.font());
    // The 4 pixels held back are for the margin of 2 that the coloured box below adds on either
    // side of the text.
    const QString shown = metrics.elidedText(name, Qt::ElideRight, label.width() - 4);
    const int flags = (m_mode == kLinkListLargeIcons ? Qt::AlignHCenter | Qt::AlignTop
                                                     : Qt::AlignLeft | Qt::AlignVCenter) |
                      Qt::TextSingleLine;
    // Measured from the elided text with the same flags it is drawn with, so the colour lies
    // behind the name alone and not over the whole cell.
    QRect textRect = metrics.boundingRect(label, flags, shown).adjusted(-2, 0, 2, 0);
    const uint32_t status = m_statusColors ? GetLinkStatusColor(item) : kNoStatusColor;
    // Here a selected name keeps Highlight whether or not the view has the focus, unlike a row
    // coloured by RowBackground. Selection again wins over status.
    if (selected)
        painter.fillRect(textRect, view->palette().color(QPalette::Highlight));
    else if (status != kNoStatusColor)
        painter.fillRect(textRect, QColorFromColorRef(status));
    painter.setPen(view->palette().color(selected ? QPalette::HighlightedText : QPalette::Text));
    painter.drawText(label, flags, shown);
    if (HasKeyboardCues() && view->hasFocus() && paint.HasFocus()) {
        QStyleOptionFocusRect option;
        option.rect = textRect;
        option.palette = view->palette();
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

void CLinkListCtrl::DrawItemIcons(QPainter& painter, CLinkItem& item, QPoint topLeft,
                                  bool large) const {
    int x = topLeft.x();
    // Large icons show the system icon even when its setting is off; the setting counts for the
    // 16-pixel ones only.
    if (m_systemIcon || large) {
        const int side = large ? 32 : 16;
        if (const CSystemImageList* list =
                GetSystemImageList(large ? EIconSize::kLarge : EIconSize::kSmall))
            list->Draw(painter, GetLinkItemIconIndex(&item), QPoint(x, topLeft.y()));
        // With the system icon on, a state icon starts 34 further right in large mode and 18 in
        // small; without it, at the left edge.
        x += side + 2;
    }
    // In large mode 16 down sets the 16-pixel state picture level with the bottom of the 32-pixel
    // icon.
    if (m_stateIcon)
        DrawStateIcon(painter, item, QPoint(x, topLeft.y() + (large ? 16 : 0)));
}

void CLinkListCtrl::DrawStateIcon(QPainter& painter, const CLinkItem& item, QPoint topLeft) const {
    const int index = GetLinkItemIcon(item, false);
    // The picture has to lie wholly inside the strip: 160 wide, it holds numbers 0 to 9, since (9
    // + 1) * 16 = 160 passes and number 10 needs 176. With no strip set the width is 0 and nothing
    // is drawn.
    if (index < 0 || (index + 1) * 16 > m_stateImages.width())
        return;
    painter.drawPixmap(topLeft, m_stateImages, QRect(index * 16, 0, 16, 16));
}

void CLinkListCtrl::DrawFocus(QPainter& painter, const SItemPaint& paint) const {
    const QAbstractItemView* view = ActiveView();
    if (!HasKeyboardCues() || !view->hasFocus() || !paint.HasFocus())
        return;
    QStyleOptionFocusRect option;
    option.rect = paint.rect.adjusted(0, 0, -1, -1);
    option.palette = view->palette();
    style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
}

} // namespace tollaven
