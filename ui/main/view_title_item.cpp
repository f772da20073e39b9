/*
 * Draws the pane captions. CViewTitleItem keeps the text, converts it for display and hands it to
 * its CViewTitlePane, which repaints only when the text or style really changes. The item holds
 * the window by QPointer, which becomes null when the window is destroyed; from then on SetText
 * changes only the stored text, and layout and highlighting do nothing.
 */
#include "ui/main/view_title_item.h"

#include <qdrawutil.h>

#include <QPainter>

#include "ui/dialogs/dialog_text.h"

namespace tollaven {
namespace {

// IsHighlighted compares with a literal 2 and a new pane starts with a literal 3, so these values
// must stay in step with the header.
constexpr int kMarkedStyle = 2;
constexpr int kPlainStyle = 3;
constexpr int kTextMargin = 4;

} // namespace

void CViewTitlePane::SetText(const QString& text) {
    if (text != m_text) {
        m_text = text;
        update();
    }
}

void CViewTitlePane::SetStyle(int style) {
    if (style != m_style) {
        m_style = style;
        update();
    }
}

void CViewTitlePane::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QPalette& colors = palette();
    const bool marked = m_style == kMarkedStyle;
    painter.fillRect(rect(), colors.color(marked ? QPalette::Highlight : QPalette::Button));
    // The plain caption gets a sunken edge, the marked one a raised edge.
    qDrawShadeRect(&painter, rect(), colors, !marked, 1);
    painter.setPen(colors.color(marked ? QPalette::HighlightedText : QPalette::ButtonText));
    // The margin comes off both sides: a pane 200 pixels wide leaves 192 for the text, and the
    // eliding uses that width.
    const QRect box = rect().adjusted(kTextMargin, 0, -kTextMargin, 0);
    // Drawn as plain text: an address is never markup.
    const QString shown = painter.fontMetrics().elidedText(m_text, Qt::ElideMiddle, box.width());
    painter.drawText(box, Qt::AlignCenter | Qt::TextSingleLine, shown);
}

CViewTitleItem::CViewTitleItem(QWidget* splitter, std::string text)
    : m_text(std::move(text)), m_pane(new CViewTitlePane(splitter)) {
    // Reads m_text, because the parameter has already been moved from.
    m_pane->SetText(ToDisplayText(m_text));
    m_pane->SetStyle(kPlainStyle);
    m_pane->show();
}

void CViewTitleItem::Layout(const SLayoutRect& rect) {
    if (m_pane != nullptr)
        m_pane->setGeometry(rect.left, rect.top, rect.Width(), rect.Height());
}

void CViewTitleItem::SetText(std::string text) {
    m_text = std::move(text);
    if (m_pane != nullptr)
        m_pane->SetText(ToDisplayText(m_text));
}

void CViewTitleItem::SetHighlighted(bool on) {
    if (m_pane != nullptr)
        m_pane->SetStyle(on ? kMarkedStyle : kPlainStyle);
}

} // namespace tollaven
