#include <gtest/gtest.h>

#include <vector>

#include "map/map_wheel_zoom.h"

namespace tavlin {
namespace {

TEST(MapWheelZoomTest, SumPastThirtyOneZoomsByOneAndClears)
{
    const struct {
        std::vector<double> deltas;
        std::vector<int> steps;
        int sumAfter;
    } cases[] = {
        {{20, 20}, {0, -1}, 0},      // two notches down: zoom out once
        {{31}, {0}, 31},             // exactly the threshold does nothing
        {{-32}, {1}, 0},             // up: zoom in
        {{-31, -1}, {0, 1}, 0},
        {{10.9, 10.9, 10.9}, {0, 0, 0}, 30}, // each delta is cut to a whole number
        {{40, 40}, {-1, -1}, 0},
        {{20, -20, 20}, {0, 0, 0}, 20},
    };
    for (const auto &c : cases) {
        MapWheelZoom wheel;
        std::vector<int> steps;
        for (const double dy : c.deltas)
            steps.push_back(wheel.addScroll(dy));
        EXPECT_EQ(steps, c.steps);
        EXPECT_EQ(wheel.sum(), c.sumAfter);
    }
}

TEST(MapWheelZoomTest, ResetForgetsAPartialScroll)
{
    MapWheelZoom wheel;
    EXPECT_EQ(wheel.addScroll(20), 0);
    wheel.reset();
    EXPECT_EQ(wheel.addScroll(20), 0);
    EXPECT_EQ(wheel.sum(), 20);
}

} // namespace
} // namespace tavlin
