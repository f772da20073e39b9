// The zoom ladder as one table of walks: each row starts at a zoom and takes steps one way.

#include <gtest/gtest.h>

#include <vector>

#include "viewers/picture/zoom_ladder.h"

namespace tollaven {
namespace {

TEST(ZoomLadder, StepsThroughItsBands) {
    struct SWalk {
        double start;
        bool in;
        std::vector<double> steps;
    };
    // Small zooms step through reciprocals of whole numbers: 0.001 is 1/1000, so one step out
    // expects 1/1001.
    const SWalk walks[] = {
        {1.0, true, {1.5, 2.0, 3.0, 4.0, 5.0}},
        {1.0, false, {0.75, 0.5, 1.0 / 3, 0.25, 0.2, 1.0 / 6}},
        {0.2, true, {0.25, 1.0 / 3, 0.5, 0.75, 1.0}},
        {3.5, false, {2.0, 1.5, 1.0}},
        {3.5, true, {4.0}},
        {2.5, true, {3.0}},
        {2.5, false, {1.5}},
        {1.7, true, {2.0}},
        {1.7, false, {1.0}},
        {1.2, false, {0.75}},
        {0.8, true, {1.0}},
        {0.6, false, {1.0 / 3}},
        {0.3, false, {0.2}}, // 1 / (ceil(3.33) + 1)
        {0.3, true, {0.5}},  // 1 / (floor(3.33) - 1)
        {100.0, true, {101.0}},
        {0.001, false, {1.0 / 1001}},
    };
    for (const SWalk& walk : walks) {
        double zoom = walk.start;
        for (const double expected : walk.steps) {
            const double next = walk.in ? ZoomInStep(zoom) : ZoomOutStep(zoom);
            EXPECT_DOUBLE_EQ(next, expected) << (walk.in ? "in" : "out") << " from " << zoom;
            // Goes on from the returned value, not the expected one, so a wrong step can fail the
            // later steps of its row as well.
            zoom = next;
        }
    }
}

} // namespace
} // namespace tollaven
