// The splitter window: child windows moved into their cells, a bar dragged with the mouse and
// the size cursor over it, and captions painted in the palette's colours.

#include <gtest/gtest.h>

#include <QApplication>
#include <QMouseEvent>
#include <QTest>

#include "tests/qt_support/ui_driver.h"
#include "ui/controls/pane_splitter_wnd.h"

namespace tollaven {
namespace {

class PaneSplitterWndTest : public ::testing::Test {
protected:
    void SetUp() override {
        m_left = new QWidget(&m_splitter);
        m_right = new QWidget(&m_splitter);
        m_top = new QWidget(&m_splitter);
        m_splitter.AddPane(
            MakeVSplit2({MakeCaptionItem("Transfer Folders"), -20}, {MakeWindowItem(m_left), 100}),
            40);
        m_splitter.AddPane(MakeBarItem(), -4);
        m_splitter.AddPane(MakeWindowItem(m_right), 60);
        m_splitter.resize(404, 300);
        m_splitter.show();
    }

    CPaneSplitterWnd m_splitter;
    QWidget* m_left = nullptr;
    QWidget* m_right = nullptr;
    QWidget* m_top = nullptr;
};

TEST_F(PaneSplitterWndTest, ChildrenFillTheirCells) {
    EXPECT_EQ(m_left->geometry(), QRect(0, 20, 160, 280));
    EXPECT_EQ(m_right->geometry(), QRect(164, 0, 240, 300));
    m_splitter.resize(804, 300);
    EXPECT_EQ(m_right->geometry(), QRect(324, 0, 480, 300));
}

TEST_F(PaneSplitterWndTest, DraggingTheBarMovesTheBoundary) {
    QWidget* viewport = &m_splitter;
    QTest::mouseMove(viewport, QPoint(162, 150));
    EXPECT_EQ(m_splitter.cursor().shape(), Qt::SizeHorCursor);
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(162, 150));
    QTest::mouseMove(viewport, QPoint(222, 150));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, QPoint(222, 150));
    EXPECT_EQ(m_left->width(), 220);
    EXPECT_EQ(m_right->geometry(), QRect(224, 0, 180, 300));
    std::string text;
    m_splitter.SaveLayout(text);
    EXPECT_EQ(text, "(55.00(100.00),45.00)");

    // Over a caption, away from the bar, the cursor is the window's own again.
    QMouseEvent away(QEvent::MouseMove, QPointF(80, 10), QPointF(80, 10), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &away);
    EXPECT_NE(m_splitter.cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(PaneSplitterWndTest, AReleaseThatWentElsewhereEndsTheDrag) {
    QWidget* viewport = &m_splitter;
    QTest::mousePress(viewport, Qt::LeftButton, {}, QPoint(162, 150));
    QTest::mouseMove(viewport, QPoint(222, 150));
    // The button is up when the mouse comes back, its release never seen here.
    QMouseEvent back(QEvent::MouseMove, QPointF(300, 150), QPointF(300, 150), Qt::NoButton,
                     Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(viewport, &back);
    EXPECT_EQ(m_left->width(), 220);
    EXPECT_NE(m_splitter.cursor().shape(), Qt::SizeHorCursor);
}

TEST_F(PaneSplitterWndTest, LoadedLayoutIsLaidOut) {
    m_splitter.LoadLayout("(25.00(100.00),75.00)");
    m_splitter.RecalcLayout();
    EXPECT_EQ(m_left->width(), 100);
}

TEST_F(PaneSplitterWndTest, CaptionsAndBarsUseThePalette) {
    const QPalette palette = m_splitter.palette();
    // The caption's background, away from its text, and the bar's face between its edges.
    EXPECT_EQ(PixelOf(&m_splitter, QPoint(3, 10)), palette.color(QPalette::Button));
    EXPECT_EQ(PixelOf(&m_splitter, QPoint(161, 150)), palette.color(QPalette::Button));
    // Some pixel of the centred caption text is in the window text colour.
    const QImage image = m_splitter.grab(QRect(0, 0, 160, 20)).toImage();
    bool text = false;
    for (int x = 0; x < image.width() && !text; ++x) {
        for (int y = 0; y < image.height() && !text; ++y) {
            text = QColor(image.pixel(x, y)) == palette.color(QPalette::WindowText);
        }
    }
    EXPECT_TRUE(text);
}

} // namespace
} // namespace tollaven
