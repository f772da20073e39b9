// Bitmaps drawn into images: copies, stretches and clipped copies land where promised, images
// copy into bitmaps, and the shared screen bitmap lives while the screen keeps its size.

#include <gtest/gtest.h>

#include <QGuiApplication>
#include <QPainter>
#include <QScreen>
#include <vector>

#include "imaging/dib_section.h"
#include "viewers/picture/bitmap_drawing.h"
#include "viewers/picture/screen_bitmap.h"

namespace tollaven {
namespace {

// Draws a small known bitmap onto white images, copies images into bitmaps and paints through a
// view of a bitmap's own memory, then checks single pixels. The drawing test runs each callback on
// each target format and compares probes, a point with the colour that must be there; points just
// outside the copy must still be white. The screen bitmap is shared by the whole process, so its
// test releases it at the end.
const QColor kWhite(255, 255, 255);

// A 4 x 3 bitmap whose pixels all differ and whose fourth bytes are 0.
void MakePattern(CDibSection& bitmap) {
    // A failed ASSERT leaves only this helper; the calling test would carry on without the
    // pattern.
    ASSERT_TRUE(bitmap.Create(4, 3));
    // Red tells the column and green the row: pixel (3, 2) is 190, 120, 7, stored as 0x00BE7807.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x)
            bitmap.GetSurface().Row(y)[x] = uint32_t(40 + 50 * x) << 16 | uint32_t(60 * y) << 8 | 7;
}

// Must repeat the arithmetic of MakePattern. The colour is opaque, so comparing with it checks the
// alpha as well.
QColor PatternColor(int x, int y) {
    return QColor(40 + 50 * x, 60 * y, 7);
}

QImage Target(QImage::Format format) {
    QImage image(12, 10, format);
    image.fill(kWhite);
    return image;
}

TEST(BitmapDrawing, ScaledAndClippedCopiesLandWherePromised) {
    CDibSection bitmap;
    MakePattern(bitmap);
    struct SProbe {
        QPoint at;
        QColor expected;
    };
    struct SCase {
        const char* name;
        void (*draw)(QPainter&, const CDibSection&);
        std::vector<SProbe> probes;
    };
    // The last two numbers given to DrawClipped are the right and bottom edges, not a size: 5, 5,
    // 7, 6 leaves two columns and one row, while a right edge of 5 leaves no column.
    const SCase cases[] = {
        {"copy at a point",
         [](QPainter& painter, const CDibSection& bits) {
             // Covers columns 2 to 5 and rows 1 to 3, so the white probes lie directly beside the
             // copy.
             DrawScaled(painter, bits, 1, 1, {2, 1});
         },
         {{{2, 1}, PatternColor(0, 0)},
          {{5, 3}, PatternColor(3, 2)},
          {{6, 3}, kWhite},
          {{5, 4}, kWhite},
          {{1, 1}, kWhite}}},
        {"twice across, three times down",
         [](QPainter& painter, const CDibSection& bits) {
             // The result is 8 x 9 pixels from (1, 0). Target (3, 3) is 2 across and 3 down inside
             // it, which divided by 2 and 3 gives bitmap pixel (1, 1).
             DrawScaled(painter, bits, 2, 3, {1, 0});
         },
         {{{1, 0}, PatternColor(0, 0)},
          {{2, 2}, PatternColor(0, 0)},
          {{3, 3}, PatternColor(1, 1)},
          {{8, 8}, PatternColor(3, 2)},
          {{9, 8}, kWhite},
          {{8, 9}, kWhite}}},
        {"sides truncated: 4 x 1.9 is 7",
         [](QPainter& painter, const CDibSection& bits) { DrawScaled(painter, bits, 1.9, 1, {}); },
         {{{6, 0}, PatternColor(3, 0)}, {{7, 0}, kWhite}}},
        {"clipped to the right and bottom",
         [](QPainter& painter, const CDibSection& bits) { DrawClipped(painter, bits, 5, 5, 7, 6); },
         {{{5, 5}, PatternColor(0, 0)},
          {{6, 5}, PatternColor(1, 0)},
          {{7, 5}, kWhite},
          {{5, 6}, kWhite}}},
        {"not cut when the bitmap fits",
         [](QPainter& painter, const CDibSection& bits) {
             DrawClipped(painter, bits, 0, 0, 100, 100);
         },
         {{{3, 2}, PatternColor(3, 2)}, {{4, 2}, kWhite}}},
        {"nothing left after the cut",
         [](QPainter& painter, const CDibSection& bits) { DrawClipped(painter, bits, 5, 5, 5, 9); },
         {{{5, 5}, kWhite}}},
    };
    // Targets that ignore the fourth byte and targets that keep it both show the bitmap opaque.
    for (const QImage::Format format :
         {QImage::Format_RGB32, QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied})
        for (const SCase& test : cases) {
            QImage image = Target(format);
            {
                // The inner block ends the painter before the image is read.
                QPainter painter(&image);
                // Stretches sample whole pixels even where the caller smooths other drawing.
                painter.setRenderHint(QPainter::SmoothPixmapTransform);
                test.draw(painter, bitmap);
            }
            for (const SProbe& probe : test.probes) {
                // pixelColor undoes premultiplication, so one expected colour serves all three
                // formats.
                EXPECT_EQ(image.pixelColor(probe.at), probe.expected)
                    << test.name << ", format " << format << " at " << probe.at.x() << ","
                    << probe.at.y();
            }
        }
}

TEST(BitmapDrawing, CopyFromBitmapTakesSizeAndPixelsWithTheirAlpha) {
    QImage translucent(3, 2, QImage::Format_ARGB32);
    translucent.fill(QColor(10, 20, 30, 128));
    translucent.setPixelColor(2, 1, QColor(200, 100, 50));
    QImage rgb(5, 1, QImage::Format_RGB888);
    rgb.fill(QColor(1, 2, 3));

    CDibSection bitmap;
    ASSERT_TRUE(CopyFromBitmap(bitmap, translucent));
    EXPECT_EQ(bitmap.GetSize().m_width, 3);
    EXPECT_EQ(bitmap.GetSize().m_height, 2);
    // Alpha 128 is the top byte 0x80, and the colours are not scaled by it; premultiplied they
    // would be about half as large.
    EXPECT_EQ(bitmap.GetBits()[0], 0x800A141Eu);
    // Index 5 is row 1 times width 3 plus column 2, the one opaque pixel.
    EXPECT_EQ(bitmap.GetBits()[5], 0xFFC86432u);
    ASSERT_TRUE(CopyFromBitmap(bitmap, rgb));
    EXPECT_EQ(bitmap.GetSize().m_width, 5);
    // A source without alpha arrives opaque.
    EXPECT_EQ(bitmap.GetBits()[4], 0xFF010203u);

    // Nothing to copy: the bitmap stays as it was.
    EXPECT_FALSE(CopyFromBitmap(bitmap, QImage()));
    EXPECT_FALSE(CopyFromBitmap(bitmap, QImage(0, 4, QImage::Format_ARGB32)));
    EXPECT_EQ(bitmap.GetSize().m_width, 5);
}

TEST(BitmapDrawing, OwnersPaintTheirCanvasThroughAWritableView) {
    CDibSection canvas;
    ASSERT_TRUE(canvas.Create(3, 3));
    QImage view = WritableImageView(canvas);
    {
        QPainter painter(&view);
        painter.fillRect(QRect(1, 1, 2, 2), QColor(9, 8, 7));
    }
    // constBits is used because bits could detach the image and give it a copy of its own.
    EXPECT_EQ(view.constBits(), reinterpret_cast<const uchar*>(canvas.GetBits())); // no copy
    EXPECT_EQ(canvas.GetBits()[0], 0u);
    // Index 8 is pixel (2, 2), the last one filled. Painting writes the fourth byte too, unlike
    // the zero left at index 0.
    EXPECT_EQ(canvas.GetBits()[8], 0xFF090807u);
    EXPECT_TRUE(WritableImageView(*std::make_unique<CDibSection>()).isNull());
}

TEST(ScreenBitmap, OneBitmapTheScreensSizeUntilReleased) {
    const QSize screen = QGuiApplication::primaryScreen()->size();
    CDibSection* first = EnsureScreenBitmap();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetSize().m_width, screen.width());
    EXPECT_EQ(first->GetSize().m_height, screen.height());
    const uint32_t* bits = first->GetBits();
    EXPECT_EQ(EnsureScreenBitmap(), first);
    // The same pixel pointer shows that the second call did not create the bitmap anew.
    EXPECT_EQ(first->GetBits(), bits);

    ReleaseScreenBitmap();
    // Releasing drops the pixels but not the object, so the earlier pointer may still be asked.
    EXPECT_EQ(first->GetBits(), nullptr);
    CDibSection* again = EnsureScreenBitmap();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->GetSize().m_width, screen.width());
    ReleaseScreenBitmap();
}

} // namespace
} // namespace tollaven
