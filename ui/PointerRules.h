#pragma once

// The arithmetic of the pointer gestures on the controls, apart from any component, so that
// each rule can be checked on its own. Positions are design-canvas units; knob values are
// normalised parameter values (0 to 1).
namespace mg
{
struct Result;
}

namespace mgui
{

// A knob dragged from startValue by `rise` units upwards (negative: downwards): 200 units
// sweep the whole range, about 833 with `fine` (shift) held. Clamped to 0..1.
float knobDragValue (float startValue, float rise, bool fine) noexcept;

// A knob turned by one wheel event. `numSteps` is the parameter's number of legal values
// (JUCE's getNumSteps; a huge number for a continuous one). A notch of the wheel (not a
// smooth trackpad movement) always reaches the neighbouring legal value: otherwise a
// parameter with few values (4 quantise choices) would snap each small turn back to where
// it was and never move. Clamped to 0..1.
float knobWheelValue (float current, float deltaY, bool smooth, int numSteps) noexcept;

// The tempo box dragged from startBpm by `rise` units upwards: 4 units per BPM, rounded to a
// whole BPM (halves away from zero), clamped to 40..240.
double tempoDragBpm (float startBpm, float rise) noexcept;

// The tempo box turned by one wheel event: one whole BPM per event in the wheel's direction,
// from the current tempo rounded to a whole BPM; clamped to 40..240. No movement: unchanged.
double tempoWheelBpm (double currentBpm, float deltaY) noexcept;

// The tempo a double-click on the tempo box goes back to: the analysed tempo clamped to
// 40..240, or 120 without an analysis.
double detectedTempo (const mg::Result* result) noexcept;

// Seconds of sample time under canvas x in the timeline and the roll (x 100, width 1140).
double timeAtCanvasX (double viewStart, double viewLength, float x) noexcept;

// The play position a press or drag on the timeline seeks to: the time under x, held
// within 0..duration.
double seekTimeAt (double viewStart, double viewLength, float x, double duration) noexcept;

// The view start after one wheel event without ctrl over the timeline or the roll: the
// larger of the two deltas moves the view by a quarter of its length per unit (wheel down
// or right goes later); never before 0 nor beyond duration minus half the view.
double scrolledViewStart (double viewStart, double viewLength, double duration, float deltaX, float deltaY) noexcept;

// The zoom factor of one wheel event with ctrl: in (0.8) for an upward turn, out (1.25)
// otherwise, a horizontal-only movement included.
double wheelZoomFactor (float deltaY) noexcept;

} // namespace mgui
