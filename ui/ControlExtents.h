#pragma once

// The areas the controls' pictures may ink (shadows, glows and captions included), larger than
// the areas that take the pointer: a picture is painted inside its area, and a repaint skips
// a control whose area does not reach the clip.
#include <juce_graphics/juce_graphics.h>

namespace mgui
{

// A button with its shadow and the caption below it.
inline juce::Rectangle<float> buttonExtent (juce::Rectangle<float> bounds)
{
    return { bounds.getX() - 12.0f, bounds.getY() - 1.0f, bounds.getWidth() + 24.0f, bounds.getHeight() + 30.0f };
}

// A knob with its scale ticks, its title and its value below it.
inline juce::Rectangle<float> knobExtent (juce::Point<float> centre)
{
    return { centre.x - 72.0f, centre.y - 54.0f, 144.0f, 134.0f };
}

// The switch that cleans the notes, its outline included.
inline const juce::Rectangle<float> cleanExtent { 1440.0f, 272.0f, 114.0f, 34.0f };

// The decode button with its glow, which reaches further down than up.
inline juce::Rectangle<float> decodeExtent (juce::Rectangle<float> bounds)
{
    return { bounds.getX() - 11.0f, bounds.getY() - 10.0f, bounds.getWidth() + 22.0f, bounds.getHeight() + 32.0f };
}

// The MIDI card with its outline.
inline juce::Rectangle<float> midiCardExtent (juce::Rectangle<float> card) { return card.expanded (2.0f); }

} // namespace mgui
