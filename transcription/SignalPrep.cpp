#include "transcription/SignalPrep.h"

#include "transcription/AnalysisConstants.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace mg
{

namespace
{
// 2 pi x 9500 Hz: the cut-off of the anti-aliasing pre-filter.
constexpr float preFilterOmega = 59690.26f;
constexpr double preFilterAboveRate = 1.05 * analysisSampleRate; // 23152.5 Hz
} // namespace

std::vector<float> prepareSignal (const juce::AudioBuffer<float>& buffer, double sampleRate)
{
    const int n = buffer.getNumSamples();
    const int channels = buffer.getNumChannels();

    std::vector<float> mono ((size_t) std::max (0, n), 0.0f);
    for (int ch = 0; ch < channels; ++ch)
    {
        const float* x = buffer.getReadPointer (ch);
        for (int i = 0; i < n; ++i)
        {
            // One bad sample must not poison the filter, the resampler and the normalisation.
            const float v = std::isfinite (x[i]) ? x[i] : 0.0f;
            mono[(size_t) i] += v / (float) channels;
        }
    }

    if (sampleRate > preFilterAboveRate)
    {
        const float a = std::exp (-preFilterOmega / (float) sampleRate);
        for (int pass = 0; pass < 2; ++pass)
        {
            float previous = 0.0f;
            for (auto& v : mono)
            {
                v = (1.0f - a) * v + a * previous;
                previous = v;
            }
        }
    }

    // A rate of 0, below 0 or not a number gives no signal rather than an endless one.
    if (! (sampleRate > 0.0 && std::isfinite (sampleRate)))
        return {};

    const double ratio = sampleRate / analysisSampleRate;
    const double length = std::min ((double) n / ratio, (double) std::numeric_limits<int>::max());
    const auto m = (int) length;
    if (m <= 0)
        return {};

    std::vector<float> out ((size_t) m);
    juce::LagrangeInterpolator interpolator;
    interpolator.process (ratio, mono.data(), out.data(), m);

    float peak = 1e-9f;
    for (auto v : out)
        peak = std::max (peak, std::abs (v));
    for (auto& v : out)
        v /= peak;

    return out;
}

} // namespace mg
