#pragma once
// The tip that the lists show over a cell whose text does not fit: a small window of its own
// at a screen point, drawn in the desktop's tip colours.
//
// It never takes the focus or the activation from the list under it, and it does not get in
// the way: a click on it hides it and goes on to the window under the cursor, so that the
// click lands on the cell the tip covered. The owner tells which cell the tip shows by its
// cookie; the tip sets the cookie back to -1 whenever it hides itself.

#include <QFont>
#include <QPointer>
#include <QString>
#include <cstdint>

#include "imaging/sys_color_pair.h"
#include "platform/window/window.h"

namespace tollaven {

class CTipWnd : public CWindow<QWidget> {
public:
    static constexpr int kNoCookie = -1;
    // Around the text: 6 pixels left and right and 4 above and below, its 1-pixel border
    // included.
    static constexpr int kMarginX = 6;
    static constexpr int kMarginY = 4;

    // A top-level window; the parent only ties its life to the owner's.
    explicit CTipWnd(QWidget* parent = nullptr);

    int GetCookie() const { return m_cookie; }
    void SetCookie(int cookie) { m_cookie = cookie; }

    // Sizes the tip to the text and shows it with its top-left corner at the screen point,
    // without activating it. The text is shown as it is: plain, "\r\n" and "\n" break lines,
    // '&' is a character like any other.
    virtual void ShowTip(const QString& text, int x, int y);
    // Hides it and forgets the cell (cookie -1).
    void HideTip();
    QString GetText() const { return m_text; }

    // Colours as 0x00BBGGRR. A setter makes the colour explicit (no desktop colour any more)
    // and returns the colour shown before; a getter gives the desktop colour, or the explicit
    // one, mixed with the second colour of the pair when a blend weight is set.
    virtual uint32_t SetTextColor(uint32_t color);
    virtual uint32_t GetTextColor() const;
    virtual uint32_t SetBkColor(uint32_t color);
    virtual uint32_t GetBkColor() const;
    // Both colours of a pair and the weight that mixes them (-1: the first alone).
    void SetTextColors(const CSysColorPair& colors, int32_t weight);
    void SetBkColors(const CSysColorPair& colors, int32_t weight);

    // The face at the size; see MakePointFont for a face the desktop lacks.
    void SetFont(int points, const QString& face);
    const QFont& GetFont() const { return m_font; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    struct SBlendedColor {
        CSysColorPair colors;
        int32_t weight = -1;

        uint32_t Get() const { return colors.GetBlended(weight); }
        uint32_t SetExplicit(uint32_t color);
    };

    // Hides the tip and posts the event, as the same kind of mouse event, to the widget now
    // under the cursor, at the same screen point.
    void PassOn(QMouseEvent* event);

    int m_cookie = kNoCookie;
    SBlendedColor m_background;
    SBlendedColor m_foreground;
    QFont m_font;
    QString m_text;
    // Where the last press went: its release follows it there, since the tip is gone by then.
    QPointer<QWidget> m_pressTarget;
};

} // namespace tollaven
