// The arithmetic of roll editing on its own: boxes, hit tests, the stretch zone, snapping,
// moves and stretches, the rubber band, double-click notes, finding notes again.
#include "TestNotes.h"
#include "ui/RollGeometry.h"

#include <gtest/gtest.h>

namespace
{
using mgtest::note;
using mgui::RollView;

// 8 seconds across, 42 rows of 9 units (pitch 40 at the bottom).
const RollView view8s { 0.0, 8.0, 40, 82 };

// The expected boxes come from the row and time edges: x is one unit after the start, width is the
// span less 2 and never below 4, y is 0.7 below the row top, height is the row less 1.5. For the
// first case 385 - 242.5 - 2 = 140.5 and 9 - 1.5 = 7.5. The tiny note spans 0.14 units, so the
// minimum decides.
TEST (RollGeometry, NoteBoxIsInsetByOneAndNeverNarrowerThanFour)
{
    struct Case
    {
        mg::Note n;
        float x, y, w, h;
    };
    const Case cases[] = {
        // xs = 100 + 1140 / 8 = 242.5, xe = 385; row top 730 - 21 * 9 = 541.
        { note (60, 1.0, 2.0), 243.5f, 541.7f, 140.5f, 7.5f },
        // A tiny note: 4 wide from one unit after its start.
        { note (60, 1.0, 1.001), 243.5f, 541.7f, 4.0f, 7.5f },
        // The bottom row.
        { note (40, 0.0, 0.5), 101.0f, 721.7f, 69.25f, 7.5f },
    };
    for (const auto& c : cases)
    {
        const auto box = mgui::noteBox (view8s, c.n);
        EXPECT_NEAR (box.getX(), c.x, 1e-3f);
        EXPECT_NEAR (box.getY(), c.y, 1e-3f);
        EXPECT_NEAR (box.getWidth(), c.w, 1e-3f);
        EXPECT_NEAR (box.getHeight(), c.h, 1e-3f);
    }
}

// The hit area is the box grown by one unit on all sides and half open: its left and top edges
// count, its right and bottom edges do not. The cases are built from the box's own edges, so they
// stay on the boundary if the inset changes.
TEST (RollGeometry, HitTestTakesOneUnitAroundTheBoxLeftAndTopInside)
{
    const std::vector<mg::Note> notes { note (60, 1.0, 2.0) };
    const auto box = mgui::noteBox (view8s, notes[0]);
    const float cy = box.getCentreY(), cx = box.getCentreX();
    struct Case
    {
        float x, y;
        int expected;
    };
    const Case cases[] = {
        { box.getX() - 1.0f, cy, 0 }, // grown left edge is inside
        { box.getX() - 1.01f, cy, -1 },
        { box.getRight() + 0.99f, cy, 0 },
        { box.getRight() + 1.0f, cy, -1 }, // grown right edge is outside
        { cx, box.getY() - 1.0f, 0 },
        { cx, box.getY() - 1.01f, -1 },
        { cx, box.getBottom() + 0.99f, 0 },
        { cx, box.getBottom() + 1.0f, -1 },
        { cx, cy, 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mgui::noteIndexAt (view8s, notes, { c.x, c.y }), c.expected) << c.x << ", " << c.y;
}

// Where boxes overlap, the higher index wins. Notes 0 and 1 share x 386 to 526.5, and the probe in
// the middle must give 1. Note 2 comes later still and has the same times as note 1, but it lies
// two rows up and must not be picked.
TEST (RollGeometry, OverlappingNotesHitTheLaterOne)
{
    const std::vector<mg::Note> notes { note (60, 1.0, 3.0), note (60, 2.0, 4.0), note (62, 2.0, 4.0) };
    const auto overlap = mgui::noteBox (view8s, notes[0]).getIntersection (mgui::noteBox (view8s, notes[1]));
    // The probe point below is the centre of this overlap, so an empty one would leave nothing
    // meaningful to test.
    ASSERT_FALSE (overlap.isEmpty());
    EXPECT_EQ (mgui::noteIndexAt (view8s, notes, overlap.getCentre()), 1);
    EXPECT_EQ (mgui::noteIndexAt ({}, {}, { 500.0f, 500.0f }), -1);
}

// The zone is the smaller of 7 units and a third of the width, measured from the right edge, and
// its far limit is excluded. The two rules meet at width 21. At width 12 the limit is 4, so 4.1 is
// outside and 3.9 inside; at width 4 it is 1.33, which leaves most of even the smallest box for
// moving.
TEST (RollGeometry, StretchZoneIsSevenUnitsOrTheLastThirdOfANarrowBox)
{
    struct Case
    {
        float width, fromRight;
        bool stretch;
    };
    const Case cases[] = {
        { 100.0f, 7.0f, false },
        { 100.0f, 6.9f, true },
        { 100.0f, 0.1f, true },
        { 21.0f, 7.0f, false },
        { 21.0f, 6.9f, true },
        { 12.0f, 4.1f, false },
        { 12.0f, 3.9f, true },
        { 4.0f, 2.0f, false },
        { 4.0f, 1.4f, false },
        { 4.0f, 1.3f, true },
    };
    for (const auto& c : cases)
    {
        // Only x decides the zone, so the box's place and height are arbitrary here.
        const juce::Rectangle<float> box (300.0f, 500.0f, c.width, 8.0f);
        EXPECT_EQ (mgui::inStretchZone (box, box.getRight() - c.fromRight), c.stretch) << c.width << " " << c.fromRight;
    }
}

// A sixteenth is a quarter of a beat: 60 / 120 / 4 = 0.125 s. Snapping rounds the offset itself to
// whole steps, not the note's resulting position: 0.3 / 0.125 = 2.4 gives 2 steps, or 0.25. With
// free set the offset passes through unrounded.
TEST (RollGeometry, TimeOffsetsSnapToSixteenthsAt120BpmUnlessFree)
{
    const double g = mgui::sixteenthSeconds (120.0);
    EXPECT_DOUBLE_EQ (g, 0.125);
    const float unitsPerSecond = 1140.0f / 8.0f;
    struct Case
    {
        double seconds;
        bool free;
        double expected;
    };
    const Case cases[] = {
        { 0.3, false, 0.25 },
        { 0.3, true, 0.3 },
        { -0.3, false, -0.25 },
        { 0.0625, false, 0.125 },
        { -0.0625, false, -0.125 }, // halves away from zero
        { 0.06, false, 0.0 },
        { 1.0, false, 1.0 },
        { -0.2, true, -0.2 },
    };
    // The half-step cases survive the conversion to float: 0.0625 * 142.5 = 8.90625 is exact, so
    // they really test the tie and not a rounding error of the input.
    for (const auto& c : cases)
        EXPECT_NEAR (mgui::dragTimeOffset (view8s, (float) c.seconds * unitsPerSecond, g, c.free), c.expected, 1e-6)
            << c.seconds << (c.free ? " free" : "");
}

// The distance is divided by the row height of 9 and rounded, halves away from zero: 4.4 / 9 =
// 0.49 gives 0, 4.5 / 9 gives 1, -13.6 / 9 = -1.51 gives -2. A positive result raises the pitch in
// applyNoteDrag.
TEST (RollGeometry, PitchOffsetsAreWholeRowsUpwardsPositive)
{
    const std::pair<float, int> cases[] = { { 0.0f, 0 }, { 4.4f, 0 }, { 4.5f, 1 }, { -4.5f, -1 }, { 9.0f, 1 }, { 40.0f, 4 }, { -13.6f, -2 } };
    for (const auto& [dy, rows] : cases)
        EXPECT_EQ (mgui::dragPitchOffset (view8s, dy), rows) << dy;
}

// Limiting the start must shift the end too, or the note would shrink: 1.0 - 2.0 is held at 0 and
// the end becomes 0.5. Pitch is limited to 21..108 only when dp is not 0, so 112 - 1 = 111 lands
// on 108 while a purely horizontal drag leaves 112 alone.
TEST (RollGeometry, MovesKeepLengthStartAtZeroAndClampPitchOnlyWhenItChanges)
{
    using mgui::NoteDragMode;
    struct Case
    {
        mg::Note n;
        double dt;
        int dp;
        int pitch;
        double start, end;
    };
    const Case cases[] = {
        { note (60, 1.0, 1.5), 0.25, 0, 60, 1.25, 1.75 },
        { note (60, 1.0, 1.5), -2.0, 0, 60, 0.0, 0.5 },   // past 0: starts at 0, same length
        { note (106, 1.0, 1.5), 0.0, 5, 108, 1.0, 1.5 },  // above the keys
        { note (23, 1.0, 1.5), 0.0, -5, 21, 1.0, 1.5 },   // below the keys
        { note (112, 1.0, 1.5), 0.5, 0, 112, 1.5, 2.0 },  // a horizontal move keeps a pitch outside the keys
        { note (112, 1.0, 1.5), 0.0, -1, 108, 1.0, 1.5 }, // a vertical one brings it in
        { note (15, 1.0, 1.5), 0.0, 1, 21, 1.0, 1.5 },
    };
    for (const auto& c : cases)
    {
        std::vector<mg::Note> from { note (50, 0.0, 0.2), c.n };
        // Unusual values, so a drag that rebuilt the note with defaults instead of carrying these
        // fields over would be noticed.
        from[1].velocity = 0.33f;
        from[1].confidence = 0.44f;
        // The result list starts as a copy because unselected notes are left as they are in it;
        // the offsets apply to the positions in the source list.
        auto into = from;
        mgui::applyNoteDrag (from, { 1 }, NoteDragMode::move, c.dt, c.dp, 0.0625, into);
        EXPECT_EQ (into[1].pitch, c.pitch);
        EXPECT_DOUBLE_EQ (into[1].start, c.start);
        EXPECT_DOUBLE_EQ (into[1].end, c.end);
        EXPECT_EQ (into[1].velocity, 0.33f);
        EXPECT_EQ (into[1].confidence, 0.44f);
        EXPECT_TRUE (mgtest::sameNotes ({ into[0] }, { from[0] })); // not selected
    }
}

// Only the end moves, and it stops at start + minLength: 3.0 - 5.0 = -2.0 becomes 2.0625 with a
// minimum of 0.0625 and 2.02 with 0.02.
TEST (RollGeometry, StretchesKeepStartAndPitchAndAMinimumLength)
{
    struct Case
    {
        double dt, minLength, end;
    };
    const Case cases[] = { { 0.5, 0.0625, 3.5 }, { -0.5, 0.0625, 2.5 }, { -5.0, 0.0625, 2.0625 }, { -5.0, 0.02, 2.02 } };
    for (const auto& c : cases)
    {
        const std::vector<mg::Note> from { note (60, 2.0, 3.0) };
        auto into = from;
        // A pitch offset of 3 is passed on purpose: stretching has to ignore it.
        mgui::applyNoteDrag (from, { 0 }, mgui::NoteDragMode::stretch, c.dt, 3, c.minLength, into);
        EXPECT_EQ (into[0].pitch, 60);
        EXPECT_DOUBLE_EQ (into[0].start, 2.0);
        EXPECT_DOUBLE_EQ (into[0].end, c.end);
    }
}

// Index 1 exists in the source but not in the shorter result, while -1 and 7 exist in neither. An
// index must be valid in both lists before it is read or written.
TEST (RollGeometry, DragsSkipIndicesOutsideEitherList)
{
    const std::vector<mg::Note> from { note (60, 1.0, 2.0), note (62, 1.0, 2.0) };
    std::vector<mg::Note> into { from[0] };
    mgui::applyNoteDrag (from, { -1, 1, 7 }, mgui::NoteDragMode::move, 1.0, 0, 0.1, into);
    ASSERT_EQ (into.size(), 1u);
    EXPECT_TRUE (mgtest::sameNotes (into, { from[0] }));
}

// The band must share real area with a box. Two corners with equal x or equal y make a band
// without area, which selects nothing even when it runs straight through boxes.
TEST (RollGeometry, RubberBandSelectsOverlappedBoxesAndNothingWithoutArea)
{
    const std::vector<mg::Note> notes { note (60, 1.0, 2.0), note (62, 3.0, 4.0), note (70, 1.0, 2.0) };
    const auto b0 = mgui::noteBox (view8s, notes[0]);
    const auto b1 = mgui::noteBox (view8s, notes[1]);
    struct Case
    {
        juce::Point<float> a, b;
        std::set<int> expected;
    };
    const Case cases[] = {
        { b0.getCentre(), b1.getCentre(), { 0, 1 } },
        { b1.getCentre(), b0.getCentre(), { 0, 1 } },                               // corners either way round
        { { b0.getX(), b0.getCentreY() }, { b1.getRight(), b0.getCentreY() }, {} }, // no height
        { { b0.getCentreX(), 360.0f }, { b0.getCentreX(), 720.0f }, {} },           // no width
        { { b0.getRight(), 360.0f }, { b1.getX(), 720.0f }, {} },                   // only touching edges
        { { 100.0f, 352.0f }, { 1240.0f, 730.0f }, { 0, 1, 2 } },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mgui::notesInBand (view8s, notes, c.a, c.b), c.expected);
}

// The start is rounded down to the grid, not to the nearest line: 2.99 / 0.125 = 23.92 gives 23
// steps, or 2.875. The row comes from the distance to the bottom, (730 - 713) / 9 = 1.9, so pitch
// 40 + 1. Pitches outside 21..108 are then limited.
TEST (RollGeometry, DoubleClickNoteSitsOnTheGridLineAtOrLeftInTheRowUnderThePointer)
{
    const double g = 0.125;
    const float unitsPerSecond = 1140.0f / 8.0f;
    struct Case
    {
        RollView view;
        float seconds, y;
        int pitch;
        double start;
    };
    const Case cases[] = {
        { view8s, 1.3f, 729.0f, 40, 1.25 },  // bottom row
        { view8s, 1.25f, 725.0f, 40, 1.25 }, // on a grid line
        { view8s, 0.05f, 354.0f, 81, 0.0 },  // top row
        { view8s, 2.99f, 713.0f, 41, 2.875 },
        { { 0.0, 8.0, 10, 30 }, 1.0f, 729.0f, 21, 1.0 },    // clamped up to the keys
        { { 0.0, 8.0, 100, 130 }, 1.0f, 353.0f, 108, 1.0 }, // and down
    };
    for (const auto& c : cases)
    {
        const auto n = mgui::noteForDoubleClick (c.view, { 100.0f + c.seconds * unitsPerSecond, c.y }, g);
        EXPECT_EQ (n.pitch, c.pitch);
        EXPECT_NEAR (n.start, c.start, 1e-9);
        EXPECT_NEAR (n.end, c.start + 0.25, 1e-9);
        EXPECT_EQ (n.velocity, 0.8f);
        EXPECT_EQ (n.confidence, 1.0f);
    }
}

// Each wanted note claims the first equal entry not already taken, so two identical requests give
// two indices and not the same one twice. Requests without a match are left out, so the result can
// be smaller than the request.
TEST (RollGeometry, FindNotesTakesTheFirstUnusedEqualNote)
{
    const std::vector<mg::Note> list { note (60, 1.0, 2.0), note (60, 1.0, 2.0), note (64, 1.0, 2.0), note (60, 1.0, 2.0, 0.5f) };
    EXPECT_EQ (mgui::findNotes ({ note (60, 1.0, 2.0) }, list), (std::set<int> { 0 }));
    EXPECT_EQ (mgui::findNotes ({ note (60, 1.0, 2.0), note (60, 1.0, 2.0) }, list), (std::set<int> { 0, 1 }));
    EXPECT_EQ (mgui::findNotes ({ note (60, 1.0, 2.0, 0.5f), note (64, 1.0, 2.0) }, list), (std::set<int> { 2, 3 }));
    EXPECT_EQ (mgui::findNotes ({ note (61, 1.0, 2.0), note (60, 1.0, 2.5) }, list), (std::set<int> {}));
    // Confidence does not take part: a committed copy may carry another.
    EXPECT_EQ (mgui::findNotes ({ note (64, 1.0, 2.0, 0.8f, 1.0f) }, list), (std::set<int> { 2 }));
}

// Index 9 lies past the end and is ignored by both functions; the results keep the order of the
// list.
TEST (RollGeometry, NotesAtAndWithoutSplitAList)
{
    const std::vector<mg::Note> list { note (60, 0.0, 1.0), note (62, 1.0, 2.0), note (64, 2.0, 3.0) };
    EXPECT_TRUE (mgtest::sameNotes (mgui::notesAt (list, { 2, 0, 9 }), { list[0], list[2] }));
    EXPECT_TRUE (mgtest::sameNotes (mgui::notesWithout (list, { 1, 9 }), { list[0], list[2] }));
}

// Times are compared exactly, without a tolerance, and confidence counts here although findNotes
// ignores it.
TEST (RollGeometry, SameNoteListsComparesEveryField)
{
    const std::vector<mg::Note> list { note (60, 0.0, 1.0), note (62, 1.0, 2.0) };
    auto other = list;
    EXPECT_TRUE (mgui::sameNoteLists (list, other));
    other[1].confidence = 1.0f;
    EXPECT_FALSE (mgui::sameNoteLists (list, other));
    other = list;
    other[0].end = 1.0000001;
    EXPECT_FALSE (mgui::sameNoteLists (list, other));
    EXPECT_FALSE (mgui::sameNoteLists (list, { list[0] }));
    EXPECT_TRUE (mgui::sameNoteLists ({}, {}));
}

// One note takes the singular wording. The text holds bytes beyond ASCII, so it has to be wrapped
// as UTF-8 before it becomes a juce::String.
TEST (RollGeometry, DeletedStatusCountsNotes)
{
    EXPECT_EQ (mgui::deletedStatus (1), juce::String (juce::CharPointer_UTF8 ("1 nota borrada \xc2\xb7 Ctrl+Z deshace")));
    EXPECT_EQ (mgui::deletedStatus (3), juce::String (juce::CharPointer_UTF8 ("3 notas borradas \xc2\xb7 Ctrl+Z deshace")));
}

} // namespace
