#pragma once

#include <juce_core/juce_core.h>

namespace mg
{

// "55 %": the value truncated toward zero, a space and a percent sign.
juce::String percentText (float value, int maximumLength);

// "E1": the note name and octave of a MIDI note number (60 is C4).
juce::String noteNameText (int value, int maximumLength);

} // namespace mg
