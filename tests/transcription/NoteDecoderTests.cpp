/*
 * Checks the decoder that turns network activations, 88 note and 88 onset values per frame, into
 * notes. Most tests write a few cells into an otherwise zero result and predict pitch, times,
 * velocity and confidence from the decoding rules. These have two passes: onset peaks first, then
 * sustained sound that no onset has claimed. The last test replaces hand-made cases with random
 * activations and compares the decoder with a slow reference of the same procedure. Bin p is
 * always pitch 21 + p, and times come from a local copy of the frame-time rule.
 */
#include "transcription/NoteDecoder.h"

#include "TranscriptionTestUtils.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace
{
// A result with N frames of zero activations, written cell by cell.
struct Frames
{
    mg::Result r;

    explicit Frames (int n)
    {
        // With n = 0 the result also reports that it has no frames, like one from an analysis
        // without network output.
        r.frameCount = n;
        r.hasFrames = n > 0;
        r.noteFrames.assign ((size_t) n * 88, 0.0f);
        r.onsetFrames.assign ((size_t) n * 88, 0.0f);
    }

    // t and p are not checked; p must be 0..87, or the write lands in a neighbouring frame's row.
    float& note (int t, int p) { return r.noteFrames[(size_t) t * 88 + (size_t) p]; }
    float& onset (int t, int p) { return r.onsetFrames[(size_t) t * 88 + (size_t) p]; }

    void sustain (int p, int from, int to, float level) // frames from..to-1
    {
        for (int t = from; t < to; ++t)
            note (t, p) = level;
    }
};

// Frames are 256 samples apart, but each block of 172 frames is shifted back by about 10.3 ms.
// Time still rises across the seam: frame 171 is at 1.9853 s and frame 172 at 1.9866 s.
double frameTime (int t) { return t * 256.0 / 22050.0 - std::floor (t / 172.0) * 0.010326077097505668; }
} // namespace

TEST (NoteDecoder, MinimumLengthTable)
{
    struct Row
    {
        int fromPercent, toPercent, minimumLength;
    };
    const Row table[] = { { 0, 9, 9 }, { 10, 30, 8 }, { 31, 49, 7 }, { 50, 70, 6 }, { 71, 89, 5 }, { 90, 100, 4 } };
    // Every whole percent is tried, so the exact switch points are pinned, such as 8 at 30 % and 7
    // at 31 %, including how the float division rounds there.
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
    // These comparisons are exact, unlike the ones above. 0.26999998f is a different float from
    // 0.27f, and the decoder has to keep it for its thresholds to agree to the last bit.
    EXPECT_EQ (t.onset, 0.75f - 0.47f * 0.55f);
    EXPECT_EQ (t.frame, 0.45f - 0.26999998f * 0.55f);
    EXPECT_EQ (mg::decoderThresholdsFor (1.0f).frame, 0.45f - 0.26999998f);
    EXPECT_EQ (mg::decoderThresholdsFor (0.0f).onset, 0.75f);
}

TEST (NoteDecoder, FrameTimes)
{
    // The frames lie on both sides of the seams at 172 and 344, with some far from any seam.
    for (int t : { 0, 1, 171, 172, 173, 343, 344, 1000, 7751 })
        EXPECT_DOUBLE_EQ (mg::networkFrameTime (t), frameTime (t)) << t;
    EXPECT_NEAR (mg::networkFrameTime (172) - mg::networkFrameTime (171), 0.011609977324263039 - 0.010326077097505668, 1e-12);
}

TEST (NoteDecoder, TooFewFramesGiveNoNotes)
{
    // An onset peak needs a frame before and after it, so three frames are the least that can hold
    // one. All cells are loud here, so silence cannot be the reason for the empty output.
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
    f.sustain (39, 10, 31, 0.5f); // frames 10..30
    f.onset (10, 39) = 0.8f;
    const auto notes = mg::decodeNotes (f.r, 0.55f);
    ASSERT_EQ (notes.size(), 1u) << mgtest::describeNotes (notes);
    EXPECT_EQ (notes[0].pitch, 60);
    EXPECT_DOUBLE_EQ (notes[0].start, frameTime (10));
    EXPECT_DOUBLE_EQ (notes[0].end, frameTime (31)); // the frame after the last sounding one
    EXPECT_FLOAT_EQ (notes[0].confidence, 0.5f);
    // The mean activation 0.5 gives 0.5 * 1.15 + 0.22 = 0.795.
    EXPECT_FLOAT_EQ (notes[0].velocity, 0.5f * 1.15f + 0.22f);

    // Loud notes: the velocity is clamped to 1.
    Frames loud (100);
    loud.sustain (39, 10, 31, 0.9f);
    loud.onset (10, 39) = 0.8f;
    const auto loudNotes = mg::decodeNotes (loud.r, 0.55f);
    ASSERT_EQ (loudNotes.size(), 1u);
    // Unclamped this would be 0.9 * 1.15 + 0.22 = 1.255.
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
        // Seven frames from 20 end at 27, and 27 - 20 = 7 exceeds 6. Six frames fail the first
        // pass, and the second pass cannot rescue them, since it measures up to the last sounding
        // frame: 25 - 20 = 5.
        EXPECT_EQ (notes.size(), length > 6 ? 1u : 0u) << length << ": " << mgtest::describeNotes (notes);
    }
}

TEST (NoteDecoder, OnsetWithoutSoundingFramesIsSkipped)
{
    Frames f (60);
    f.onset (20, 30) = 0.95f;
    f.note (20, 30) = 0.9f; // only the onset frame itself sounds
    // The forward walk meets silence from frame 21 on and backs up to 21, a length of 1. The
    // second pass finds the same cell with start and end both at 20, a length of 0.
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
    // The walk stops at frame 39, the last one, so the end is that frame's time and not the time
    // of a frame 40 that does not exist.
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
    // Inferred onsets are scaled by the largest onset value, which is 0 here, so the first pass
    // has nothing to start from. The second pass begins at frame 30 and walks both ways.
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
        // Bins 0 and 87 lie at the ends of a frame's row. Clearing a neighbour without checking
        // the edge would touch a cell of the adjacent frame, or run outside the matrix.
        const int neighbour = bin == 0 ? 1 : 86;
        f.sustain (bin, 10, 40, 0.8f);
        f.onset (10, bin) = 0.9f;
        // At 0.35 the leakage is above the frame threshold 0.3015, so the second pass would report
        // it as a note if it were left standing. Its inferred onset, 0.9 * 0.35 / 0.8 = 0.39,
        // stays below the onset threshold 0.4915.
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
    // The rise at frame 30 is 0.9, equal to the largest rise, so its inferred onset becomes the
    // full 0.8. At frame 31 the one-frame rise is 0 and the inferred onset falls to 0, which makes
    // frame 30 a strict peak.
    const auto notes = mg::decodeNotes (f.r, 0.55f);
    ASSERT_EQ (notes.size(), 2u) << mgtest::describeNotes (notes);
    EXPECT_EQ (notes[0].pitch, 41);
    EXPECT_DOUBLE_EQ (notes[0].start, frameTime (30));
    EXPECT_DOUBLE_EQ (notes[0].end, frameTime (50));
}

TEST (NoteDecoder, OutputIsSortedAndTheResultUntouched)
{
    Frames f (200);
    // Entries 0, 2 and 4 start at frame 20 and the others at 60, so equal starts occur in unsorted
    // pitch order and the pitch tie-break is tested too. The bins are 10 apart, so no note clears
    // another.
    const int pitches[] = { 50, 30, 70, 40, 60 };
    for (int i = 0; i < 5; ++i)
    {
        f.sustain (pitches[i], 20 + (i % 2) * 40, 60 + (i % 2) * 40, 0.7f);
        f.onset (20 + (i % 2) * 40, pitches[i]) = 0.9f;
    }
    // Decoding uses up activations as it claims them, so it must work on a copy; these snapshots
    // would reveal cells cleared in the caller's result.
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
    // All cells of this note are equal, and this start belongs to a walk begun after frame 0,
    // which stops before visiting it. Begun at frame 0 itself, the walk would have nothing behind
    // it and the start would be 0.
    EXPECT_DOUBLE_EQ (notes[0].start, frameTime (1));
    EXPECT_DOUBLE_EQ (notes[0].end, frameTime (29));
}

namespace
{
// The note-event procedure written out plainly, matrix by matrix, as a reference for the
// decoder's faster loops.
std::vector<mg::Note> referenceDecode (const mg::Result& r, float onsetThreshold, float frameThreshold, int minLength)
{
    const int n = r.frameCount;
    std::vector<mg::Note> out;
    if (n <= 2)
        return out;
    auto at = [] (int t, int p) { return (size_t) t * 88 + (size_t) p; };

    // Holds how much each activation rises, taking the smaller of the rises over one and two
    // frames, so a single-frame dip does not look like a new onset. Frames 0 and 1 stay 0 because
    // they lack two predecessors.
    std::vector<float> diff ((size_t) n * 88, 0.0f);
    // The tiny starting value keeps the division below defined when nothing rises at all.
    float maxDiff = 1e-9f, maxOnset = 0.0f;
    for (int t = 0; t < n; ++t)
        for (int p = 0; p < 88; ++p)
        {
            maxOnset = std::max (maxOnset, r.onsetFrames[at (t, p)]);
            if (t >= 2)
            {
                const float d1 = r.noteFrames[at (t, p)] - r.noteFrames[at (t - 1, p)];
                const float d2 = r.noteFrames[at (t, p)] - r.noteFrames[at (t - 2, p)];
                diff[at (t, p)] = std::max (0.0f, std::min (d1, d2));
                maxDiff = std::max (maxDiff, diff[at (t, p)]);
            }
        }
    std::vector<float> onsets (r.onsetFrames);
    // The rises are scaled so that the largest equals the strongest real onset, then used wherever
    // they exceed the network's own value. With a maximum onset of 0.8, half the largest rise
    // counts as 0.4.
    for (size_t c = 0; c < onsets.size(); ++c)
        onsets[c] = std::max (onsets[c], maxOnset * diff[c] / maxDiff);

    // Cells are zeroed here once a note claims them. Amplitudes are still averaged from
    // r.noteFrames, since claimed cells would otherwise count as silence.
    std::vector<float> energy (r.noteFrames);
    auto zero = [&] (int t, int p) {
        energy[at (t, p)] = 0.0f;
        if (p < 87)
            energy[at (t, p + 1)] = 0.0f;
        if (p > 0)
            energy[at (t, p - 1)] = 0.0f;
    };
    auto emit = [&] (int p, int s, int e) {
        double sum = 0.0;
        for (int j = s; j < e; ++j)
            sum += r.noteFrames[at (j, p)];
        const float amp = (float) (sum / std::max (1, e - s));
        out.push_back ({ p + 21, frameTime (s), frameTime (std::min (e, n - 1)), std::clamp (amp * 1.15f + 0.22f, 0.15f, 1.0f), amp });
    };

    std::vector<std::pair<int, int>> peaks;
    // Both comparisons with the neighbouring frames are strict, so a plateau gives no peak, and
    // the first and last frames are left out.
    for (int t = 1; t < n - 1; ++t)
        for (int p = 0; p < 88; ++p)
            if (onsets[at (t, p)] >= onsetThreshold && onsets[at (t, p)] > onsets[at (t - 1, p)]
                && onsets[at (t, p)] > onsets[at (t + 1, p)])
                peaks.push_back ({ t, p });
    // Descending order: the latest frame first, and the highest bin first within a frame. A later
    // onset thus claims its frames before an earlier note in the same bin can run through them.
    std::sort (peaks.rbegin(), peaks.rend());

    for (auto [t, p] : peaks)
    {
        // k counts consecutive silent frames. A gap of up to 10 is bridged, while the 11th ends
        // the walk; subtracting k then returns to the frame after the last sounding one.
        int i = t + 1, k = 0;
        for (; i < n - 1 && k < 11; ++i)
            k = energy[at (i, p)] < frameThreshold ? k + 1 : 0;
        i -= k;
        // A rejected peak clears nothing, so its energy remains available to the second pass.
        if (i - t <= minLength)
            continue;
        for (int j = t; j < i; ++j)
            zero (j, p);
        emit (p, t, i);
    }

    // Each round zeroes at least the strongest cell, so the loop is bound to end once nothing
    // exceeds the threshold.
    for (;;)
    {
        const auto best = std::max_element (energy.begin(), energy.end());
        if (! (*best > frameThreshold))
            break;
        const int c = (int) (best - energy.begin()), t = c / 88, p = c % 88;
        energy[(size_t) c] = 0.0f;
        int i = t + 1, k = 0;
        for (; i < n - 1 && k < 11; ++i)
        {
            // The cell must be read before it is zeroed. Clearing happens during the walk, so
            // these cells are gone even if the note turns out too short.
            k = energy[at (i, p)] < frameThreshold ? k + 1 : 0;
            zero (i, p);
        }
        // This is the last sounding frame itself, one less than the first pass would give, and the
        // mean leaves that frame out.
        const int end = i - 1 - k;
        i = t - 1;
        k = 0;
        // The condition i > 0 keeps frame 0 out of the backward walk.
        for (; i > 0 && k < 11; --i)
        {
            k = energy[at (i, p)] < frameThreshold ? k + 1 : 0;
            zero (i, p);
        }
        const int start = i + 1 + k;
        if (end - start > minLength)
            emit (p, start, end);
    }
    std::sort (out.begin(), out.end(), [] (const mg::Note& a, const mg::Note& b) { return a.start < b.start || (a.start == b.start && a.pitch < b.pitch); });
    return out;
}
} // namespace

TEST (NoteDecoder, MatchesThePlainProcedureOnRandomActivations)
{
    // Smooth random activations with bursts, so that every rule of the procedure is used;
    // 600 frames span several windows of the frame-time rule. Strong cells never tie, since
    // the order of equal cells in the second pass is free.
    std::mt19937 rng (11);
    std::uniform_real_distribution<float> u (0.0f, 1.0f);
    for (int round = 0; round < 4; ++round)
    {
        Frames f (600);
        for (int p = 0; p < 88; ++p)
        {
            float level = 0.0f;
            for (int t = 0; t < 600; ++t)
            {
                // About 3 % of frames jump to a random level or to silence, half of the time each;
                // between jumps the level drifts slowly.
                if (u (rng) < 0.03f)
                    level = u (rng) < 0.5f ? u (rng) : 0.0f;
                level = std::clamp (level + 0.05f * (u (rng) - 0.5f), 0.0f, 1.0f);
                f.note (t, p) = level * 0.95f + 0.04f * u (rng); // no ties between strong cells
                f.onset (t, p) = u (rng) < 0.01f ? u (rng) : 0.1f * u (rng);
            }
        }
        // These run from the strictest thresholds (onset 0.75, minimum length 9) to the loosest
        // (onset 0.28, minimum length 4).
        for (float s : { 0.0f, 0.3f, 0.55f, 1.0f })
        {
            const auto th = mg::decoderThresholdsFor (s);
            const auto expected = referenceDecode (f.r, th.onset, th.frame, th.minimumLength);
            const auto notes = mg::decodeNotes (f.r, s);
            ASSERT_EQ (notes.size(), expected.size()) << "sensitivity " << s;
            // Keeps the comparison from passing on a nearly empty list.
            ASSERT_GT (notes.size(), 10u);
            for (size_t i = 0; i < notes.size(); ++i)
            {
                EXPECT_EQ (notes[i].pitch, expected[i].pitch) << i;
                // Times, velocity and confidence are compared exactly, so a faster decoder loop
                // must also sum in a way that rounds to the same values.
                EXPECT_EQ (notes[i].start, expected[i].start) << i;
                EXPECT_EQ (notes[i].end, expected[i].end) << i;
                EXPECT_EQ (notes[i].velocity, expected[i].velocity) << i;
                EXPECT_EQ (notes[i].confidence, expected[i].confidence) << i;
            }
        }
        const auto published = referenceDecode (f.r, 0.5f, 0.3f, 11);
        EXPECT_EQ (mg::decodeNotesWithThresholds (f.r, { 0.5f, 0.3f, 11 }).size(), published.size());
    }
}
