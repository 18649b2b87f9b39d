#pragma once

// The arithmetic of editing notes in the piano roll, free of any window: note boxes, hit
// tests, the stretch zone, snapping, moves and stretches, the rubber band, the note added by
// a double-click and the selection carried across a commit that re-sorts the list.
#include "transcription/Result.h"

#include <juce_graphics/juce_graphics.h>

#include <set>
#include <vector>

namespace mgui
{

// The visible part of the roll: a time window across and the pitch rows pitchLow (bottom)
// to pitchHigh - 1 (top).
struct RollView
{
    double viewStart = 0.0;
    double viewLength = 12.0;
    int pitchLow = 40;
    int pitchHigh = 84;
};

// Moved and added notes stay on the 88 keys of a piano.
constexpr int lowestEditPitch = 21;
constexpr int highestEditPitch = 108;

// No box is drawn or hit narrower than this; the stretch zone is at most this wide.
constexpr float minimumNoteWidth = 4.0f;
constexpr float stretchZoneWidth = 7.0f;

// One sixteenth note at a tempo, in seconds: the grid that moves snap to.
double sixteenthSeconds (double bpm);

// The box of a note on the design canvas: one unit in from its start and end, never
// narrower than 4, and 1.5 units shorter than its row.
juce::Rectangle<float> noteBox (const RollView& view, const mg::Note& note);

// The topmost note (the latest in the list) whose box, grown by 1 on every side, contains p;
// -1 for none.
int noteIndexAt (const RollView& view, const std::vector<mg::Note>& notes, juce::Point<float> p);

// Whether x lies in the stretch zone at the right end of a box: the last 7 units, or the
// last third of a box narrower than 21, so that even the narrowest box keeps most of its
// width for moving.
bool inStretchZone (juce::Rectangle<float> box, float x);

// The time offset of a pointer moved by dx design units; snapped to whole grid steps
// unless free.
double dragTimeOffset (const RollView& view, float dx, double grid, bool free);

// Whole rows between the press and the pointer, upwards positive.
int dragPitchOffset (const RollView& view, float dy);

enum class NoteDragMode
{
    move = 1,
    stretch = 2
};

// Writes the selected notes of from, moved or stretched, into the same places of into
// (which must be a copy of from). A move keeps the length and starts at 0 at the earliest;
// its pitch is clamped to the keys only when the move changes it, so a horizontal move
// leaves a note outside them where it was. A stretch keeps the start and pitch and never
// ends earlier than minLength after the start. Indices outside either list are skipped.
void applyNoteDrag (const std::vector<mg::Note>& from, const std::set<int>& selection, NoteDragMode mode,
                    double dt, int dp, double minLength, std::vector<mg::Note>& into);

// The rectangle spanned by two corners.
juce::Rectangle<float> bandRectangle (juce::Point<float> a, juce::Point<float> b);

// The notes whose boxes overlap the rubber band spanned by a and b; a band without width or
// height selects nothing.
std::set<int> notesInBand (const RollView& view, const std::vector<mg::Note>& notes, juce::Point<float> a,
                           juce::Point<float> b);

// The note a double-click on an empty spot adds: on the grid line at or left of p (never
// before 0), in the row under p clamped to the keys, two grid steps long, velocity 0.8,
// confidence 1 (made by hand).
mg::Note noteForDoubleClick (const RollView& view, juce::Point<float> p, double grid);

// Where the notes wanted (by pitch, start, end and velocity) are found in list: each takes
// the first equal note not already taken; a note not found is left out.
std::set<int> findNotes (const std::vector<mg::Note>& wanted, const std::vector<mg::Note>& list);

// The notes of list at the given indices, in index order; indices outside it are skipped.
std::vector<mg::Note> notesAt (const std::vector<mg::Note>& list, const std::set<int>& indices);

// The list without the notes at the given indices.
std::vector<mg::Note> notesWithout (const std::vector<mg::Note>& list, const std::set<int>& indices);

// Two lists with the same notes in the same order.
bool sameNoteLists (const std::vector<mg::Note>& a, const std::vector<mg::Note>& b);

// The status after deleting n notes: "1 nota borrada · Ctrl+Z deshace", "3 notas borradas · …".
juce::String deletedStatus (int n);

} // namespace mgui
