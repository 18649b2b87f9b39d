#pragma once

#include "transcription/Analysis.h"

#include <atomic>

namespace mg::detail
{

// The analysis the processor's thread runs: mg::analyse. Tests put another function here to
// make an analysis fail, or hold it at a known point, and put mg::analyse back afterwards.
using AnalyseFunction = Result (*) (const juce::AudioBuffer<float>&, double sampleRate, const juce::String& fileName,
                                    double hostBpm, std::atomic<float>* progress, const std::atomic<bool>* stopRequested);

extern std::atomic<AnalyseFunction> analyseFunction;

} // namespace mg::detail
