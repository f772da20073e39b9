// The picture window as a user sees it: pixels of what it paints in each mode, dragging with the
// mouse and turning the wheel.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QWheelEvent>
#include <functional>
#include <vector>

#include "imaging/dib_section.h"
#include "imaging/sys_color_pair.h"
#include "viewers/picture/picture_wnd.h"

namespace tollaven {
namespace {

// Every canvas pixel differs from its neighbours, and its fourth byte is 0: the window must show
// it all the same, as an opaque copy.
uint32_t PatternPixel(int x, int y) {
    // Each channel wraps at 256. Pixel (1, 1) has red 48, green 82 and blue 39, so it is 0x305227.
    // The steps are odd, so the pattern repeats only after 256 pixels across or down.
    const uint32_t red = (x * 37 + 11) & 0xFF;
    const uint32_t green = (y * 53 + 29) & 0xFF;
    const uint32_t blue = ((x + y) * 17 + 5) & 0xFF;
    return red << 16 | green << 8 | blue;
}

// fromRgb ignores the fourth byte and gives an opaque colour, which is what the window must show.
QColor PatternColor(int x, int y) {
    return QColor::fromRgb(PatternPixel(x, y));
}

void FillPattern(CPictureWnd& window, int width, int height) {
    ASSERT_TRUE(window.SetCanvasSize(width, height));
    // Taken after the sizing, so that it describes the canvas at its new size. Writing through it
    // does not tell the window to repaint; the tests see the pixels because they grab the window
    // afterwards.
    CPixelSurface surface = window.GetCanvas().GetSurface();
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            surface.Row(y)[x] = PatternPixel(x, y);
}

const QColor kRed(255, 0, 0);
constexpr uint32_t kRedRef = 0x0000FF; // 0x00BBGGRR
constexpr uint32_t kBlueRef = 0xFF0000;

class PictureWnd : public ::testing::Test {
protected:
    void Show(QSize size) {
        m_window.resize(size);
        m_window.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&m_window));
        // With index -1 the colour given here counts; with a system colour's index it is passed
        // over, as BackgroundBySystemColourIndex checks.
        m_window.Settings().m_background.m_first = {-1, kRedRef};
    }
    // grab paints the window afresh, so changes to the settings or the canvas show without an
    // update call.
    QColor Pixel(QPoint at) { return m_window.grab().toImage().pixelColor(at); }

    CPictureWnd m_window;
};

TEST_F(PictureWnd, PaintsEachModeAndTheBackgroundAroundIt) {
    struct SProbe {
        QPoint at;
        QColor expected;
    };
    struct SCase {
        const char* name;
        std::function<void(CPictureWnd&)> setUp;
        std::vector<SProbe> probes;
    };
    // The window is 20 x 15, so a 4 x 3 canvas leaves 16 and 12 pixels free and lies at (8, 6) to
    // (11, 8) when centred. The red probes sit directly outside its edges.
    const SCase cases[] = {
        {"plain, centred",
         [](CPictureWnd& window) { FillPattern(window, 4, 3); },
         {{{8, 6}, PatternColor(0, 0)},
          {{9, 7}, PatternColor(1, 1)},
          {{11, 8}, PatternColor(3, 2)},
          {{7, 6}, kRed},
          {{12, 8}, kRed},
          {{8, 5}, kRed},
          {{11, 9}, kRed}}},
        {"tiled",
         [](CPictureWnd& window) {
             // The canvas still appears only once: the pixel right of it, at (12, 6), is
             // background.
             window.Settings().m_zoomMode = kPictureZoomTile;
             FillPattern(window, 4, 3);
         },
         {{{8, 6}, PatternColor(0, 0)}, {{11, 8}, PatternColor(3, 2)}, {{12, 6}, kRed}}},
        {"not centred",
         [](CPictureWnd& window) {
             window.Settings().m_noCentring = true;
             FillPattern(window, 4, 3);
         },
         {{{0, 0}, PatternColor(0, 0)}, {{3, 2}, PatternColor(3, 2)}, {{4, 0}, kRed}}},
        {"mixed background",
         [](CPictureWnd& window) {
             window.Settings().m_background.m_second = {-1, kBlueRef};
             // 51 is a fifth of 255, so the mix keeps four fifths of the red, 204, and takes one
             // fifth of the blue, 51. The picture itself is not mixed.
             window.Settings().m_mixAlpha = 51;
             FillPattern(window, 4, 3);
         },
         {{{0, 0}, QColor(204, 0, 51)},
          {{19, 14}, QColor(204, 0, 51)},
          {{8, 6}, PatternColor(0, 0)}}},
        {"zoomed by 2, each canvas pixel a 2 x 2 block",
         [](CPictureWnd& window) {
             window.Settings().m_zoomMode = kPictureZoomFactors;
             // The picture becomes 8 x 6. Half of the free 12 and 9 pixels, rounded down, puts it
             // at (6, 4) to (13, 9).
             window.Settings().m_zoomX = window.Settings().m_zoomY = 2.0;
             FillPattern(window, 4, 3);
         },
         {{{6, 4}, PatternColor(0, 0)},
          {{7, 5}, PatternColor(0, 0)},
          {{8, 4}, PatternColor(1, 0)},
          {{12, 8}, PatternColor(3, 2)},
          {{13, 9}, PatternColor(3, 2)},
          {{5, 4}, kRed},
          {{14, 9}, kRed}}},
        {"zoomed past what can be drawn",
         [](CPictureWnd& window) {
             window.Settings().m_zoomMode = kPictureZoomFactors;
             // 400 pixels at 100 times make 40000, past the drawing limit, so a fixed fill colour
             // replaces the picture. The large canvas is needed: 4 pixels would give only 400.
             window.Settings().m_zoomX = window.Settings().m_zoomY = 100.0;
             FillPattern(window, 400, 400);
         },
         {{{0, 0}, QColor(100, 100, 0)}, {{19, 14}, QColor(100, 100, 0)}}},
        {"no canvas",
         [](CPictureWnd& window) { window.SetCanvasSize(0, 0); },
         {{{0, 0}, kRed}, {{10, 7}, kRed}}},
    };
    Show({20, 15});
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        // All cases share one window, so each starts from default settings. That also drops the
        // red background, which has to be set again.
        m_window.Settings() = SPictureSettings();
        m_window.Settings().m_background.m_first = {-1, kRedRef};
        test.setUp(m_window);
        const QImage image = m_window.grab().toImage();
        for (const SProbe& probe : test.probes) {
            EXPECT_EQ(image.pixelColor(probe.at), probe.expected)
                << "at " << probe.at.x() << "," << probe.at.y();
        }
    }
}

TEST_F(PictureWnd, StretchSqueezesALargerCanvasSamplingWholePixels) {
    Show({20, 15});
    m_window.Settings().m_zoomMode = kPictureZoomStretch;
    FillPattern(m_window, 40, 30);
    const QImage image = m_window.grab().toImage();
    for (const QPoint at : {QPoint(0, 0), QPoint(7, 3), QPoint(19, 14)}) {
        // Half size: each window pixel is one of the four canvas pixels it covers, never a mix.
        const QColor pixel = image.pixelColor(at);
        // Which of the four pixels is sampled is left open. For window pixel (7, 3) they are
        // columns 14 and 15 of rows 6 and 7.
        bool found = false;
        for (int dy = 0; dy < 2; ++dy)
            for (int dx = 0; dx < 2; ++dx)
                found = found || pixel == PatternColor(at.x() * 2 + dx, at.y() * 2 + dy);
        EXPECT_TRUE(found) << at.x() << "," << at.y() << ": " << pixel.name().toStdString();
    }
}

TEST_F(PictureWnd, BackgroundBySystemColourIndex) {
    Show({20, 15});
    // The value is in 0x00BBGGRR order, so it reads back as red 0x99, green 0x66 and blue 0x33.
    SetSysColor(kSysColorWindow, 0x336699);
    m_window.Settings().m_background.m_first = {kSysColorWindow, kRedRef};
    FillPattern(m_window, 4, 3);
    EXPECT_EQ(Pixel({0, 0}), QColor(0x99, 0x66, 0x33));
    // The colour table outlives this test. A failed EXPECT does not return, so the reset still
    // runs.
    ResetSysColors();
}

TEST_F(PictureWnd, DraggingPansThePictureAndSwitchesTheCursors) {
    Show({200, 150});
    m_window.Settings().m_panEnabled = true;
    m_window.SetHandCursor(QCursor(Qt::OpenHandCursor));
    m_window.SetDragCursor(QCursor(Qt::ClosedHandCursor));
    FillPattern(m_window, 600, 400);
    // The hand shows as soon as the canvas outgrows the window, before any mouse event.
    EXPECT_EQ(m_window.cursor().shape(), Qt::OpenHandCursor);

    QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_TRUE(m_window.Geometry().IsDragging());
    EXPECT_EQ(m_window.cursor().shape(), Qt::ClosedHandCursor);
    QTest::mouseMove(&m_window, QPoint(60, 90));
    // The mouse went 40 left and 10 up and the picture went with it, so the view moves as far
    // right and down.
    EXPECT_EQ(m_window.Geometry().GetScrollPos(), QPoint(40, 10));
    EXPECT_EQ(Pixel({0, 0}), PatternColor(40, 10));
    // The far corner adds the scroll position: 199 + 40 and 149 + 10.
    EXPECT_EQ(Pixel({199, 149}), PatternColor(239, 159));
    QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, QPoint(60, 90));
    EXPECT_FALSE(m_window.Geometry().IsDragging());
    EXPECT_EQ(m_window.cursor().shape(), Qt::OpenHandCursor);

    // Losing the mouse ends a drag as a release does.
    QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    m_window.hide();
    EXPECT_FALSE(m_window.Geometry().IsDragging());
    m_window.show();

    // A picture that cannot pan shows the window's own cursor and does not drag.
    m_window.Settings().m_panEnabled = false;
    // The flag is only written through a reference; this call follows so that the window takes the
    // change in before its cursor is checked.
    m_window.ClampScrollPos();
    EXPECT_EQ(m_window.cursor().shape(), Qt::ArrowCursor);
    QTest::mousePress(&m_window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
    EXPECT_FALSE(m_window.Geometry().IsDragging());
    // Pairs the press, so that no button stays down for later tests.
    QTest::mouseRelease(&m_window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
}

// The wheel turned towards the user once; whether the window took it.
bool TurnWheel(CPictureWnd& window) {
    // An angle of -120 is one notch towards the user. The pixel delta is left empty, so only the
    // angle can scroll.
    QWheelEvent event(QPointF(50, 50), window.mapToGlobal(QPointF(50, 50)), QPoint(),
                      QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // sendEvent returns after the event was handled, so the accepted flag is final when it is
    // read.
    QApplication::sendEvent(&window, &event);
    return event.isAccepted();
}

// A picture window inside a frame, as panes hold it, dragged and then losing the mouse's grab in
// each way there is: every one ends the drag, and the wheel pans again at once.
TEST(PictureWndInAFrame, EveryLossOfTheMouseGrabEndsADrag) {
    struct SCase {
        const char* name;
        std::function<void(CPictureWnd& window)> loseTheMouse;
    };
    // Declared before the table because a case captures it by reference, and outside the loop so
    // that it lasts through every round.
    QWidget other;
    const SCase cases[] = {
        {"released",
         [](CPictureWnd& window) {
             QTest::mouseRelease(&window, Qt::LeftButton, Qt::NoModifier, QPoint(60, 90));
         }},
        {"another window activated",
         [&other](CPictureWnd&) {
             other.show();
             QApplication::setActiveWindow(&other);
             // Waits until the activation has really happened; otherwise the drag could be checked
             // too early.
             ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
         }},
        {"hidden", [](CPictureWnd& window) { window.hide(); }},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        QWidget frame;
        // The frame owns the picture window and deletes it at the end of the round, so each case
        // gets a new one.
        auto* window = new CPictureWnd(&frame);
        window->setGeometry(0, 0, 200, 150);
        window->Settings().m_panEnabled = true;
        window->SetHandCursor(QCursor(Qt::OpenHandCursor));
        window->SetDragCursor(QCursor(Qt::ClosedHandCursor));
        FillPattern(*window, 600, 400);
        frame.resize(200, 150);
        frame.show();
        QApplication::setActiveWindow(&frame);
        // The frame has to be active first, or activating the other window would take nothing from
        // it.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&frame));

        QTest::mousePress(window, Qt::LeftButton, Qt::NoModifier, QPoint(100, 100));
        ASSERT_TRUE(window->Geometry().IsDragging());
        EXPECT_FALSE(TurnWheel(*window)) << "a drag owns the picture";
        test.loseTheMouse(*window);
        EXPECT_FALSE(window->Geometry().IsDragging());
        // Needed after the hidden case, since the wheel and cursor are checked on a shown window.
        window->show();
        EXPECT_EQ(window->cursor().shape(), Qt::OpenHandCursor);
        // Measuring from here keeps the check independent of where the drag left the picture.
        const QPoint before = window->Geometry().GetScrollPos();
        EXPECT_TRUE(TurnWheel(*window));
        EXPECT_EQ(window->Geometry().GetScrollPos(), before + QPoint(0, 36));
        // Out of the way before the next round's frame has to become active.
        other.hide();
    }
}

TEST_F(PictureWnd, WheelScrollsThePicture) {
    struct SCase {
        int canvasHeight;
        QPoint angleDelta;
        bool accepted;
        int scrollY;
    };
    // The canvas is exactly as wide as the window, 100 pixels, so the picture can move only up and
    // down.
    const SCase cases[] = {
        {200, {0, -120}, true, 36}, // towards the user: down 36 pixels a notch
        {200, {0, -60}, true, 18},
        {120, {0, -120}, true, 20}, // a small excess: straight to the bottom
        {200, {120, 0}, false, 0},  // tilting sideways is the parent's
        {100, {0, -120}, false, 0}, // nothing to pan
    };
    Show({100, 100});
    m_window.Settings().m_panEnabled = true;
    for (const SCase& test : cases) {
        FillPattern(m_window, 100, test.canvasHeight);
        // Undoes the scrolling of the case before, so that each expected position counts from the
        // top.
        m_window.ScrollTo(0, 0);
        QWheelEvent event(QPointF(50, 50), m_window.mapToGlobal(QPointF(50, 50)), QPoint(),
                          test.angleDelta, Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(&m_window, &event);
        EXPECT_EQ(event.isAccepted(), test.accepted) << test.canvasHeight;
        EXPECT_EQ(m_window.Geometry().GetScrollPos(), QPoint(0, test.scrollY)) << test.canvasHeight;
        // Checks that the painted picture moved too, not just the stored position.
        EXPECT_EQ(Pixel({0, 0}), PatternColor(0, test.scrollY)) << test.canvasHeight;
    }
}

} // namespace
} // namespace tollaven
