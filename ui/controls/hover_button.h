#pragma once
// A push button that draws itself flat until the mouse is over it, as the address bar's go
// button is: a pair of pictures (one while the mouse is out, one while it is over or the button
// is down) with a transparent key colour, per-state colours, and optionally a check-box
// behaviour, a menu that pops up under it or an address opened on a click.
//
// Hovering ends when the mouse leaves, the focus goes, the window is deactivated or the button
// is disabled. Focus changes are posted to the notify window as the panes post theirs, so that
// the frame knows which control has the keyboard.
//
// In a dialog it is a push button like the others: Enter presses the dialog's default button,
// and a button with the focus is the default while it has it, framed in black when not flat.
//
// The transparent mode keeps no copy of the parent's background: Qt paints the parent under a
// child that does not claim to be opaque, so the pixels the button leaves (its key colour among
// them) show the parent as it is now.

#include <QCursor>
#include <QIcon>
#include <QImage>
#include <QMenu>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <cstdint>

#include "imaging/sys_color_pair.h"
#include "platform/kernel/window_handle.h"
#include "platform/window/window.h"

namespace tollaven {

class CHoverButton : public CWindow<QPushButton> {
public:
    enum EImageAlignment : uint8_t { kImageLeft = 0, kImageTop = 1, kImageRight = 2 };
    // The colour pairs: in while the mouse is over or the button is down, out otherwise, focus
    // while it has the focus and the mouse is not over it.
    enum EColorPair : int { kColorsIn = 0, kColorsOut = 1, kColorsFocus = 2 };
    enum EBitmapResult : int { kBitmapsSet = 0, kBitmapNoSize = 1, kBitmapNoMask = 2 };
    // Around the picture and the text.
    static constexpr int kMargin = 3;

    explicit CHoverButton(QWidget* parent = nullptr);

    // Pictures from the program's bitmap resources; 0 for the out picture means none. Key
    // colours are 0x00BBGGRR. kBitmapNoSize, with no pictures at all, when a given id has none.
    int SetBitmapIds(uint32_t inId, uint32_t inKey, uint32_t outId = 0, uint32_t outKey = 0);
    // The pictures with their key colours made transparent; a null image means none. Replaces
    // the pictures and icons set before.
    int SetBitmaps(const QImage& in, uint32_t inKey, const QImage& out = {}, uint32_t outKey = 0);
    // Icons in place of the pictures, greyed while the button is disabled.
    void SetIcons(const QIcon& in, const QIcon& out = {}, QSize size = QSize(16, 16));

    // Colours as 0x00BBGGRR, set explicitly; the defaults follow the desktop's button face and
    // button text.
    void SetColors(EColorPair pair, uint32_t background, uint32_t text);
    void SetDefaultColors(bool repaint = true);

    // Pops up under the button on a click (not in check style), which looks pressed while the
    // menu shows. The button does not own the menu; null takes it away.
    void SetMenu(QMenu* menu);
    QMenu* GetMenu() const { return m_menu; }

    // Opened with the desktop's default program on a click (not in check style, nor with a
    // menu).
    void SetAddress(const QString& address) { m_address = address; }
    const QString& GetAddress() const { return m_address; }

    void SetFlat(bool flat);
    bool IsFlat() const { return m_flat; }
    // Draws no background of its own: the parent shows through.
    void SetTransparent(bool transparent);
    // A click toggles the checked state, and the button looks pressed while checked.
    void SetCheckStyle(bool checkStyle);
    bool IsCheckStyle() const { return isCheckable(); }
    // The dialog's default button, which Enter presses: framed in black when not flat.
    void SetDefaultButton(bool defaultButton);
    // The default now: the one set, or in a dialog the button that has the focus.
    bool IsDefaultButton() const { return isDefault(); }
    void SetImageAlignment(EImageAlignment alignment);
    // Of the text inside what the picture leaves; centred at first.
    void SetTextAlignment(Qt::Alignment alignment);
    void SetBorderInFlat(bool border);
    void SetFocusRectInFlat(bool focusRect);
    // Hover also while no window of the program is active.
    void SetTrackWhenInactive(bool track) { m_trackWhenInactive = track; }
    // Shown while the mouse is over the button; ClearCursor gives it the parent's again.
    void SetCursor(const QCursor& cursor) { setCursor(cursor); }
    void ClearCursor() { unsetCursor(); }
    // The tip shown when the mouse rests on the button, as plain text (no markup, lines break
    // at '\n'); empty for none.
    void SetToolTipText(const QString& text);
    const QString& GetToolTipText() const { return m_toolTipText; }
    // Gets kFocusChangedMessage with this button's handle and 1 (gained) or 0 (lost).
    void SetNotifyWindow(WindowHandle window) { m_notifyWindow = window; }

    bool IsHovering() const { return m_hovering; }
    QSize sizeHint() const override;

protected:
    // Fills the rectangle with the background colour of the state.
    virtual void DrawBackground(QPainter& painter, const QRect& rect);
    // The flat button's 3D frame: raised, or sunken while the button is drawn pressed.
    virtual void DrawFrame(QPainter& painter, const QRect& rect);
    bool IsDrawnPressed() const { return m_pressed; }

    bool event(QEvent* event) override;
    // The whole button takes clicks, whatever the style's push-button bevel is.
    bool hitButton(const QPoint& position) const override;
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    struct SImage {
        QPixmap pixmap;
        QIcon icon;
        QSize iconSize;

        bool IsSet() const { return !pixmap.isNull() || !icon.isNull(); }
        QSize Size() const { return icon.isNull() ? pixmap.size() : iconSize; }
    };
    struct SColors {
        CSysColorEntry background;
        CSysColorEntry text;
    };

    void StartHover();
    void StopHover();
    void OnClicked();

    void DrawBorder(QPainter& painter, const QRect& rect);
    // Draws the picture of the state and returns what it leaves for the text.
    QRect DrawImage(QPainter& painter, const QRect& rect);
    void DrawLabel(QPainter& painter, const QRect& rect);
    const SImage* ChooseImage() const;
    QRect PlaceImage(const QRect& rect, QSize size, QRect& textRect) const;

    bool m_flat = true;
    bool m_hovering = false;
    bool m_transparent = false;
    // The state of the drawing under way.
    bool m_pressed = false;
    bool m_focused = false;
    bool m_disabled = false;
    EImageAlignment m_imageAlignment = kImageLeft;
    Qt::Alignment m_textAlignment = Qt::AlignCenter;
    bool m_borderInFlat = true;
    bool m_focusRectInFlat = false;
    bool m_trackWhenInactive = false;
    SColors m_colors[3];
    SImage m_in;
    SImage m_out;
    QPointer<QMenu> m_menu;
    bool m_menuShowing = false;
    QString m_address;
    QString m_toolTipText;
    WindowHandle m_notifyWindow = kNoWindow;
};

// The address bar's button: a hover button with nothing added that shows.
using CThemedButton = CHoverButton;

} // namespace tollaven
