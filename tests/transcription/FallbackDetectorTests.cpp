/*
 * Exercises the fallback note detection one stage at a time: peak lists become a row of semitone
 * salience, audio becomes a matrix of such rows, and the tracker turns a matrix plus an onset
 * envelope into notes. The tracker tests skip the audio and build their matrices by hand, so frame
 * numbers, levels and envelope indices can be chosen exactly at a rule's limit. Semitone 0 is MIDI
 * 28 throughout, and expected times are frame or envelope indices multiplied by the two hop
 * constants. A zero envelope switches onset handling out of a test, leaving starts on the frame
 * grid.
 */
#include "transcription/AnalysisConstants.h"
#include "transcription/FallbackDetector.h"

#include "TranscriptionTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// 256 samples at 22050 Hz, in seconds. It is exactly twice envHop (128 samples), so salience frame
// 10 falls on envelope index 20; the index arithmetic in the tracker tests depends on this ratio.
constexpr double hop = 0.011609977324263039;
constexpr double envHop = 0.005804988662131519;

std::vector<float> sine (double hz, double seconds, float level = 0.8f)
{
    std::vector<float> x ((size_t) (seconds * 22050.0));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = level * (float) std::sin (2.0 * juce::MathConstants<double>::pi * hz * (double) i / 22050.0);
    return x;
}

// A salience matrix with one semitone following a list of (first frame, last frame, level).
struct Segment
{
    // Both ends are inclusive, so { 10, 14 } fills five cells but spans only four hops.
    int from, to;
    float level;
};

// Cells are stored frame after frame, fallbackSemitones per frame. A later segment overwrites an
// earlier one where they overlap, and nothing checks bounds, so the last frame of a segment must
// stay below the frame count.
mg::SalienceMatrix salienceOf (int frames, int semitone, const std::vector<Segment>& segments)
{
    mg::SalienceMatrix m;
    m.frames = frames;
    m.cells.assign ((size_t) frames * mg::fallbackSemitones, 0.0f);
    for (const auto& s : segments)
        for (int j = s.from; j <= s.to; ++j)
            m.cells[(size_t) j * mg::fallbackSemitones + (size_t) semitone] = s.level;
    return m;
}

// On a tie the lowest semitone wins, because only a strictly larger value replaces the best.
int strongestSemitone (const float* row)
{
    int best = 0;
    for (int k = 1; k < mg::fallbackSemitones; ++k)
        if (row[k] > row[best])
            best = k;
    return best;
}
} // namespace

TEST (FallbackSalience, Fundamentals)
{
    // Semitone 41 is MIDI 41 + 28 = 69, the A at 440 Hz.
    EXPECT_DOUBLE_EQ (mg::fallbackFundamental (41), 440.0);
    EXPECT_NEAR (mg::fallbackFundamental (0), 41.2034446, 1e-6);    // E1, MIDI 28
    EXPECT_NEAR (mg::fallbackFundamental (72), 2637.0204553, 1e-6); // E7, MIDI 100
}

TEST (FallbackSalience, SinglePeakIsItsOwnSemitone)
{
    float row[mg::fallbackSemitones] = {};
    mg::computeSalience ({ 440.0 }, { 1.0f }, row);
    // A lone 440 Hz peak could also be read as the second harmonic of 220 Hz (semitone 29). The
    // exact zero demanded everywhere else rules out such subharmonic ghosts.
    for (int k = 0; k < mg::fallbackSemitones; ++k)
    {
        if (k == 41)
            EXPECT_FLOAT_EQ (row[k], 0.5f); // one harmonic below MIDI 84: halved
        else
            EXPECT_EQ (row[k], 0.0f) << k;
    }
}

TEST (FallbackSalience, HarmonicToneAndATwoNoteChord)
{
    // A 220 Hz tone with eight harmonics: the fundamental's semitone (MIDI 57), not an
    // overtone's.
    std::vector<double> f;
    std::vector<float> a;
    for (int h = 1; h <= 8; ++h)
    {
        f.push_back (220.0 * h);
        a.push_back (1.0f / (float) h);
    }
    float row[mg::fallbackSemitones] = {};
    mg::computeSalience (f, a, row);
    EXPECT_EQ (strongestSemitone (row) + 28, 57);

    // Add a 330 Hz tone (E4) whose harmonics partly coincide: both pitches come out.
    std::vector<std::pair<double, float>> peaks;
    for (int h = 1; h <= 8; ++h)
    {
        peaks.push_back ({ 220.0 * h, 1.0f / (float) h });
        // The factor 1.0005 keeps shared harmonics apart as two peaks: 3 * 220 is 660 Hz, while 2
        // * 330 * 1.0005 is 660.33 Hz.
        peaks.push_back ({ 330.0 * h * 1.0005, 0.9f / (float) h });
    }
    // The two harmonic series were pushed alternately, so they are put in rising frequency order
    // here. Sorting pairs keeps each amplitude with its frequency when they are split up again.
    std::sort (peaks.begin(), peaks.end());
    f.clear();
    a.clear();
    for (auto& p : peaks)
    {
        f.push_back (p.first);
        a.push_back (p.second);
    }
    float chord[mg::fallbackSemitones] = {};
    mg::computeSalience (f, a, chord);
    // Both notes only need some salience; which of them is stronger, or what else appears, is left
    // open.
    EXPECT_GT (chord[57 - 28], 0.0f);
    EXPECT_GT (chord[64 - 28], 0.0f);
}

TEST (FallbackDetector, SilenceYieldsNothing)
{
    mg::SalienceMatrix m;
    ASSERT_TRUE (mg::computeSalienceMatrix (std::vector<float> (22050, 0.0f), m, nullptr, nullptr));
    // 22050 / 256 is 86 in whole numbers, plus one gives 87 frames.
    EXPECT_EQ (m.frames, 22050 / 256 + 1);
    for (auto v : m.cells)
        ASSERT_EQ (v, 0.0f);
    std::vector<mg::Note> notes;
    // 177 is the envelope length for this signal: (22050 + 512 + 127) / 128, rounded down.
    ASSERT_TRUE (mg::detectFallbackNotes (std::vector<float> (22050, 0.0f), std::vector<float> (177, 0.0f), notes, nullptr, nullptr));
    EXPECT_TRUE (notes.empty());
}

TEST (FallbackDetector, SteadySineIsOnePitch)
{
    const auto x = sine (440.0, 1.0);
    std::vector<mg::Note> notes;
    ASSERT_TRUE (mg::detectFallbackNotes (x, std::vector<float> ((x.size() + 512 + 127) / 128, 0.0f), notes, nullptr, nullptr));
    ASSERT_FALSE (notes.empty());
    // The number of notes is left open on purpose; what matters is that no other pitch appears and
    // that the notes reach from the first to the last 50 ms.
    for (const auto& n : notes)
        EXPECT_EQ (n.pitch, 69) << mgtest::describeNotes (notes);
    EXPECT_LT (notes.front().start, 0.05);
    EXPECT_GT (notes.back().end, 0.95);
}

TEST (FallbackDetector, ProgressAndStop)
{
    const auto x = sine (330.0, 2.0);
    std::atomic<float> progress { 0.0f };
    mg::SalienceMatrix m;
    ASSERT_TRUE (mg::computeSalienceMatrix (x, m, &progress, nullptr));
    const int frames = (int) x.size() / 256 + 1;
    // 44100 samples give 173 frames, so the last report comes at frame 160 and leaves 0.85 * 160 /
    // 173, about 0.786. The salience stage therefore ends below its full 0.85 share.
    const int lastReported = (frames - 1) / 32 * 32; // progress is reported every 32 frames
    EXPECT_EQ (progress.load(), 0.85f * (float) lastReported / (float) frames);
    EXPECT_LT (progress.load(), 0.85f);

    const std::atomic<bool> stop { true };
    // The vector starts with one dummy note, so that a stopped call which cleared or appended to
    // it would be noticed.
    std::vector<mg::Note> notes { mg::Note {} };
    EXPECT_FALSE (mg::detectFallbackNotes (x, std::vector<float> (400, 0.0f), notes, nullptr, &stop));
    EXPECT_EQ (notes.size(), 1u); // untouched
}

TEST (FallbackTracker, LengthAndReleaseRules)
{
    struct Case
    {
        const char* what;
        std::vector<Segment> segments;
        int notes;
        double start, end;
    };
    // Length is last frame minus first: 10..13 is 3 and fails, 10..14 is 4 and passes. A note ends
    // at the time of its last sounding frame, so one that lasts through a 100-frame matrix ends at
    // 99 * hop, not 100 * hop.
    const Case cases[] = {
        { "3 frames are too short", { { 10, 13, 0.5f } }, 0, 0, 0 },
        { "4 frames are enough", { { 10, 14, 0.5f } }, 1, 10 * hop, 14 * hop },
        { "release after 4 low frames", { { 10, 30, 0.5f }, { 31, 60, 0.011f } }, 1, 10 * hop, 30 * hop },
        { "a dip of 3 frames does not release", { { 10, 30, 0.5f }, { 31, 33, 0.05f }, { 34, 50, 0.5f } }, 1, 10 * hop, 50 * hop },
        { "too faint to start", { { 10, 40, 0.012f } }, 0, 0, 0 },
        { "sounding to the end", { { 70, 99, 0.5f } }, 1, 70 * hop, 99 * hop },
    };
    // Frame 99 maps to envelope index 198, so 220 values cover every start search, which reaches
    // 10 values further. All being zero, no start is moved.
    const std::vector<float> silentEnvelope (220, 0.0f);
    for (const auto& c : cases)
    {
        const auto notes = mg::trackFallbackNotes (salienceOf (100, 20, c.segments), silentEnvelope);
        ASSERT_EQ ((int) notes.size(), c.notes) << c.what << ": " << mgtest::describeNotes (notes);
        if (c.notes == 1)
        {
            EXPECT_EQ (notes[0].pitch, 48) << c.what;
            EXPECT_DOUBLE_EQ (notes[0].start, c.start) << c.what;
            EXPECT_DOUBLE_EQ (notes[0].end, c.end) << c.what;
        }
    }
}

TEST (FallbackTracker, RepeatedNotesSplitOnlyAtConfirmedOnsets)
{
    // 0.2 for frames 10..25, then 0.5: a jump of 2.5 times the floor 16 frames after the start.
    // The onset search looks at envelope values around round((26 * hop - 0.04) / envHop) = 45.
    const auto salience = salienceOf (120, 30, { { 10, 25, 0.2f }, { 26, 80, 0.5f } });
    // The floor then rises by 1.15 a frame, so frame 27 (search around 47) is the last chance.
    struct Case
    {
        // -1 leaves the envelope silent. firstEnd is read only when two notes are expected, hence
        // the 0 in the other cases.
        int envelopeIndex;
        size_t notes;
        int firstEnd;
    };
    // The search reaches 5 values either way: 40..50 for frame 26 and 42..52 for frame 27. Peaks
    // at 40, 45 and 50 split at frame 26, so the first note ends at frame 25. A peak at 52 is seen
    // only from frame 27 and ends it at 26, while 39 and 53 lie outside both searches.
    for (const auto& c : { Case { 45, 2, 25 }, Case { 40, 2, 25 }, Case { 50, 2, 25 }, Case { 52, 2, 26 }, Case { 53, 1, 0 }, Case { 39, 1, 0 }, Case { -1, 1, 0 } })
    {
        std::vector<float> env (260, 0.0f);
        if (c.envelopeIndex >= 0)
            env[(size_t) c.envelopeIndex] = 0.5f;
        const auto notes = mg::trackFallbackNotes (salience, env);
        ASSERT_EQ (notes.size(), c.notes) << c.envelopeIndex << ": " << mgtest::describeNotes (notes);
        if (c.notes == 2)
        {
            EXPECT_DOUBLE_EQ (notes[0].end, c.firstEnd * hop) << c.envelopeIndex;
            EXPECT_EQ (notes[1].pitch, 58);
        }
    }

    // The same jump 6 frames after the start is too early; the onset at 20 lies only within
    // that frame's search (20..30), not within the next one's (22..32).
    const auto early = salienceOf (120, 30, { { 10, 15, 0.2f }, { 16, 80, 0.5f } });
    std::vector<float> env (260, 0.0f);
    env[20] = 0.5f;
    EXPECT_EQ (mg::trackFallbackNotes (early, env).size(), 1u);
}

TEST (FallbackTracker, StartsMoveOntoTheEnvelope)
{
    // Start frame 10 is envelope index 20. A peak 6 values earlier moves the start there.
    {
        std::vector<float> env (220, 0.0f);
        env[14] = 0.9f;
        const auto notes = mg::trackFallbackNotes (salienceOf (100, 5, { { 10, 40, 0.6f } }), env);
        ASSERT_EQ (notes.size(), 1u);
        // The refined start sits 6 ms ahead of the envelope peak: 14 * envHop - 0.006 is about
        // 0.075 s, against 0.116 s for frame 10.
        EXPECT_DOUBLE_EQ (notes[0].start, 14 * envHop - 0.006);
    }
    // A refined start before 0 becomes 0.
    {
        std::vector<float> env (220, 0.0f);
        env[0] = 1.0f;
        const auto notes = mg::trackFallbackNotes (salienceOf (100, 5, { { 0, 40, 0.6f } }), env);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_EQ (notes[0].start, 0.0);
    }
    // A start moved past the end still leaves a note of 0.04 s.
    {
        std::vector<float> env (220, 0.0f);
        // Index 30 is exactly 10 values after the start and still counts. It gives a start of
        // about 0.168 s, later than the end at 14 * hop, about 0.163 s.
        env[30] = 1.0f;
        const auto notes = mg::trackFallbackNotes (salienceOf (100, 5, { { 10, 14, 0.6f } }), env);
        ASSERT_EQ (notes.size(), 1u);
        EXPECT_DOUBLE_EQ (notes[0].start, 30 * envHop - 0.006);
        EXPECT_DOUBLE_EQ (notes[0].end, notes[0].start + 0.04);
    }
    // Below 0.08 or farther than 10 values after the start, the envelope is ignored.
    for (auto [index, value] : { std::pair<int, float> { 31, 1.0f }, std::pair<int, float> { 22, 0.08f } })
    {
        std::vector<float> env (220, 0.0f);
        env[(size_t) index] = value;
        const auto notes = mg::trackFallbackNotes (salienceOf (100, 5, { { 10, 40, 0.6f } }), env);
        ASSERT_EQ (notes.size(), 1u);
        // Index 31 is 11 values away and so out of reach. Index 22 is near enough, but a value of
        // exactly 0.08 does not count either. An unrefined start stays on the frame, without the 6
        // ms lead.
        EXPECT_DOUBLE_EQ (notes[0].start, 10 * hop) << index;
    }
}

TEST (FallbackTracker, VelocityAndConfidence)
{
    mg::FallbackTrack strong;
    strong.start = 10;
    strong.peak = 1.0f;
    std::vector<mg::Note> notes;
    mg::emitFallbackNote (strong, 41, 30, {}, notes);
    ASSERT_EQ (notes.size(), 1u);
    // The velocity curve 1.05 * peak^0.45 gives 1.05 for a peak of 1, so this checks the upper
    // clamp.
    EXPECT_EQ (notes[0].velocity, 1.0f);
    EXPECT_EQ (notes[0].confidence, 1.0f);
    EXPECT_EQ (notes[0].pitch, 69);
    // Emitting also resets the track, so that the same semitone can start a new note afterwards.
    EXPECT_EQ (strong.start, -1);
    EXPECT_EQ (strong.peak, 0.0f);

    mg::FallbackTrack faint;
    faint.start = 10;
    faint.peak = 0.02f;
    mg::emitFallbackNote (faint, 0, 30, {}, notes);
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_NEAR (notes[1].velocity, 0.181f, 0.001f);
    EXPECT_FLOAT_EQ (notes[1].velocity, 1.05f * std::pow (0.02f, 0.45f));

    // A default track has no start, so emitting it must add nothing.
    mg::FallbackTrack idle;
    mg::emitFallbackNote (idle, 3, 30, {}, notes);
    EXPECT_EQ (notes.size(), 2u);
}
