// The link tree's rows as they are painted: the status colour of the node, its system icon and
// state icon side by side in a strip 19 pixels high, then its name as plain text.
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "core/settings/settings_store.h"
#include "links/tree/link_item.h"
#include "links/tree/link_item_texts.h"
#include "platform/window/system_colors.h"
#include "ui/links/item_load_request.h"
#include "ui/links/link_state_icons.h"
#include "ui/links/link_status_color.h"
#include "ui/links/link_tree_ctrl.h"

namespace tollaven {
namespace {

constexpr int kIconSide = 16;
constexpr int kIconGap = 2;

double Luminance(const QColor& color) {
    const auto channel = [](double value) {
        return value <= 0.03928 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * channel(color.redF()) + 0.7152 * channel(color.greenF()) +
           0.0722 * channel(color.blueF());
}

double Contrast(const QColor& a, const QColor& b) {
    const double first = Luminance(a);
    const double second = Luminance(b);
    return (std::max(first, second) + 0.05) / (std::min(first, second) + 0.05);
}

// The palette's text colour where it reads on the row, else black or white: the status colours
// are light, and a dark desktop's light text would vanish on them.
QColor ReadableText(const QColor& preferred, const QColor& row) {
    if (Contrast(preferred, row) >= 4.5) {
        return preferred;
    }
    return Contrast(Qt::black, row) >= Contrast(Qt::white, row) ? QColor(Qt::black)
                                                                : QColor(Qt::white);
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
