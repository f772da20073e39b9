// The list cell painter, by the pixels it leaves: a column's alignment holds only for a text that
// fits with its padding, a text that does not is cut from the left with an ellipsis, and the
// background covers what the row style says.

#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QImage>
#include <QPainter>

#include "ui/controls/cell_text.h"
#include "ui/controls/list_column_layout.h"

namespace tollaven {
namespace {

const QColor kWhite(255, 255, 255);
const QColor kBack(0, 0, 200);
const QColor kInk(0, 0, 0);

// The cell is the whole image, 20 pixels high.
struct SPainted {
    QImage image;
    int textWidth = 0;

    // The leftmost and rightmost columns holding ink, -1 when none.
    std::pair<int, int> InkSpan() const {
        int left = -1, right = -1;
        for (int x = 0; x < image.width(); ++x) {
            for (int y = 0; y < image.height(); ++y) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.red() < 128 && pixel.blue() < 128) {
                    left = left < 0 ? x : left;
                    right = x;
                    break;
                }
            }
        }
        return {left, right};
    }
};

SPainted Paint(const QString& text, int width, int format, ECellFill fill,
               std::optional<QColor> back = std::nullopt) {
    SPainted painted{QImage(width, 20, QImage::Format_RGB32), 0};
    painted.image.fill(kWhite);
    QPainter painter(&painted.image);
    painted.textWidth = painter.fontMetrics().horizontalAdvance(text);
    DrawCellText(painter, text, QRect(0, 0, width, 20), format, fill, kInk, back);
    return painted;
}

int WidthOf(const QString& text) {
    QImage image(1, 1, QImage::Format_RGB32);
    QPainter painter(&image);
    return painter.fontMetrics().horizontalAdvance(text);
}

TEST(CellText, AlignmentHoldsOnlyWhenTheTextFitsWithItsPadding) {
    const QString text = QStringLiteral("HHHH");
    const int fitting = WidthOf(text) + 2 * kCellTextPadding;
    struct SCase {
        const char* what;
        int width;
        int format;
        bool rightAligned;
        bool centred;
    };
    const SCase cases[] = {
        {"left", fitting + 60, kColumnLeft, false, false},
        {"right with room", fitting + 60, kColumnRight, true, false},
        {"right exactly fitting", fitting, kColumnRight, true, false},
        {"centred with room", fitting + 60, kColumnCentre, false, true},
        {"right one pixel short", fitting - 1, kColumnRight, false, false},
        {"centred one pixel short", fitting - 1, kColumnCentre, false, false},
    };
    for (const SCase& c : cases) {
        const SPainted painted = Paint(text, c.width, c.format, ECellFill::kNone);
        const auto [left, right] = painted.InkSpan();
        ASSERT_GE(left, 0) << c.what;
        if (c.rightAligned) {
            EXPECT_GE(right, c.width - kCellTextPadding - 3) << c.what;
        } else if (c.centred) {
            const int middle = (left + right) / 2;
            EXPECT_NEAR(middle, c.width / 2, 3) << c.what;
        } else {
            EXPECT_GE(left, kCellTextPadding) << c.what;
            EXPECT_LE(left, kCellTextPadding + 2) << c.what;
            EXPECT_LT(right, c.width - kCellTextPadding - 3) << c.what;
        }
    }
}

TEST(CellText, ATextThatDoesNotFitEndsWithAnEllipsisInsideThePadding) {
    const QString text = QStringLiteral("HHHHHHHHHHHHHHHHHHHH");
    const int width = WidthOf(text) / 2;
    const SPainted painted = Paint(text, width, kColumnRight, ECellFill::kNone);
    const auto [left, right] = painted.InkSpan();
    EXPECT_GE(left, kCellTextPadding);
    EXPECT_LE(left, kCellTextPadding + 2);
    EXPECT_LT(right, width - kCellTextPadding);
    // An ellipsis is three dots low in the line: the bottom of the last ink is dots, not an H,
    // so the middle row of the text there is blank.
    bool middleInk = false;
    for (int x = right - 1; x <= right; ++x) {
        const QColor pixel = painted.image.pixelColor(x, 10);
        middleInk = middleInk || (pixel.red() < 128);
    }
    EXPECT_FALSE(middleInk) << "the text ends in letters, not in an ellipsis";
}

TEST(CellText, BackgroundCoversWhatTheRowStyleSays) {
    const QString text = QStringLiteral("HH");
    const int textWidth = WidthOf(text);
    const int wide = textWidth + 2 * kCellTextPadding + 40;
    const int narrow = textWidth; // too narrow to fit with the padding
    struct SCase {
        const char* what;
        int width;
        ECellFill fill;
        bool filledNearEnd;  // one pixel before the cell's right edge
        bool filledPastText; // just past the text and its padding
    };
    const SCase cases[] = {
        {"whole cell", wide, ECellFill::kCell, true, true},
        {"first column, text fits", wide, ECellFill::kTextOnly, false, false},
        {"first column, text cut", narrow, ECellFill::kTextOnly, true, true},
        {"other columns", wide, ECellFill::kNone, false, false},
    };
    for (const SCase& c : cases) {
        const SPainted painted = Paint(text, c.width, kColumnLeft, c.fill, kBack);
        EXPECT_EQ(painted.image.pixelColor(c.width - 1, 1) == kBack, c.filledNearEnd) << c.what;
        const int pastText = std::min(textWidth + 2 * kCellTextPadding, c.width - 1);
        EXPECT_EQ(painted.image.pixelColor(pastText, 1) == kBack, c.filledPastText) << c.what;
        if (c.fill != ECellFill::kNone) {
            EXPECT_EQ(painted.image.pixelColor(0, 1), kBack) << c.what;
        }
    }
}

TEST(CellText, ACellNoWiderThanItsPaddingGetsNoText) {
    const SPainted painted =
        Paint(QStringLiteral("H"), 2 * kCellTextPadding, kColumnLeft, ECellFill::kNone);
    EXPECT_EQ(painted.InkSpan().first, -1);
}

} // namespace
} // namespace tollaven
