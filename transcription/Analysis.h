#pragma once

#include "transcription/Result.h"
#include "transcription/SignalPrep.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <atomic>

namespace mg
{

// One whole analysis of a decoded sample: notes (network when the model is loaded, the
// signal-processing detector otherwise), tempo and key. Progress, when given, rises to 1.
// A stop request returns early with an invalid result. Failures (out of memory, a worker
// thread that could not start) leave as exceptions; nothing is caught here.
Result analyse (const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::String& fileName, double hostBpm, std::atomic<float>* progress, const std::atomic<bool>* stopRequested = nullptr);

} // namespace mg
