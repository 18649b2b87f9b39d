/*
 * Maps control ids to places on the design canvas, and points on it back to ids. Hit testing asks
 * controlBounds for its rectangles, so moving a control there moves its clickable area too. Knobs
 * are the exception: they are circles around knobCentre. Points must already be in design units,
 * not window pixels.
 */
#include "ui/Layout.h"

#include <cmath>

namespace mgui
{

juce::Rectangle<float> controlBounds (int id)
{
    using R = juce::Rectangle<float>;
    // Relies on the mode ids being consecutive: modeChords is two past modeMono, so its x is 1290
    // + 2 * 67 = 1424.
    if (id >= ControlId::modeMono && id <= ControlId::modeBass)
        return R (1290.0f + 67.0f * (float) (id - ControlId::modeMono), 172.0f, 61.0f, 48.0f);
    if (id >= ControlId::theme0 && id <= ControlId::theme2)
        return R (764.0f + 52.0f * (float) (id - ControlId::theme0), 878.0f, 44.0f, 52.0f);

    switch (id)
    {
        case ControlId::open: return R (1112.0f, 36.0f, 76.0f, 52.0f);
        case ControlId::samples: return R (1198.0f, 36.0f, 76.0f, 52.0f);
        case ControlId::settings: return R (1490.0f, 36.0f, 62.0f, 52.0f);
        case ControlId::decode: return decodeArea;
        case ControlId::midiCard: return R (1290.0f, 710.0f, 262.0f, 94.0f);
        case ControlId::play: return R (56.0f, 878.0f, 60.0f, 52.0f);
        case ControlId::stop: return R (126.0f, 878.0f, 60.0f, 52.0f);
        case ControlId::loop: return R (196.0f, 878.0f, 60.0f, 52.0f);
        case ControlId::listenAudio: return R (300.0f, 878.0f, 84.0f, 52.0f);
        case ControlId::listenMidi: return R (392.0f, 878.0f, 84.0f, 52.0f);
        case ControlId::listenMix: return R (484.0f, 878.0f, 84.0f, 52.0f);
        case ControlId::zoomOut: return R (612.0f, 878.0f, 52.0f, 52.0f);
        case ControlId::zoomIn: return R (672.0f, 878.0f, 52.0f, 52.0f);
        case ControlId::clean: return R (1442.0f, 274.0f, 110.0f, 30.0f);
        case ControlId::bpmBox: return R (856.0f, 50.0f, 70.0f, 40.0f);
        case ControlId::timeline: return R (100.0f, 140.0f, 1140.0f, 150.0f);
        case ControlId::pianoRoll: return rollArea;
        default: return {};
    }
}

juce::Point<float> knobCentre (int knobIndex)
{
    // Two columns by two rows, filled row by row: knob 2 is even and in the second row, so it sits
    // at (1350, 515).
    return { (knobIndex % 2) == 0 ? 1350.0f : 1490.0f, knobIndex < 2 ? 370.0f : 515.0f };
}

int controlAtPoint (juce::Point<float> p)
{
    for (int k = 0; k < 4; ++k)
    {
        const auto c = knobCentre (k);
        if (std::hypot (p.x - c.x, p.y - c.y) < knobRadius)
            return ControlId::knobSens + k;
    }

    const auto inside = [p] (int id) {
        const auto r = controlBounds (id);
        // Right and bottom edges are excluded, so an empty rectangle contains no point and ids
        // without bounds can't be hit.
        return p.x >= r.getX() && p.y >= r.getY() && p.x < r.getRight() && p.y < r.getBottom();
    };

    // A new control with an id outside this range must be added to the list below to be clickable.
    for (int id = ControlId::open; id <= ControlId::clean; ++id)
        if (inside (id))
            return id;
    for (int id : { (int) ControlId::bpmBox, (int) ControlId::timeline, (int) ControlId::pianoRoll })
        if (inside (id))
            return id;
    return ControlId::none;
}

} // namespace mgui
