// The note decoder against the published Basic Pitch note-event procedure: the notes that
// @spotify/basic-pitch's outputToNotesPoly found on ONNX Runtime's activations for the
// engine's reference windows (written by tools/make_decoder_reference.mjs).

#include "transcription/NoteDecoder.h"

#include "OnnxReferenceFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace
{
// Frames in one reference window; each holds 88 pitches in the note and onset activations.
constexpr int frames = 172;

struct ReferenceNote
{
    int startFrame = 0, frameCount = 0, pitch = 0;
    float amplitude = 0.0f;
};

// The label picks the entry point under test: "published" uses the thresholds as read, any other
// carries a sensitivity after an equals sign.
struct ReferenceSet
{
    std::string caseName, label;
    mg::DecoderThresholds thresholds;
    std::vector<ReferenceNote> notes;
};

// A line starting with "set " opens a set, and the note lines after it belong to that set until
// the next one. Blank lines and # lines are skipped. A missing file gives an empty list, which the
// test reports.
std::vector<ReferenceSet> readReferenceSets()
{
    std::vector<ReferenceSet> sets;
    std::ifstream in (mgtest::sourcePath ("tests/transcription/fixtures/basic-pitch-notes.txt"));
    std::string line;
    while (std::getline (in, line))
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields (line);
        if (line.rfind ("set ", 0) == 0)
        {
            std::string word, onset, frame;
            ReferenceSet set;
            fields >> word >> set.caseName >> set.label >> onset >> frame >> set.thresholds.minimumLength;
            // Converted straight from text to float, since the test compares these thresholds for
            // exact equality.
            set.thresholds.onset = std::strtof (onset.c_str(), nullptr);
            set.thresholds.frame = std::strtof (frame.c_str(), nullptr);
            sets.push_back (set);
            continue;
        }
        ReferenceNote n;
        std::string amplitude;
        // A note line before the first set, or one with a field missing, is dropped.
        if (! sets.empty() && (fields >> n.startFrame >> n.frameCount >> n.pitch >> amplitude))
        {
            n.amplitude = std::strtof (amplitude.c_str(), nullptr);
            sets.back().notes.push_back (n);
        }
    }
    return sets;
}

// ONNX Runtime's note and onset activations of one reference window, with the first
// frame's onsets at 0 as the reference generator sets them.
bool readActivations (const std::string& caseName, mg::Result& r)
{
    mgtest::OnnxReference reference;
    if (! mgtest::readOnnxReference (caseName, reference))
        return false;
    r.frameCount = frames;
    r.hasFrames = true;
    r.noteFrames = std::move (reference.note);
    r.onsetFrames = std::move (reference.onset);
    // Activations are stored frame by frame, so the first 88 values are frame 0 at every pitch.
    std::fill (r.onsetFrames.begin(), r.onsetFrames.begin() + 88, 0.0f);
    return true;
}
} // namespace

TEST (NoteDecoder, MatchesBasicPitchOnNetworkActivations)
{
    const auto sets = readReferenceSets();
    ASSERT_FALSE (sets.empty()) << "basic-pitch-notes.txt is missing";

    size_t notesCompared = 0;
    for (const auto& set : sets)
    {
        SCOPED_TRACE (set.caseName + " " + set.label);
        mg::Result r;
        ASSERT_TRUE (readActivations (set.caseName, r));

        std::vector<mg::Note> notes;
        if (set.label == "published")
        {
            notes = mg::decodeNotesWithThresholds (r, set.thresholds);
        }
        else
        {
            // The shipped entry point, at a sensitivity whose thresholds the generator worked
            // out in float on its own.
            const float s = std::strtof (set.label.substr (set.label.find ('=') + 1).c_str(), nullptr);
            // A label such as "s=0.5" gives s = 0.5. The thresholds are checked first, so a wrong
            // one is reported by itself and not only through the notes it changes.
            const auto th = mg::decoderThresholdsFor (s);
            EXPECT_EQ (th.onset, set.thresholds.onset);
            EXPECT_EQ (th.frame, set.thresholds.frame);
            EXPECT_EQ (th.minimumLength, set.thresholds.minimumLength);
            notes = mg::decodeNotes (r, s);
        }

        // Sorted by start, then pitch, the order in which the decoder's notes are expected; the
        // copy is needed because the sets are const.
        auto expected = set.notes;
        std::sort (expected.begin(), expected.end(), [] (const ReferenceNote& a, const ReferenceNote& b) {
            return a.startFrame != b.startFrame ? a.startFrame < b.startFrame : a.pitch < b.pitch;
        });
        // Ends the test on a mismatch, since the loop below indexes both lists with one counter.
        ASSERT_EQ (notes.size(), expected.size());
        for (size_t i = 0; i < notes.size(); ++i)
        {
            const auto& e = expected[i];
            EXPECT_EQ (notes[i].pitch, e.pitch) << "note " << i;
            EXPECT_EQ (notes[i].start, mg::networkFrameTime (e.startFrame)) << "note " << i;
            // An end past the window is held at its last frame: start 165 with 10 frames gives
            // 175, so frame 171. Both sides take their time from networkFrameTime, which lets them
            // be compared exactly.
            EXPECT_EQ (notes[i].end, mg::networkFrameTime (std::min (e.startFrame + e.frameCount, frames - 1))) << "note " << i;
            EXPECT_EQ (notes[i].confidence, e.amplitude) << "note " << i;
        }
        notesCompared += notes.size();
    }
    // Sets without notes would match trivially, so a minimum over all sets is required.
    EXPECT_GT (notesCompared, 100u) << "the reference windows should hold notes";
}
