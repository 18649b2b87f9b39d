#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace mg
{

// The analysis signal: the channels averaged to mono, low-pass filtered when the rate is well
// above 22050 Hz, resampled to 22050 Hz and normalised to a peak of 1. Non-finite samples
// (NaN, infinity) count as silence.
std::vector<float> prepareSignal (const juce::AudioBuffer<float>& buffer, double sampleRate);

} // namespace mg
