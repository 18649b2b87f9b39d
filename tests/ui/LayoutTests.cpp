/*
 * Pins the surface's geometry to numbers: controlAtPoint turns a design point into a control id,
 * or -1 where nothing is hit, and controlBounds turns an id into its rectangle. Both are called
 * directly, with no editor or window.
 */
#include "ui/Layout.h"

#include <gtest/gtest.h>

namespace
{
struct HitCase
{
    float x, y;
    int expected;
};

TEST (Layout, ControlAtFollowsTheEdgesAndTheOrder)
{
    const HitCase cases[] = {
        { 1350.0f, 416.0f, -1 }, // 46 below knob 0's centre: outside
        { 1350.0f, 415.9f, 30 },
        { 1490.0f, 515.0f, 33 },
        { 1112.0f, 36.0f, 1 },   // left and top edges inside
        { 1188.0f, 36.0f, -1 },  // right edge outside
        { 1240.0f, 500.0f, -1 }, // the roll ends at x 1240
        { 1239.9f, 500.0f, 42 },
        { 1290.0f + 67.0f * 3, 172.0f, 7 },
        { 868.0f, 900.0f, 20 },
        { 100.0f, 140.0f, 41 },
        { 860.0f, 60.0f, 40 },
        { 1300.0f, 650.0f, 8 },
        { 1300.0f, 720.0f, 9 },
        { 0.0f, 0.0f, -1 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mgui::controlAtPoint ({ c.x, c.y }), c.expected) << c.x << ", " << c.y;
}

TEST (Layout, KnobsAndUnknownIdsHaveNoRectangle)
{
    // Ids 30 and 33 are hit as knobs in the test above, yet their bounds are empty, so code that
    // needs a knob's position cannot take it from controlBounds.
    for (int id : { 25, 30, 31, 32, 33, 0, -1, 43 })
        EXPECT_TRUE (mgui::controlBounds (id).isEmpty()) << id;
    EXPECT_EQ (mgui::controlBounds (5), juce::Rectangle<float> (1357.0f, 172.0f, 61.0f, 48.0f));
    EXPECT_EQ (mgui::controlBounds (19), juce::Rectangle<float> (816.0f, 878.0f, 44.0f, 52.0f));
    EXPECT_EQ (mgui::controlBounds (42), mgui::rollArea);
}
} // namespace
