/*
 * Checks the onset envelope: how many values it has, what silence gives, and whether its shape is
 * right. The shape is compared with a directly computed reference on tones and noise, and with a
 * click whose behaviour follows from the window alone. The remaining test requires exactly the
 * same values whatever the number of threads. Frames advance by 128 samples, and the first begins
 * 512 samples before the signal, which explains the count (n + 512 + 127) / 128.
 */
#include "transcription/OnsetEnvelope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
// The same envelope from a plain DFT in double precision, independent of JUCE's FFT.
std::vector<double> referenceEnvelope (const std::vector<float>& x)
{
    const int n = (int) x.size();
    const double pi = 3.14159265358979323846;
    std::vector<double> w (1024);
    // The window divides by 1023, so it reaches zero at both ends, while the transform below has
    // period 1024. The two divisors must not be merged.
    for (int i = 0; i < 1024; ++i)
        w[(size_t) i] = 0.5 - 0.5 * std::cos (2.0 * pi * i / 1023.0);

    std::vector<double> cosTable (1024), sinTable (1024);
    for (int i = 0; i < 1024; ++i)
    {
        cosTable[(size_t) i] = std::cos (2.0 * pi * i / 1024.0);
        sinTable[(size_t) i] = std::sin (2.0 * pi * i / 1024.0);
    }

    // prev starts at zero, so the first frame is measured against silence and a signal that begins
    // loudly gives a large first flux.
    std::vector<double> flux, prev (512, 0.0), frame (1024);
    for (int start = -512; start < n; start += 128)
    {
        for (int i = 0; i < 1024; ++i)
            frame[(size_t) i] = (start + i >= 0 && start + i < n) ? w[(size_t) i] * x[(size_t) (start + i)] : 0.0;
        double f = 0.0;
        // Bins 0 and 1 and the one at half the sample rate are left out.
        for (int b = 2; b <= 511; ++b)
        {
            double re = 0.0, im = 0.0;
            for (int i = 0; i < 1024; ++i)
            {
                // Sine and cosine repeat every 1024 steps, so the remainder finds the right table
                // entry.
                const int k = (b * i) % 1024;
                re += frame[(size_t) i] * cosTable[(size_t) k];
                im -= frame[(size_t) i] * sinTable[(size_t) k];
            }
            const double level = std::log1p (100.0 * std::sqrt (re * re + im * im));
            f += std::max (0.0, level - prev[(size_t) b]);
            prev[(size_t) b] = level;
        }
        flux.push_back (f);
    }
    const int count = (int) flux.size();
    std::vector<double> env ((size_t) count);
    // For silence every value is 0, and this floor turns 0 / 0 into a plain 0.
    double peak = 1e-9;
    for (int i = 0; i < count; ++i)
    {
        double sum = 0.0;
        int terms = 0;
        // The mean covers up to 17 values but fewer near the ends; index 0 averages only 9.
        // Dividing by the actual number of terms keeps the edges from being favoured.
        for (int j = std::max (0, i - 8); j <= std::min (count - 1, i + 8); ++j, ++terms)
            sum += flux[(size_t) j];
        env[(size_t) i] = std::max (0.0, flux[(size_t) i] - 1.2 * sum / terms);
        peak = std::max (peak, env[(size_t) i]);
    }
    for (auto& v : env)
        v /= peak;
    return env;
}
} // namespace

TEST (OnsetEnvelope, FrameCountFollowsTheSignalLength)
{
    // 2048 samples give 20 frames and 2049 give 21, which then holds up to 2176, so the lengths
    // test the rounding on both sides of a step.
    for (int n : { 2048, 2049, 2175, 2176, 22050 })
    {
        const auto env = mg::computeOnsetEnvelope (std::vector<float> ((size_t) n, 0.0f));
        EXPECT_EQ ((int) env.size(), (n + 512 + 127) / 128) << n;
    }
    EXPECT_EQ (mg::computeOnsetEnvelope (std::vector<float> (2048)).size(), 20u);
}

TEST (OnsetEnvelope, SilenceGivesZeros)
{
    const auto env = mg::computeOnsetEnvelope (std::vector<float> (4096, 0.0f));
    ASSERT_EQ (env.size(), 36u);
    for (auto v : env)
        EXPECT_EQ (v, 0.0f);
}

TEST (OnsetEnvelope, MatchesADirectTransform)
{
    // Silence, then decaying tone bursts and noise: onsets with real spectral change.
    std::vector<float> x (6000, 0.0f);
    std::mt19937 rng (7);
    std::uniform_real_distribution<float> noise (-1.0f, 1.0f);
    for (int i = 1500; i < 6000; ++i)
    {
        const double t = (i - 1500) / 22050.0;
        x[(size_t) i] = (float) (0.6 * std::exp (-t * 8.0) * std::sin (2.0 * 3.14159265358979 * 523.25 * t));
        if (i >= 4000)
            x[(size_t) i] += 0.3f * noise (rng) * (float) std::exp (-(i - 4000) / 3000.0);
    }
    const auto env = mg::computeOnsetEnvelope (x);
    const auto ref = referenceEnvelope (x);
    ASSERT_EQ (env.size(), ref.size());
    // The tolerance allows for single precision against the reference's doubles; both envelopes
    // are scaled to a peak of 1, so it is absolute.
    for (size_t i = 0; i < env.size(); ++i)
        EXPECT_NEAR (env[i], ref[i], 2e-3) << i;
    EXPECT_FLOAT_EQ (*std::max_element (env.begin(), env.end()), 1.0f);
}

TEST (OnsetEnvelope, ClickRisesOnlyWhileItsWindowWeightGrows)
{
    // A click's spectrum is flat and scaled by its window weight, so a frame's flux is
    // positive only when that weight is larger than in the frame before (128 samples later
    // in that frame's window, or outside it).
    std::vector<float> x (10000, 0.0f);
    x[5000] = 1.0f;
    const auto env = mg::computeOnsetEnvelope (x);
    ASSERT_FALSE (env.empty());
    EXPECT_FLOAT_EQ (*std::max_element (env.begin(), env.end()), 1.0f);
    for (size_t k = 0; k < env.size(); ++k)
    {
        const int i = 5000 - (128 * (int) k - 512); // the click's place in frame k
        auto weight = [] (int j) { return j < 0 || j > 1023 ? 0.0 : 0.5 - 0.5 * std::cos (2.0 * 3.14159265358979 * j / 1023.0); };
        // The click sits at i + 128 in the frame before. The weight grows for frames 36 to 39,
        // where i is 904, 776, 648 and 520; at frame 40 it is 392 and already falling.
        const bool grows = i >= 0 && i <= 1023 && weight (i) > weight (i + 128);
        // Only this direction is certain: a growing frame may also end at 0 once the local mean is
        // subtracted.
        if (! grows)
        {
            EXPECT_EQ (env[k], 0.0f) << k;
        }
    }
}

TEST (OnsetEnvelope, ThreadsDoNotChangeTheResult)
{
    // 30 s of decaying tones on a changing beat.
    std::vector<float> x (22050 * 30);
    for (size_t i = 0; i < x.size(); ++i)
    {
        const double t = (double) i / 22050.0;
        const double local = std::fmod (t, 0.37 + 0.1 * std::sin (t));
        x[i] = (float) (std::exp (-local * 9.0) * std::sin (2.0 * 3.14159265358979 * (300.0 + 40.0 * std::floor (t)) * t));
    }
    const auto single = mg::detail::computeOnsetEnvelope (x, 1);
    EXPECT_EQ (single.size(), (x.size() + 512 + 127) / 128);
    // Equality is exact. A frame's flux needs the spectrum of the frame before it, so a thread
    // starting in the middle must not treat its first frame as following silence.
    for (int threads : { 2, 3, 8 })
        EXPECT_EQ (mg::detail::computeOnsetEnvelope (x, threads), single) << threads;
    EXPECT_EQ (mg::computeOnsetEnvelope (x), single);
    // A short signal of only 20 frames shared among 8 threads must still give every frame.
    EXPECT_EQ (mg::detail::computeOnsetEnvelope (std::vector<float> (2048, 0.0f), 8).size(), 20u);
}
