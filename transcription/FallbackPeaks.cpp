/*
 * Turns the signal into one salience row per 256 samples. For each frame it takes a windowed
 * magnitude spectrum, keeps local maxima as peaks with refined frequency and amplitude, and passes
 * them to computeSalience, which fills that frame's row. After the last frame the matrix is
 * divided by its largest cell, so levels are relative to the strongest pitch in the sample.
 */
#include "transcription/FallbackDetector.h"
#include "transcription/WindowedSpectrum.h"

#include <algorithm>
#include <cmath>

namespace mg
{

namespace
{
constexpr int fftOrder = 12;
constexpr int frameSize = 1 << fftOrder; // 4096
constexpr int hop = 256;
constexpr int framesBeforeCentre = 8; // a frame starts 8 hops before its centre
constexpr int magnitudeBins = 2048;
// The peak test reads two bins to either side, so starting at 3 keeps bin 0 out of it.
constexpr int firstPeakBin = 3;
constexpr int lastPeakBin = 964;           // about 5.19 kHz
constexpr double binHz = 22050.0 / 4096.0; // 5.38330078125
constexpr int progressInterval = 32;       // frames between progress reports and stop checks
} // namespace

bool computeSalienceMatrix (const std::vector<float>& signal, SalienceMatrix& salience, std::atomic<float>* progress, const std::atomic<bool>* stopRequested)
{
    const auto n = (int64_t) signal.size();
    const int frames = (int) (n / hop) + 1;
    salience.frames = frames;
    salience.cells.assign ((size_t) frames * fallbackSemitones, 0.0f);

    juce::dsp::FFT fft (fftOrder);
    std::vector<float> buffer ((size_t) frameSize * 2);
    const auto window = symmetricHann (frameSize);
    std::vector<float> magnitude ((size_t) magnitudeBins);
    std::vector<double> freqs;
    std::vector<float> amps;

    for (int o = 0; o < frames; ++o)
    {
        if (o % progressInterval == 0)
        {
            if (stopRequested != nullptr && stopRequested->load())
                return false;
            if (progress != nullptr)
                progress->exchange (0.85f * (float) o / (float) frames);
        }

        // Frame 0 starts at sample -2048; the start is negative for the first eight frames.
        windowedMagnitudes (signal, (int64_t) (o - framesBeforeCentre) * hop, window, fft, buffer);
        std::copy (buffer.begin(), buffer.begin() + magnitudeBins, magnitude.begin());

        float frameMax = 0.0f;
        for (auto m : magnitude)
            frameMax = std::max (frameMax, m);
        // A nearly silent frame keeps its row of zeros.
        if (frameMax < 1e-4f)
            continue;

        freqs.clear();
        amps.clear();
        const float threshold = 0.012f * frameMax;
        for (int l = firstPeakBin; l <= lastPeakBin; ++l)
        {
            const float m = magnitude[(size_t) l];
            if (! (m >= threshold && m >= magnitude[(size_t) l - 1] && m >= magnitude[(size_t) l + 1]
                   && m >= magnitude[(size_t) l - 2] && m >= magnitude[(size_t) l + 2]))
                continue;

            // Quadratic interpolation of the peak on log magnitudes.
            const float la = std::log (magnitude[(size_t) l - 1] + 1e-9f);
            const float lb = std::log (m + 1e-9f);
            const float lc = std::log (magnitude[(size_t) l + 1] + 1e-9f);
            // d is the offset from bin l, in bins. With logs -1, 0 and -0.5, den is -1.5 and d is
            // 0.5 * -0.5 / -1.5 = 0.17, towards the stronger neighbour. The limit of half a bin
            // keeps the frequencies in ascending order, which the search in computeSalience needs.
            const float den = la - 2.0f * lb + lc;
            float d = 0.0f;
            if (std::abs (den) > 1e-9f)
                d = juce::jlimit (-0.5f, 0.5f, 0.5f * (la - lc) / den);

            freqs.push_back ((double) ((float) l + d) * binHz);
            amps.push_back (std::exp (lb - 0.25f * (la - lc) * d));
        }

        if (! freqs.empty())
            computeSalience (freqs, amps, salience.cells.data() + (size_t) o * fallbackSemitones);
    }

    // The small starting value keeps an all-zero matrix from being divided by zero.
    float largest = 1e-9f;
    for (auto v : salience.cells)
        largest = std::max (largest, v);
    for (auto& v : salience.cells)
        v /= largest;

    return true;
}

} // namespace mg
