// Both note paths on audio rendered by a real synthesiser (FluidSynth, General MIDI sound font)
// from MIDI whose notes are known: tools/render_transcription_fixtures.sh.
#include "transcription/Analysis.h"
#include "transcription/FallbackDetector.h"
#include "transcription/Key.h"
#include "transcription/OnsetEnvelope.h"

#include "ModelForTests.h"
#include "TranscriptionTestUtils.h"

#include <gtest/gtest.h>

#include <iostream>
#include <set>
#include <thread>

namespace
{
// Shared by all scoreNotes calls here, so both note paths are judged by the same measure.
constexpr double onsetTolerance = 0.05;

struct Fixture
{
    mgtest::DecodedAudio audio;
    std::vector<mg::Note> written;
};

Fixture load (const std::string& name)
{
    Fixture f { mgtest::readFixture (name), mgtest::readWrittenNotes (name) };
    // These are EXPECT and not ASSERT because a fatal assertion can only return from a void
    // function; the test fails but carries on with whatever was loaded.
    EXPECT_GT (f.audio.buffer.getNumSamples(), 0) << name << ".wav could not be read";
    EXPECT_FALSE (f.written.empty()) << name << ".notes.csv could not be read";
    return f;
}

// Runs the same key detection on the written notes, so the key tests ask whether the detected
// notes lead to the same key as the true ones, not whether that key is musically right.
mg::Result keyOf (const std::vector<mg::Note>& notes)
{
    mg::Result r;
    r.notes = notes;
    mg::detectKey (r);
    return r;
}

void report (const char* what, const mgtest::NoteScore& s)
{
    std::cout << "[ score    ] " << what << ": F " << s.f << " (precision " << s.precision << ", recall "
              << s.recall << ")" << std::endl;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave only the helper and the test would run on.
#define REQUIRE_NETWORK_MODEL()    \
 if (! mgtest::loadNetworkModel()) \
 GTEST_SKIP() << "the network model resources/mgnn.bin could not be loaded; network-path tests skipped"
} // namespace

TEST (RenderedAudio, FixturesAreWhatTheScriptWrites)
{
    const auto melody = load ("melody");
    EXPECT_EQ (melody.audio.sampleRate, 44100.0);
    EXPECT_EQ (melody.audio.buffer.getNumChannels(), 1);
    EXPECT_EQ (melody.written.size(), 19u);
    const auto bass = load ("bass");
    EXPECT_EQ (bass.audio.sampleRate, 22050.0);
    EXPECT_EQ (bass.written.size(), 10u);
    const auto chords = load ("chords");
    EXPECT_EQ (chords.written.size(), 24u);
}

TEST (RenderedAudio, FallbackFindsTheMelodysPitches)
{
    const auto f = load ("melody");
    // The envelope and the detector must both get this prepared signal, not the file's samples,
    // since their frame indices are matched to each other at 22050 Hz.
    const auto x = mg::prepareSignal (f.audio.buffer, f.audio.sampleRate);
    const auto env = mg::computeOnsetEnvelope (x);
    std::vector<mg::Note> notes;
    ASSERT_TRUE (mg::detectFallbackNotes (x, env, notes, nullptr, nullptr));
    EXPECT_TRUE (mgtest::isSortedByStartThenPitch (notes));

    std::set<int> writtenPitches, foundPitches;
    for (const auto& n : f.written)
        writtenPitches.insert (n.pitch);
    for (const auto& n : notes)
        foundPitches.insert (n.pitch);
    // Checked one way only: every written pitch must be found, but extra pitches such as octaves
    // are allowed.
    for (int p : writtenPitches)
        EXPECT_TRUE (foundPitches.count (p)) << p;

    const auto s = mgtest::scoreNotes (notes, f.written, onsetTolerance);
    report ("fallback, melody", s);
    // With 19 written notes, 0.9 means at least 18 must be matched.
    EXPECT_GE (s.recall, 0.9) << mgtest::describeNotes (notes);
}

TEST (RenderedAudio, FallbackOnBassAndChords)
{
    for (const char* name : { "bass", "chords" })
    {
        const auto f = load (name);
        const auto x = mg::prepareSignal (f.audio.buffer, f.audio.sampleRate);
        std::vector<mg::Note> notes;
        ASSERT_TRUE (mg::detectFallbackNotes (x, mg::computeOnsetEnvelope (x), notes, nullptr, nullptr));
        const auto s = mgtest::scoreNotes (notes, f.written, onsetTolerance);
        report ((std::string ("fallback, ") + name).c_str(), s);
        // The bar is lower than for the melody: 6 of the 10 bass notes and 15 of the 24 chord
        // notes are enough.
        EXPECT_GE (s.recall, 0.6) << name << ": " << mgtest::describeNotes (notes);
    }
}

TEST (RenderedAudio, FallbackAnalysisOfTheMelody)
{
    // Happens when the network tests ran earlier in the same process, so it is a skip and not a
    // failure.
    if (mgtest::networkModelLoaded())
        GTEST_SKIP() << "a network model is loaded in this process; the fallback path runs only without one";
    const auto f = load ("melody");
    std::atomic<float> progress { 0.0f };
    const auto r = mg::analyse (f.audio.buffer, f.audio.sampleRate, "melody.wav", 0.0, &progress);
    ASSERT_TRUE (r.valid);
    // Without network frames, the notes must have come from the fallback path.
    EXPECT_FALSE (r.hasFrames);
    EXPECT_EQ (progress.load(), 1.0f);
    EXPECT_NEAR (r.bpm, 120.0, 1.0);
    const auto truth = keyOf (f.written);
    EXPECT_EQ (r.keyRoot, truth.keyRoot);
    EXPECT_EQ (r.keyMinor, truth.keyMinor);
}

TEST (RenderedAudio, NetworkFindsTheWrittenNotes)
{
    REQUIRE_NETWORK_MODEL();
    // The melody must come out as written (F-measure); on the bass and the chords every
    // written note must be found, while the octaves that the network adds are only reported.
    struct Case
    {
        const char* name;
        double minimumF, minimumRecall;
    };
    // A minimum F of 0 switches that check off for the bass and the chords, whose extra notes
    // lower precision; their recall still has to reach 0.9.
    for (const auto& c : { Case { "melody", 0.9, 0.9 }, Case { "bass", 0.0, 0.9 }, Case { "chords", 0.0, 0.9 } })
    {
        SCOPED_TRACE (c.name);
        const auto f = load (c.name);
        std::atomic<float> progress { 0.0f };
        const auto r = mg::analyse (f.audio.buffer, f.audio.sampleRate, std::string (c.name) + ".wav", 0.0, &progress);
        ASSERT_TRUE (r.valid);
        ASSERT_TRUE (r.hasFrames);
        // The length at 22050 Hz, cut to whole samples: a 44100 Hz file is halved, a 22050 Hz file
        // keeps its count.
        const auto n = (int64_t) (f.audio.buffer.getNumSamples() / (f.audio.sampleRate / 22050.0));
        // The frame count grows by 142 for every 36164 samples and is cut down to a whole number,
        // so 72328 samples give 284 frames.
        EXPECT_EQ (r.frameCount, (int) ((double) n / 36164.0 * 142.0));
        EXPECT_EQ (r.noteFrames.size(), (size_t) r.frameCount * 88);
        EXPECT_EQ (progress.load(), 1.0f);
        EXPECT_TRUE (mgtest::isSortedByStartThenPitch (r.notes));

        const auto s = mgtest::scoreNotes (r.notes, f.written, onsetTolerance);
        report ((std::string ("network, ") + c.name).c_str(), s);
        EXPECT_GE (s.f, c.minimumF) << mgtest::describeNotes (r.notes);
        EXPECT_GE (s.recall, c.minimumRecall) << mgtest::describeNotes (r.notes);

        const auto truth = keyOf (f.written);
        EXPECT_EQ (r.keyRoot, truth.keyRoot);
        EXPECT_EQ (r.keyMinor, truth.keyMinor);
    }
}

TEST (RenderedAudio, NetworkStopBetweenWindows)
{
    REQUIRE_NETWORK_MODEL();
    const auto f = load ("chords");
    std::atomic<float> progress { 0.0f };
    std::atomic<bool> stop { false };
    // The watcher waits for the first progress above 0 and then asks for the stop, so the request
    // arrives while the analysis is under way. It relies on analyse reporting progress at least
    // once; otherwise the join below would never return.
    std::thread watcher ([&] {
        while (progress.load() <= 0.0f)
            std::this_thread::yield();
        stop = true; });
    // Four copies of the chords: enough windows that the stop arrives before the last.
    juce::AudioBuffer<float> longer (1, f.audio.buffer.getNumSamples() * 4);
    for (int k = 0; k < 4; ++k)
        longer.copyFrom (0, k * f.audio.buffer.getNumSamples(), f.audio.buffer, 0, 0, f.audio.buffer.getNumSamples());
    const auto r = mg::analyse (longer, f.audio.sampleRate, "chords.wav", 0.0, &progress, &stop);
    // The thread refers to locals of this test, so it must be joined before anything can leave the
    // scope.
    watcher.join();
    // A stopped analysis must hand back an empty, invalid result, not the notes or frames of the
    // windows it had finished.
    EXPECT_FALSE (r.valid);
    EXPECT_TRUE (r.notes.empty());
    EXPECT_FALSE (r.hasFrames);
    EXPECT_LT (progress.load(), 0.95f);
}
