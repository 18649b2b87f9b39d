/*
 * Checks mg::prepareSignal, which turns a buffer into mono at 22050 Hz scaled to its peak, against
 * an independent computation and against outcomes worked out by hand. In the rate cases the same
 * synthetic buffer goes through both paths and the floats are compared exactly, so the reference
 * must keep the arithmetic order of the code under test. The remaining tests pin the edges:
 * silence, no channels, too few samples, non-finite samples and unusable sample rates.
 */
#include "transcription/SignalPrep.h"

#include "TranscriptionTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace
{
// The preparation written out step by step: average, optional two-pass one-pole low-pass,
// JUCE's Lagrange resampler, peak normalisation.
std::vector<float> referencePrepare (const juce::AudioBuffer<float>& b, double rate, bool filter)
{
    const int n = b.getNumSamples();
    const int c = b.getNumChannels();
    std::vector<float> mono ((size_t) n, 0.0f);
    // Dividing before summing matters: summing first could round differently and break the exact
    // comparison.
    for (int ch = 0; ch < c; ++ch)
        for (int i = 0; i < n; ++i)
            mono[(size_t) i] += b.getSample (ch, i) / (float) c;
    if (filter)
    {
        // The filter coefficient depends on the input rate: at 44100 Hz it is about 0.258, so each
        // output takes some 74 % of the new sample.
        const float a = expf (-59690.26f / (float) rate);
        for (int pass = 0; pass < 2; ++pass)
        {
            // Each pass starts from rest; carrying y over would leak the end of the signal into
            // its beginning.
            float y = 0.0f;
            for (auto& v : mono)
                v = y = (1.0f - a) * v + a * y;
        }
    }
    // Rounding down keeps the output within what n input samples cover: 23152 samples at 23152.5
    // Hz have ratio 1.05 and give 22049.52, hence 22049.
    const int m = (int) ((double) n / (rate / 22050.0));
    std::vector<float> out ((size_t) std::max (0, m));
    if (m > 0)
    {
        juce::LagrangeInterpolator li;
        li.process (rate / 22050.0, mono.data(), out.data(), m);
    }
    // The tiny floor keeps silence at 0 / 1e-9 = 0 instead of the NaN of 0 / 0.
    float peak = 1e-9f;
    for (auto v : out)
        peak = std::max (peak, std::abs (v));
    for (auto& v : out)
        v /= peak;
    return out;
}

// The channel number shifts the phase of the 440 Hz tone, so averaging differs from taking one
// channel. The 9000 Hz tone is strong enough for the low-pass to show.
auto twoTones = [] (int ch, double t) {
    return (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * 440.0 * t + ch)
                    + 0.2 * std::sin (2.0 * juce::MathConstants<double>::pi * 9000.0 * t));
};
} // namespace

TEST (SignalPrep, RatesLengthsAndPreFilter)
{
    struct Case
    {
        double rate;
        int channels;
        int samples;
        bool filtered;
        int expectedLength;
    };
    const Case cases[] = {
        { 44100.0, 2, 44101, true, 22050 },  // averaged, filtered, exactly floor(n / 2)
        { 22050.0, 1, 5000, false, 5000 },   // not filtered, length kept
        { 24000.0, 2, 24000, true, 22049 },  // above 23152.5 Hz: filtered; 24000 / (24000 / 22050) < 22050 in double
        { 23152.5, 1, 23152, false, 22049 }, // at the limit: not filtered
        { 16000.0, 1, 16000, false, 22050 }, // interpolated upwards
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.rate);
        const auto buffer = mgtest::makeBuffer (c.channels, c.samples, c.rate, twoTones);
        const auto prepared = mg::prepareSignal (buffer, c.rate);
        ASSERT_EQ ((int) prepared.size(), c.expectedLength);
        EXPECT_EQ (prepared, referencePrepare (buffer, c.rate, c.filtered));
        // The opposite filter setting must give a different result, otherwise the equality above
        // would not prove which branch ran.
        EXPECT_NE (prepared, referencePrepare (buffer, c.rate, ! c.filtered));
    }
}

TEST (SignalPrep, NativeRateIsOnlyNormalised)
{
    // No filter, and the resampler at ratio 1 only delays by its latency (2 samples).
    const auto buffer = mgtest::makeBuffer (1, 3000, 22050.0, twoTones);
    const auto prepared = mg::prepareSignal (buffer, 22050.0);
    ASSERT_EQ (prepared.size(), 3000u);
    float peak = 0.0f;
    // The last two inputs never leave the delay: input 2997 comes out at 2999, so the peak search
    // stops there.
    for (int i = 0; i < 2998; ++i)
        peak = std::max (peak, std::abs (buffer.getSample (0, i)));
    EXPECT_EQ (prepared[0], 0.0f);
    EXPECT_EQ (prepared[1], 0.0f);
    for (int i = 2; i < 3000; ++i)
        ASSERT_NEAR (prepared[(size_t) i], buffer.getSample (0, i - 2) / peak, 1e-5f) << i;
}

TEST (SignalPrep, SilenceEmptyAndNoChannels)
{
    juce::AudioBuffer<float> silent (2, 4410);
    silent.clear();
    const auto a = mg::prepareSignal (silent, 44100.0);
    ASSERT_EQ (a.size(), 2205u);
    for (auto v : a)
        EXPECT_EQ (v, 0.0f);

    juce::AudioBuffer<float> none (0, 1000);
    const auto b = mg::prepareSignal (none, 22050.0);
    ASSERT_EQ (b.size(), 1000u);
    for (auto v : b)
        EXPECT_EQ (v, 0.0f);

    juce::AudioBuffer<float> empty (2, 0);
    EXPECT_TRUE (mg::prepareSignal (empty, 44100.0).empty());

    juce::AudioBuffer<float> one (1, 1);
    one.setSample (0, 0, 0.5f);
    EXPECT_TRUE (mg::prepareSignal (one, 44100.0).empty()); // floor(1 / 2) = 0
}

TEST (SignalPrep, NonFiniteSamplesCountAsSilence)
{
    auto clean = mgtest::makeBuffer (2, 8000, 44100.0, twoTones);
    auto dirty = clean;
    const float bad[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity() };
    for (int k = 0; k < 30; ++k)
    {
        // Channels alternate while the bad values cycle in threes, so both channels meet all three
        // kinds. The last index is 100 + 29 * 211 = 6219, inside the 8000 samples.
        const int ch = k % 2, i = 100 + k * 211;
        dirty.setSample (ch, i, bad[k % 3]);
        // Only the affected channel is zeroed; the other one still adds its half to the average.
        clean.setSample (ch, i, 0.0f);
    }
    const auto prepared = mg::prepareSignal (dirty, 44100.0);
    EXPECT_EQ (prepared, mg::prepareSignal (clean, 44100.0));
    for (auto v : prepared)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (SignalPrep, UnusableSampleRatesGiveNoSignal)
{
    const auto buffer = mgtest::makeBuffer (1, 4000, 22050.0, twoTones);
    for (double rate : { 0.0, -44100.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity() })
        EXPECT_TRUE (mg::prepareSignal (buffer, rate).empty()) << rate;
}
