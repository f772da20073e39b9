// The drawing helpers, checked against pictures made by hand from what each one promises.

#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <QWidget>
#include <functional>
#include <optional>

#include "platform/window/drawing.h"
#include "platform/window/system_colors.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"

namespace tollaven {
namespace {

// Paints with the drawing helpers on small images in memory and checks the pixels, either at
// chosen points or against a whole picture made by simpler means. Draw runs a callback on a white
// image from Blank, and ExpectedBar uses it to paint the reference progress bar. The widget at the
// end shows the same helpers on screen when the binary runs as the child program drawing_demo.
constexpr QRect kBar(2, 2, 100, 20); // inside a 2-pixel inset: 96 by 16 pixels

QImage Blank() {
    QImage image(110, 30, QImage::Format_ARGB32);
    image.fill(Qt::white);
    return image;
}

// Each call starts from a fresh white image, so a pixel the callback leaves alone reads as white
// and two results can be compared whole.
QImage Draw(const std::function<void(QPainter&)>& paint) {
    QImage image = Blank();
    QPainter painter(&image);
    paint(painter);
    return image;
}

// The progress bar as promised: a one-pixel frame in the inactive caption's colour, the bar 2
// pixels inside it, the text centred over both.
QImage ExpectedBar(const QColor& fill, int fillWidth, const char* text) {
    return Draw([&](QPainter& painter) {
        const QColor frame = GetSysQColor(3);
        painter.fillRect(QRect(2, 2, 100, 1), frame);
        // The last row of a rectangle 20 high from y 2 is 2 + 20 - 1 = 21. The right edge follows
        // the same way: 2 + 100 - 1 = 101.
        painter.fillRect(QRect(2, 21, 100, 1), frame);
        painter.fillRect(QRect(2, 2, 1, 20), frame);
        painter.fillRect(QRect(101, 2, 1, 20), frame);
        if (fillWidth > 0) {
            painter.fillRect(QRect(4, 4, fillWidth, 16), fill);
        }
        // Null means no text at all, as for a negative percentage, which is not the same as "0 %".
        if (text != nullptr) {
            painter.drawText(kBar, Qt::AlignCenter | Qt::TextSingleLine, QString::fromUtf8(text));
        }
    });
}

TEST(Drawing, ProgressBarColoursWidthsAndText) {
    const QColor progress(100, 200, 100);
    const QColor progressAlternative(0, 100, 0);
    const QColor complete(200, 200, 230);
    const QColor completeAlternative(0, 0, 100);
    struct SCase {
        double percent;
        bool alternative;
        QColor fill;
        int fillWidth;
        const char* text;
    };
    // The width is cut but the text is rounded: 99.9 gives 95.904, so 95 pixels, yet reads "100
    // %". The colour for complete belongs to exactly 100, so 99.9 and 250 both keep the progress
    // colour, though 250 fills the whole width.
    const SCase cases[] = {
        {100, false, complete, 96, "100 %"},
        {100, true, completeAlternative, 96, "100 %"},
        {33.3, false, progress, 31, "33 %"}, // 96 x 33.3 / 100 = 31.968, cut to 31
        {33.3, true, progressAlternative, 31, "33 %"},
        {99.9, false, progress, 95, "100 %"},
        {0.5, false, progress, 0, "0 %"},
        {0, false, progress, 0, "0 %"},
        {-1, false, progress, 0, nullptr},
        // A count past its total must not paint over the frame.
        {250, false, progress, 96, "250 %"},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.percent);
        const QImage drawn = Draw([&](QPainter& painter) {
            DrawProgressBar(painter, kBar, test.percent, test.alternative);
        });
        if (test.fillWidth > 0) {
            EXPECT_EQ(drawn.pixelColor(4, 4), test.fill);
            // The fill starts at x 4, so its last column is 3 + fillWidth, or 34 for a width of
            // 31. Row 19 is the last of the 16 rows from y 4.
            EXPECT_EQ(drawn.pixelColor(3 + test.fillWidth, 19), test.fill);
        }
        // Right of the bar the background shows, up to the gap inside the frame.
        EXPECT_EQ(drawn.pixelColor(4 + test.fillWidth, 19), QColor(Qt::white));
        // The whole picture also covers the frame and the text. The single pixels before it tell a
        // wrong colour or width apart from those.
        EXPECT_EQ(drawn, ExpectedBar(test.fill, test.fillWidth, test.text));
    }
}

TEST(Drawing, TextStyleHoldsForTheTextOnly) {
    QImage image = Blank();
    QPainter painter(&image);
    const QPen pen(Qt::blue);
    painter.setPen(pen);
    const QFont font(QStringLiteral("DejaVu Sans"), 14, QFont::Bold);
    DrawProgressBar(painter, kBar, 50, false, QColor(Qt::red), &font);
    DrawStyledText(painter, "x", QRect(0, 24, 20, 6), Qt::AlignLeft,
                   {QColor(Qt::green), QColor(Qt::black), &font, Qt::OpaqueMode});
    // The colours, font and background mode passed to the helpers must not stay on the caller's
    // painter. The pen is still the blue one set above, and the font is not the bold one handed
    // in.
    EXPECT_EQ(painter.pen(), pen);
    EXPECT_NE(painter.font(), font);
    EXPECT_EQ(painter.backgroundMode(), Qt::TransparentMode);
    painter.end();

    // Counts nearly red pixels instead of looking for one at a fixed place, since glyph shapes
    // vary and their smoothed edges blend with the background. White and the green fill fail the
    // limit on green, and stopping at row 24 leaves out the styled text below.
    int red = 0;
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < 24; ++y) {
            const QColor color = image.pixelColor(x, y);
            red += color.red() > 200 && color.green() < 80 && color.blue() < 80;
        }
    }
    EXPECT_GT(red, 10) << "the percentage in the given colour";
    // Opaque mode fills the text's background.
    EXPECT_EQ(image.pixelColor(0, 29), QColor(Qt::black));
}

TEST(Drawing, FrameAndOutlineRunAlongTheOutermostPixels) {
    const QImage drawn = Draw([](QPainter& painter) {
        DrawRectFrame(painter, QRect(10, 5, 20, 10), Qt::SolidLine, 1, Qt::red);
    });
    // The frame lies inside its rectangle: 20 wide from x 10 ends at 29, and 10 high from y 5 ends
    // at 14. A plain QPainter::drawRect with a one-pixel pen would reach 30 and 15.
    for (QPoint corner : {QPoint(10, 5), QPoint(29, 5), QPoint(29, 14), QPoint(10, 14)}) {
        EXPECT_EQ(drawn.pixelColor(corner), QColor(Qt::red)) << corner.x() << "," << corner.y();
    }
    // One pixel past the right edge, one below the bottom, one in the middle, which must stay
    // unfilled, and one off the top left corner.
    for (QPoint outside : {QPoint(30, 5), QPoint(10, 15), QPoint(20, 10), QPoint(9, 4)}) {
        EXPECT_EQ(drawn.pixelColor(outside), QColor(Qt::white))
            << outside.x() << "," << outside.y();
    }
}

TEST(Drawing, FillRectDifferenceFillsWhatTheOldRectangleAloneCovered) {
    const QRect old(10, 5, 40, 20);
    struct SCase {
        const char* name;
        QRect newRect;
    };
    // The old rectangle covers x 10 to 49. The touching one starts at x 50 and shares no pixel
    // with it, so all of the old one is filled, as for the disjoint one. Covering and equal leave
    // nothing to fill, and inside leaves a ring.
    const SCase cases[] = {
        {"overlapping", QRect(20, 10, 40, 30)}, {"inside", QRect(20, 10, 10, 5)},
        {"covering", QRect(0, 0, 100, 30)},     {"disjoint", QRect(60, 5, 10, 10)},
        {"touching", QRect(50, 5, 10, 20)},     {"equal", old},
    };
    for (const SCase& test : cases) {
        SCOPED_TRACE(test.name);
        const QImage drawn = Draw([&](QPainter& painter) {
            FillRectDifference(painter, Qt::darkCyan, old, test.newRect);
        });
        // Built pixel by pixel from the definition, so it does not depend on how the helper splits
        // the area into rectangles.
        QImage expected = Blank();
        for (int y = 0; y < expected.height(); ++y) {
            for (int x = 0; x < expected.width(); ++x) {
                if (old.contains(x, y) && !test.newRect.contains(x, y)) {
                    expected.setPixelColor(x, y, Qt::darkCyan);
                }
            }
        }
        EXPECT_EQ(drawn, expected);
    }
}

// What the helpers draw, as a window to look at: scripts/screenshot.sh drawing.png --
// <this test binary> --child drawing_demo
class CDrawingDemo : public QWidget {
protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.fillRect(rect(), Qt::white);
        const double percents[] = {-1, 0, 33.3, 99.9, 100};
        for (int row = 0; row < 5; ++row) {
            for (int column = 0; column < 2; ++column) {
                // The left column has the normal fills and default text colour, the right one the
                // darker alternative fills with white text.
                DrawProgressBar(painter, QRect(10 + column * 160, 10 + row * 26, 150, 20),
                                percents[row], column == 1,
                                column == 1 ? std::optional<QColor>(Qt::white) : std::nullopt);
            }
        }
        DrawStyledText(painter, "Downloads \xE2\x80\x94 3 running", QRect(10, 145, 310, 22),
                       Qt::AlignCenter | Qt::TextSingleLine,
                       {QColor(Qt::white), GetSysQColor(2), nullptr, Qt::OpaqueMode});
        DrawRectFrame(painter, QRect(10, 175, 310, 60), Qt::DashLine, 1, Qt::darkGray);
        // The light blue is what the first rectangle covers outside the second. The frame drawn
        // next outlines the second, so the cut can be seen.
        FillRectDifference(painter, QColor(200, 220, 255), QRect(20, 185, 140, 40),
                           QRect(60, 195, 140, 40));
        DrawRectFrame(painter, QRect(60, 195, 140, 40), Qt::SolidLine, 2, Qt::darkBlue);
    }
};

} // namespace
} // namespace tollaven

TOLLAVEN_CHILD_PROGRAM(drawing_demo) {
    // Qt needs the application object before any widget exists. Being declared first, it is also
    // destroyed after the demo window.
    QApplication application(argc, argv);
    tollaven::ApplyTestLook();
    tollaven::CDrawingDemo demo;
    demo.setWindowTitle("Drawing");
    demo.resize(330, 245);
    demo.show();
    return application.exec();
}
