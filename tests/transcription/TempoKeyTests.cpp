#include "TestNotes.h"
#include "transcription/Key.h"
#include "transcription/Tempo.h"

#include <gtest/gtest.h>

#include <cmath>

TEST (Tempo, FileNames)
{
    struct Case
    {
        const char* name;
        double bpm;
    };
    const Case cases[] = {
        { "Bass 128 BPM.wav", 128 },
        { "bpm120 loop.wav", 120 }, // the run starts at index 3, after the letters bpm
        { "Loop_120_BPM.wav", 0 },  // an underscore stands between number and letters
        { "take2 90bpm.wav", 90 },  // the run 2 is out of range
        { "loop 300bpm.wav", 0 },
        { "45bpm.wav", 0 },
        { "loop 128bpm.wav", 128 },
        { "50bpm.wav", 50 },
        { "220 bpm.wav", 220 },
        { "221 bpm.wav", 0 },
        { "Drums BPM 95.flac", 95 }, // white space after the letters
        { "bpm 100.wav", 100 },
        { "xbpm99.wav", 99 },
        { "99-bpm.wav", 0 },
        { "0128bpm.wav", 128 },                         // leading zeros are read as a number
        { "99999999999999999999bpm 120 bpm.wav", 120 }, // an endless run is only out of range
        { "Ñandú 110 BPM.wav", 110 },                   // characters, not bytes
        { "no tempo.wav", 0 },
        { "", 0 },
    };
    for (const auto& c : cases)
        EXPECT_EQ (mg::bpmFromFileName (juce::String::fromUTF8 (c.name)), c.bpm) << c.name;
}

TEST (Tempo, HintSilenceAndShortEnvelopes)
{
    EXPECT_EQ (mg::estimateBpm (std::vector<float> (1000, 0.5f), 0.005804988662131519, 97.3), 97.3);
    EXPECT_EQ (mg::estimateBpm (std::vector<float> (3000, 0.0f), 0.005804988662131519, 0.0), 100.0);
    EXPECT_EQ (mg::estimateBpm (std::vector<float> (61, 1.0f), 0.005804988662131519, 0.0), 100.0);
    EXPECT_EQ (mg::estimateBpm ({}, 0.005804988662131519, 0.0), 100.0);
}

TEST (Tempo, PulseTrainsGiveTheirTempo)
{
    const double hop = 0.005804988662131519;
    for (double bpm : { 84.0, 120.0, 150.0 })
    {
        std::vector<float> env (4000, 0.0f);
        const double period = 60.0 / bpm / hop;
        for (double t = 10.0; t < (double) env.size(); t += period)
            env[(size_t) std::lround (t)] = 1.0f;
        EXPECT_NEAR (mg::estimateBpm (env, hop, 0.0), bpm, 1.0) << bpm;
    }
}

namespace
{
// Key detection reads the confidence; velocity plays no part.
mg::Note note (int pitch, double start, double end, float confidence = 1.0f)
{
    return mgtest::note (pitch, start, end, 1.0f, confidence);
}

struct Key
{
    int root;
    bool minor;
};

Key keyOf (std::vector<mg::Note> notes)
{
    mg::Result r;
    r.notes = std::move (notes);
    mg::detectKey (r);
    return { r.keyRoot, r.keyMinor };
}

std::vector<mg::Note> scale (const std::vector<int>& pitches)
{
    std::vector<mg::Note> notes;
    double t = 0.0;
    for (int p : pitches)
    {
        notes.push_back (note (p, t, t + 0.5));
        t += 0.5;
    }
    return notes;
}
} // namespace

TEST (Key, Cases)
{
    struct Case
    {
        const char* what;
        std::vector<mg::Note> notes;
        int root;
        bool minor;
    };
    const std::vector<Case> cases = {
        { "no notes", {}, 0, false },
        { "only weak notes", { note (62, 0, 1, 0.05f), note (66, 1, 2, 0.04f) }, 0, false },
        { "only C", { note (60, 0, 1), note (72, 1, 2), note (48, 2, 3) }, 0, false },
        { "C major scale from C", scale ({ 60, 62, 64, 65, 67, 69, 71 }), 0, false },
        { "the same scale from A", scale ({ 69, 71, 72, 74, 76, 77, 79 }), 9, true },
        { "A C E together", { note (57, 0, 1), note (60, 0, 1), note (64, 0, 1) }, 9, true },
        { "C E G together", { note (60, 0, 1), note (64, 0, 1), note (67, 0, 1) }, 0, false },
        { "G major scale from G", scale ({ 67, 69, 71, 72, 74, 76, 78 }), 7, false },
    };
    for (const auto& c : cases)
    {
        const auto k = keyOf (c.notes);
        EXPECT_EQ (k.root, c.root) << c.what;
        EXPECT_EQ (k.minor, c.minor) << c.what;
    }
}

TEST (Key, LowNotesWeighHalfAgainAsMuch)
{
    // C E G with a D-sharp of 0.8 s is C major an octave up (weight 1) but C minor at MIDI 51
    // (weight 1.5, as if it lasted 1.2 s). Confidence 0.08 counts the notes but gives no
    // first-note bonus.
    auto withDSharp = [] (int pitch, double length) {
        return keyOf ({ note (60, 0, 1, 0.08f), note (64, 1, 2, 0.08f), note (67, 2, 3, 0.08f), note (pitch, 3, 3 + length, 0.08f) });
    };
    EXPECT_FALSE (withDSharp (63, 0.8).minor);
    EXPECT_TRUE (withDSharp (51, 0.8).minor);
    EXPECT_TRUE (withDSharp (63, 1.2).minor);
    EXPECT_EQ (withDSharp (51, 0.8).root, 0);

    // MIDI 52 weighs 1: an E at 52 counts as the E at 64.
    const auto low = keyOf ({ note (57, 0, 1, 0.08f), note (60, 1, 2, 0.08f), note (52, 2, 2.6, 0.08f) });
    const auto high = keyOf ({ note (57, 0, 1, 0.08f), note (60, 1, 2, 0.08f), note (64, 2, 2.6, 0.08f) });
    EXPECT_EQ (low.root, high.root);
    EXPECT_EQ (low.minor, high.minor);
}

TEST (Key, FirstNoteIsTheLowestOfTheOpening)
{
    // An ambiguous set of notes: the opening's lowest pitch (within 0.08 s) decides.
    auto opening = [] (double secondStart) {
        return keyOf ({ note (64, 0.0, 0.5), note (57, secondStart, 0.5), note (60, 0.5, 1.0), note (64, 1.0, 1.5), note (67, 1.5, 2.0), note (69, 2.0, 2.5) });
    };
    const auto together = opening (0.05); // A joins the opening: A minor
    EXPECT_EQ (together.root, 9);
    EXPECT_TRUE (together.minor);
    const auto apart = opening (0.2); // E alone opens: the bonus on E makes it E minor
    EXPECT_EQ (apart.root, 4);
    EXPECT_TRUE (apart.minor);
}

TEST (Key, Correlation)
{
    const float a[12] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12 };
    float b[12], c[12], flat[12];
    for (int i = 0; i < 12; ++i)
    {
        b[i] = 2.0f * a[i] + 3.0f;
        c[i] = -a[i];
        flat[i] = 4.0f;
    }
    EXPECT_NEAR (mg::correlate12 (a, b), 1.0f, 1e-6f);
    EXPECT_NEAR (mg::correlate12 (a, c), -1.0f, 1e-6f);
    EXPECT_EQ (mg::correlate12 (a, flat), 0.0f);
    EXPECT_EQ (mg::correlate12 (flat, flat), 0.0f);
}
