#include "transcription/OnsetEnvelope.h"

#include <juce_dsp/juce_dsp.h>

#include <algorithm>
#include <array>
#include <cmath>

namespace mg
{

namespace
{
constexpr int fftOrder = 10;
constexpr int frameSize = 1 << fftOrder; // 1024
constexpr int hop = 128;
constexpr int halfFrame = frameSize / 2;
constexpr int firstFluxBin = 2;
constexpr int lastFluxBin = 511; // bins 0, 1 and 512 carry no onset information
constexpr int meanRadius = 8;
} // namespace

std::vector<float> computeOnsetEnvelope (const std::vector<float>& signal)
{
    const auto n = (int64_t) signal.size();

    // Symmetric Hann window (divisor 1023).
    std::array<float, frameSize> window {};
    for (int i = 0; i < frameSize; ++i)
        window[(size_t) i] = 0.5f - 0.5f * std::cos (juce::MathConstants<float>::twoPi * (float) i / 1023.0f);

    juce::dsp::FFT fft (fftOrder);
    std::vector<float> buffer ((size_t) frameSize * 2);
    std::array<float, lastFluxBin + 1> previous {};

    // Frames centred on multiples of the hop, taken while their start lies inside the signal.
    const auto frameCount = (size_t) ((n + halfFrame + hop - 1) / hop);
    std::vector<float> flux;
    flux.reserve (frameCount);

    for (int64_t start = -halfFrame; start < n; start += hop)
    {
        std::fill (buffer.begin(), buffer.end(), 0.0f);
        const auto from = std::max<int64_t> (0, -start);
        const auto to = std::min<int64_t> (frameSize, n - start);
        for (auto i = from; i < to; ++i)
            buffer[(size_t) i] = window[(size_t) i] * signal[(size_t) (start + i)];

        fft.performFrequencyOnlyForwardTransform (buffer.data(), true);

        float sum = 0.0f;
        for (int b = firstFluxBin; b <= lastFluxBin; ++b)
        {
            const float level = std::log1p (100.0f * buffer[(size_t) b]);
            sum += std::max (0.0f, level - previous[(size_t) b]);
            previous[(size_t) b] = level;
        }
        flux.push_back (sum);
    }

    // Keep only what rises above 1.2 times the mean of the surrounding +-8 frames.
    const auto count = (int64_t) flux.size();
    std::vector<float> envelope ((size_t) count);
    float peak = 1e-9f;
    for (int64_t i = 0; i < count; ++i)
    {
        const auto lo = std::max<int64_t> (0, i - meanRadius);
        const auto hi = std::min<int64_t> (count - 1, i + meanRadius);
        float sum = 0.0f;
        for (auto j = lo; j <= hi; ++j)
            sum += flux[(size_t) j];
        const float mean = (sum * 1.2f) / (float) (hi - lo + 1);
        const float value = std::max (0.0f, flux[(size_t) i] - mean);
        envelope[(size_t) i] = value;
        peak = std::max (peak, value);
    }

    for (auto& v : envelope)
        v /= peak;

    return envelope;
}

} // namespace mg
