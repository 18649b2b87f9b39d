#include "transcription/OnsetEnvelope.h"
#include "engine/ForkJoin.h"
#include "transcription/WindowedSpectrum.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <thread>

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

// Long signals are split into runs of frames computed on several threads. Every frame's
// log spectrum depends only on its own samples, so a run that starts by recomputing the
// spectrum of the frame before it gives exactly the flux of one sequential pass.
constexpr int64_t framesPerRun = 2048; // about 12 s of audio
constexpr int maxThreads = 8;

class FluxRun
{
public:
    explicit FluxRun (const std::vector<float>& s)
        : signal (s), fft (fftOrder), window (symmetricHann (frameSize)), buffer ((size_t) frameSize * 2)
    {
    }

    // Flux of frames from..to-1 into flux[from..to-1].
    void compute (int64_t from, int64_t to, float* flux)
    {
        previous.fill (0.0f);
        if (from > 0)
            spectrumOf (from - 1, nullptr);
        for (auto k = from; k < to; ++k)
            spectrumOf (k, flux + k);
    }

private:
    // Frame k is centred on sample 128 k; samples outside the signal count as zero.
    void spectrumOf (int64_t k, float* flux)
    {
        windowedMagnitudes (signal, k * hop - halfFrame, window, fft, buffer);

        float sum = 0.0f;
        for (int b = firstFluxBin; b <= lastFluxBin; ++b)
        {
            const float level = std::log1p (100.0f * buffer[(size_t) b]);
            sum += std::max (0.0f, level - previous[(size_t) b]);
            previous[(size_t) b] = level;
        }
        if (flux != nullptr)
            *flux = sum;
    }

    const std::vector<float>& signal;
    juce::dsp::FFT fft;
    const std::vector<float> window; // symmetric Hann (divisor 1023)
    std::vector<float> buffer;
    std::array<float, lastFluxBin + 1> previous {}; // log magnitudes of the previous frame
};

// Equal runs of frames, one per thread; a failure in any run (or a thread that cannot start)
// is rethrown here once every started thread has finished.
void computeFlux (const std::vector<float>& signal, std::vector<float>& flux, int threadCount)
{
    const auto count = (int64_t) flux.size();
    const auto runs = (int) std::clamp<int64_t> (threadCount, 1, std::max<int64_t> (1, count));
    mgnn::forEachIndexOnWorkers (runs, runs, [&] (int run, int) {
        FluxRun (signal).compute (count * run / runs, count * (run + 1) / runs, flux.data());
    });
}
} // namespace

std::vector<float> computeOnsetEnvelope (const std::vector<float>& signal)
{
    const auto frames = ((int64_t) signal.size() + halfFrame + hop - 1) / hop;
    const auto hardware = (int64_t) std::thread::hardware_concurrency();
    const auto threads = std::clamp<int64_t> (std::min (hardware - 1, frames / framesPerRun), 1, maxThreads);
    return detail::computeOnsetEnvelope (signal, (int) threads);
}

std::vector<float> detail::computeOnsetEnvelope (const std::vector<float>& signal, int threadCount)
{
    const auto n = (int64_t) signal.size();

    // Frames centred on multiples of the hop, taken while their start lies inside the signal.
    const auto count = (n + halfFrame + hop - 1) / hop;
    std::vector<float> flux ((size_t) count);
    computeFlux (signal, flux, threadCount);

    // Keep only what rises above 1.2 times the mean of the surrounding +-8 frames.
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
