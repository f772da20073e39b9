// The link tree's rows as they are painted: the status colour of the node, its system icon and
// state icon side by side in a strip 19 pixels high, then its name as plain text.
#include <QPainter>
#include <algorithm>
#include <cstdint>

#include "core/settings/settings_store.h"
#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "platform/window/system_colors.h"
#include "ui/links/item_load_request.h"
#include "ui/links/link_state_icons.h"
#include "ui/links/link_status_color.h"
#include "ui/links/link_tree_ctrl.h"
#include "viewers/editor/readable_color.h"

namespace tollaven {
namespace {

constexpr int kIconSide = 16;
constexpr int kIconGap = 2;

// The colour as 0x00BBGGRR, the form the contrast is worked out from.
uint32_t GetColorRef(const QColor& color) {
    return static_cast<uint32_t>(color.red()) | static_cast<uint32_t>(color.green()) << 8 |
           static_cast<uint32_t>(color.blue()) << 16;
}

// The palette's text colour where it reads on the row, else black or white: the status colours
// are light, and a dark desktop's light text would vanish on them.
QColor ReadableText(const QColor& preferred, const QColor& row) {
    const uint32_t background = GetColorRef(row);
    if (GetContrastRatio(GetColorRef(preferred), background) >= kMinTextContrast) {
        return preferred;
    }
    return IsDarkBackground(background) ? QColor(Qt::white) : QColor(Qt::black);
}

} // namespace

int CLinkTreeCtrl::GetRowHeight() const {
    return std::max(kLinkTreeIconStripHeight + 1, fontMetrics().height() + 4);
}

bool CLinkTreeCtrl::OnCustomDrawItem(QPainter& painter, const SItemPaint& cell) {
    CLinkItem* item = m_model->GetItem(m_model->IdOf(cell.index));
    if (item == nullptr) {
        return false;
    }
    const bool selected = cell.IsSelected();
    const QPalette::ColorGroup group = hasFocus() ? QPalette::Active : QPalette::Inactive;
    QColor row = GetBackground().Color();
    const uint32_t status = GetLinkStatusColor(*item);
    if (selected) {
        row = palette().color(group, QPalette::Highlight);
    } else if (status != kNoStatusColor &&
               GetSettingsStore()->GetIntValue(kSettingTreeStatusColors) != 0) {
        row = QColorFromColorRef(status);
    }
    painter.fillRect(cell.rect, row);

    const int stripWidth = 2 * kIconSide + kIconGap;
    const QRect strip(cell.rect.left() + 1,
                      cell.rect.top() + (cell.rect.height() - kLinkTreeIconStripHeight) / 2,
                      stripWidth, kLinkTreeIconStripHeight);
    // Only rows on screen ask for their icons.
    if (m_systemIcons && strip.intersects(viewport()->rect())) {
        RequestItemIcon(m_shellLoader, item);
    }
    DrawItemIcons(painter, *item, strip);

    const QRect text = cell.rect.adjusted(stripWidth + 5, 0, -2, 0);
    painter.setPen(ReadableText(
        palette().color(group, selected ? QPalette::HighlightedText : QPalette::Text), row));
    painter.setFont(font());
    const QString name =
        painter.fontMetrics().elidedText(GetRowText(*item), Qt::ElideRight, text.width());
    // drawText never reads markup or mnemonics: names from servers show as they are.
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, name);
    if (cell.HasFocus() && hasFocus()) {
        painter.setPen(QPen(palette().color(QPalette::HighlightedText), 1, Qt::DotLine));
        painter.drawRect(cell.rect.adjusted(0, 0, -1, -1));
    }
    return true;
}

void CLinkTreeCtrl::DrawItemIcons(QPainter& painter, CLinkItem& item, const QRect& strip) {
    const QRect square(strip.left(), strip.top() + (strip.height() - kIconSide) / 2, kIconSide,
                       kIconSide);
    if (m_systemIcons) {
        if (const CSystemImageList* icons = GetSystemImageList(EIconSize::kSmall)) {
            icons->Draw(painter, GetLinkItemIconIndex(&item), square.topLeft());
        }
    }
    DrawStatusIcon(painter, item, square.translated(kIconSide + kIconGap, 0));
}

void CLinkTreeCtrl::DrawStatusIcon(QPainter& painter, CLinkItem& item, const QRect& square) {
    DrawLinkStateIcon(painter, square, GetLinkItemIcon(item, false));
}

} // namespace tollaven
