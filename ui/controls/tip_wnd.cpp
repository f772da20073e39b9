#include "ui/controls/tip_wnd.h"

#include <QApplication>
#include <QCoreApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "platform/window/drawing.h"
#include "platform/window/system_colors.h"
#include "ui/controls/point_font.h"
#include "viewers/picture/desktop_colors.h"

namespace tollaven {
namespace {

// The event as the same kind of mouse event for the target, at the same screen point.
QMouseEvent* MakeEventFor(QWidget* target, const QMouseEvent& event) {
    const QPoint global = event.globalPosition().toPoint();
    return new QMouseEvent(event.type(), target->mapFromGlobal(global), global, event.button(),
                           event.buttons(), event.modifiers());
}

// Qt breaks lines at '\n' only; a "\r" left in would be measured and drawn as a glyph box.
QString NormaliseLineBreaks(const QString& text) {
    QString lines = text;
    lines.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    lines.replace(u'\r', u'\n');
    return lines;
}

// Lines as they are: no word wrapping, no '&' mnemonics, tabs expanded.
constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextExpandTabs;

} // namespace

uint32_t CTipWnd::SBlendedColor::SetExplicit(uint32_t color) {
    const uint32_t previous = Get();
    colors.m_first = CSysColorEntry{-1, color & 0x00FFFFFF};
    return previous;
}

CTipWnd::CTipWnd(QWidget* parent)
    : CWindow<QWidget>(parent,
                       Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    // The tip colours come from the desktop table, which follows the application's palette.
    FollowApplicationPalette();
    m_background.colors.m_first.m_sysIndex = kSysColorTipBackground;
    m_foreground.colors.m_first.m_sysIndex = kSysColorTipText;
    setAttribute(Qt::WA_ShowWithoutActivating);
    setFocusPolicy(Qt::NoFocus);
    m_font = font();
}

void CTipWnd::ShowTip(const QString& text, int x, int y) {
    m_text = NormaliseLineBreaks(text);
    const QRect bounds = QFontMetrics(m_font).boundingRect(QRect(), kTextFlags, m_text);
    setGeometry(x, y, bounds.width() + 2 * kMarginX, bounds.height() + 2 * kMarginY);
    show();
    repaint();
}

void CTipWnd::HideTip() {
    m_cookie = kNoCookie;
    hide();
}

uint32_t CTipWnd::SetTextColor(uint32_t color) {
    const uint32_t previous = m_foreground.SetExplicit(color);
    update();
    return previous;
}

uint32_t CTipWnd::GetTextColor() const {
    return m_foreground.Get();
}

uint32_t CTipWnd::SetBkColor(uint32_t color) {
    const uint32_t previous = m_background.SetExplicit(color);
    update();
    return previous;
}

uint32_t CTipWnd::GetBkColor() const {
    return m_background.Get();
}

void CTipWnd::SetTextColors(const CSysColorPair& colors, int32_t weight) {
    m_foreground = {colors, weight};
    update();
}

void CTipWnd::SetBkColors(const CSysColorPair& colors, int32_t weight) {
    m_background = {colors, weight};
    update();
}

void CTipWnd::SetFont(int points, const QString& face) {
    m_font = MakePointFont(points, face);
    update();
}

void CTipWnd::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.fillRect(rect(), QColorFromColorRef(GetBkColor()));
    painter.setPen(QColorFromColorRef(GetTextColor()));
    // The 1-pixel border, in the text colour so that it shows on a dark desktop too.
    DrawRectOutline(painter, rect());
    painter.setFont(m_font);
    painter.drawText(rect().adjusted(kMarginX, kMarginY, -kMarginX, -kMarginY), kTextFlags, m_text);
}

void CTipWnd::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton || event->button() == Qt::RightButton)
        PassOn(event);
}

void CTipWnd::mouseDoubleClickEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton)
        PassOn(event);
}

void CTipWnd::mouseReleaseEvent(QMouseEvent* event) {
    QWidget* target = m_pressTarget;
    m_pressTarget = nullptr;
    if (target != nullptr)
        QCoreApplication::postEvent(target, MakeEventFor(target, *event));
}

void CTipWnd::mouseMoveEvent(QMouseEvent*) {
    // Moves over the tip mean nothing: the owner hides it when the cursor leaves the cell.
}

void CTipWnd::PassOn(QMouseEvent* event) {
    // Hidden first, so that the widget under the cursor is the one the tip covered.
    HideTip();
    QWidget* target = QApplication::widgetAt(event->globalPosition().toPoint());
    m_pressTarget = target != this ? target : nullptr;
    if (m_pressTarget != nullptr)
        QCoreApplication::postEvent(target, MakeEventFor(target, *event));
}

} // namespace tollaven
