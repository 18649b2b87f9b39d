#pragma once

// The arithmetic of the surface's painters, as pure functions of the values they read, so
// that it can be checked without a window.
#include <juce_graphics/juce_graphics.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace mgui
{

// Nominal time covered by one waveform peak (256 samples at 22050 Hz).
constexpr double secondsPerPeak = 256.0 / 22050.0;

// The x of the reveal sweep: far left before any reveal (nothing counts as swept), far right
// once the notes are shown (everything does), else across the waveform area with progress.
inline float sweepPosition (double revealClock, bool revealDone, float revealProgress)
{
    if (revealDone)
        return 1e9f;
    if (revealClock < 0.0)
        return -1e9f;
    return 100.0f + 1140.0f * revealProgress;
}

// Bar numbers: every k-th bar, k the smallest count of bars that spans at least 40 units.
inline int barLabelStep (double barSeconds, double viewLength)
{
    const double k = std::ceil (40.0 / (1140.0 * barSeconds / viewLength));
    return k > 1.0 && k < 1.0e9 ? (int) k : 1;
}

// Width in units of one sixteenth note at this tempo and view, the ratio rounded to float.
inline float sixteenthWidth (double bpm, double viewLength)
{
    const double sixteenth = 60.0 / bpm * 0.25;
    return 1140.0f * (float) (sixteenth / viewLength);
}

// The roll's grid draws every m-th sixteenth: every sixteenth, beat or bar, whichever keeps
// its lines apart.
inline int gridStep (float sixteenthWidthUnits)
{
    if (sixteenthWidthUnits >= 6.0f)
        return 1;
    if (sixteenthWidthUnits >= 1.5f)
        return 4;
    return 16;
}

// The index of the peak whose block holds time t (its integer part).
inline int peakIndexAt (double t) { return (int) (t / secondsPerPeak); }

// The largest of peaks[max(i0, 0)] up to but excluding peaks[min(max(i0 + 1, i1), n)],
// starting from 0: a waveform column's height. 0 for an empty range.
inline float columnPeak (const std::vector<float>& peaks, int i0, int i1)
{
    const int n = (int) peaks.size();
    const int from = std::max (i0, 0);
    const int to = std::min (std::max (i0 + 1, i1), n);
    float peak = 0.0f;
    for (int i = from; i < to; ++i)
        peak = std::max (peak, peaks[(size_t) i]);
    return peak;
}

inline float easeOutCubic (float u) { return 1.0f - (1.0f - u) * (1.0f - u) * (1.0f - u); }

inline float easeInOutCubic (float u)
{
    if (u < 0.5f)
        return 4.0f * u * u * u;
    const float v = 2.0f - 2.0f * u;
    return 1.0f - v * v * v / 2.0f;
}

// The centre line of the chord strip, which every particle passes.
constexpr float particleWaypointY = 317.0f;

// Where a particle spawned at (px, py) flying to (tx, ty) is at an age (1 = arrived): it
// drops to the chord strip in the first 40 % of its flight, then travels on to its row, while
// easing across horizontally the whole way.
inline juce::Point<float> particlePosition (float age, float px, float py, float tx, float ty)
{
    const float a = std::min (age, 1.0f);
    const float x = px + (tx - px) * easeInOutCubic (a);
    float y;
    if (a < 0.4f)
        y = py + (particleWaypointY - py) * easeOutCubic (a / 0.4f);
    else
        y = particleWaypointY + (ty - particleWaypointY) * easeInOutCubic ((a - 0.4f) / 0.6f);
    return { x, y };
}

// A particle is opaque in flight and fades out over 0.4 of age after arriving.
inline float particleFade (float age) { return age < 1.0f ? 1.0f : std::max (1.0f - (age - 1.0f) / 0.4f, 0.0f); }

// How far a revealed note has grown, 0 to 1, 0.28 s after it appeared at revealTime.
inline float noteAppearance (double revealClock, float revealTime)
{
    const auto elapsed = (float) (revealClock - (double) revealTime);
    return juce::jlimit (0.0f, 1.0f, elapsed / 0.28f);
}

// The drawn width of a note from x(start) to x(end) while it grows with an ease-out cubic;
// once grown it is never narrower than 4 units.
inline float grownNoteWidth (float appear, float xStart, float xEnd)
{
    return easeOutCubic (appear) * std::max (xEnd - xStart - 2.0f, 4.0f);
}

} // namespace mgui
