#pragma once

// What the onset envelope and the fallback detector's salience share: a symmetric Hann
// window and the magnitude spectrum of one windowed frame of the signal.
#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace mg
{

// w[i] = 0.5 - 0.5 cos (2 pi i / (size - 1)), in float: symmetric, so both ends are 0.
inline std::vector<float> symmetricHann (int size)
{
    std::vector<float> w ((size_t) size);
    for (int i = 0; i < size; ++i)
        w[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / (float) (size - 1));
    return w;
}

// The frame of window.size() samples starting at sample start (negative before the signal;
// samples outside it count as zero), weighted by window, through fft: buffer (twice the
// window's size) then holds the unscaled magnitudes of bins 0 .. size / 2 in its first places.
inline void windowedMagnitudes (const std::vector<float>& signal, int64_t start, const std::vector<float>& window,
                                juce::dsp::FFT& fft, std::vector<float>& buffer)
{
    const auto n = (int64_t) signal.size();
    const auto size = (int64_t) window.size();
    std::fill (buffer.begin(), buffer.end(), 0.0f);
    const auto from = std::max<int64_t> (0, -start);
    const auto to = std::min<int64_t> (size, n - start);
    for (auto i = from; i < to; ++i)
        buffer[(size_t) i] = window[(size_t) i] * signal[(size_t) (start + i)];
    fft.performFrequencyOnlyForwardTransform (buffer.data(), true);
}

} // namespace mg
