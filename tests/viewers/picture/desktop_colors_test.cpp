// The desktop colour table follows the application's palette: a window drawn in desktop colours
// turns dark with a dark palette, whether the palette was dark from the start or changed later.

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>

#include "imaging/sys_color_pair.h"
#include "platform/window/system_colors.h"
#include "tests/qt_support/child_program.h"
#include "tests/qt_support/ui_driver.h"
#include "viewers/picture/desktop_colors.h"
#include "viewers/picture/picture_wnd.h"

namespace tollaven {
namespace {

// The table follows the palette from before the first test on, as in the program, so that no
// test's own table entries are overwritten by whichever window happens to come first.
class CFollowPaletteEnvironment : public testing::Environment {
public:
    void SetUp() override { FollowApplicationPalette(); }
};
[[maybe_unused]] testing::Environment* const kFollowPalette =
    testing::AddGlobalTestEnvironment(new CFollowPaletteEnvironment);

// The background a picture window with its settings as made paints around a small canvas.
QColor BackgroundOfANewPictureWindow() {
    CPictureWnd window;
    window.resize(20, 15);
    window.show();
    if (!QTest::qWaitForWindowExposed(&window) || !window.SetCanvasSize(2, 2)) {
        return {};
    }
    return PixelOf(&window, QPoint(0, 0));
}

QColor PaletteBase() {
    return QApplication::palette().color(QPalette::Active, QPalette::Base);
}

TEST(DesktopColors, FollowEveryChangeOfTheApplicationsPalette) {
    const QPalette light = QApplication::palette();
    const QPalette palettes[] = {DarkTestPalette(), light};
    for (const QPalette& palette : palettes) {
        QApplication::setPalette(palette);
        SCOPED_TRACE(PaletteBase().name().toStdString());
        for (int32_t index = 0; index < kSysColorCount; ++index) {
            if (GetSysQColor(index).isValid()) {
                EXPECT_EQ(GetSysColor(index), GetPaletteColorRef(index)) << index;
            }
        }
        EXPECT_EQ(BackgroundOfANewPictureWindow(), PaletteBase());
    }
    EXPECT_EQ(PaletteBase(), QColor(Qt::white)) << "the light palette is back";
}

TEST(DesktopColors, AreThePalettesFromTheStart) {
    const SChildResult child = RunChildProgram("dark_from_the_start", {});
    EXPECT_EQ(child.exitStatus, 0) << child.output;
}

} // namespace
} // namespace tollaven

// An application whose palette is dark before any window is made.
TOLLAVEN_CHILD_PROGRAM(dark_from_the_start) {
    using namespace tollaven;
    QApplication application(argc, argv);
    ApplyTestLook();
    QApplication::setPalette(DarkTestPalette());
    const QColor background = BackgroundOfANewPictureWindow();
    if (background != PaletteBase()) {
        std::printf("background %s, palette's base %s\n", qPrintable(background.name()),
                    qPrintable(PaletteBase().name()));
        return 1;
    }
    return 0;
}
