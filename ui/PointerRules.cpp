/*
 * Turns pointer travel and wheel turns into new knob values, tempos, play positions and view
 * starts. The functions keep no state: the caller passes in the values from the start of the
 * gesture or the current ones and stores the result. Results with a legal range are clamped here,
 * so callers can store them directly.
 */
#include "ui/PointerRules.h"

#include "processor/TempoRange.h"
#include "transcription/Result.h"
#include "ui/TimeAxis.h"

#include <juce_core/juce_core.h>

#include <algorithm>
#include <cmath>

namespace mgui
{

namespace
{
constexpr float knobDragPerUnit = 0.005f;
constexpr float knobFineDragPerUnit = 0.0012f;
constexpr float knobWheelPerUnit = 0.06f;
constexpr float tempoDragPerUnit = 0.25f;
constexpr double scrollPerUnit = 0.25;

double clampTempo (double bpm) noexcept
{
    return juce::jlimit (mg::minimumBpm, mg::maximumBpm, bpm);
}
} // namespace

float knobDragValue (float startValue, float rise, bool fine) noexcept
{
    const float k = fine ? knobFineDragPerUnit : knobDragPerUnit;
    return juce::jlimit (0.0f, 1.0f, startValue + rise * k);
}

float knobWheelValue (float current, float deltaY, bool smooth, int numSteps) noexcept
{
    float move = deltaY * knobWheelPerUnit;
    if (! smooth && deltaY != 0.0f && numSteps > 1)
    {
        const float step = 1.0f / (float) (numSteps - 1);
        // With 4 values a step is 1/3, and a turn of 0.25 moves only 0.015, less than half a step,
        // so it is raised to 1/3. A continuous parameter has a tiny step and keeps its own
        // movement.
        if (std::abs (move) < step * 0.5f)
            move = deltaY > 0.0f ? step : -step;
    }
    return juce::jlimit (0.0f, 1.0f, current + move);
}

double tempoDragBpm (float startBpm, float rise) noexcept
{
    return clampTempo ((double) std::round (startBpm + rise * tempoDragPerUnit));
}

double tempoWheelBpm (double currentBpm, float deltaY) noexcept
{
    const double whole = std::round (currentBpm);
    if (deltaY > 0.0f)
        return clampTempo (whole + 1.0);
    if (deltaY < 0.0f)
        return clampTempo (whole - 1.0);
    return clampTempo (currentBpm);
}

double detectedTempo (const mg::Result* result) noexcept
{
    return result != nullptr ? clampTempo (result->bpm) : 120.0;
}

double timeAtCanvasX (double viewStart, double viewLength, float x) noexcept
{
    return xToTime (x, viewStart, viewLength);
}

double seekTimeAt (double viewStart, double viewLength, float x, double duration) noexcept
{
    const double t = timeAtCanvasX (viewStart, viewLength, x);
    if (t < 0.0)
        return 0.0;
    return std::min (t, duration);
}

double scrolledViewStart (double viewStart, double viewLength, double duration, float deltaX, float deltaY) noexcept
{
    const float d = std::abs (deltaX) > std::abs (deltaY) ? deltaX : deltaY;
    // With a view of 8 seconds, a turn of -0.5 moves the start 1 second later.
    const double s = viewStart - (double) d * viewLength * scrollPerUnit;
    if (s < 0.0)
        return 0.0;
    // A 10 second sample in an 8 second view stops at 6; one shorter than half the view stays at
    // 0.
    return std::min (s, std::max (duration - viewLength * 0.5, 0.0));
}

double wheelZoomFactor (float deltaY) noexcept
{
    return deltaY > 0.0f ? 0.8 : 1.25;
}

} // namespace mgui
