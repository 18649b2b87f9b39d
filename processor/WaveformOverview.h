#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace mg
{

// The overview the editor draws: one peak per block of about 256/22050 s (the block the
// editor assumes when it looks a peak up by time), normalised so the loudest reads 1.

// Samples per block at a file's rate: 512 at 44.1 kHz, 557 at 48 kHz.
int waveformBlockSize (double sampleRate) noexcept;

// Number of entries for numSamples samples: one per started block.
size_t waveformEntries (int numSamples, double sampleRate) noexcept;

// Fills peaks, already sized by waveformEntries, in one pass over the buffer; allocates
// nothing, so it can run while the processor's lock is held.
void computeWaveform (const juce::AudioBuffer<float>& buffer, double sampleRate, std::vector<float>& peaks) noexcept;

} // namespace mg
