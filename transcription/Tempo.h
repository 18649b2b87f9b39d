#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace mg
{

// A tempo written in a file name next to "bpm" ("Bass 128 BPM.wav", "bpm120 loop.wav"),
// 50..220; only white space may stand between number and letters. 0 when there is none.
double bpmFromFileName (const juce::String& fileName);

// Tempo from the autocorrelation of the onset envelope at the beat lags of 70..170 BPM, with a
// preference for tempi near 100. A hint above 0 is returned unchanged.
double estimateBpm (const std::vector<float>& envelope, double hopSeconds, double hint);

} // namespace mg
