#pragma once

#include <juce_graphics/juce_graphics.h>

namespace mgui
{
class Content;

// What the roll's base (keyboard, rows, labels and grid) shows depends on: a cached base is
// used while all of it stays the same.
struct RollBaseKey
{
    float scale = -1.0f;
    int pitchLow = 0;
    int pitchHigh = 0;
    double viewStart = 0.0;
    double viewLength = 0.0;
    double bpm = 0.0;
    bool grid = false;

    bool operator== (const RollBaseKey& o) const
    {
        return scale == o.scale && pitchLow == o.pitchLow && pitchHigh == o.pitchHigh && viewStart == o.viewStart
               && viewLength == o.viewLength && bpm == o.bpm && grid == o.grid;
    }
    bool operator!= (const RollBaseKey& o) const { return ! operator== (o); }
};

// The roll's keyboard, pitch rows with their octave labels, and the beat grid while a sample
// is loaded: the part of the roll that changes only with the pitch window, the view and the
// tempo. bpm is the effective tempo.
void paintRollBase (juce::Graphics& g, const Content& c, double bpm);

} // namespace mgui
