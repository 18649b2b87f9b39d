/*
 * Reduces a buffer to one peak per block across its channels; sizing and filling must use the same
 * rate so their blocks agree.
 */
#include "processor/WaveformOverview.h"

#include <algorithm>

namespace mg
{

int waveformBlockSize (double sampleRate) noexcept
{
    // At least 1, since a zero block would divide by zero in waveformEntries and stall
    // computeWaveform's loop.
    return std::max (1, (int) (sampleRate * 256.0 / 22050.0));
}

size_t waveformEntries (int numSamples, double sampleRate) noexcept
{
    if (numSamples <= 0)
        return 0;
    const auto block = (size_t) waveformBlockSize (sampleRate);
    // Rounds up: 1000 samples in blocks of 512 give 1511 / 512 = 2.
    return ((size_t) numSamples + block - 1) / block;
}

void computeWaveform (const juce::AudioBuffer<float>& buffer, double sampleRate, std::vector<float>& peaks) noexcept
{
    const int length = buffer.getNumSamples();
    const int block = waveformBlockSize (sampleRate);

    float loudest = 0.0f;
    size_t entry = 0;
    for (int start = 0; start < length && entry < peaks.size(); start += block, ++entry)
    {
        const float peak = buffer.getMagnitude (start, std::min (block, length - start));
        peaks[entry] = peak;
        loudest = std::max (loudest, peak);
    }

    // The floor keeps silence at 0 instead of 0 / 0.
    const float scale = std::max (loudest, 1e-9f);
    for (auto& p : peaks)
        p /= scale;
}

} // namespace mg
