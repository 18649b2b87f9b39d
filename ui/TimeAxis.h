#pragma once

// The one horizontal mapping shared by the waveform, the chord strip's bars, the piano roll
// and the pointer: the visible window [viewStart, viewStart + viewLength) of sample time
// spans x 100 to 1240 of the design canvas.
namespace mgui
{

constexpr float timeAxisLeft = 100.0f;
constexpr float timeAxisWidth = 1140.0f;

// The fraction of the view is taken in double precision and rounded to float before it is
// scaled, so every painter and hit test lands on the same float x for the same time.
inline float timeToX (double t, double viewStart, double viewLength)
{
    const auto fraction = (float) ((t - viewStart) / viewLength);
    return timeAxisLeft + timeAxisWidth * fraction;
}

// The inverse: the fraction of the width is a float, the time a double.
inline double xToTime (float x, double viewStart, double viewLength)
{
    const float fraction = (x - timeAxisLeft) / timeAxisWidth;
    return viewStart + viewLength * (double) fraction;
}

} // namespace mgui
