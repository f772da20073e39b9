#include "ui/dialogs/replace_file_parts.h"

#include <QFontMetricsF>
#include <QPainter>
#include <cmath>

#include "platform/shell/system_image_list.h"

namespace tollaven {
namespace {

// The large icons of the file-type lists.
constexpr int kIconSide = 32;
// Left and right of a description line.
constexpr int kTextMargin = 2;
// How much a description colour is brightened on a dark background, in percent.
constexpr int kDarkBackgroundLighter = 170;

} // namespace

QColor PickDescriptionColor(std::string_view existingLine, std::string_view incomingLine) {
    // std::string_view compares bytes as unsigned values, as strcmp does.
    return incomingLine.compare(existingLine) > 0 ? QColor(150, 0, 0) : QColor(0, 150, 0);
}

CFileIconView::CFileIconView(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void CFileIconView::SetIconIndex(int index) {
    if (index == m_index)
        return;
    m_index = index;
    update();
}

QSize CFileIconView::sizeHint() const {
    return {kIconSide, kIconSide};
}

void CFileIconView::paintEvent(QPaintEvent*) {
    const CSystemImageList* icons = GetSystemImageList(EIconSize::kLarge);
    if (m_index <= 0 || icons == nullptr)
        return;
    QPainter painter(this);
    const QPoint topLeft((width() - icons->GetSide()) / 2, (height() - icons->GetSide()) / 2);
    icons->Draw(painter, m_index, topLeft);
}

CDescriptionLine::CDescriptionLine(QWidget* parent) : QWidget(parent) {
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
}

void CDescriptionLine::SetText(const QString& text) {
    if (text == m_text)
        return;
    m_text = text;
    updateGeometry();
    update();
}

void CDescriptionLine::SetColor(const QColor& color) {
    if (color == m_color)
        return;
    m_color = color;
    update();
}

QFont CDescriptionLine::BoldFont() const {
    QFont bold = font();
    bold.setBold(true);
    return bold;
}

QSize CDescriptionLine::sizeHint() const {
    // Fractional advances: the whole line must fit where the painter measures it.
    const QFontMetricsF metrics(BoldFont(), this);
    const int width = static_cast<int>(std::ceil(metrics.horizontalAdvance(m_text)));
    return {width + 2 * kTextMargin + 2, static_cast<int>(std::ceil(metrics.height())) + 4};
}

QSize CDescriptionLine::minimumSizeHint() const {
    // The line is short ("Size: ..., Time modified: ...") and read whole.
    return sizeHint();
}

void CDescriptionLine::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setFont(BoldFont());
    // The dark red and green are made for light dialogs; on a dark desktop the same hues,
    // brightened, stay readable.
    const bool darkBackground = palette().color(QPalette::Window).lightness() < 128;
    painter.setPen(darkBackground ? m_color.lighter(kDarkBackgroundLighter) : m_color);
    const QRect area = rect().adjusted(kTextMargin, 0, -kTextMargin, 0);
    const QString shown = painter.fontMetrics().elidedText(m_text, Qt::ElideRight, area.width());
    painter.drawText(area, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
}

} // namespace tollaven
