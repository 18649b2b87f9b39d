#include "transcription/NoteDecoder.h"

#include "TranscriptionTestUtils.h"

#include <gtest/gtest.h>

#include <cmath>

namespace
{
// A result with N frames of zero activations, written cell by cell.
struct Frames
{
    mg::Result r;

    explicit Frames (int n)
    {
        r.frameCount = n;
        r.hasFrames = n > 0;
        r.noteFrames.assign ((size_t) n * 88, 0.0f);
        r.onsetFrames.assign ((size_t) n * 88, 0.0f);
    }

    float& note (int t, int p) { return r.noteFrames[(size_t) t * 88 + (size_t) p]; }
    float& onset (int t, int p) { return r.onsetFrames[(size_t) t * 88 + (size_t) p]; }

    void sustain (int p, int from, int to, float level) // frames from..to-1
    {
        for (int t = from; t < to; ++t)
            note (t, p) = level;
    }
};

double frameTime (int t) { return t * 256.0 / 22050.0 - std::floor (t / 172.0) * 0.010326077097505668; }
} // namespace

TEST (NoteDecoder, MinimumLengthTable)
{
    struct Row { int fromPercent, toPercent, minimumLength; };
    const Row table[] = { { 0, 9, 9 }, { 10, 30, 8 }, { 31, 49, 7 }, { 50, 70, 6 }, { 71, 89, 5 }, { 90, 100, 4 } };
    for (const auto& row : table)
        for (int pct = row.fromPercent; pct <= row.toPercent; ++pct)
            EXPECT_EQ (mg::decoderThresholdsFor ((float) pct / 100.0f).minimumLength, row.minimumLength) << pct << " %";
}

TEST (NoteDecoder, ThresholdsAtTheAnalysisSensitivity)
{
    const auto t = mg::decoderThresholdsFor (0.55f);
    EXPECT_FLOAT_EQ (t.onset, 0.4915f);
    EXPECT_FLOAT_EQ (t.frame, 0.3015f);
    EXPECT_EQ (t.minimumLength, 6);
    EXPECT_EQ (t.onset, 0.75f - 0.47f * 0.55f);
    EXPECT_EQ (t.frame, 0.45f - 0.26999998f * 0.55f);
    EXPECT_EQ (mg::decoderThresholdsFor (1.0f).frame, 0.45f - 0.26999998f);
    EXPECT_EQ (mg::decoderThresholdsFor (0.0f).onset, 0.75f);
}

TEST (NoteDecoder, FrameTimes)
{
    for (int t : { 0, 1, 171, 172, 173, 343, 344, 1000, 7751 })
        EXPECT_DOUBLE_EQ (mg::networkFrameTime (t), frameTime (t)) << t;
    EXPECT_NEAR (mg::networkFrameTime (172) - mg::networkFrameTime (171), 0.011609977324263039 - 0.010326077097505668, 1e-12);
}

TEST (NoteDecoder, TooFewFramesGiveNoNotes)
{
    for (int n : { 0, 1, 2 })
    {
        Frames f (n);
        for (auto& v : f.r.noteFrames)
            v = 0.9f;
        for (auto& v : f.r.onsetFrames)
            v = 0.9f;
        EXPECT_TRUE (mg::decodeNotes (f.r, 0.55f).empty()) << n;
    }
}

TEST (NoteDecoder, OnsetPeakStartsANote)
{
    Frames f (100);
    f.sustain (39, 10, 31, 0.5f);  // frames 10..30
    f.onset (10, 39) = 0.8f;
    const auto notes = mg::decodeNotes (f.r, 0.55f);
    ASSERT_EQ (notes.size(), 1u) << mgtest::describeNotes (notes);
    EXPECT_EQ (notes[0].pitch, 60);
    EXPECT_DOUBLE_EQ (notes[0].start, frameTime (10));
    EXPECT_DOUBLE_EQ (notes[0].end, frameTime (31)); // the frame after the last sounding one
    EXPECT_FLOAT_EQ (notes[0].confidence, 0.5f);
    EXPECT_FLOAT_EQ (notes[0].velocity, 0.5f * 1.15f + 0.22f);

    // Loud notes: the velocity is clamped to 1.
    Frames loud (100);
    loud.sustain (39, 10, 31, 0.9f);
    loud.onset (10, 39) = 0.8f;
    const auto loudNotes = mg::decodeNotes (loud.r, 0.55f);
    ASSERT_EQ (loudNotes.size(), 1u);
    EXPECT_EQ (loudNotes[0].velocity, 1.0f);
}

TEST (NoteDecoder, MinimumLengthDecidesShortNotes)
{
    // At 0.55 a note must span more than 6 frames: 7 frames stay, 6 do not.
    for (int length : { 6, 7 })
    {
        Frames f (60);
        f.sustain (50, 20, 20 + length, 0.6f);
        f.onset (20, 50) = 0.9f;
        const auto notes = mg::decodeNotes (f.r, 0.55f);
        EXPECT_EQ (notes.size(), length > 6 ? 1u : 0u) << length << ": " << mgtest::describeNotes (notes);
    }
}

TEST (NoteDecoder, OnsetWithoutSoundingFramesIsSkipped)
{
    Frames f (60);
    f.onset (20, 30) = 0.95f;
    f.note (20, 30) = 0.9f; // only the onset frame itself sounds
    EXPECT_TRUE (mg::decodeNotes (f.r, 0.55f).empty());
}

TEST (NoteDecoder, NoteRunningToTheEndStopsAtTheLastFrame)
{
    Frames f (40);
    f.sustain (44, 20, 40, 0.8f);
    f.onset (20, 44) = 0.9f;
    const auto notes = mg::decodeNotes (f.r, 0.55f);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].start, frameTime (20));
    EXPECT_DOUBLE_EQ (notes[0].end, frameTime (39));
}

TEST (NoteDecoder, RepeatedOnsetsInOneBinSplitTheNote)
{
    Frames f (120);
    f.sustain (40, 10, 60, 0.7f);
    f.onset (10, 40) = 0.9f;
    f.onset (35, 40) = 0.9f;
    const auto notes = mg::decodeNotes (f.r, 0.55f);
    ASSERT_EQ (notes.size(), 2u) << mgtest::describeNotes (notes);
    // The later onset claims 35..59; in the earlier one's walk those frames count as silent.
    EXPECT_DOUBLE_EQ (notes[0].start, frameTime (10));
    EXPECT_DOUBLE_EQ (notes[0].end, frameTime (35));
    EXPECT_DOUBLE_EQ (notes[1].start, frameTime (35));
    EXPECT_DOUBLE_EQ (notes[1].end, frameTime (60));
}

TEST (NoteDecoder, SustainWithoutOnsetIsFoundFromItsStrongestCell)
{
    Frames f (100);
    f.sustain (60, 20, 41, 0.6f); // frames 20..40
    f.note (30, 60) = 0.8f;
    const auto notes = mg::decodeNotes (f.r, 0.55f);
    ASSERT_EQ (notes.size(), 1u) << mgtest::describeNotes (notes);
    EXPECT_EQ (notes[0].pitch, 81);
    EXPECT_DOUBLE_EQ (notes[0].start, frameTime (20));
    EXPECT_DOUBLE_EQ (notes[0].end, frameTime (40)); // the last sounding frame
    // The mean covers frames 20..39.
    EXPECT_FLOAT_EQ (notes[0].confidence, (float) ((19 * (double) 0.6f + 0.8f) / 20.0));
}

TEST (NoteDecoder, EdgeBinsClearTheirOneNeighbour)
{
    for (int bin : { 0, 87 })
    {
        SCOPED_TRACE (bin);
        Frames f (80);
        const int neighbour = bin == 0 ? 1 : 86;
        f.sustain (bin, 10, 40, 0.8f);
        f.onset (10, bin) = 0.9f;
        f.sustain (neighbour, 12, 38, 0.35f); // leakage the note clears (too weak an onset of its own)
        const auto notes = mg::decodeNotes (f.r, 0.55f);
        ASSERT_EQ (notes.size(), 1u) << mgtest::describeNotes (notes);
        EXPECT_EQ (notes[0].pitch, 21 + bin);
    }
}

TEST (NoteDecoder, InferredOnsetsFromRisingActivations)
{
    // No onset output at all in bin 20, but a clear rise; the inferred onset is scaled by the
    // largest onset value elsewhere (bin 70), so it reaches the threshold.
    Frames f (100);
    f.sustain (20, 30, 50, 0.9f);
    f.sustain (70, 60, 80, 0.9f);
    f.onset (60, 70) = 0.8f;
    const auto notes = mg::decodeNotes (f.r, 0.55f);
    ASSERT_EQ (notes.size(), 2u) << mgtest::describeNotes (notes);
    EXPECT_EQ (notes[0].pitch, 41);
    EXPECT_DOUBLE_EQ (notes[0].start, frameTime (30));
    EXPECT_DOUBLE_EQ (notes[0].end, frameTime (50));
}

TEST (NoteDecoder, OutputIsSortedAndTheResultUntouched)
{
    Frames f (200);
    const int pitches[] = { 50, 30, 70, 40, 60 };
    for (int i = 0; i < 5; ++i)
    {
        f.sustain (pitches[i], 20 + (i % 2) * 40, 60 + (i % 2) * 40, 0.7f);
        f.onset (20 + (i % 2) * 40, pitches[i]) = 0.9f;
    }
    const auto before = f.r.noteFrames;
    const auto onsetsBefore = f.r.onsetFrames;
    const auto notes = mg::decodeNotes (f.r, 0.55f);
    EXPECT_EQ (notes.size(), 5u);
    EXPECT_TRUE (mgtest::isSortedByStartThenPitch (notes)) << mgtest::describeNotes (notes);
    EXPECT_EQ (f.r.noteFrames, before);
    EXPECT_EQ (f.r.onsetFrames, onsetsBefore);
}

TEST (NoteDecoder, PublishedThresholdsKeepOnlyLongerNotes)
{
    // Basic Pitch's defaults: onset 0.5, frame 0.3 and notes longer than 11 frames.
    const mg::DecoderThresholds published { 0.5f, 0.3f, 11 };
    for (int length : { 11, 12 })
    {
        Frames f (80);
        f.sustain (30, 10, 10 + length, 0.6f);
        f.onset (10, 30) = 0.55f;
        f.sustain (50, 40, 60, 0.29f); // below that frame threshold: no second-pass note
        EXPECT_EQ (mg::decodeNotesWithThresholds (f.r, published).size(), length > 11 ? 1u : 0u) << length;
    }
    // No onset at all and sounding from the first frame: only the second pass finds it, and
    // its backward walk never reaches frame 0.
    Frames fromStart (80);
    fromStart.sustain (30, 0, 30, 0.6f);
    const auto notes = mg::decodeNotesWithThresholds (fromStart.r, published);
    ASSERT_EQ (notes.size(), 1u);
    EXPECT_DOUBLE_EQ (notes[0].start, frameTime (1));
    EXPECT_DOUBLE_EQ (notes[0].end, frameTime (29));
}
