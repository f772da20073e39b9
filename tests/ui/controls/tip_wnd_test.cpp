// The tip window: its size and place from the text, its colours and font, and clicks on it
// going on to the window it covers.

#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPushButton>
#include <QSignalSpy>
#include <QTest>
#include <memory>
#include <vector>

#include "imaging/sys_color_pair.h"
#include "platform/window/system_colors.h"
#include "tests/qt_support/ui_driver.h"
#include "ui/controls/tip_wnd.h"

namespace tollaven {
namespace {

// A top-level window that records the mouse events it gets.
class CMouseRecorder : public QWidget {
public:
    // A copy of the parts the tests compare, since the event object itself does not outlive its
    // handler. The positions are rounded to whole pixels.
    struct SEvent {
        QEvent::Type type;
        Qt::MouseButton button;
        QPoint local;
        QPoint global;
    };

    std::vector<SEvent> events;

protected:
    void mousePressEvent(QMouseEvent* event) override { Record(event); }
    void mouseReleaseEvent(QMouseEvent* event) override { Record(event); }
    void mouseDoubleClickEvent(QMouseEvent* event) override { Record(event); }

private:
    void Record(QMouseEvent* event) {
        events.push_back({event->type(), event->button(), event->position().toPoint(),
                          event->globalPosition().toPoint()});
    }
};

class TipWndTest : public testing::Test {
protected:
    // The recorder lies at 100,100 and is 300 by 200, so a tip shown at 150,160 starts inside it,
    // and a screen point minus 100 on both axes is a point in the recorder.
    void SetUp() override {
        m_under.setGeometry(100, 100, 300, 200);
        m_under.show();
        // The place on screen counts only once the window is exposed. A failure here ends the test
        // before its body runs.
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_under));
    }
    // Shows the tip over the recorder, cookie 7, and waits until it is on screen.
    void ShowOverRecorder(const QString& text = QStringLiteral("a cell's long text")) {
        // The cookie is set before the tip shows, so a test can later tell a tip still in use,
        // with 7, from one that has been hidden, with kNoCookie.
        m_tip.SetCookie(7);
        m_tip.ShowTip(text, 150, 160);
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_tip));
    }

    CMouseRecorder m_under;
    CTipWnd m_tip;
};

TEST_F(TipWndTest, TakesTheTextSizeGrownBy12And8AtThePointWithoutTheActivation) {
    // The measured text is the shown text with its line ends turned into plain LF, which is also
    // what GetText returns.
    struct SCase {
        const char* name;
        QString text;
        QString measured; // what the size is the bounds of
    };
    const SCase cases[] = {
        {"one line", QStringLiteral("http://example.org/a/b"),
         QStringLiteral("http://example.org/a/b")},
        {"CR LF breaks lines", QStringLiteral("first line\r\nsecond"),
         QStringLiteral("first line\nsecond")},
        {"a lone CR breaks a line too", QStringLiteral("first\rsecond line"),
         QStringLiteral("first\nsecond line")},
        {"markup is text", QStringLiteral("<b>bold</b> &amp; R&D"),
         QStringLiteral("<b>bold</b> &amp; R&D")},
    };
    m_tip.SetFont(10, QStringLiteral("DejaVu Sans"));
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowOverRecorder(c.text);
        // Without flags the measuring breaks lines at LF and counts an ampersand as an ordinary
        // character, so tags and "&amp;" take the width of their letters. The tip adds 12 to the
        // width and 8 to the height of these bounds.
        const QRect bounds = QFontMetrics(m_tip.GetFont()).boundingRect(QRect(), 0, c.measured);
        EXPECT_EQ(m_tip.geometry(), QRect(150, 160, bounds.width() + 12, bounds.height() + 8));
        EXPECT_EQ(m_tip.GetText(), c.measured);
        EXPECT_TRUE(m_tip.isVisible());
        // Showing the tip must not take the activation or the focus, or typing would stop reaching
        // the window that the user works in.
        EXPECT_NE(QApplication::activeWindow(), &m_tip);
        EXPECT_FALSE(m_tip.hasFocus());
    }
}

TEST_F(TipWndTest, APressOnTheTipHidesItAndReachesTheWindowUnderItAtTheSameScreenPoint) {
    struct SCase {
        const char* name;
        Qt::MouseButton button;
        bool doubleClick;
    };
    const SCase cases[] = {
        {"left press", Qt::LeftButton, false},
        {"right press", Qt::RightButton, false},
        {"left double click, passed on as one", Qt::LeftButton, true},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        ShowOverRecorder();
        m_under.events.clear();
        // With the tip at 150,160 this is the screen point 154,165, which in the recorder at
        // 100,100 is 54,65.
        const QPoint onTip(4, 5);
        if (c.doubleClick) {
            QTest::mouseDClick(&m_tip, c.button, Qt::NoModifier, onTip);
        } else {
            QTest::mousePress(&m_tip, c.button, Qt::NoModifier, onTip);
        }
        ProcessEvents();
        EXPECT_FALSE(m_tip.isVisible());
        EXPECT_EQ(m_tip.GetCookie(), CTipWnd::kNoCookie);
        // Ends the test when nothing was passed on, because front() on an empty vector is
        // undefined.
        ASSERT_FALSE(m_under.events.empty());
        const CMouseRecorder::SEvent& first = m_under.events.front();
        // A double click has to arrive as one and not as a plain press, since widgets treat the
        // two differently.
        EXPECT_EQ(first.type,
                  c.doubleClick ? QEvent::MouseButtonDblClick : QEvent::MouseButtonPress);
        EXPECT_EQ(first.button, c.button);
        EXPECT_EQ(first.global, QPoint(154, 165));
        EXPECT_EQ(first.local, QPoint(54, 65));
        // Pairs the press with a release, so that the next case does not begin with a button still
        // down.
        QTest::mouseRelease(&m_tip, c.button, Qt::NoModifier, onTip);
        ProcessEvents();
    }
}

TEST_F(TipWndTest, AClickOnTheTipClicksTheButtonUnderIt) {
    QPushButton button(QStringLiteral("Under the tip"), &m_under);
    // On screen the button covers 140,150 to 340,190, and the click lands at 160,165, inside it.
    button.setGeometry(40, 50, 200, 40);
    button.show();
    QSignalSpy clicked(&button, &QAbstractButton::clicked);
    ShowOverRecorder();
    QTest::mouseClick(&m_tip, Qt::LeftButton, Qt::NoModifier, QPoint(10, 5));
    ProcessEvents();
    // A Qt button emits clicked on the release, after a press on it. The press hides the tip, so
    // this also shows that the release finds its way to the button.
    EXPECT_EQ(clicked.count(), 1);
}

// Just the left and right buttons dismiss the tip. Moving over it or pressing the middle button
// keeps both the window and its cookie, and passes no click on.
TEST_F(TipWndTest, MovesAndMiddleClicksOnTheTipLeaveItShowing) {
    ShowOverRecorder();
    m_under.events.clear();
    QTest::mouseMove(&m_tip, QPoint(6, 6));
    QTest::mousePress(&m_tip, Qt::MiddleButton, Qt::NoModifier, QPoint(6, 6));
    QTest::mouseRelease(&m_tip, Qt::MiddleButton, Qt::NoModifier, QPoint(6, 6));
    ProcessEvents();
    EXPECT_TRUE(m_tip.isVisible());
    EXPECT_EQ(m_tip.GetCookie(), 7);
    EXPECT_TRUE(m_under.events.empty());
}

TEST_F(TipWndTest, ColoursComeFromTheDesktopUntilSetAndBlendWithTheirWeight) {
    // Until a colour is set, the getters report the desktop's tip colours rather than a marker for
    // "not set".
    EXPECT_EQ(m_tip.GetBkColor(), GetPaletteColorRef(kSysColorTipBackground));
    EXPECT_EQ(m_tip.GetTextColor(), GetPaletteColorRef(kSysColorTipText));

    ShowOverRecorder();
    EXPECT_EQ(PixelOf(&m_tip, {2, 2}), GetSysQColor(kSysColorTipBackground));
    // The corner pixel belongs to the frame, which is drawn in the text colour, while 2,2 lies
    // inside it on the background.
    EXPECT_EQ(PixelOf(&m_tip, {0, 0}), GetSysQColor(kSysColorTipText));

    const uint32_t desktopBackground = m_tip.GetBkColor();
    // The setters return the colour in effect before, so a caller can put it back. The first call
    // gets the desktop's colour, although none had been set.
    EXPECT_EQ(m_tip.SetBkColor(0x00336699), desktopBackground);
    EXPECT_EQ(m_tip.SetBkColor(0x00102030), 0x00336699u);
    EXPECT_EQ(m_tip.SetTextColor(0x00FFFFFF), GetPaletteColorRef(kSysColorTipText));
    EXPECT_EQ(m_tip.GetTextColor(), 0x00FFFFFFu);
    // The values are 0x00BBGGRR, so 0x00102030 has red 0x30 and blue 0x10, the reverse of QColor's
    // argument order.
    EXPECT_EQ(PixelOf(&m_tip, {2, 2}), QColor(0x30, 0x20, 0x10));

    // The desktop colour blended halfway into an explicit one.
    SetSysColor(kSysColorTipBackground, 0x00C8C8C8);
    // In a pair, an index of -1 marks an explicit colour, here black, and any other index names a
    // desktop colour. A weight of -1 turns the blending off and leaves the first colour as it is.
    m_tip.SetBkColors(CSysColorPair{{kSysColorTipBackground, 0}, {-1, 0x00000000}}, 128);
    EXPECT_EQ(m_tip.GetBkColor(), BlendColor(0x00C8C8C8, 0, 128));
    m_tip.SetBkColors(CSysColorPair{{kSysColorTipBackground, 0}, {-1, 0x00000000}}, -1);
    EXPECT_EQ(m_tip.GetBkColor(), 0x00C8C8C8u);
    // The override holds for the whole process, so the palette's value is put back for the tests
    // that follow.
    SetSysColor(kSysColorTipBackground, GetPaletteColorRef(kSysColorTipBackground));
}

TEST_F(TipWndTest, AFaceTheDesktopLacksFallsBackToTheApplicationFontAtTheSameSize) {
    m_tip.SetFont(10, QStringLiteral("No Such Face Anywhere"));
    // Only the family is replaced; the size asked for stays.
    EXPECT_EQ(m_tip.GetFont().family(), QApplication::font().family());
    EXPECT_EQ(m_tip.GetFont().pointSize(), 10);
    // A later call with an installed face takes effect in full, so the fallback does not stick.
    // DejaVu Sans must be installed for this.
    m_tip.SetFont(14, QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(m_tip.GetFont().family(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(m_tip.GetFont().pointSize(), 14);
}

} // namespace
} // namespace tollaven
