/*
 * Converts between notes and the design canvas for the piano roll's editing gestures, using only
 * the view and lists passed in. Hit tests and the rubber band both go through noteBox, so what can
 * be clicked matches what the band selects. In a drag, pointer distances become a time and a row
 * offset, which applyNoteDrag turns into new note values. The list functions work by index, and
 * findNotes recovers indices by value once a list's order has changed.
 */
#include "ui/RollGeometry.h"

#include "ui/PitchAxis.h"
#include "ui/TimeAxis.h"

#include <algorithm>
#include <cmath>

namespace mgui
{

double sixteenthSeconds (double bpm)
{
    // A beat at 120 bpm lasts 0.5 s, so the result is 0.125 s.
    return 60.0 / bpm * 0.25;
}

juce::Rectangle<float> noteBox (const RollView& view, const mg::Note& note)
{
    const float rowH = rowHeight (view.pitchLow, view.pitchHigh);
    const float xs = timeToX (note.start, view.viewStart, view.viewLength);
    const float xe = timeToX (note.end, view.viewStart, view.viewLength);
    // In a 12 s view one second spans 95 units, so a 0.5 s note is 47.5 wide and its box 45.5.
    // Notes under 6 units take the minimum width, and their box can then reach past their end.
    return { xs + 1.0f,
             rowTop (note.pitch, view.pitchLow, rowH) + 0.7f,
             std::max (xe - xs - 2.0f, minimumNoteWidth),
             rowH - 1.5f };
}

int noteIndexAt (const RollView& view, const std::vector<mg::Note>& notes, juce::Point<float> p)
{
    // The index is signed so that the loop can end below 0; an empty list starts at -1 and falls
    // through.
    for (int i = (int) notes.size() - 1; i >= 0; --i)
        if (noteBox (view, notes[(size_t) i]).expanded (1.0f).contains (p))
            return i;
    return -1;
}

bool inStretchZone (juce::Rectangle<float> box, float x)
{
    const float zone = std::min (stretchZoneWidth, box.getWidth() / 3.0f);
    // There is no right or vertical limit, so the caller must first know that the pointer hit this
    // box.
    return x > box.getRight() - zone;
}

double dragTimeOffset (const RollView& view, float dx, double grid, bool free)
{
    const double dt = (double) (dx / timeAxisWidth) * view.viewLength;
    // The negated test also catches a NaN grid, and a zero grid never reaches the division.
    if (free || ! (grid > 0.0))
        return dt;
    // The offset is snapped, not the resulting position: a note off the grid stays equally far off
    // it. With a grid of 0.125, 0.18 s becomes 0.125.
    return std::round (dt / grid) * grid; // halves away from zero
}

int dragPitchOffset (const RollView& view, float dy)
{
    const float rowH = rowHeight (view.pitchLow, view.pitchHigh);
    // The sign is that of dy, so dy must already be positive upwards, opposite to the canvas y.
    return (int) std::round (dy / rowH); // halves away from zero
}

void applyNoteDrag (const std::vector<mg::Note>& from, const std::set<int>& selection, NoteDragMode mode,
                    double dt, int dp, double minLength, std::vector<mg::Note>& into)
{
    for (int k : selection)
    {
        if (k < 0 || (size_t) k >= from.size() || (size_t) k >= into.size())
            continue;

        // Reading from the untouched list keeps repeated calls during one drag from adding up.
        // Only start, end and pitch are written.
        const auto& n = from[(size_t) k];
        auto& out = into[(size_t) k];
        if (mode == NoteDragMode::move)
        {
            out.start = std::max (n.start + dt, 0.0);
            // Built on the clamped start to keep the length: 0.1 to 0.6 moved by -0.3 becomes 0.0
            // to 0.5.
            out.end = out.start + (n.end - n.start);
            out.pitch = dp != 0 ? juce::jlimit (lowestEditPitch, highestEditPitch, n.pitch + dp) : n.pitch;
        }
        else
        {
            out.start = n.start;
            // With minLength 0.125, a note from 1.0 to 1.5 stretched by -0.6 ends at 1.125, not
            // 0.9.
            out.end = std::max (n.end + dt, n.start + minLength);
            out.pitch = n.pitch;
        }
    }
}

juce::Rectangle<float> bandRectangle (juce::Point<float> a, juce::Point<float> b)
{
    // Taking minimum and absolute difference lets the drag run in any direction without a negative
    // size.
    return { std::min (a.x, b.x), std::min (a.y, b.y), std::abs (a.x - b.x), std::abs (a.y - b.y) };
}

std::set<int> notesInBand (const RollView& view, const std::vector<mg::Note>& notes, juce::Point<float> a,
                           juce::Point<float> b)
{
    const auto band = bandRectangle (a, b);
    std::set<int> inside;
    for (size_t i = 0; i < notes.size(); ++i)
        if (band.intersects (noteBox (view, notes[i])))
            inside.insert (inside.end(), (int) i);
    return inside;
}

mg::Note noteForDoubleClick (const RollView& view, juce::Point<float> p, double grid)
{
    const float rowH = rowHeight (view.pitchLow, view.pitchHigh);
    const double t = xToTime (p.x, view.viewStart, view.viewLength);
    // Floor, unlike a cast, puts a point just below the roll in row -1 instead of row 0.
    const int row = (int) std::floor ((rollBottom - p.y) / rowH);

    mg::Note n;
    // Needs a grid above 0. With 0.125, a click at 1.3 s starts the note at 1.25 and ends it at
    // 1.5.
    n.start = std::max (std::floor (t / grid) * grid, 0.0);
    n.end = n.start + 2.0 * grid;
    n.pitch = juce::jlimit (lowestEditPitch, highestEditPitch, view.pitchLow + row);
    n.velocity = 0.8f;
    n.confidence = 1.0f;
    return n;
}

std::set<int> findNotes (const std::vector<mg::Note>& wanted, const std::vector<mg::Note>& list)
{
    // Marks used entries so that two identical wanted notes yield two indices, not the same one
    // twice.
    std::vector<char> taken (list.size(), 0);
    std::set<int> found;
    for (const auto& w : wanted)
    {
        for (size_t i = 0; i < list.size(); ++i)
        {
            const auto& n = list[i];
            // Times are compared exactly, so wanted must hold unaltered copies of the values;
            // confidence is ignored.
            if (! taken[i] && n.pitch == w.pitch && n.start == w.start && n.end == w.end && n.velocity == w.velocity)
            {
                taken[i] = 1;
                found.insert ((int) i);
                break;
            }
        }
    }
    return found;
}

std::vector<mg::Note> notesAt (const std::vector<mg::Note>& list, const std::set<int>& indices)
{
    std::vector<mg::Note> out;
    out.reserve (indices.size());
    for (int k : indices)
        if (k >= 0 && (size_t) k < list.size())
            out.push_back (list[(size_t) k]);
    return out;
}

std::vector<mg::Note> notesWithout (const std::vector<mg::Note>& list, const std::set<int>& indices)
{
    std::vector<mg::Note> kept;
    kept.reserve (list.size());
    // Later notes move down to fill the gaps, so indices into the old list no longer fit the
    // result.
    for (size_t i = 0; i < list.size(); ++i)
        if (indices.count ((int) i) == 0)
            kept.push_back (list[i]);
    return kept;
}

bool sameNoteLists (const std::vector<mg::Note>& a, const std::vector<mg::Note>& b)
{
    // Passing both ends makes lists of different length unequal. Confidence counts here, unlike in
    // findNotes.
    return std::equal (a.begin(), a.end(), b.begin(), b.end(), [] (const mg::Note& x, const mg::Note& y) {
        return x.pitch == y.pitch && x.start == y.start && x.end == y.end && x.velocity == y.velocity
               && x.confidence == y.confidence;
    });
}

juce::String deletedStatus (int n)
{
    // Zero takes the plural too. The middle dot is not ASCII, hence the explicit UTF-8 pointer.
    return juce::String (n) + (n == 1 ? " nota borrada" : " notas borradas")
           + juce::String (juce::CharPointer_UTF8 (" · Ctrl+Z deshace"));
}

} // namespace mgui
