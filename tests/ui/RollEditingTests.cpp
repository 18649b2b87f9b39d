// Editing notes in the piano roll of the real editor, driven through its window's peer at
// every test scale: selection, moving, stretching, adding, deleting, undo and redo, the
// keys, the context menu, and gestures whose notes are replaced under them.
#include "EditorRig.h"
#include "TestNotes.h"
#include "ui/RollEditing.h"

namespace
{
using mgtest::note;
using mgtest::sameNotes;

// The literals hold accents and middle dots as UTF-8 bytes, and a juce::String built straight from
// a const char* expects plain ASCII. Texts with such characters therefore go through here before
// they are compared; pure ASCII ones such as "Deshecho" do not need it.
juce::String utf8 (const char* text) { return juce::String (juce::CharPointer_UTF8 (text)); }

const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);
const juce::ModifierKeys alt (juce::ModifierKeys::altModifier);
const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);

// Four notes a second apart on rising pitches.
std::vector<mg::Note> fourNotes()
{
    // Starts rise with the index, so the list is already in time order and index i is the i-th
    // note on screen. Each lasts 0.5 s, which leaves half a second of empty space before the next.
    return { note (60, 1.0, 1.5), note (64, 2.0, 2.5), note (67, 3.0, 3.5), note (72, 4.0, 4.5) };
}

// 8 seconds across, 42 rows of 9 units from pitch 40 at the bottom.
const mgui::RollView eightSeconds { 0.0, 8.0, 40, 82 };

// The real editor showing exactly the given notes (no quantising, no clean-up) at 120 BPM,
// editing open, with the roll's view set.
class Roll
{
public:
    // Takes the list by value, so the caller's copy is untouched. The view is applied last, after
    // the notes are up, because the boxes and distances that tests compute depend on it.
    Roll (float scale, std::vector<mg::Note> list, mgui::RollView view = eightSeconds)
        : rig (scale)
    {
        // Must come before showNotes, so that the list is shown without being quantised or cleaned
        // up.
        keepNotesAsGiven (rig.proc());
        // Copied before the list is moved from, to compare with what the roll ends up showing.
        const auto given = list;
        rig.showNotes (std::move (list));
        // Throws because GoogleTest's fatal assertions return from the function and cannot be used
        // in a constructor. A test never runs against other notes, or before the reveal is done,
        // when the roll does not yet offer editing.
        if (! sameNotes (content().notes, given) || ! content().revealDone)
            throw std::runtime_error ("the roll does not show the notes given");
        setView (view);
    }

    static void keepNotesAsGiven (MelograProcessor& p)
    {
        p.setParameterValue ("quant", 0.0f);
        p.setParameterValue ("clean", 0.0f);
    }

    // Writes the four view fields directly, bypassing zooming and scrolling. pitchHigh is one past
    // the top row: 40 to 82 gives 42 rows, the highest being pitch 81.
    void setView (mgui::RollView view)
    {
        content().viewStart = view.viewStart;
        content().viewLength = view.viewLength;
        content().pitchLow = view.pitchLow;
        content().pitchHigh = view.pitchHigh;
    }

    mgui::Content& content() { return rig.content(); }
    MelograProcessor& proc() { return rig.proc(); }
    // A reference to the live list, which edits replace and may re-sort. Tests that need the notes
    // from before an edit copy them with const auto.
    const std::vector<mg::Note>& notes() { return content().notes; }
    const std::set<int>& selection() { return content().selection; }
    // Box of the note at index i of the current list. i must be a valid index, and the same i can
    // mean another note after a move, an addition or a deletion.
    juce::Rectangle<float> box (int i) { return content().noteBounds (notes()[(size_t) i]); }
    juce::Point<float> centre (int i) { return box (i).getCentre(); }
    // The roll is 1140 units wide whatever the view: 8 s gives 142.5 units a second, 60 s gives
    // 19. Time 0 of a view starting at 0 lies at x = 100, which is why tests build points as 100 +
    // seconds * unitsPerSecond().
    float unitsPerSecond() { return 1140.0f / (float) content().viewLength; }
    // The rows share a height of 378 units: 42 rows are 9 units each, 28 rows 13.5.
    float rowHeight() { return 378.0f / (float) (content().pitchHigh - content().pitchLow); }
    juce::String status() { return content().statusText; }
    // Returns whether the editor used the key, which is separate from whether anything changed.
    bool key (int code, juce::ModifierKeys mods = {}) { return rig.key (juce::KeyPress (code, mods, 0)); }

    mgtest::EditorRig rig;
};

// The popup menus open on the desktop, waited for and closed.
int openMenus() { return juce::ModalComponentManager::getInstance()->getNumModalComponents(); }

void closeMenus()
{
    // Dismissed menus leave the modal count only once messages have run, so the count is pumped
    // down to 0. Otherwise the next wait for an open menu could be met by the old one.
    juce::PopupMenu::dismissAllActiveMenus();
    mgtest::pumpUntil ([] { return openMenus() == 0; }, 2000);
}

// One menu row reduced to what the tests compare; it serves for both the actual and the expected
// rows.
struct MenuItem
{
    int id;
    juce::String text;
    bool enabled;
    bool separator;
};

// Walks the top level of the menu in display order, separators included, so positions in the
// result match what the user sees. Item fields are copied out because the iterator moves on.
std::vector<MenuItem> itemsOf (const juce::PopupMenu& menu)
{
    std::vector<MenuItem> items;
    juce::PopupMenu::MenuItemIterator it (menu);
    while (it.next())
    {
        const auto& item = it.getItem();
        items.push_back ({ item.itemID, item.text, item.isEnabled, item.isSeparator });
    }
    return items;
}

//==============================================================================
TEST (RollEditing, ClicksHitOneUnitAroundABoxAndTheLaterOfOverlappingNotes)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, { note (60, 1.0, 3.0), note (61, 2.0, 4.0), note (65, 5.0, 6.0) });
        // Note 60 has its centre at 2 s, just where 61 begins one row above. The vertical probes
        // therefore sit 30 units (about 0.2 s) left of the centre, so that they can meet only note
        // 60.
        const auto b = roll.box (0);
        struct Case
        {
            juce::Point<float> p;
            bool hit;
        };
        const Case cases[] = {
            { { b.getX() - 0.75f, b.getCentreY() }, true },
            { { b.getX() - 1.5f, b.getCentreY() }, false },
            { { b.getCentreX() - 30.0f, b.getY() - 0.75f }, true },
            { { b.getCentreX() - 30.0f, b.getY() - 1.5f }, false },
            { { b.getCentreX() - 30.0f, b.getBottom() + 0.75f }, true },
            { { b.getCentreX() - 30.0f, b.getBottom() + 1.5f }, false },
        };
        for (const auto& c : cases)
        {
            // Note 2 is selected beforehand so that both outcomes show: a hit must replace it with
            // note 0, a miss must clear it.
            roll.content().selection = { 2 };
            roll.rig.click (c.p);
            EXPECT_EQ (roll.selection(), c.hit ? std::set<int> { 0 } : std::set<int> {}) << c.p.toString();
        }

        EXPECT_TRUE (roll.proc().undoStack.empty()); // clicks commit nothing

        // One row down, 61 lies over the end of 60 (and after it in the list).
        roll.rig.drag (roll.centre (1), roll.centre (1) + juce::Point<float> (0.0f, roll.rowHeight()));
        // The move keeps 61 starting at 2 s, after 60 at 1 s, so it is still index 1. Both now lie
        // in one row and share 2 s to 3 s.
        ASSERT_EQ (roll.notes()[1].pitch, 60);
        const auto overlap = roll.box (0).getIntersection (roll.box (1));
        ASSERT_FALSE (overlap.isEmpty());
        // The drag left note 1 selected. Clearing makes the click below the only thing that can
        // select it.
        roll.content().selection.clear();
        roll.rig.click (overlap.getCentre());
        EXPECT_EQ (roll.selection(), (std::set<int> { 1 }));
    }
}

TEST (RollEditing, ShiftClicksToggleAndAnEmptiedSelectionMovesNothing)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        // The selection goes from {0} to {0, 2} with the shift click, stays so on the plain click,
        // and drops to {2} when shift is used on note 0 again.
        roll.rig.click (roll.centre (0));
        roll.rig.click (roll.centre (2), shift);
        EXPECT_EQ (roll.selection(), (std::set<int> { 0, 2 }));
        // A plain click on a selected note keeps the whole selection.
        roll.rig.click (roll.centre (2));
        EXPECT_EQ (roll.selection(), (std::set<int> { 0, 2 }));
        roll.rig.click (roll.centre (0), shift);
        EXPECT_EQ (roll.selection(), (std::set<int> { 2 }));

        // Shift on the only selected note empties the selection; that press's drag moves nothing.
        const auto before = roll.notes();
        // 80 units is about 0.56 s and 30 units more than three rows, so a drag that did move the
        // note could not snap back to its place and pass unnoticed.
        roll.rig.drag (roll.centre (2), roll.centre (2) + juce::Point<float> (80.0f, -30.0f), shift);
        EXPECT_TRUE (roll.selection().empty());
        EXPECT_TRUE (sameNotes (roll.notes(), before));
        EXPECT_TRUE (roll.proc().undoStack.empty());
        EXPECT_FALSE (roll.proc().hasEdits());
    }
}

TEST (RollEditing, RubberBandReplacesTheSelectionAndNeedsArea)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        // The band starts 20 units below and left of the lowest, earliest note, on empty ground; a
        // press on a note would start a move instead.
        const float belowAll = roll.box (0).getBottom() + 20.0f;
        const float leftOfAll = roll.box (0).getX() - 20.0f;

        // Note 3 is never inside the band, so it would remain in the selection if the band added
        // to it.
        roll.content().selection = { 3 };
        roll.rig.press ({ leftOfAll, belowAll }, shift);
        // The band is checked while the button is still down: its selection is updated with every
        // drag step, not only on release. At the centre of note 1 it reaches 2.25 s and pitch 64,
        // which leaves out note 2.
        roll.rig.dragTo (roll.centre (1), shift);
        EXPECT_TRUE (roll.content().lassoActive);
        EXPECT_EQ (roll.selection(), (std::set<int> { 0, 1 })); // shift does not add to it
        roll.rig.dragTo (roll.centre (2), shift);
        EXPECT_EQ (roll.selection(), (std::set<int> { 0, 1, 2 }));
        roll.rig.release (roll.centre (2), shift);
        EXPECT_FALSE (roll.content().lassoActive);
        EXPECT_EQ (roll.selection(), (std::set<int> { 0, 1, 2 }));

        // Across a note's row without height.
        const float y = roll.centre (0).y;
        // Starts with {0, 1, 2} selected. The band runs across the whole of note 0 but has no
        // area, so it selects nothing and still replaces the old selection.
        roll.rig.drag ({ leftOfAll, y }, { roll.box (0).getRight() + 10.0f, y });
        EXPECT_TRUE (roll.selection().empty());
        EXPECT_TRUE (roll.proc().undoStack.empty());
    }
}

TEST (RollEditing, MovesSnapToSixteenthsAt120BpmAndAltMovesFreely)
{
    struct Case
    {
        double seconds;
        juce::ModifierKeys mods;
        double start;
    };
    // A sixteenth at 120 BPM is 0.125 s. A move of 0.3 s is 2.4 sixteenths and rounds to 2, giving
    // 2.25; 0.07 s is 0.56 of one and rounds up to 1, giving 2.125. With Alt the 0.3 s is kept as
    // it is.
    const Case cases[] = {
        { 0.3, {}, 2.25 },
        { 0.3, alt, 2.3 },
        { -0.3, {}, 1.75 },
        { 0.07, {}, 2.125 },
        { -2.5, {}, 0.0 }, // not before 0, same length
    };
    for (float scale : mgtest::uiTestScales)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (scale) + " " + juce::String (c.seconds) + (c.mods.isAltDown() ? " alt" : ""));
            Roll roll (scale, { note (60, 1.0, 1.5), note (64, 2.0, 2.5) });
            const auto from = roll.centre (1);
            roll.rig.drag (from, from + juce::Point<float> ((float) c.seconds * roll.unitsPerSecond(), 0.0f), c.mods);

            ASSERT_EQ (roll.notes().size(), 2u);
            // The move to 0.0 puts note 64 ahead of note 60, which starts at 1.0, so the note is
            // found by its pitch and not by its old index.
            const auto moved = roll.notes()[roll.notes()[0].pitch == 64 ? 0 : 1];
            EXPECT_EQ (moved.pitch, 64);
            // The looser tolerance allows for the Alt case, where the time comes from a distance
            // in float units; the length has no such error.
            EXPECT_NEAR (moved.start, c.start, 1e-4);
            EXPECT_NEAR (moved.end - moved.start, 0.5, 1e-9);
            EXPECT_EQ (roll.status(), utf8 ("Nota movida · Ctrl+Z deshace"));
            EXPECT_EQ (roll.proc().undoStack.size(), 1u);
            EXPECT_TRUE (roll.proc().hasEdits());
        }
    }
}

TEST (RollEditing, PitchMovesAreWholeRowsClampedToTheKeysOnlyWhenThePitchChanges)
{
    struct Case
    {
        int pitch;
        mgui::RollView view;
        float rows; // upwards
        float seconds;
        int expected;
    };
    // The keys run from 21 to 108. From 104, six rows up would be 110 and stops at 108; from 30,
    // ten down would be 20 and stops at 21. From 112, one row down is 111, which is still above
    // the keys, so the note lands on 108.
    const Case cases[] = {
        { 60, eightSeconds, 2.0f, 0.0f, 62 },
        { 60, eightSeconds, -3.0f, 0.0f, 57 },
        { 104, { 0.0, 8.0, 80, 108 }, 6.0f, 0.0f, 108 }, // above the keys
        { 30, { 0.0, 8.0, 21, 50 }, -10.0f, 0.0f, 21 },  // below them
        { 112, { 0.0, 8.0, 90, 120 }, 0.0f, 0.5f, 112 }, // a sideways move keeps a pitch outside them
        { 112, { 0.0, 8.0, 90, 120 }, -1.0f, 0.0f, 108 },
    };
    for (float scale : mgtest::uiTestScales)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (scale) + " pitch " + juce::String (c.pitch) + " rows " + juce::String (c.rows));
            Roll roll (scale, { note (c.pitch, 2.0, 2.5) }, c.view);
            const auto from = roll.centre (0);
            // Screen y grows downwards, so rows counted upwards are negated.
            roll.rig.drag (from, from + juce::Point<float> (c.seconds * roll.unitsPerSecond(), -c.rows * roll.rowHeight()));
            ASSERT_EQ (roll.notes().size(), 1u);
            EXPECT_EQ (roll.notes()[0].pitch, c.expected);
            EXPECT_NEAR (roll.notes()[0].start, 2.0 + c.seconds, 1e-9);
        }
    }
}

TEST (RollEditing, StretchingMovesTheEndWithAMinimumLength)
{
    struct Case
    {
        double seconds;
        juce::ModifierKeys mods;
        double end;
    };
    // 0.3 s is 2.4 sixteenths and rounds to 2, so the end goes from 3.0 to 3.25. Pulling back 2.5
    // s would put the end at 0.5, before the start; it stops 0.0625 s after the start when
    // snapping and 0.02 s after it with Alt.
    const Case cases[] = {
        { 0.5, {}, 3.5 },
        { 0.3, {}, 3.25 },
        { -2.5, {}, 2.0625 }, // half a sixteenth at 120 BPM
        { -2.5, alt, 2.02 },
    };
    for (float scale : mgtest::uiTestScales)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (scale) + " " + juce::String (c.seconds));
            Roll roll (scale, { note (60, 2.0, 3.0) });
            // Two units inside the right edge is within the stretch zone. The drag also goes 40
            // units up, more than four rows, to show that stretching ignores the vertical movement
            // and keeps the pitch.
            const juce::Point<float> from (roll.box (0).getRight() - 2.0f, roll.centre (0).y);
            roll.rig.drag (from, from + juce::Point<float> ((float) c.seconds * roll.unitsPerSecond(), -40.0f), c.mods);
            ASSERT_EQ (roll.notes().size(), 1u);
            EXPECT_EQ (roll.notes()[0].pitch, 60);
            EXPECT_DOUBLE_EQ (roll.notes()[0].start, 2.0);
            EXPECT_NEAR (roll.notes()[0].end, c.end, 1e-4);
            EXPECT_EQ (roll.status(), utf8 ("Nota movida · Ctrl+Z deshace"));
        }
    }
}

TEST (RollEditing, ANoteOnlyFourUnitsWideCanBeMovedAndStretched)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        // 0.1 s in a 60 s view is under 2 units: its box is the narrowest, 4 wide.
        Roll roll (scale, { note (60, 10.0, 10.1) }, { 0.0, 60.0, 40, 82 });
        // The view has 19 units a second, so 0.1 s is 1.9 units. If the box were wider, the points
        // below would no longer test how 4 units are shared between moving and stretching.
        ASSERT_FLOAT_EQ (roll.box (0).getWidth(), 4.0f);
        const auto middle = juce::Point<float> (roll.box (0).getX() + 2.0f, roll.centre (0).y);
        roll.rig.move (middle);
        EXPECT_TRUE (roll.content().getMouseCursor() == juce::MouseCursor::DraggingHandCursor);

        // One second is 8 whole sixteenths, so snapping leaves the distance unchanged.
        roll.rig.drag (middle, middle + juce::Point<float> (roll.unitsPerSecond(), 0.0f));
        ASSERT_EQ (roll.notes().size(), 1u);
        EXPECT_NEAR (roll.notes()[0].start, 11.0, 1e-9);
        EXPECT_NEAR (roll.notes()[0].end, 11.1, 1e-9);

        const auto end = juce::Point<float> (roll.box (0).getRight() - 0.5f, roll.centre (0).y);
        roll.rig.move (end);
        EXPECT_TRUE (roll.content().getMouseCursor() == juce::MouseCursor::LeftRightResizeCursor);
        roll.rig.drag (end, end + juce::Point<float> (roll.unitsPerSecond(), 0.0f));
        EXPECT_NEAR (roll.notes()[0].start, 11.0, 1e-9);
        // The end goes from 11.1 to 12.1, which is not on the sixteenth grid (12.125 is the
        // nearest line). The distance dragged is snapped, not the resulting time, so a note off
        // the grid keeps its offset.
        EXPECT_NEAR (roll.notes()[0].end, 12.1, 1e-9);
    }
}

TEST (RollEditing, CursorShowsTheStretchZoneOnlyAfterTheReveal)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        const auto b = roll.box (1);
        struct Case
        {
            juce::Point<float> p;
            juce::MouseCursor::StandardCursorType cursor;
        };
        // The box is 71.25 units wide, so the usual zone sizes apply: 3 units from the right edge
        // stretches, 8 units from it moves.
        const Case cases[] = {
            { { b.getRight() - 3.0f, b.getCentreY() }, juce::MouseCursor::LeftRightResizeCursor },
            { { b.getRight() - 8.0f, b.getCentreY() }, juce::MouseCursor::DraggingHandCursor },
            { b.getCentre(), juce::MouseCursor::DraggingHandCursor },
            { { b.getX() - 20.0f, b.getCentreY() }, juce::MouseCursor::NormalCursor },
        };
        for (const auto& c : cases)
        {
            roll.rig.move (c.p);
            EXPECT_TRUE (roll.content().getMouseCursor() == c.cursor) << c.p.toString();
            EXPECT_TRUE (roll.content().rollCursorAt (c.p) == c.cursor);
        }

        // Asks rollCursorAt directly with the flag cleared: the same point that gave the resize
        // cursor must now give the normal one.
        roll.content().revealDone = false;
        EXPECT_TRUE (roll.content().rollCursorAt (cases[0].p) == juce::MouseCursor::NormalCursor);
    }
}

TEST (RollEditing, PressesThatDoNotTravelThreeUnitsCommitNothing)
{
    struct Case
    {
        float units;
        bool moves;
    };
    // Alt, so that even a small drag changes the note once it counts.
    const Case cases[] = { { 0.0f, false }, { 2.0f, false }, { 3.0f, true }, { 6.0f, true } };
    for (float scale : mgtest::uiTestScales)
    {
        for (const auto& c : cases)
        {
            SCOPED_TRACE (juce::String (scale) + " " + juce::String (c.units));
            Roll roll (scale, fourNotes());
            const auto before = roll.notes();
            const auto from = roll.centre (1);
            roll.rig.press (from, alt);
            roll.rig.dragTo (from + juce::Point<float> (c.units, 0.0f), alt);
            // Before release the move exists only as the gesture's state; the undo entry is
            // checked after the button is up, where exactly one is expected for the whole drag.
            EXPECT_EQ (roll.content().notesMoved, c.moves);
            roll.rig.release (from + juce::Point<float> (c.units, 0.0f), alt);
            EXPECT_EQ (roll.proc().undoStack.size(), c.moves ? 1u : 0u);
            EXPECT_EQ (sameNotes (roll.notes(), before), ! c.moves);
            EXPECT_EQ (roll.content().dragMode, 0);
        }
    }
}

TEST (RollEditing, AMoveThatSnapsBackToItsPlaceCommitsNothing)
{
    Roll roll (1.0f, fourNotes());
    const auto from = roll.centre (1);
    // 5 units are about 0.035 s, under the 0.0625 s needed to reach the next sixteenth, and 2
    // units are under half of a 9 unit row. The pointer still travels past 3 units, so this is a
    // real drag whose result equals the original.
    roll.rig.drag (from, from + juce::Point<float> (5.0f, 2.0f)); // under half a sixteenth and half a row
    EXPECT_TRUE (roll.proc().undoStack.empty());
    EXPECT_FALSE (roll.proc().hasEdits());
}

TEST (RollEditing, DoubleClicksAddANoteOnEmptySpotsAndDeleteNotes)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        // The bottom row, 5.3 s: the sixteenth at or left of it is 5.25 s.
        roll.rig.doubleClick ({ 100.0f + 5.3f * roll.unitsPerSecond(), 728.0f });
        // Starting at 5.25 s, after the last of the four notes, the new one sorts to the end of
        // the list. Its length is 0.25 s, two sixteenths at 120 BPM.
        ASSERT_EQ (roll.notes().size(), 5u);
        const auto added = roll.notes()[4]; // a copy: the next edit replaces the list
        EXPECT_EQ (added.pitch, 40);
        EXPECT_NEAR (added.start, 5.25, 1e-9);
        EXPECT_NEAR (added.end, 5.5, 1e-9);
        EXPECT_EQ (added.velocity, 0.8f);
        EXPECT_EQ (added.confidence, 1.0f);
        EXPECT_TRUE (roll.selection().empty());
        EXPECT_EQ (roll.status(), utf8 ("Nota nueva · arrástrala o alarga su borde"));

        // Two other notes are selected first: a double-click must delete only the note under it,
        // not the selection.
        roll.content().selection = { 0, 1 };
        roll.rig.doubleClick (roll.centre (2));
        ASSERT_EQ (roll.notes().size(), 4u);
        EXPECT_TRUE (sameNotes (roll.notes(), { fourNotes()[0], fourNotes()[1], fourNotes()[3], added }));
        EXPECT_TRUE (roll.selection().empty());
        EXPECT_EQ (roll.status(), utf8 ("1 nota borrada · Ctrl+Z deshace"));
        // One entry for the addition and one for the deletion; the single clicks inside each
        // double-click add none.
        EXPECT_EQ (roll.proc().undoStack.size(), 2u);
    }
}

TEST (RollEditing, KeysDeleteUndoRedoAndSelectAll)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        const auto all = roll.notes();

        roll.rig.click (roll.centre (0));
        roll.rig.click (roll.centre (1), shift);
        roll.rig.click (roll.centre (3), shift);
        // False leaves the key unused, so it can go on to others. With three notes selected, a
        // deletion would show.
        EXPECT_FALSE (roll.key (juce::KeyPress::deleteKey, shift)); // not an editing key
        EXPECT_EQ (roll.notes().size(), 4u);

        EXPECT_TRUE (roll.key (juce::KeyPress::deleteKey));
        EXPECT_TRUE (sameNotes (roll.notes(), { all[2] }));
        EXPECT_EQ (roll.status(), utf8 ("3 notas borradas · Ctrl+Z deshace"));
        EXPECT_TRUE (roll.key (juce::KeyPress::deleteKey)); // nothing selected: used, no change
        EXPECT_EQ (roll.notes().size(), 1u);

        EXPECT_TRUE (roll.key ('Z', ctrl));
        EXPECT_TRUE (sameNotes (roll.notes(), all));
        EXPECT_EQ (roll.status(), "Deshecho");
        EXPECT_TRUE (roll.key ('y', ctrl));
        EXPECT_TRUE (sameNotes (roll.notes(), { all[2] }));
        EXPECT_EQ (roll.status(), "Rehecho");
        // Letter case and an extra Alt make no difference to undo, while adding Shift turns Ctrl+Z
        // into redo.
        EXPECT_TRUE (roll.key ('z', ctrl.withFlags (juce::ModifierKeys::altModifier))); // ctrl+alt+Z still undoes
        EXPECT_TRUE (sameNotes (roll.notes(), all));
        EXPECT_TRUE (roll.key ('Z', ctrl.withFlags (juce::ModifierKeys::shiftModifier)));
        EXPECT_TRUE (sameNotes (roll.notes(), { all[2] }));
        EXPECT_EQ (roll.status(), "Rehecho");

        // Nothing to redo, then nothing to undo: used, nothing changes, no message.
        roll.content().statusText = {};
        EXPECT_TRUE (roll.key ('Y', ctrl));
        EXPECT_TRUE (roll.status().isEmpty());
        // This undo is real: it takes the list back to all four notes and leaves the undo history
        // empty. The message it sets is cleared so that the next press can be seen to set none.
        EXPECT_TRUE (roll.key ('Z', ctrl));
        roll.content().statusText = {};
        EXPECT_TRUE (roll.key ('Z', ctrl));
        EXPECT_TRUE (roll.status().isEmpty());
        EXPECT_TRUE (sameNotes (roll.notes(), all));

        EXPECT_TRUE (roll.key ('a', ctrl));
        EXPECT_EQ (roll.selection(), (std::set<int> { 0, 1, 2, 3 }));
        EXPECT_TRUE (roll.key (juce::KeyPress::backspaceKey));
        EXPECT_TRUE (roll.notes().empty());
        EXPECT_EQ (roll.status(), utf8 ("4 notas borradas · Ctrl+Z deshace"));

        // Ctrl with another letter, and Z without Ctrl, are reported as not used.
        EXPECT_FALSE (roll.key ('B', ctrl));
        EXPECT_FALSE (roll.key ('Z'));
    }
}

TEST (RollEditing, SpaceTogglesPlaybackWhenASampleIsLoaded)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        {
            Roll roll (scale, fourNotes());
            roll.proc().playPosition = 100.0; // beyond the end: starts again from 0
            EXPECT_TRUE (roll.key (juce::KeyPress::spaceKey));
            EXPECT_TRUE (roll.proc().playing.load());
            EXPECT_EQ (roll.proc().playPosition.load(), 0.0);
            // A position within the notes, to show that stopping keeps it where it is and does not
            // rewind.
            roll.proc().playPosition = 1.5;
            EXPECT_TRUE (roll.key (juce::KeyPress::spaceKey));
            EXPECT_FALSE (roll.proc().playing.load());
            EXPECT_EQ (roll.proc().playPosition.load(), 1.5);
            EXPECT_FALSE (roll.key (juce::KeyPress::spaceKey, shift));
            EXPECT_FALSE (roll.proc().playing.load());
        }
        // A rig with no sample: the space key still counts as used but starts nothing. The first
        // roll's block has ended by now, so its editor is gone.
        mgtest::EditorRig empty (scale);
        EXPECT_TRUE (empty.key (juce::KeyPress (juce::KeyPress::spaceKey)));
        EXPECT_FALSE (empty.proc().playing.load());
    }
}

TEST (RollEditing, SixtyOneCommitsKeepSixtyUndos)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        // 6.1 s is 48.8 sixteenths, so the note is added at the 48th, from 6.0 to 6.25 s. That
        // covers the spot, and the next double-click finds the note and deletes it.
        const juce::Point<float> spot (100.0f + 6.1f * roll.unitsPerSecond(), 600.0f);
        // Double-clicks on one spot add a note there and delete it again, one commit each.
        std::vector<std::vector<mg::Note>> after;
        for (int i = 0; i < 61; ++i)
        {
            roll.rig.doubleClick (spot);
            after.push_back (roll.notes());
        }
        // Even indices follow an addition and hold 5 notes, odd ones follow a deletion and hold 4.
        ASSERT_EQ (after[0].size(), 5u);
        ASSERT_EQ (after[60].size(), 5u);
        // The history keeps 60 entries. The 61st commit pushes out the oldest one, the list of
        // four notes, so 60 undos walk back from after[60] to after[0] and no further.
        EXPECT_EQ (roll.proc().undoStack.size(), 60u);

        for (int i = 0; i < 60; ++i)
            roll.key ('Z', ctrl);
        EXPECT_TRUE (sameNotes (roll.notes(), after[0])); // the first commit itself cannot be undone
        EXPECT_TRUE (roll.proc().undoStack.empty());
        roll.key ('Z', ctrl);
        EXPECT_TRUE (sameNotes (roll.notes(), after[0]));
    }
}

TEST (RollEditing, TheSelectionFollowsNotesThatAMoveReSortsSoDeleteRemovesThem)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes()); // 60 @ 1, 64 @ 2, 67 @ 3, 72 @ 4
        roll.rig.click (roll.centre (0));
        roll.rig.click (roll.centre (1), shift);
        // Both 2.5 s later: 67 @ 3 now comes first.
        roll.rig.drag (roll.centre (0), roll.centre (0) + juce::Point<float> (2.5f * roll.unitsPerSecond(), 0.0f));
        // The starts are now 67 at 3.0, 60 at 3.5, 72 at 4.0 and 64 at 4.5, so the selection has
        // to change from {0, 1} to {1, 3}. Indices left as they were would make the delete key
        // remove 67 and 60.
        ASSERT_EQ (roll.notes().size(), 4u);
        EXPECT_EQ (roll.notes()[0].pitch, 67);
        ASSERT_EQ (roll.selection().size(), 2u);
        for (int k : roll.selection())
            EXPECT_TRUE (roll.notes()[(size_t) k].pitch == 60 || roll.notes()[(size_t) k].pitch == 64);

        EXPECT_TRUE (roll.key (juce::KeyPress::deleteKey));
        EXPECT_TRUE (sameNotes (roll.notes(), { fourNotes()[2], fourNotes()[3] }));
    }
}

//==============================================================================
// Notes replaced while the button is held: the gesture is dropped, nothing is committed.
TEST (RollEditing, HostAutomationDuringADragCommitsNothing)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        const auto from = roll.centre (1);
        roll.rig.press (from);
        roll.rig.dragTo (from + juce::Point<float> (60.0f, 0.0f));
        // Makes sure the drag has really moved the note; otherwise an empty undo stack at the end
        // would prove nothing.
        ASSERT_TRUE (roll.content().notesMoved);

        // The host moves a parameter; the next tick rebuilds and publishes the notes.
        auto* sens = roll.proc().parameters.getParameter ("sens");
        sens->setValueNotifyingHost (0.9f);
        roll.rig.tick();

        // The button is still down, so the mouse goes on sending drags. They must neither continue
        // the old gesture nor start a new one on the replaced list.
        roll.rig.dragTo (from + juce::Point<float> (120.0f, 0.0f));
        EXPECT_EQ (roll.content().dragMode, 0);
        EXPECT_FALSE (roll.content().notesMoved);
        roll.rig.release (from + juce::Point<float> (120.0f, 0.0f));
        EXPECT_TRUE (roll.proc().undoStack.empty());
        EXPECT_FALSE (roll.proc().hasEdits());
        EXPECT_TRUE (sameNotes (roll.notes(), roll.proc().buildNotes()));
        // The rebuilt notes equal the old ones, so the drag has to end because the list was
        // replaced, even though its contents did not change.
        EXPECT_TRUE (sameNotes (roll.notes(), fourNotes()));
    }
}

TEST (RollEditing, AutomationDuringARubberBandEndsIt)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        const juce::Point<float> from (roll.box (0).getX() - 20.0f, roll.box (0).getBottom() + 20.0f);
        roll.rig.press (from);
        roll.rig.dragTo (roll.centre (1));
        ASSERT_EQ (roll.selection().size(), 2u);

        roll.proc().parameters.getParameter ("human")->setValueNotifyingHost (0.7f);
        roll.rig.tick();
        // A live band reaching note 3 would hold all four notes, so an empty selection shows that
        // it has ended.
        roll.rig.dragTo (roll.centre (3));
        EXPECT_FALSE (roll.content().lassoActive);
        EXPECT_TRUE (roll.selection().empty()); // the band does not select in the new list
        roll.rig.release (roll.centre (3));
        EXPECT_TRUE (roll.proc().undoStack.empty());
    }
}

TEST (RollEditing, UndoOrDeleteDuringADragEndsTheDrag)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        roll.rig.doubleClick ({ 100.0f + 6.1f * roll.unitsPerSecond(), 600.0f }); // one edit to undo
        const auto edited = roll.notes();

        const auto from = roll.centre (1);
        roll.rig.press (from);
        roll.rig.dragTo (from + juce::Point<float> (60.0f, 0.0f));
        ASSERT_TRUE (roll.content().notesMoved);
        // Undo takes back the added note, not the half-finished move, and drops the gesture at
        // once, before the next mouse event.
        EXPECT_TRUE (roll.key ('Z', ctrl));
        EXPECT_EQ (roll.content().dragMode, 0);
        roll.rig.dragTo (from + juce::Point<float> (90.0f, 0.0f));
        roll.rig.release (from + juce::Point<float> (90.0f, 0.0f));
        EXPECT_TRUE (sameNotes (roll.notes(), fourNotes()));
        EXPECT_EQ (roll.proc().redoStack.size(), 1u); // a commit would have emptied it

        roll.key ('Y', ctrl);
        ASSERT_TRUE (sameNotes (roll.notes(), edited));
        // The press also selects note 2, which is what the delete key then removes.
        roll.rig.press (roll.centre (2));
        roll.rig.dragTo (roll.centre (2) + juce::Point<float> (0.0f, -60.0f));
        EXPECT_TRUE (roll.key (juce::KeyPress::deleteKey));
        roll.rig.dragTo (roll.centre (0) + juce::Point<float> (0.0f, -90.0f));
        roll.rig.release (roll.centre (0) + juce::Point<float> (0.0f, -90.0f));
        EXPECT_TRUE (sameNotes (roll.notes(), { edited[0], edited[1], edited[3], edited[4] }));
        // The redone addition and the deletion. A release that still committed the drag would make
        // it 3.
        EXPECT_EQ (roll.proc().undoStack.size(), 2u);
    }
}

//==============================================================================
TEST (RollEditing, RightClickSelectsAnUnselectedNoteAndOpensTheMenu)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (scale);
        Roll roll (scale, fourNotes());
        struct Case
        {
            std::set<int> before;
            int target; // -1: an empty spot
            std::set<int> after;
        };
        // Right-clicking an unselected note selects it alone; on a selected note or an empty spot
        // the selection stays. The empty spot at x = 1000 is about 6.3 s, after the last note ends
        // at 4.5 s.
        const Case cases[] = {
            { { 0, 1 }, 2, { 2 } },
            { { 0, 1 }, 1, { 0, 1 } },
            { { 0, 1 }, -1, { 0, 1 } },
        };
        for (const auto& c : cases)
        {
            roll.content().selection = c.before;
            const auto p = c.target >= 0 ? roll.centre (c.target) : juce::Point<float> (1000.0f, 400.0f);
            roll.rig.rightClick (p);
            EXPECT_TRUE (mgtest::pumpUntil ([] { return openMenus() > 0; }, 2000));
            EXPECT_EQ (roll.selection(), c.after);
            // A right press must leave no pressed note and no gesture behind, or later mouse
            // movement could drag a note.
            EXPECT_EQ (roll.content().pressedId, -1);
            EXPECT_EQ (roll.content().dragMode, 0);
            // Closed before the next case, whose wait for an open menu would otherwise be met by
            // this one.
            closeMenus();
        }
        EXPECT_TRUE (roll.proc().undoStack.empty());
    }
}

TEST (RollEditing, ContextMenuItemsFollowTheSelectionAndTheHistory)
{
    Roll roll (1.0f, fourNotes());
    const auto tip = utf8 ("Tip: doble clic en vacío = nota nueva · doble clic en nota = borrar");
    const auto back = utf8 ("Volver al análisis (quitar mis cambios)");

    // Builds the menu afresh from the current state and compares it row by row. The size is
    // asserted first because the rows index into expected; that assertion leaves only this lambda,
    // and the test goes on.
    const auto check = [&] (const juce::String& deleteText, bool del, bool undo, bool redo, bool edits) {
        const auto items = itemsOf (roll.content().buildRollMenu());
        ASSERT_EQ (items.size(), 8u);
        const MenuItem expected[] = {
            { 1, deleteText, del, false },
            { 5, "Seleccionar todas", true, false },
            { 0, {}, false, true },
            { 2, "Deshacer   (Ctrl+Z)", undo, false },
            { 3, "Rehacer   (Ctrl+Y)", redo, false },
            { 4, back, edits, false },
            { 0, {}, false, true },
            { 9, tip, false, false },
        };
        for (size_t i = 0; i < items.size(); ++i)
        {
            SCOPED_TRACE (i);
            // For separators only the position matters; their id, text and enabled state are not
            // compared.
            EXPECT_EQ (items[i].separator, expected[i].separator);
            if (expected[i].separator)
                continue;
            EXPECT_EQ (items[i].id, expected[i].id);
            EXPECT_EQ (items[i].text, expected[i].text);
            EXPECT_EQ (items[i].enabled, expected[i].enabled);
        }
    };

    // With nothing selected the delete item keeps its singular text and is disabled; a count
    // appears from two notes up.
    check ("Borrar nota", false, false, false, false);
    roll.content().selection = { 2 };
    check ("Borrar nota", true, false, false, false);
    roll.content().rollMenuChosen (mgui::RollMenuId::selectAll);
    EXPECT_EQ (roll.selection(), (std::set<int> { 0, 1, 2, 3 }));
    check ("Borrar 4 notas", true, false, false, false);

    roll.content().selection = { 1, 3 };
    roll.content().rollMenuChosen (mgui::RollMenuId::deleteNotes);
    EXPECT_TRUE (sameNotes (roll.notes(), { fourNotes()[0], fourNotes()[2] }));
    EXPECT_EQ (roll.status(), utf8 ("2 notas borradas · Ctrl+Z deshace"));
    check ("Borrar nota", false, true, false, true);

    // Undone to the analysis' notes, which the history holds as an edited list of their own.
    roll.content().rollMenuChosen (mgui::RollMenuId::undo);
    EXPECT_TRUE (sameNotes (roll.notes(), fourNotes()));
    EXPECT_EQ (roll.status(), "Deshecho");
    // The notes look like the analysis again but still count as edits, so the item that drops the
    // changes stays enabled.
    check ("Borrar nota", false, false, true, true);

    roll.content().rollMenuChosen (mgui::RollMenuId::redo);
    EXPECT_TRUE (sameNotes (roll.notes(), { fourNotes()[0], fourNotes()[2] }));
    EXPECT_EQ (roll.status(), "Rehecho");

    // Back to the analysis, and Ctrl+Z brings the edits back.
    roll.content().selection = { 0 };
    // Going back is itself a step in the history: it leaves no edits but does leave something to
    // undo.
    roll.content().rollMenuChosen (mgui::RollMenuId::backToAnalysis);
    EXPECT_TRUE (sameNotes (roll.notes(), fourNotes()));
    EXPECT_FALSE (roll.proc().hasEdits());
    EXPECT_TRUE (roll.selection().empty());
    EXPECT_EQ (roll.status(), utf8 ("Volviste al análisis · Ctrl+Z deshace"));
    check ("Borrar nota", false, true, false, false);
    roll.key ('Z', ctrl);
    EXPECT_TRUE (sameNotes (roll.notes(), { fourNotes()[0], fourNotes()[2] }));

    // The tip and a dismissed menu do nothing.
    const auto notes = roll.notes();
    const auto undos = roll.proc().undoStack.size();
    roll.content().selection = { 0 };
    // JUCE reports 0 for a menu closed without a choice. The cast gives both values in the list
    // the same type.
    for (int id : { (int) mgui::RollMenuId::tip, 0 })
        roll.content().rollMenuChosen (id);
    EXPECT_TRUE (sameNotes (roll.notes(), notes));
    EXPECT_EQ (roll.proc().undoStack.size(), undos);
    EXPECT_EQ (roll.selection(), (std::set<int> { 0 }));

    // Emptied directly in the content, without an edit, to see that selecting all is disabled when
    // the roll shows no notes.
    roll.content().notes.clear();
    roll.content().selection.clear();
    EXPECT_FALSE (itemsOf (roll.content().buildRollMenu())[1].enabled);
}

TEST (RollEditing, AMenuOpenWhenTheEditorClosesDoesNothing)
{
    Roll roll (1.0f, fourNotes());
    roll.rig.rightClick (roll.centre (1));
    ASSERT_TRUE (mgtest::pumpUntil ([] { return openMenus() > 0; }, 2000));

    // Taken while the content still exists and called after the editor has closed, as happens when
    // a menu's result arrives late. The handler must notice that its content is gone.
    auto handler = mgui::rollMenuHandler (roll.content());
    roll.rig.closeEditor();
    EXPECT_TRUE (mgtest::pumpUntil ([] { return openMenus() == 0; }, 3000));
    // Gives the result of the dismissed menu itself time to arrive before the handler is called by
    // hand.
    mgtest::pumpMessages (100);

    // A result arriving now reaches nothing.
    for (int id : { 1, 2, 3, 4, 5 })
        handler (id);
    // Only the processor can be asked from here on: it outlives the editor, while the content no
    // longer exists. The right click had selected note 1, so a deletion that got through would
    // show up in the undo history and the notes.
    EXPECT_TRUE (roll.proc().undoStack.empty());
    EXPECT_FALSE (roll.proc().hasEdits());
    EXPECT_TRUE (sameNotes (roll.proc().buildNotes(), fourNotes()));
}

} // namespace
