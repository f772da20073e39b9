/*
 * Paints a push button by itself, with its own colours, images and border, and tracks hovering for
 * the flat look. Setters store a value and ask for a repaint; paintEvent then takes the pressed,
 * focused and disabled states from Qt and runs the background, border, image and label steps,
 * which share those states. Mouse, focus, activation and enabling events reach the hover state
 * through StartHover and StopHover. A click ends in OnClicked, which repaints a check-style
 * button, opens the menu or opens the address.
 */
#include "ui/controls/hover_button.h"

#include <QApplication>
#include <QEnterEvent>
#include <QMenu>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFocusRect>
#include <QTextDocument>

#include "core/shell/shell_execute.h"
#include "platform/window/drawing.h"
#include "platform/window/resource_loader.h"
#include "platform/window/system_colors.h"
#include "ui/controls/focus_notice.h"
#include "viewers/picture/desktop_colors.h"

namespace tollaven {
namespace {

// Every pixel of the key colour (0x00BBGGRR) made transparent; null when the image could not be
// converted.
QPixmap MakeKeyedPixmap(const QImage& image, uint32_t key) {
    // The loop below reads each pixel as one 32-bit QRgb, which this format guarantees.
    QImage keyed = image.convertToFormat(QImage::Format_ARGB32);
    if (keyed.isNull())
        return {};
    // Alpha is masked off here and in the comparison, so pixels match by colour alone whatever
    // their alpha.
    const QRgb keyRgb = QColorFromColorRef(key).rgb() & RGB_MASK;
    for (int y = 0; y < keyed.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(keyed.scanLine(y));
        for (int x = 0; x < keyed.width(); ++x) {
            if ((row[x] & RGB_MASK) == keyRgb)
                row[x] = 0;
        }
    }
    return QPixmap::fromImage(keyed);
}

// Top and left lines in one colour, bottom and right in the other.
void Draw3dRect(QPainter& painter, const QRect& rect, const QColor& topLeft,
                const QColor& bottomRight) {
    // The top and left lines stop one pixel short, so the top right and bottom left corners belong
    // to the bottomRight colour.
    painter.fillRect(rect.left(), rect.top(), rect.width() - 1, 1, topLeft);
    painter.fillRect(rect.left(), rect.top(), 1, rect.height() - 1, topLeft);
    painter.fillRect(rect.right(), rect.top(), 1, rect.height(), bottomRight);
    painter.fillRect(rect.left(), rect.bottom(), rect.width(), 1, bottomRight);
}

QColor SysColor(ESysColorIndex index) {
    return GetSysQColor(index);
}

} // namespace

CHoverButton::CHoverButton(QWidget* parent) : CWindow<QPushButton>(parent) {
    // The default colours are desktop colours of the table, which follows the palette.
    FollowApplicationPalette();
    SetDefaultColors(false);
    // Without tracking, Qt sends moves only while a mouse button is held, and mouseMoveEvent could
    // not start a hover.
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    connect(this, &QAbstractButton::clicked, this, [this] { OnClicked(); });
}

// Both images must load or neither is used: a failed load also clears the images the button had
// and returns kBitmapNoSize. An outId of 0 means that no second image is wanted, which is not a
// failure.
int CHoverButton::SetBitmapIds(uint32_t inId, uint32_t inKey, uint32_t outId, uint32_t outKey) {
    const CResourceLoader& loader = CResourceLoader::Program();
    const QImage in = loader.LoadImage(EResourceType::kBitmap, inId);
    const QImage out = outId != 0 ? loader.LoadImage(EResourceType::kBitmap, outId) : QImage();
    if (in.isNull() || (outId != 0 && out.isNull())) {
        SetBitmaps({}, 0);
        return kBitmapNoSize;
    }
    return SetBitmaps(in, inKey, out, outKey);
}

int CHoverButton::SetBitmaps(const QImage& in, uint32_t inKey, const QImage& out, uint32_t outKey) {
    // Clears the icons of an earlier SetIcons too; DrawImage prefers an icon, so one left here
    // would hide the new pixmap.
    m_in = {};
    m_out = {};
    int result = kBitmapsSet;
    if (!in.isNull())
        m_in.pixmap = MakeKeyedPixmap(in, inKey);
    if (!out.isNull())
        m_out.pixmap = MakeKeyedPixmap(out, outKey);
    // An empty source rightly gives an empty pixmap. An empty pixmap from a real image means the
    // conversion failed, and then both are dropped so that no half-set pair remains.
    if (m_in.pixmap.isNull() != in.isNull() || m_out.pixmap.isNull() != out.isNull()) {
        m_in = {};
        m_out = {};
        result = kBitmapNoMask;
    }
    // The size hint depends on the images, so the layout has to ask for it again; update alone
    // would repaint at the old size.
    updateGeometry();
    update();
    return result;
}

void CHoverButton::SetIcons(const QIcon& in, const QIcon& out, QSize size) {
    m_in = {QPixmap(), in, size};
    m_out = {QPixmap(), out, size};
    updateGeometry();
    update();
}

void CHoverButton::SetColors(EColorPair pair, uint32_t background, uint32_t text) {
    m_colors[pair] = {{-1, background}, {-1, text}};
    update();
}

void CHoverButton::SetDefaultColors(bool repaint) {
    // Each pair gets the same two colours, so with the defaults neither hovering nor focus changes
    // the button's colours.
    for (SColors& colors : m_colors)
        colors = {{kSysColorButtonFace, 0}, {kSysColorButtonText, 0}};
    if (repaint)
        update();
}

void CHoverButton::SetMenu(QMenu* menu) {
    // Cuts the old menu off first, so that its hiding cannot clear the pressed look while the new
    // menu is showing.
    if (m_menu != nullptr)
        disconnect(m_menu, nullptr, this, nullptr);
    m_menu = menu;
    m_menuShowing = false;
    if (menu != nullptr) {
        connect(menu, &QMenu::aboutToHide, this, [this] {
            m_menuShowing = false;
            update();
        });
    }
    update();
}

void CHoverButton::SetFlat(bool flat) {
    m_flat = flat;
    update();
}

void CHoverButton::SetTransparent(bool transparent) {
    m_transparent = transparent;
    update();
}

void CHoverButton::SetCheckStyle(bool checkStyle) {
    setCheckable(checkStyle);
    update();
}

void CHoverButton::SetDefaultButton(bool defaultButton) {
    setDefault(defaultButton);
    update();
}

void CHoverButton::SetToolTipText(const QString& text) {
    m_toolTipText = text;
    // Qt's tips read markup into text that looks like it; this one is shown as given.
    setToolTip(text.isEmpty() ? QString() : Qt::convertFromPlainText(text, Qt::WhiteSpaceNormal));
}

void CHoverButton::SetImageAlignment(EImageAlignment alignment) {
    m_imageAlignment = alignment;
    updateGeometry();
    update();
}

void CHoverButton::SetTextAlignment(Qt::Alignment alignment) {
    m_textAlignment = alignment;
    update();
}

void CHoverButton::SetBorderInFlat(bool border) {
    m_borderInFlat = border;
    update();
}

void CHoverButton::SetFocusRectInFlat(bool focusRect) {
    m_focusRectInFlat = focusRect;
    update();
}

QSize CHoverButton::sizeHint() const {
    // One image sets the size, the first if it is set and else the second; the two are not
    // compared, so a larger second image does not widen the hint.
    const QSize image = (m_in.IsSet() ? m_in : m_out).Size();
    const QSize label = text().isEmpty()
                            ? QSize(0, 0)
                            : fontMetrics().size(Qt::TextShowMnemonic | Qt::TextSingleLine, text());
    // The frame's pixel and the margins around each part.
    const int frame = 2 * (1 + kMargin);
    if (m_imageAlignment == kImageTop)
        return {std::max(image.width(), label.width()) + frame,
                image.height() + label.height() + frame + kMargin};
    // The gap separates image and label, so it counts only when both are there.
    const int gap = image.isEmpty() || label.isEmpty() ? 0 : kMargin;
    return {image.width() + gap + label.width() + frame,
            std::max(image.height(), label.height()) + frame};
}

void CHoverButton::DrawBackground(QPainter& painter, const QRect& rect) {
    // Hovering or pressing wins over focus: a focused button under the mouse shows the kColorsIn
    // background.
    const EColorPair pair = m_hovering || m_pressed ? kColorsIn
                            : m_focused             ? kColorsFocus
                                                    : kColorsOut;
    painter.fillRect(rect, QColorFromColorRef(m_colors[pair].background.Get()));
}

void CHoverButton::DrawFrame(QPainter& painter, const QRect& rect) {
    const QColor light = SysColor(kSysColorButtonHighlight);
    const QColor shadow = SysColor(kSysColorButtonShadow);
    if (m_pressed)
        Draw3dRect(painter, rect, shadow, light);
    else
        Draw3dRect(painter, rect, light, shadow);
}

void CHoverButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    // Taken afresh at each paint, before any drawing step reads them. A check-style button looks
    // pressed while held down or checked, a plain one while held down or while its menu is up.
    m_pressed = isDown() || (isCheckable() ? isChecked() : m_menuShowing);
    m_focused = hasFocus();
    m_disabled = !isEnabled();
    QRect area = rect();
    if (!m_flat && (m_focused || isDefault())) {
        DrawRectFrame(painter, area, Qt::SolidLine, 1, Qt::black);
        // The black frame takes the outermost pixel, so the later steps work one pixel further in:
        // an area of 100 by 30 becomes 98 by 28.
        area.adjust(1, 1, -1, -1);
    }
    if (!m_transparent)
        DrawBackground(painter, area);
    DrawBorder(painter, area);
    // The image goes first because DrawImage returns the rectangle it leaves for the label.
    DrawLabel(painter, DrawImage(painter, area));
    if (m_focused && (!m_flat || m_focusRectInFlat)) {
        QStyleOptionFocusRect option;
        option.initFrom(this);
        option.rect = rect().adjusted(kMargin, kMargin, -kMargin, -kMargin);
        style()->drawPrimitive(QStyle::PE_FrameFocusRect, &option, &painter, this);
    }
}

// The cases exclude each other: a raised button gets two nested bevels, a pressed one a single
// shadow frame, and a flat one a thin bevel only while pressed or hovered and only when
// m_borderInFlat asks for it.
void CHoverButton::DrawBorder(QPainter& painter, const QRect& rect) {
    if (!m_pressed && !m_flat) {
        Draw3dRect(painter, rect, SysColor(kSysColorButtonHighlight),
                   SysColor(kSysColorDarkShadow));
        Draw3dRect(painter, rect.adjusted(1, 1, -1, -1), SysColor(kSysColorLight),
                   SysColor(kSysColorButtonShadow));
    } else if (m_flat && m_borderInFlat && (m_pressed || m_hovering)) {
        DrawFrame(painter, rect);
    } else if (m_pressed && !m_flat) {
        DrawRectFrame(painter, rect, Qt::SolidLine, 1, SysColor(kSysColorButtonShadow));
    }
}

const CHoverButton::SImage* CHoverButton::ChooseImage() const {
    // In check style the picture follows the checked state alone, not the mouse.
    const bool out = m_out.IsSet() && !m_pressed && (isCheckable() || !m_hovering);
    const SImage& image = out ? m_out : m_in;
    return image.IsSet() ? &image : nullptr;
}

// Returns where the image goes and shrinks textRect in place by the side the image takes.
QRect CHoverButton::PlaceImage(const QRect& rect, QSize size, QRect& textRect) const {
    QRect place(QPoint(), size);
    place.moveCenter(rect.center());
    // With no label the image stays centred whatever the alignment, and textRect needs no change.
    if (text().isEmpty())
        return place;
    switch (m_imageAlignment) {
    case kImageLeft:
        place.moveLeft(rect.left() + kMargin);
        // The label's area begins on the pixel after the image: a 16 pixel image covers kMargin to
        // kMargin + 15 from the left edge, and the text starts at kMargin + 16.
        textRect.setLeft(textRect.left() + size.width() + kMargin);
        break;
    case kImageTop:
        place.moveTop(rect.top() + kMargin);
        textRect.setTop(textRect.top() + size.height());
        break;
    case kImageRight:
        place.moveRight(rect.right() - kMargin);
        textRect.setRight(textRect.right() - size.width() - kMargin);
        break;
    }
    return place;
}

QRect CHoverButton::DrawImage(QPainter& painter, const QRect& rect) {
    QRect textRect = rect;
    const SImage* image = ChooseImage();
    if (image == nullptr)
        return textRect;
    QRect place = PlaceImage(rect, image->Size(), textRect);
    // DrawLabel makes the same shift under the same condition, so image and label move together;
    // the two must be changed together.
    if (m_pressed && !isCheckable())
        place.translate(1, 1);
    // A slot holds an icon or a pixmap, not both: SetIcons leaves the pixmap empty and SetBitmaps
    // leaves the icon null.
    if (!image->icon.isNull()) {
        image->icon.paint(&painter, place, Qt::AlignCenter,
                          m_disabled ? QIcon::Disabled : QIcon::Normal);
    } else {
        painter.drawPixmap(place.topLeft(), image->pixmap);
    }
    return textRect;
}

void CHoverButton::DrawLabel(QPainter& painter, const QRect& rect) {
    if (text().isEmpty())
        return;
    QRect place = rect;
    if (m_pressed && !isCheckable())
        place.translate(1, 1);
    const int flags = static_cast<int>(m_textAlignment) | Qt::TextSingleLine | Qt::TextShowMnemonic;
    painter.setFont(font());
    if (m_disabled) {
        // Embossed, as disabled text was on the desktop that drew these buttons first.
        painter.setPen(SysColor(kSysColorButtonHighlight));
        // The light copy lies one pixel down and right and is drawn first; the shadow-coloured
        // text drawn over it leaves only a light edge showing.
        painter.drawText(place.translated(1, 1), flags, text());
        painter.setPen(SysColor(kSysColorButtonShadow));
    } else {
        const EColorPair pair = m_hovering || m_pressed ? kColorsIn : kColorsOut;
        painter.setPen(QColorFromColorRef(m_colors[pair].text.Get()));
    }
    painter.drawText(place, flags, text());
}

void CHoverButton::StartHover() {
    // Only a flat button starts a hover. Returning while already hovering keeps each mouse move
    // from causing a repaint.
    if (!m_flat || m_hovering)
        return;
    // activeWindow is null when no window of this application is active; the hover then needs
    // m_trackWhenInactive.
    if (QApplication::activeWindow() == nullptr && !m_trackWhenInactive)
        return;
    m_hovering = true;
    update();
}

void CHoverButton::StopHover() {
    if (!m_flat || !m_hovering)
        return;
    m_hovering = false;
    update();
}

void CHoverButton::enterEvent(QEnterEvent* event) {
    CWindow<QPushButton>::enterEvent(event);
    StartHover();
}

void CHoverButton::leaveEvent(QEvent* event) {
    CWindow<QPushButton>::leaveEvent(event);
    StopHover();
}

void CHoverButton::mouseMoveEvent(QMouseEvent* event) {
    CWindow<QPushButton>::mouseMoveEvent(event);
    // A window activated under a resting cursor starts the hover at the first move.
    if (rect().contains(event->position().toPoint()))
        StartHover();
    else
        StopHover();
}

void CHoverButton::focusInEvent(QFocusEvent* event) {
    CWindow<QPushButton>::focusInEvent(event);
    PostFocusNotice(m_notifyWindow, GetHandle(), *event);
}

void CHoverButton::focusOutEvent(QFocusEvent* event) {
    CWindow<QPushButton>::focusOutEvent(event);
    // Losing the focus ends the hover even with the cursor still over the button; the next mouse
    // move there can start it again.
    StopHover();
    PostFocusNotice(m_notifyWindow, GetHandle(), *event);
}

bool CHoverButton::event(QEvent* event) {
    // The window's deactivation reaches its children as this event, not as a change event.
    if (event->type() == QEvent::WindowDeactivate)
        StopHover();
    return CWindow<QPushButton>::event(event);
}

bool CHoverButton::hitButton(const QPoint& position) const {
    // Clicks count over the whole rectangle painted here, not over an area chosen by the style.
    return rect().contains(position);
}

void CHoverButton::changeEvent(QEvent* event) {
    CWindow<QPushButton>::changeEvent(event);
    // Qt itself moves the focus on from a button that is disabled while it has it.
    if (event->type() == QEvent::EnabledChange && !isEnabled())
        StopHover();
}

void CHoverButton::OnClicked() {
    // A check-style button has toggled by now (Qt does it before the signal).
    if (isCheckable()) {
        update();
        return;
    }
    if (m_menu != nullptr) {
        m_menuShowing = true;
        update();
        // Unlike exec, popup returns at once, so m_menuShowing has to stay set here until the
        // aboutToHide connection made in SetMenu clears it.
        m_menu->popup(mapToGlobal(rect().bottomLeft()));
    } else if (!m_address.isEmpty()) {
        ShellOpen(m_address.toStdString(), nullptr);
    }
}

} // namespace tollaven
