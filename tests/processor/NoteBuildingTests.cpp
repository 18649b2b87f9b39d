// Settings snapshots, the effective tempo and note building: the clean-up, the mode
// filters, quantisation, humanisation and the overlap merge.
#include "ProcessorTestSupport.h"

#include "transcription/NoteOrder.h"
#include "processor/NoteShaping.h"
#include "transcription/NoteDecoder.h"

#include <gtest/gtest.h>

#include <limits>
#include <random>

namespace
{
using mgtest::note;

// A valid result without network frames: its notes go through the fallback thresholds.
mg::Result fallbackResult (std::vector<mg::Note> notes, int keyRoot = 0, bool keyMinor = false, double bpm = 120.0)
{
    // Frames are left unset, so candidateNotes takes r.notes instead of decoding. The default key
    // and tempo are C major at 120 BPM.
    mg::Result r;
    r.notes = std::move (notes);
    // Tests may list their notes in any order; the result holds them ordered by start.
    mg::sortNotesByStart (r.notes);
    r.bpm = bpm;
    r.keyRoot = keyRoot;
    r.keyMinor = keyMinor;
    r.valid = true;
    return r;
}

// Settings that leave the notes alone except for the step under test.
mg::NoteSettings plainSettings()
{
    // Mode 1 passes every note through the mode filter and quantise 0 skips the grid, which also
    // makes humanise irrelevant. That leaves the thresholds and the lowest note as the steps that
    // can drop something. Tests override single fields after this call.
    mg::NoteSettings s;
    s.mode = 1;
    s.sensitivity = 0.55f;
    s.quantise = 0;
    s.minNote = 24;
    s.humanise = 0.3f;
    s.clean = false;
    return s;
}

bool containsPitch (const std::vector<mg::Note>& notes, int pitch)
{
    return std::any_of (notes.begin(), notes.end(), [&] (const mg::Note& n) { return n.pitch == pitch; });
}

// Each value differs from the default (1, 55, 2, 28, 30, on), so a setting that is not carried
// over shows up. Sensitivity and humanise are given in percent here and arrive in the settings as
// fractions. The tempo is no parameter; tests set it through bpmOverride.
void setEverySettingAwayFromItsDefault (MelograProcessor& p)
{
    p.setParameterValue ("mode", 3.0f);
    p.setParameterValue ("sens", 80.0f);
    p.setParameterValue ("quant", 0.0f);
    p.setParameterValue ("minnote", 40.0f);
    p.setParameterValue ("human", 100.0f);
    p.setParameterValue ("clean", 0.0f);
}

TEST (NoteSettings, SnapshotTakesEveryParameter)
{
    MelograProcessor p;
    const auto initial = p.getNoteSettings();
    EXPECT_EQ (initial.mode, 1);
    // Compared exactly, so the expectation has to repeat the same float product; a literal such as
    // 0.55f could differ in the last bit.
    EXPECT_EQ (initial.sensitivity, 55.0f * 0.01f);
    EXPECT_EQ (initial.quantise, 2);
    EXPECT_EQ (initial.minNote, 28);
    EXPECT_EQ (initial.humanise, 30.0f * 0.01f);
    // No override, no host tempo and no result: the tempo of last resort.
    EXPECT_EQ (initial.bpm, 120.0);
    EXPECT_TRUE (initial.clean);

    setEverySettingAwayFromItsDefault (p);
    p.bpmOverride = 97.5;

    const auto s = p.getNoteSettings();
    EXPECT_EQ (s.mode, 3);
    EXPECT_EQ (s.sensitivity, 80.0f * 0.01f);
    EXPECT_EQ (s.quantise, 0);
    EXPECT_EQ (s.minNote, 40);
    // 100 x 0.01 in float rounds to exactly 1, so the plain literal is enough here.
    EXPECT_EQ (s.humanise, 1.0f);
    EXPECT_EQ (s.bpm, 97.5);
    EXPECT_FALSE (s.clean);
    EXPECT_TRUE (s != mg::NoteSettings());
}

TEST (NoteSettings, AValueThatIsNotANumberGivesTheSettingsDefault)
{
    // The parameters refuse such values; the settings never take one even so (the int
    // conversions of NaN would be undefined, and every note built from them NaN).
    MelograProcessor p;
    // With every parameter off its default first, the defaults found below can only come from the
    // handling of NaN, not from parameters nobody touched.
    setEverySettingAwayFromItsDefault (p);
    // The store goes straight into the parameter's atomic value, past setParameterValue and the
    // range handling of the parameter object, which is the only way to get a NaN in.
    for (const auto* id : { "mode", "sens", "quant", "minnote", "human", "clean" })
        *p.parameters.getRawParameterValue (id) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_TRUE (p.getNoteSettings() == mg::NoteSettings()) << "the defaults";

    *p.parameters.getRawParameterValue ("human") = std::numeric_limits<float>::infinity();
    // Infinity is not NaN, so a test for NaN alone would let it through. Only humanise is compared
    // because the other parameters still hold NaN.
    EXPECT_EQ (p.getNoteSettings().humanise, mg::NoteSettings().humanise);
}

// The order of preference is the user's tempo, then that of a valid result, then the host's, then
// 120. Zero or a negative number counts as not set. With 90 from the host and 100 from a valid
// result the answer is 100; add an override of 140 and it is 140; mark the result invalid, without
// the override, and it is 90.
TEST (NoteSettings, EffectiveTempoTable)
{
    struct Case
    {
        double userBpm, host;
        int result; // 0 none, 1 valid at 100 BPM, 2 invalid
        double expected;
    };
    const Case cases[] = {
        { 0.0, 0.0, 0, 120.0 },
        { 0.0, 0.0, 2, 120.0 },
        { 0.0, 0.0, 1, 100.0 },
        { 0.0, 90.0, 0, 90.0 },
        { 0.0, 90.0, 2, 90.0 },
        { 0.0, 90.0, 1, 100.0 },
        { 140.0, 90.0, 1, 140.0 },
        { 140.0, 0.0, 0, 140.0 },
        { -5.0, -1.0, 0, 120.0 },
    };

    for (const auto& c : cases)
    {
        // A fresh processor for each row, so that no result or tempo carries over from the row
        // before.
        MelograProcessor p;
        p.bpmOverride = c.userBpm;
        p.hostBpm = c.host;
        if (c.result != 0)
        {
            // The invalid result carries 100 BPM as well, so a row that expects 90 or 120 proves
            // that the valid flag is looked at and not only the number.
            mg::Result r;
            r.bpm = 100.0;
            r.valid = c.result == 1;
            mgtest::installResult (p, r);
        }
        EXPECT_EQ (p.getEffectiveBpm(), c.expected) << c.userBpm << " " << c.host << " " << c.result;
        // The settings snapshot must carry the same tempo, since note building quantises with the
        // snapshot.
        EXPECT_EQ (p.getNoteSettings().bpm, c.expected);
    }
}

// Edits alone are not enough: with no result installed buildNotes returns nothing, although
// hasEdits is already true. The next test shows the other side, where an installed result, even an
// invalid one, lets the edited list through.
TEST (NoteBuilding, NothingWithoutAResultEvenWithEdits)
{
    MelograProcessor p;
    EXPECT_TRUE (p.buildNotes().empty());

    p.commitEdit ({ note (60, 0.0, 1.0) });
    EXPECT_TRUE (p.hasEdits());
    EXPECT_TRUE (p.buildNotes().empty());
}

TEST (NoteBuilding, EditedListComesBackExactlyAsStored)
{
    MelograProcessor p;
    mgtest::installResult (p, mg::Result()); // not valid: derived notes would be empty

    // Stored unsorted, with pitches and times no filter would keep.
    auto edited = std::make_shared<const std::vector<mg::Note>> (
        std::vector<mg::Note> { note (10, 5.0, 4.0, 0.01f), note (60, 0.013, 0.02, 2.0f), note (127, -1.0, 0.0) });
    {
        // The list is stored directly instead of through commitEdit, so what buildNotes is
        // compared with is exactly this odd list. The braces end the lock before buildNotes runs;
        // juce::SpinLock is not re-entrant, and taking it twice on one thread would spin for ever.
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.editedNotes = edited;
    }
    // These are the modes that can drop notes; mode 1 keeps everything and would prove nothing.
    // The edited list must also pass the lowest note, the clean-up and the grid unchanged, all of
    // which are on by default.
    for (float mode : { 0.0f, 2.0f, 3.0f })
    {
        p.setParameterValue ("mode", mode);
        EXPECT_TRUE (mgtest::sameNotes (p.buildNotes(), *edited));
    }
}

TEST (NoteBuilding, InvalidResultGivesNoNotes)
{
    MelograProcessor p;
    // The note itself would pass every filter, so the empty list can only be due to the valid
    // flag.
    auto r = fallbackResult ({ note (60, 0.5, 1.0) });
    r.valid = false;
    mgtest::installResult (p, r);
    EXPECT_TRUE (p.buildNotes().empty());
}

TEST (NoteBuilding, DefaultSettingsQuantiseToSixteenthsAtTheDetectedTempo)
{
    MelograProcessor p;
    mgtest::installResult (p, fallbackResult ({ note (60, 0.51, 0.70, 0.9f) }));

    const auto notes = p.buildNotes();
    ASSERT_EQ (notes.size(), 1u);
    // humanise is 30 × 0.01 in float, a hair below 0.3
    EXPECT_NEAR (notes[0].start, 0.503, 1e-8);
    // The step is 0.125 s. The start 0.51 snaps to 0.5 and keeps 0.3 of its 0.01 offset: 0.503.
    // The end 0.70 is 5.6 steps, snaps to 0.75 and keeps 0.3 of its -0.05 offset: 0.735.
    EXPECT_NEAR (notes[0].end, 0.735, 1e-8);
    // Velocity is drawn towards 0.8 and keeps 0.35 + 0.65 x 0.3 = 0.545 of its distance: 0.8 + 0.1
    // x 0.545 = 0.8545.
    EXPECT_NEAR (notes[0].velocity, 0.8 + (0.9 - 0.8) * 0.545, 1e-6);
    EXPECT_EQ (notes[0].pitch, 60);
}

TEST (NoteBuilding, QuantisationTable)
{
    // At 120 BPM: 1/8 = 0.25 s, 1/16 = 0.125 s, 1/32 = 0.0625 s.
    struct Case
    {
        int quantise;
        float humanise;
        double start, end;
        double expectedStart, expectedEnd;
    };
    // The end 0.70 is 2.8 eighths, 5.6 sixteenths or 11.2 thirty-seconds, which round to 3, 6 and
    // 11 steps: 0.75, 0.75 and 0.6875. In the fifth row 0.49 and 0.52 both snap to 0.5, so the end
    // is pushed one step on to 0.625 and the note does not vanish. In the last row 0.5 and 2.5
    // steps become 1 and 3.
    const Case cases[] = {
        { 0, 0.0f, 0.51, 0.70, 0.51, 0.70 }, // "Libre": untouched
        { 1, 0.0f, 0.51, 0.70, 0.5, 0.75 },
        { 2, 0.0f, 0.51, 0.70, 0.5, 0.75 },
        { 3, 0.0f, 0.51, 0.70, 0.5, 0.6875 },
        { 2, 0.0f, 0.49, 0.52, 0.5, 0.625 },       // end at least one step after the start
        { 2, 1.0f, 0.51, 0.70, 0.51, 0.70 },       // full humanise: nothing moves
        { 2, 0.0f, 0.0625, 0.3125, 0.125, 0.375 }, // halves round away from zero
    };

    for (const auto& c : cases)
    {
        std::vector<mg::Note> notes { note (60, c.start, c.end, 0.6f) };
        mg::quantiseNotes (notes, c.quantise, 120.0, c.humanise);
        EXPECT_NEAR (notes[0].start, c.expectedStart, 1e-12) << c.quantise << " " << c.start;
        EXPECT_NEAR (notes[0].end, c.expectedEnd, 1e-12) << c.quantise << " " << c.end;
        // Even without humanise 35 % of the distance from 0.8 stays, so dynamics are flattened but
        // not lost: 0.6 becomes 0.73. At full humanise it stays 0.6.
        const double keep = 0.35 + 0.65 * (double) c.humanise;
        EXPECT_NEAR (notes[0].velocity, c.quantise == 0 ? 0.6 : 0.8 + (0.6 - 0.8) * keep, 1e-6);
    }

    std::vector<mg::Note> notes { note (60, 0.51, 0.70, 0.6f) };
    // The step length is derived from the tempo, so a tempo of 0 gives none to divide by; the
    // notes must come back as they were.
    mg::quantiseNotes (notes, 2, 0.0, 0.0f); // no tempo: no grid
    EXPECT_EQ (notes[0].start, 0.51);
}

// Clean-up and humanise keep their defaults here. Both notes are long, loud and in C major, so the
// clean-up keeps them, and the exact comparisons show that no arithmetic touches times or
// velocities when the grid is off.
TEST (NoteBuilding, LibreLeavesStartsEndsAndVelocities)
{
    MelograProcessor p;
    mgtest::installResult (p, fallbackResult ({ note (60, 0.51, 0.70, 0.9f), note (64, 1.01, 1.33, 0.7f) }));
    p.setParameterValue ("quant", 0.0f);
    const auto notes = p.buildNotes();
    ASSERT_EQ (notes.size(), 2u);
    EXPECT_EQ (notes[0].start, 0.51);
    EXPECT_EQ (notes[0].end, 0.70);
    EXPECT_EQ (notes[0].velocity, 0.9f);
    EXPECT_EQ (notes[1].start, 1.01);
    EXPECT_EQ (notes[1].velocity, 0.7f);
}

TEST (NoteBuilding, FallbackThresholdsAtSensitivity55)
{
    // At 55 %: confidence >= 0.2055, length >= 0.07875 s, pitch >= the lowest note (28).
    struct Case
    {
        mg::Note n;
        bool kept;
    };
    // The rows come in pairs just either side of one limit, with the other values well clear of
    // theirs: 0.079 s passes 0.07875 and 0.078 s does not. The limits are inclusive, so pitch 28
    // stays. Each row needs a pitch of its own, because the check below finds it again by pitch.
    const Case cases[] = {
        { note (60, 1.0, 1.5, 0.8f, 0.2056f), true },
        { note (61, 2.0, 2.5, 0.8f, 0.2054f), false },
        { note (62, 3.0, 3.079, 0.8f, 0.9f), true },
        { note (63, 4.0, 4.078, 0.8f, 0.9f), false },
        { note (28, 5.0, 5.5, 0.8f, 0.9f), true },
        { note (27, 6.0, 6.5, 0.8f, 0.9f), false },
    };

    std::vector<mg::Note> all;
    for (const auto& c : cases)
        all.push_back (c.n);
    auto s = plainSettings();
    s.minNote = 28;
    const auto kept = mg::candidateNotes (fallbackResult (all), s);
    for (const auto& c : cases)
        EXPECT_EQ (containsPitch (kept, c.n.pitch), c.kept) << c.n.pitch;
}

// Both frame arrays hold 88 values per frame, one after another, with bin 0 standing for pitch 21.
// Pitch 60 is bin 39, so its onset at frame 20 is at index 20 x 88 + 39 = 1799. Each pitch has one
// onset and then sounds for frames 20 to 79.
TEST (NoteBuilding, NetworkFramesAreDecodedAtTheUsersSensitivity)
{
    mg::Result r;
    r.valid = true;
    r.hasFrames = true;
    r.frameCount = 200;
    r.noteFrames.assign (200 * 88, 0.0f);
    r.onsetFrames.assign (200 * 88, 0.0f);
    for (int pitch : { 26, 40, 60 })
    {
        const int bin = pitch - 21;
        r.onsetFrames[(size_t) (20 * 88 + bin)] = 0.9f;
        for (int t = 20; t < 80; ++t)
            r.noteFrames[(size_t) (t * 88 + bin)] = 0.8f;
    }
    r.notes = { note (50, 0.0, 3.0) }; // ignored when there are frames

    for (float sensitivity : { 0.2f, 0.55f, 0.9f })
    {
        auto s = plainSettings();
        s.sensitivity = sensitivity;
        s.minNote = 28;
        std::vector<mg::Note> expected;
        // The expectation comes from the decoder itself, so this checks that the sensitivity is
        // handed on and the lowest note applied, not the decoding. The pitch checks below keep two
        // empty lists from passing as equal.
        for (const auto& n : mg::decodeNotes (r, sensitivity))
            if (n.pitch >= 28)
                expected.push_back (n);
        const auto got = mg::candidateNotes (r, s);
        EXPECT_TRUE (mgtest::sameNotes (got, expected));
        EXPECT_TRUE (containsPitch (got, 60));
        EXPECT_FALSE (containsPitch (got, 26));
        EXPECT_FALSE (containsPitch (got, 50));
    }
}

TEST (CleanUp, HarmonicGhostTable)
{
    // The fundamental: C3 (48), loud and long. In C major, so the scale test keeps everything.
    const auto lower = note (48, 1.0, 2.0, 0.75f);
    struct Case
    {
        mg::Note upper;
        bool dropped;
        const char* why;
    };
    // An upper note is a ghost when it lies 12, 19 or 24 semitones up, starts less than 0.06 s
    // away, is at most two thirds as loud, and ends no more than 0.05 s after the lower one. At
    // 0.51 the lower note would need 0.765 and has 0.75; at 0.5 it needs exactly 0.75, and these
    // values are exact in binary. Every upper note is long, so the rule for short notes stays out
    // of it.
    const Case cases[] = {
        { note (60, 1.02, 1.9, 0.4f), true, "octave" },
        { note (67, 0.95, 1.9, 0.4f), true, "twelfth" },
        { note (72, 1.05, 2.04, 0.4f), true, "two octaves, ends within 0.05 s after" },
        { note (55, 1.0, 1.9, 0.4f), false, "fifth: not a harmonic interval" },
        { note (60, 1.07, 1.9, 0.4f), false, "starts 0.07 s later" },
        { note (60, 1.0, 2.2, 0.4f), false, "outlasts the lower note" },
        { note (60, 1.0, 1.9, 0.51f), false, "lower note less than 1.5 times as loud" },
        { note (60, 1.0, 1.9, 0.5f), true, "exactly 1.5 times as loud" },
    };

    for (const auto& c : cases)
    {
        const auto out = mg::cleanUpNotes ({ lower, c.upper }, 0, false);
        // Only the upper note of a pair may go; the fundamental stays in every row.
        EXPECT_TRUE (containsPitch (out, 48)) << c.why;
        EXPECT_EQ (! containsPitch (out, c.upper.pitch), c.dropped) << c.why;
    }

    // A dropped ghost still counts as the fundamental of a note above it.
    const auto chain = mg::cleanUpNotes ({ note (36, 1.0, 2.0, 1.0f), note (48, 1.0, 2.0, 0.6f), note (60, 1.0, 2.0, 0.4f) }, 0, false);
    EXPECT_EQ (chain.size(), 1u);
}

TEST (CleanUp, ShortSoftAndOutOfKeyTable)
{
    struct Case
    {
        mg::Note n;
        int keyRoot;
        bool minor;
        bool kept;
        const char* why;
    };
    // Two rules meet here. Any note shorter than 0.07 s and softer than 0.5 goes; a note outside
    // the key goes when shorter than 0.2 s and softer than 0.55. The rows lasting 0.1 s are past
    // the first rule, so the scale alone decides them. F# is pitch class 6: absent from C minor,
    // present in D major.
    const Case cases[] = {
        { note (66, 1.0, 1.1, 0.5f), 0, true, false, "F# in C minor, short and soft" },
        { note (66, 1.0, 1.1, 0.6f), 0, true, true, "F# loud enough" },
        { note (66, 1.0, 1.25, 0.5f), 0, true, true, "F# long enough" },
        { note (71, 1.0, 1.1, 0.5f), 0, true, true, "B: the raised seventh of C minor" },
        { note (69, 1.0, 1.1, 0.5f), 0, true, false, "A is not in C minor" },
        { note (69, 1.0, 1.1, 0.5f), 0, false, true, "A is in C major" },
        { note (63, 1.0, 1.1, 0.5f), 0, false, false, "E flat is not in C major" },
        { note (66, 1.0, 1.1, 0.5f), 2, false, true, "F# is in D major" },
        { note (60, 1.0, 1.06, 0.49f), 0, false, false, "short and soft" },
        { note (60, 1.0, 1.06, 0.5f), 0, false, true, "short but not soft" },
        { note (60, 1.0, 1.08, 0.3f), 0, false, true, "soft but not short" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (mg::cleanUpNotes ({ c.n }, c.keyRoot, c.minor).size() == 1u, c.kept) << c.why;
}

TEST (CleanUp, OutputIsSortedByStartThenPitch)
{
    const auto out = mg::cleanUpNotes ({ note (64, 2.0, 3.0), note (67, 1.0, 2.0), note (60, 1.0, 2.0) }, 0, false);
    ASSERT_EQ (out.size(), 3u);
    // noteLess orders by start and then by pitch, so the two notes at 1.0 s come out as 60, 67
    // although they went in the other way round.
    EXPECT_TRUE (std::is_sorted (out.begin(), out.end(), mg::noteLess));
    EXPECT_EQ (out[0].pitch, 60);
    EXPECT_EQ (out[1].pitch, 67);
}

TEST (ModeFilter, MonoKeepsTheHighestBajoTheLowest)
{
    // All three notes cover the same time, so one of them wins every cell and the other two are
    // left with none.
    const std::vector<mg::Note> chord { note (60, 1.0, 2.0), note (64, 1.0, 2.0), note (67, 1.0, 2.0) };

    const auto mono = mg::filterByMode (chord, 0);
    ASSERT_EQ (mono.size(), 1u);
    EXPECT_EQ (mono[0].pitch, 67);

    const auto bass = mg::filterByMode (chord, 3);
    ASSERT_EQ (bass.size(), 1u);
    EXPECT_EQ (bass[0].pitch, 60);

    // A short high note inside a long low one: the low note keeps most of its cells.
    const std::vector<mg::Note> line { note (48, 0.0, 2.0), note (72, 0.5, 0.7) };
    // In mode 0 the 72 takes 0.2 s from the 48, which still owns 1.8 of its 2 s, so both stay. In
    // mode 3 the 48 wins throughout and the 72 owns nothing.
    EXPECT_EQ (mg::filterByMode (line, 0).size(), 2u);
    EXPECT_EQ (mg::filterByMode (line, 3).size(), 1u);

    // An equal pitch: the earlier owner keeps the cells, so the later copy goes.
    const std::vector<mg::Note> repeated { note (60, 0.0, 1.0), note (60, 0.1, 1.0) };
    const auto kept = mg::filterByMode (repeated, 0);
    ASSERT_EQ (kept.size(), 1u);
    EXPECT_EQ (kept[0].start, 0.0);
}

TEST (ModeFilter, AcordesKeepsOnlyNotesStartingWithTwoOthers)
{
    const std::vector<mg::Note> melody { note (60, 0.0, 0.5), note (62, 0.5, 1.0), note (64, 1.0, 1.5) };
    EXPECT_TRUE (mg::filterByMode (melody, 2).empty());

    // The outer starts are 0.06 s apart, still under 0.07, so each of the three has both others as
    // partners. The 72 starts alone.
    const std::vector<mg::Note> chords { note (60, 1.0, 2.0), note (64, 1.03, 2.0), note (67, 1.06, 2.0),
                                         note (72, 3.0, 3.5) };
    const auto kept = mg::filterByMode (chords, 2);
    ASSERT_EQ (kept.size(), 3u);
    EXPECT_FALSE (containsPitch (kept, 72));

    // Partners must have another pitch, and start less than 0.07 s away.
    // (The 64 has two partners of another pitch; each 60 only one.)
    const auto samePitch = mg::filterByMode ({ note (60, 1.0, 2.0), note (60, 1.01, 2.0), note (64, 1.02, 2.0) }, 2);
    ASSERT_EQ (samePitch.size(), 1u);
    EXPECT_EQ (samePitch[0].pitch, 64);
    // The 60 is 0.08 s from either neighbour and those are 0.16 s apart, so nobody has a partner.
    EXPECT_TRUE (mg::filterByMode ({ note (60, 1.0, 2.0), note (64, 1.08, 2.0), note (67, 0.92, 2.0) }, 2).empty());
    // Mode 1 filters nothing, and a number that is no known mode behaves the same way.
    EXPECT_EQ (mg::filterByMode (melody, 1).size(), 3u);
    EXPECT_EQ (mg::filterByMode (melody, 7).size(), 3u);
}

TEST (Merge, SamePitchOverlapsTable)
{
    // Close starts merge (later end, higher velocity); later starts cut the earlier note.
    auto merged = mg::mergeOverlaps ({ note (60, 1.0, 1.5, 0.4f), note (60, 1.02, 1.8, 0.7f) });
    ASSERT_EQ (merged.size(), 1u);
    // The survivor takes the later end and the higher velocity, each from whichever note has it;
    // here both come from the second.
    EXPECT_EQ (merged[0].end, 1.8);
    EXPECT_EQ (merged[0].velocity, 0.7f);

    auto cut = mg::mergeOverlaps ({ note (60, 1.0, 1.5), note (60, 1.1, 1.8) });
    ASSERT_EQ (cut.size(), 2u);
    // A start 0.1 s later counts as a new stroke: the first note is cut from 1.5 to 1.1 and the
    // second keeps its full length.
    EXPECT_EQ (cut[0].end, 1.1);
    EXPECT_EQ (cut[1].start, 1.1);

    // Touching, other pitches, or overlapping by no more than 1e-6: left as they are.
    EXPECT_EQ (mg::mergeOverlaps ({ note (60, 1.0, 1.5), note (60, 1.5, 1.8) }).size(), 2u);
    EXPECT_EQ (mg::mergeOverlaps ({ note (60, 1.0, 1.5), note (62, 1.01, 1.8) }).size(), 2u);
    // The overlap is 0.0000005 s, under the tolerance, so the end must not be trimmed to
    // 1.4999995.
    EXPECT_EQ (mg::mergeOverlaps ({ note (60, 1.0, 1.5), note (60, 1.4999995, 1.8) })[0].end, 1.5);

    const auto sorted = mg::mergeOverlaps ({ note (67, 2.0, 3.0), note (60, 2.0, 3.0), note (64, 1.0, 1.2) });
    EXPECT_TRUE (std::is_sorted (sorted.begin(), sorted.end(), mg::noteLess));
    EXPECT_EQ (sorted[0].pitch, 64);
    EXPECT_EQ (sorted[1].pitch, 60);
}

// The rules written as plain pairwise loops, to check the windowed sweep against.
std::vector<mg::Note> pairwiseCleanUp (const std::vector<mg::Note>& notes, int keyRoot, bool minor)
{
    // Both tables need the same length: only then does the conditional below yield an array that
    // the range-for can walk, rather than a pointer.
    const int major[] = { 0, 2, 4, 5, 7, 9, 11 }, natural[] = { 0, 2, 3, 5, 7, 8, 10 };
    bool inScale[12] = {};
    for (int d : minor ? natural : major)
        inScale[(keyRoot + d) % 12] = true;
    // Minor accepts both sevenths, eight pitch classes in all: for C minor B flat (10) from the
    // table and B (11) from here.
    if (minor)
        inScale[(keyRoot + 11) % 12] = true;

    std::vector<mg::Note> out;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        const auto& a = notes[i];
        bool drop = false;
        // Each note is judged against the whole input and not against what has been kept so far,
        // so the outcome does not depend on the order of the list. As d has to be positive, only a
        // lower note can remove a higher one.
        for (size_t j = 0; j < notes.size(); ++j)
        {
            const auto& b = notes[j];
            const int d = a.pitch - b.pitch;
            if (j != i && (d == 12 || d == 19 || d == 24) && std::abs (b.start - a.start) < 0.06
                && b.velocity >= 1.5f * a.velocity && b.end >= a.end - 0.05)
                drop = true;
        }
        const double len = a.end - a.start;
        drop = drop || (len < 0.07 && a.velocity < 0.5f) || (! inScale[a.pitch % 12] && len < 0.2 && a.velocity < 0.55f);
        if (! drop)
            out.push_back (a);
    }
    std::sort (out.begin(), out.end(), mg::noteLess);
    return out;
}

std::vector<mg::Note> pairwiseChords (const std::vector<mg::Note>& notes)
{
    std::vector<mg::Note> out;
    for (size_t i = 0; i < notes.size(); ++i)
    {
        int partners = 0;
        // Partners are counted as notes, not as distinct pitches: two 60s make two partners for a
        // 64.
        for (size_t j = 0; j < notes.size(); ++j)
            if (j != i && notes[j].pitch != notes[i].pitch && std::abs (notes[j].start - notes[i].start) < 0.07)
                ++partners;
        if (partners >= 2)
            out.push_back (notes[i]);
    }
    // The order of the input is kept, so the caller has to pass a sorted list for the comparison
    // with filterByMode.
    return out;
}

TEST (CleanUp, SweepAgreesWithEveryPairOnDenseRandomNotes)
{
    // The fixed seed repeats the same notes on each run, so a failing round can be looked at
    // again.
    std::mt19937 random (1234);
    std::uniform_real_distribution<double> startDist (0.0, 6.0), lengthDist (0.01, 0.6);
    std::uniform_int_distribution<int> pitchDist (40, 80);
    std::uniform_real_distribution<float> velocityDist (0.05f, 1.0f);

    for (int round = 0; round < 40; ++round)
    {
        std::vector<mg::Note> notes;
        // From 50 notes in the first round to 440 in the last, all starting within 6 s, so that
        // many candidates fall inside each time window.
        const int count = 50 + round * 10;
        for (int i = 0; i < count; ++i)
        {
            // Starts on a coarse grid make many exact ties and distances at the thresholds.
            double start = startDist (random);
            if (i % 3 == 0)
                start = std::round (start / 0.01) * 0.01;
            notes.push_back (note (pitchDist (random), start, start + lengthDist (random), velocityDist (random)));
        }
        mg::sortNotesByStart (notes);

        // Forty rounds reach all twelve roots, with even rounds in major and odd ones in minor.
        const int key = round % 12;
        const bool minor = round % 2 == 1;
        EXPECT_TRUE (mgtest::sameNotes (mg::cleanUpNotes (notes, key, minor), pairwiseCleanUp (notes, key, minor)))
            << "round " << round;
        EXPECT_TRUE (mgtest::sameNotes (mg::filterByMode (notes, 2), pairwiseChords (notes))) << "round " << round;
    }
}

TEST (NoteBuilding, AllStepsTogetherOnTheProcessor)
{
    MelograProcessor p;
    mgtest::installResult (p, fallbackResult ({
                                  note (48, 1.0, 2.0, 0.9f), note (60, 1.01, 1.9, 0.5f), // ghost of 48
                                  note (64, 1.0, 2.0, 0.8f), note (67, 1.02, 2.0, 0.8f),
                                  note (26, 3.0, 4.0, 0.8f),                             // below 28
                                  note (62, 3.0, 3.3, 0.8f), note (62, 3.01, 3.5, 0.9f), // merge
                              }));
    // Without the grid the times stay exact and the expected ends can be compared directly.
    p.setParameterValue ("quant", 0.0f);

    auto notes = p.buildNotes();
    std::vector<int> pitches;
    for (const auto& n : notes)
        pitches.push_back (n.pitch);
    // The 67 is a twelfth above the 48 but stays: 0.9 is less than 1.5 x 0.8. The 62s, 0.01 s
    // apart, become one note with the later end and the higher velocity. The order is by start,
    // then pitch.
    EXPECT_EQ (pitches, (std::vector<int> { 48, 64, 67, 62 }));
    EXPECT_EQ (notes.back().end, 3.5);
    EXPECT_EQ (notes.back().velocity, 0.9f);

    p.setParameterValue ("clean", 0.0f);
    // Only the ghost 60 returns. The 26 is still dropped and the 62s still merge, since neither
    // step belongs to the clean-up.
    EXPECT_EQ (p.buildNotes().size(), 5u);

    p.setParameterValue ("mode", 2.0f);
    pitches.clear();
    for (const auto& n : p.buildNotes())
        pitches.push_back (n.pitch);
    // The clean-up is still off, so the 60 counts as a chord note; it starts at 1.01 s and
    // therefore sorts after the 64. The 62 has no partner of another pitch and goes.
    EXPECT_EQ (pitches, (std::vector<int> { 48, 64, 60, 67 }));
}

} // namespace
