// Where the picture window puts the picture and what a drag, a wheel turn or a resize does to
// it, without a window.

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "viewers/picture/picture_geometry.h"

namespace tollaven {
namespace {

struct SLayout {
    QSize canvas;
    int32_t zoomMode = kPictureZoomPlain;
    double zoom = 1.0;
    bool noCentring = false;
    bool pan = true;
};

// The geometry owns its canvas, so it stays where it was made.
std::unique_ptr<CPictureGeometry> MakeGeometry(const SLayout& layout, QSize client,
                                               QPoint scroll = {}) {
    auto geometry = std::make_unique<CPictureGeometry>();
    SPictureSettings& settings = geometry->Settings();
    settings.m_zoomMode = layout.zoomMode;
    settings.m_zoomX = settings.m_zoomY = layout.zoom;
    settings.m_noCentring = layout.noCentring;
    settings.m_panEnabled = layout.pan;
    geometry->GetMemoryDC().SetCanvasSize(layout.canvas.width(), layout.canvas.height());
    geometry->ScrollTo(scroll, client);
    return geometry;
}

TEST(PictureGeometry, PlacesClampsAndCentresThePicture) {
    struct SCase {
        SLayout layout;
        QSize client;
        QPoint scroll;
        QRect placed;
        QPoint scrollAfter;
        bool canPan;
    };
    const SCase cases[] = {
        // Odd free space: 15 across and 5 down put the picture 7 and 2 in.
        {{{10, 6}}, {25, 11}, {}, {7, 2, 10, 6}, {}, false},
        {{{10, 6}, kPictureZoomPlain, 1.0, true}, {25, 11}, {}, {0, 0, 10, 6}, {}, false},
        // Larger than the window: the scroll position stays inside the picture.
        {{{100, 80}}, {40, 30}, {500, -5}, {0, 0, 40, 30}, {60, 0}, true},
        {{{100, 80}}, {40, 30}, {25, 30}, {0, 0, 40, 30}, {25, 30}, true},
        // Wider only: centred down, panned across.
        {{{100, 20}}, {40, 30}, {70, 0}, {0, 5, 40, 20}, {60, 0}, true},
        // Zoom mode counts the zoomed size; the factors mean nothing in the other modes.
        {{{10, 10}, kPictureZoomFactors, 2.0}, {25, 25}, {}, {2, 2, 20, 20}, {}, false},
        {{{10, 10}, kPictureZoomFactors, 3.0}, {25, 25}, {9, 9}, {0, 0, 25, 25}, {5, 5}, true},
        {{{10, 10}, kPictureZoomPlain, 3.0}, {25, 25}, {9, 9}, {7, 7, 10, 10}, {}, false},
        {{{30, 10}, kPictureZoomStretch}, {20, 20}, {}, {0, 5, 20, 10}, {}, true},
        {{{30, 10}, kPictureZoomTile, 1.0, false, false}, {20, 20}, {}, {0, 5, 20, 10}, {}, false},
        // An empty canvas leaves an empty rectangle.
        {{{0, 0}}, {25, 11}, {}, {12, 5, 0, 0}, {}, false},
    };
    for (const SCase& test : cases) {
        const auto geometry = MakeGeometry(test.layout, test.client, test.scroll);
        SCOPED_TRACE(testing::Message()
                     << "canvas " << test.layout.canvas.width() << "x"
                     << test.layout.canvas.height() << " mode " << test.layout.zoomMode
                     << " client " << test.client.width() << "x" << test.client.height());
        EXPECT_EQ(geometry->GetPlacedRect(), test.placed);
        EXPECT_EQ(geometry->GetScrollPos(), test.scrollAfter);
        EXPECT_EQ(geometry->CanPan(test.client), test.canPan);
    }
}

TEST(PictureGeometry, PictureRectIsTheZoomedSizeAndWhereItLiesWhenScrolled) {
    const auto zoomed = MakeGeometry({{10, 4}, kPictureZoomFactors, 2.5}, {10, 10}, {7, 0});
    EXPECT_EQ(zoomed->GetPictureRect(true), QRect(0, 0, 25, 10));
    EXPECT_EQ(zoomed->GetPictureRect(false), QRect(-7, 0, 25, 10));

    const auto other = MakeGeometry({{10, 4}, kPictureZoomFactors}, {10, 10});
    other->Settings().m_zoomX = 1.99;
    other->Settings().m_zoomY = 0.5;
    EXPECT_EQ(other->GetPictureRect(true), QRect(0, 0, 19, 2)); // truncated
    other->Settings().m_zoomX = -1;
    EXPECT_EQ(other->GetPictureRect(true).width(), 0);
}

TEST(PictureGeometry, DragMovesThePictureWithTheMouseWithinItsBounds) {
    struct SCase {
        QPoint scroll;
        QPoint to;
        QPoint scrollAfter;
    };
    const SCase cases[] = {
        {{50, 50}, {60, 90}, {90, 60}},    // the picture follows the mouse: (40, 10) further in
        {{190, 95}, {60, 90}, {200, 100}}, // clamped at the far end
        {{10, 10}, {140, 120}, {0, 0}},    // and at the start
    };
    for (const SCase& test : cases) {
        const auto geometry = MakeGeometry({{300, 200}}, {100, 100}, test.scroll);
        ASSERT_TRUE(geometry->BeginDrag({100, 100}, {100, 100}));
        EXPECT_EQ(geometry->DragTo(test.to, {100, 100}), test.scrollAfter != test.scroll);
        EXPECT_EQ(geometry->GetScrollPos(), test.scrollAfter);
        // Moving back to the start point restores the start position.
        geometry->DragTo({100, 100}, {100, 100});
        EXPECT_EQ(geometry->GetScrollPos(), test.scroll);
    }

    const auto fixed = MakeGeometry({{300, 200}, kPictureZoomPlain, 1.0, false, false}, {100, 100});
    EXPECT_FALSE(fixed->BeginDrag({100, 100}, {100, 100}));
    EXPECT_FALSE(fixed->IsDragging());
    EXPECT_FALSE(MakeGeometry({{50, 50}}, {100, 100})->BeginDrag({1, 1}, {100, 100}));

    // Pan turned off during a drag ends it at the next move.
    const auto geometry = MakeGeometry({{300, 200}}, {100, 100});
    ASSERT_TRUE(geometry->BeginDrag({100, 100}, {100, 100}));
    geometry->Settings().m_panEnabled = false;
    EXPECT_FALSE(geometry->DragTo({50, 50}, {100, 100}));
    EXPECT_FALSE(geometry->IsDragging());
    EXPECT_EQ(geometry->GetScrollPos(), QPoint(0, 0));
}

TEST(PictureGeometry, WheelScrollsByNotchesOrJumpsAcrossASmallExcess) {
    struct SCase {
        SLayout layout;
        QPoint scroll;
        double notches; // positive: away from the user
        std::optional<QPoint> target;
    };
    const SCase cases[] = {
        // 20 pixels taller than the window: one notch crosses it.
        {{{100, 120}}, {0, 0}, -1, QPoint(0, 20)},
        {{{100, 120}}, {0, 20}, 1, QPoint(0, 0)},
        {{{100, 120}}, {0, 5}, 0.25, QPoint(0, 0)},
        {{{100, 120}}, {0, 0}, 1, std::nullopt}, // already at the top
        // 100 pixels taller: 36 pixels a notch, fractions of a notch for fine wheels.
        {{{100, 200}}, {0, 0}, -1, QPoint(0, 36)},
        {{{100, 200}}, {0, 50}, 1, QPoint(0, 14)},
        {{{100, 200}}, {0, 90}, -1, QPoint(0, 100)},
        {{{100, 200}}, {0, 40}, 1.5, QPoint(0, 0)},
        {{{100, 200}}, {0, 0}, -0.5, QPoint(0, 18)},
        {{{100, 200}}, {0, 0}, -0.01, std::nullopt}, // a move of nothing
        // Only when it is not taller does the wheel pan across.
        {{{300, 100}}, {0, 0}, -2, QPoint(72, 0)},
        {{{300, 200}}, {0, 0}, -1, QPoint(0, 36)},
        // The unzoomed canvas decides the step, the zoomed picture the far end.
        {{{100, 110}, kPictureZoomFactors, 2.0}, {0, 0}, -1, QPoint(0, 120)},
        // Not the picture's wheel: it cannot pan.
        {{{100, 200}, kPictureZoomPlain, 1.0, false, false}, {0, 0}, -1, std::nullopt},
        {{{100, 100}}, {0, 0}, -1, std::nullopt},
    };
    for (const SCase& test : cases) {
        const auto geometry = MakeGeometry(test.layout, {100, 100}, test.scroll);
        SCOPED_TRACE(testing::Message()
                     << "canvas " << test.layout.canvas.height() << " high, scroll "
                     << test.scroll.y() << ", notches " << test.notches);
        EXPECT_EQ(geometry->WheelTarget(test.notches, {100, 100}), test.target);
    }

    const auto dragging = MakeGeometry({{100, 200}}, {100, 100});
    ASSERT_TRUE(dragging->BeginDrag({5, 5}, {100, 100}));
    EXPECT_EQ(dragging->WheelTarget(-1, {100, 100}), std::nullopt);
}

TEST(PictureGeometry, ResizesAfterTheFirstKeepTheRightEndInView) {
    struct SStep {
        QSize client;
        QPoint scrollAfter;
    };
    struct SCase {
        bool stayAtRightEnd;
        std::vector<SStep> steps;
    };
    const SCase cases[] = {
        {true, {{{100, 36}, {50, 0}}, {{120, 36}, {380, 0}}, {{80, 36}, {420, 0}}}},
        {false, {{{100, 36}, {50, 0}}, {{120, 36}, {50, 0}}, {{480, 36}, {20, 0}}}},
    };
    for (const SCase& test : cases) {
        const auto geometry = MakeGeometry({{500, 36}}, {100, 36}, {50, 0});
        geometry->Settings().m_stayAtRightEnd = test.stayAtRightEnd;
        for (const SStep& step : test.steps) {
            geometry->OnResize(step.client);
            EXPECT_EQ(geometry->GetScrollPos(), step.scrollAfter)
                << "stay " << test.stayAtRightEnd << ", width " << step.client.width();
        }
        EXPECT_EQ(geometry->GetResizeCount(), 3);
    }

    // The first resize still places the picture for the size it brings: a window laid out
    // after its owner sized the canvas must not keep the placement of its earlier size.
    const auto geometry = MakeGeometry({{10, 10}}, {100, 30});
    geometry->OnResize({40, 40});
    EXPECT_EQ(geometry->GetPlacedRect(), QRect(15, 15, 10, 10));
}

TEST(PictureGeometry, PlansWhichCanvasPixelsLandWhere) {
    using Blits = std::vector<SPictureBlit>;
    constexpr auto kCanvas = SPictureBlit::kCanvas;
    constexpr auto kBackground = SPictureBlit::kBackground;
    constexpr auto kZoomLimit = SPictureBlit::kZoomLimit;
    struct SCase {
        SLayout layout;
        QSize client;
        QPoint scroll;
        Blits blits;
    };
    const SCase cases[] = {
        {{{10, 6}}, {25, 11}, {}, {{kCanvas, {7, 2, 10, 6}, {0, 0, 10, 6}}}},
        {{{100, 80}}, {40, 30}, {5, 7}, {{kCanvas, {0, 0, 40, 30}, {5, 7, 40, 30}}}},
        // Tiles start at the picture's top left; the picture never outgrows one canvas.
        {{{10, 6}, kPictureZoomTile}, {25, 11}, {}, {{kCanvas, {7, 2, 10, 6}, {0, 0, 10, 6}}}},
        {{{100, 80}, kPictureZoomTile},
         {40, 30},
         {5, 7},
         {{kCanvas, {0, 0, 95, 73}, {5, 7, 95, 73}}}},
        // Stretch: a smaller canvas onto its own size, a larger one squeezed into the window;
        // scrolled, the canvas ends early and the background fills the rest.
        {{{10, 6}, kPictureZoomStretch}, {25, 11}, {}, {{kCanvas, {7, 2, 10, 6}, {0, 0, 10, 6}}}},
        {{{80, 60}, kPictureZoomStretch},
         {40, 30},
         {},
         {{kCanvas, {0, 0, 40, 30}, {0, 0, 80, 60}}}},
        {{{80, 60}, kPictureZoomStretch},
         {40, 30},
         {20, 0},
         {{kCanvas, {0, 0, 30, 30}, {20, 0, 60, 60}}, {kBackground, {30, 0, 10, 30}, {}}}},
        // Zoom: only the canvas pixels in view, starting with the one under the top left.
        {{{100, 100}, kPictureZoomFactors, 4.0},
         {50, 50},
         {10, 6},
         {{kCanvas, {-2, -2, 52, 52}, {2, 1, 13, 13}}}},
        {{{10, 10}, kPictureZoomFactors, 2.5},
         {10, 10},
         {},
         {{kCanvas, {0, 0, 10, 10}, {0, 0, 4, 4}}}},
        {{{4, 3}, kPictureZoomFactors, 2.0}, {20, 15}, {}, {{kCanvas, {6, 4, 8, 6}, {0, 0, 4, 3}}}},
        // 400 pixels at 100 times is 40000: too large to draw, filled instead.
        {{{400, 400}, kPictureZoomFactors, 100.0},
         {200, 150},
         {250, 130},
         {{kZoomLimit, {-50, -30, 250, 180}, {}}}},
        {{{400, 400}, kPictureZoomFactors, 79.0},
         {200, 150},
         {},
         {{kCanvas, {0, 0, 237, 158}, {0, 0, 3, 2}}}},
        {{{0, 0}}, {25, 11}, {}, {}},
    };
    for (const SCase& test : cases) {
        const auto geometry = MakeGeometry(test.layout, test.client, test.scroll);
        const Blits blits = geometry->PlanDraw();
        SCOPED_TRACE(testing::Message() << "canvas " << test.layout.canvas.width() << "x"
                                        << test.layout.canvas.height() << " mode "
                                        << test.layout.zoomMode << " zoom " << test.layout.zoom);
        ASSERT_EQ(blits.size(), test.blits.size());
        for (size_t i = 0; i < blits.size(); ++i) {
            EXPECT_EQ(blits[i].m_kind, test.blits[i].m_kind) << i;
            EXPECT_EQ(blits[i].m_target, test.blits[i].m_target) << i;
            EXPECT_EQ(blits[i].m_source, test.blits[i].m_source) << i;
        }
    }
}

} // namespace
} // namespace tollaven
