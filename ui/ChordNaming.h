#pragma once

#include "transcription/Result.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace mgui
{

// The name of a triad: the root's name ("C", "C#", "D", "E♭", ...), with "m" for minor.
juce::String chordName (int rootPitchClass, bool minor);

// The chord name of the notes sounding in [windowStart, windowEnd), empty when none is clear.
// Each pitch class weighs its overlap with the window times its velocity, notes below 52
// (the bass) 1.6 times as much; the best-scoring major or minor triad is named when it
// holds at least 30 % of the window's weight.
juce::String detectChord (const std::vector<mg::Note>& notes, double windowStart, double windowEnd);

// One chip window of the chord strip: a group of bars whose chip fits the strip.
struct ChordChip
{
    int firstBar = 0;   // bar index from the sample's start
    int barCount = 1;   // bars covered: 1, 2 or 4, by the bar width on screen
    double start = 0.0; // seconds
    double end = 0.0;
    float x = 0.0f;     // the chip's left edge on the canvas
    juce::String label; // empty: no clear chord, no chip drawn
};

// The chip windows across a view (viewStart and viewLength in seconds) at a tempo, with their
// chord names. Windows whose chip would start left of the roll or pass its right edge are
// left out.
std::vector<ChordChip> chordChips (const std::vector<mg::Note>& notes, double viewStart, double viewLength, double bpm);

// The chip windows of the last paint, named again only when the notes, the view or the tempo
// differ from those they were named for. Comparing the notes costs one pass over the list;
// naming costs one pass per window.
class ChordChipCache
{
public:
    const std::vector<ChordChip>& get (const std::vector<mg::Note>& notes, double viewStart, double viewLength, double bpm);

    // How many times the windows have been named (for tests and benchmarks).
    int namings() const noexcept { return namingCount; }

private:
    bool matches (const std::vector<mg::Note>& notes, double viewStart, double viewLength, double bpm) const;

    bool valid = false;
    std::vector<mg::Note> namedNotes;
    double namedViewStart = 0.0;
    double namedViewLength = 0.0;
    double namedBpm = 0.0;
    std::vector<ChordChip> chips;
    int namingCount = 0;
};

} // namespace mgui
