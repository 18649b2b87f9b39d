/*
 * Runs the whole analysis on synthetic audio and checks what it returns: the untouched initial
 * result for input that is too short or stopped, and a valid one otherwise. Most tests compare two
 * runs or use exact values, so a small numeric drift shows up. The progress value doubles as a
 * probe for how far a run came. Tests that depend on the fallback detector skip themselves when a
 * network model is already loaded in the process, since that state is shared by all tests in the
 * program.
 */
#include "TestNotes.h"
#include "transcription/Analysis.h"

#include "ModelForTests.h"
#include "TranscriptionTestUtils.h"

#include <gtest/gtest.h>

#include <random>
#include <thread>

namespace
{
// A few seconds of plucked tones on a beat, stereo: something for every stage to find.
juce::AudioBuffer<float> pluckedLoop (double rate, double seconds)
{
    const double pi = juce::MathConstants<double>::pi;
    const double freqs[] = { 261.63, 329.63, 392.0, 523.25 };
    // At t = 1.2 s, beat is 2 and local is 0.2, so the tone is 392 Hz at exp (-1.2), about 0.3 of
    // its starting level. The second channel is slightly quieter, so the two are not identical.
    return mgtest::makeBuffer (2, (int) (rate * seconds), rate, [&] (int ch, double t) {
        const int beat = (int) (t / 0.5);
        const double local = t - beat * 0.5;
        const double f = freqs[beat % 4];
        return (float) ((ch == 0 ? 0.5 : 0.45) * std::exp (-local * 6.0)
                        * (std::sin (2 * pi * f * t) + 0.4 * std::sin (4 * pi * f * t))); });
}

// The values of a result that no analysis has filled in. The tempo of 120 and the minor key
// matter: a finished analysis of silence gives 100 and major, so the two cannot be mistaken for
// each other.
void expectInitial (const mg::Result& r)
{
    EXPECT_FALSE (r.valid);
    EXPECT_TRUE (r.notes.empty());
    EXPECT_EQ (r.bpm, 120.0);
    EXPECT_EQ (r.keyRoot, 0);
    EXPECT_TRUE (r.keyMinor);
    EXPECT_FALSE (r.hasFrames);
    EXPECT_EQ (r.frameCount, 0);
    EXPECT_TRUE (r.noteFrames.empty());
    EXPECT_TRUE (r.onsetFrames.empty());
}

using mgtest::sameNotes;

// A macro and not a function, because GTEST_SKIP returns from the function it stands in: inside a
// helper it would leave only the helper and the test would go on.
#define SKIP_IF_MODEL_LOADED()     \
 if (mgtest::networkModelLoaded()) \
 GTEST_SKIP() << "a network model is loaded in this process; the fallback path runs only without one"
} // namespace

TEST (Analysis, TooShortSignalsAreInvalid)
{
    // Below 2048 prepared samples: the initial result and no progress.
    std::atomic<float> progress { 0.33f };
    juce::AudioBuffer<float> shortBuffer (1, 2047);
    shortBuffer.clear();
    shortBuffer.setSample (0, 100, 0.5f);
    // Both the file name and the host offer a tempo here, yet the result must keep 120: the length
    // is decided before either is used. Progress starts at the odd value 0.33 so that any write to
    // it would show.
    expectInitial (mg::analyse (shortBuffer, 22050.0, "a 128bpm.wav", 90.0, &progress));
    EXPECT_EQ (progress.load(), 0.33f);

    // 4095 samples at 44.1 kHz prepare to 2047.
    juce::AudioBuffer<float> stereo (2, 4095);
    stereo.clear();
    expectInitial (mg::analyse (stereo, 44100.0, "x.wav", 0.0, &progress));
    EXPECT_EQ (progress.load(), 0.33f);

    juce::AudioBuffer<float> enough (1, 2048);
    enough.clear();
    // Exactly at the limit, and silent: length alone decides validity, not content.
    const auto r = mg::analyse (enough, 22050.0, "x.wav", 0.0, &progress);
    EXPECT_TRUE (r.valid);
    EXPECT_EQ (progress.load(), 1.0f);
}

TEST (Analysis, SilentSampleWithoutModel)
{
    SKIP_IF_MODEL_LOADED();
    juce::AudioBuffer<float> silent (2, 44100 * 2);
    silent.clear();
    std::atomic<float> progress { 0.0f };
    const auto r = mg::analyse (silent, 44100.0, "silence.wav", 0.0, &progress);
    EXPECT_TRUE (r.valid);
    EXPECT_TRUE (r.notes.empty());
    EXPECT_EQ (r.bpm, 100.0);
    EXPECT_EQ (r.keyRoot, 0);
    EXPECT_FALSE (r.keyMinor);
    EXPECT_FALSE (r.hasFrames);
    EXPECT_EQ (r.frameCount, 0);
    EXPECT_EQ (progress.load(), 1.0f);
}

TEST (Analysis, TempoPrecedence)
{
    SKIP_IF_MODEL_LOADED();
    // Plucks 0.5 s apart make 60 / 0.5 = 120 beats a minute, a tempo that no case below expects,
    // so an estimate cannot pass for the name's or the host's value.
    const auto loop = pluckedLoop (22050.0, 3.0);
    struct Case
    {
        const char* name;
        double host;
        double bpm;
    };
    const Case cases[] = {
        { "loop 128bpm.wav", 97.0, 128.0 }, // the file name wins over the host
        { "loop.wav", 97.0, 97.0 },         // the host wins over the estimate
        { "loop.wav", 97.5, 97.5 },         // and is not rounded
    };
    for (const auto& c : cases)
        EXPECT_EQ (mg::analyse (loop, 22050.0, c.name, c.host, nullptr).bpm, c.bpm) << c.name << " " << c.host;

    // The estimate of a loop of plucks every 0.5 s.
    EXPECT_NEAR (mg::analyse (loop, 22050.0, "loop.wav", 0.0, nullptr).bpm, 120.0, 1.0);
}

TEST (Analysis, ProgressDoesNotChangeTheResult)
{
    SKIP_IF_MODEL_LOADED();
    const auto loop = pluckedLoop (44100.0, 3.0);
    std::atomic<float> progress { 0.0f };
    const auto with = mg::analyse (loop, 44100.0, "loop.wav", 0.0, &progress);
    const auto without = mg::analyse (loop, 44100.0, "loop.wav", 0.0, nullptr);
    EXPECT_EQ (progress.load(), 1.0f);
    ASSERT_TRUE (with.valid);
    // Without this, two empty note lists would pass the comparison below.
    EXPECT_FALSE (with.notes.empty());
    EXPECT_TRUE (mgtest::isSortedByStartThenPitch (with.notes));
    EXPECT_TRUE (sameNotes (with.notes, without.notes));
    EXPECT_EQ (with.bpm, without.bpm);
    EXPECT_EQ (with.keyRoot, without.keyRoot);
    EXPECT_EQ (with.keyMinor, without.keyMinor);
    for (const auto& n : with.notes)
    {
        EXPECT_GE (n.pitch, 28);
        EXPECT_LE (n.pitch, 100);
        EXPECT_GT (n.end, n.start);
    }
}

TEST (Analysis, NonFiniteSamplesDoNotPoisonTheResult)
{
    const auto clean = pluckedLoop (44100.0, 2.0);
    auto dirty = clean;
    auto zeroed = clean;
    // Puts 40 bad samples at 1000, 1997, 2994 and so on. The step is odd, so they alternate
    // between the channels: 1000 is a NaN in channel 0, 1997 an infinity in channel 1.
    for (int i = 1000; i < 1000 + 40 * 997; i += 997)
    {
        dirty.setSample (i % 2, i, (i / 997) % 2 ? std::numeric_limits<float>::quiet_NaN() : std::numeric_limits<float>::infinity());
        // The twin holds 0 at the same places, so equal results mean that a non-finite sample
        // counts as silence in its own channel and leaves its neighbours alone.
        zeroed.setSample (i % 2, i, 0.0f);
    }
    const auto a = mg::analyse (dirty, 44100.0, "loop.wav", 0.0, nullptr);
    const auto b = mg::analyse (zeroed, 44100.0, "loop.wav", 0.0, nullptr);
    ASSERT_TRUE (a.valid);
    EXPECT_FALSE (a.notes.empty());
    EXPECT_TRUE (sameNotes (a.notes, b.notes));
    EXPECT_EQ (a.bpm, b.bpm);
    // Checks nothing when the result carries no activations.
    for (auto v : a.noteFrames)
        ASSERT_TRUE (std::isfinite (v));
}

TEST (Analysis, StopRequestedBeforehand)
{
    const auto loop = pluckedLoop (44100.0, 2.0);
    const std::atomic<bool> stop { true };
    std::atomic<float> progress { 0.0f };
    // The name's 128 bpm must not appear either: a stopped run gives back the initial result
    // whole, not the parts already worked out.
    expectInitial (mg::analyse (loop, 44100.0, "loop 128bpm.wav", 0.0, &progress, &stop));
    EXPECT_LT (progress.load(), 0.95f);

    // A flag that is present but false must not end the run.
    const std::atomic<bool> go { false };
    EXPECT_TRUE (mg::analyse (loop, 44100.0, "loop 128bpm.wav", 0.0, &progress, &go).valid);
}

TEST (Analysis, StopDuringTheFallbackDetector)
{
    SKIP_IF_MODEL_LOADED();
    // Twenty seconds of noise bursts; the stop arrives once the detector reports progress.
    std::mt19937 rng (3);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    juce::AudioBuffer<float> long_ (1, 22050 * 20);
    // Samples 0 to 4999 are silent, 5000 to 9999 noise, and so on: a burst of about 0.23 s after
    // each equal pause.
    for (int i = 0; i < long_.getNumSamples(); ++i)
        long_.setSample (0, i, noise (rng) * (float) ((i / 5000) % 2));

    std::atomic<float> progress { 0.0f };
    std::atomic<bool> stop { false };
    // The analysis keeps the test's own thread busy, so the stop has to come from another one.
    // Waiting for 0.05 makes sure that work is under way when it arrives.
    std::thread watcher ([&] {
        while (progress.load() < 0.05f)
            std::this_thread::yield();
        stop = true; });
    const auto r = mg::analyse (long_, 22050.0, "noise.wav", 0.0, &progress, &stop);
    watcher.join();
    expectInitial (r);
    // Progress short of 0.85 shows that the run broke off and did not finish first and then drop
    // its result.
    EXPECT_LT (progress.load(), 0.85f);
}
