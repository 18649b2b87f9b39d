// Whole sessions on a real processor with the real analysis: load rendered piano and bass
// recordings, analyse, look at the notes under every mode, edit, undo, redo, analyse again,
// load the next sample.
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

#include <map>

namespace
{
struct WrittenNote
{
    int pitch;
    double start;
};

std::vector<WrittenNote> writtenNotes (const char* csvName)
{
    juce::StringArray lines;
    lines.addLines (mgtest::transcriptionFixture (csvName).loadFileAsString());
    std::vector<WrittenNote> notes;
    for (int i = 1; i < lines.size(); ++i)
    {
        juce::StringArray fields;
        fields.addTokens (lines[i], ",", "");
        if (fields.size() >= 3)
            notes.push_back ({ fields[0].getIntValue(), fields[1].getDoubleValue() });
    }
    return notes;
}

bool played (const std::vector<mg::Note>& notes, int pitch, double start)
{
    return std::any_of (notes.begin(), notes.end(),
                        [&] (const mg::Note& n) { return n.pitch == pitch && std::abs (n.start - start) < 0.06; });
}

// Written chords: start -> pitches, ascending.
std::map<double, std::vector<int>> chordsOf (const std::vector<WrittenNote>& notes)
{
    std::map<double, std::vector<int>> chords;
    for (const auto& n : notes)
        chords[n.start].push_back (n.pitch);
    for (auto& c : chords)
        std::sort (c.second.begin(), c.second.end());
    return chords;
}

std::vector<mg::Note> notesInMode (MelograProcessor& p, int mode)
{
    p.setParameterValue ("mode", (float) mode);
    auto built = p.buildNotes();
    // setParameterValue published the same list the editor would build.
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (p), built));
    return built;
}

TEST (ProcessorScenario, ChordsThenMelody)
{
    MelograProcessor p;
    p.setParameterValue ("quant", 0.0f); // the written times stay comparable

    // Load and analyse the chords.
    ASSERT_EQ (p.loadAudioFile (mgtest::transcriptionFixture ("chords.wav")), "");
    EXPECT_EQ (p.generation.load(), 1);
    EXPECT_EQ (p.getResult(), nullptr);
    EXPECT_TRUE (p.buildNotes().empty());
    ASSERT_TRUE (mgtest::analyseAndWait (p));
    EXPECT_EQ (p.generation.load(), 2);
    EXPECT_FLOAT_EQ (p.progress.load(), 1.0f);
    const auto result = p.getResult();
    ASSERT_NE (result, nullptr);
    ASSERT_TRUE (result->valid);
    EXPECT_FALSE (p.hasEdits());
    ASSERT_NE (mgtest::publishedOf (p), nullptr);

    const auto chords = chordsOf (writtenNotes ("chords.notes.csv"));
    ASSERT_GE (chords.size(), 8u);

    // Poli: the written notes are there. Mono keeps the top of each chord, Bajo the bottom,
    // Acordes the whole chords.
    const auto poly = notesInMode (p, 1);
    const auto mono = notesInMode (p, 0);
    const auto bass = notesInMode (p, 3);
    const auto chordNotes = notesInMode (p, 2);
    int polyFound = 0, monoRight = 0, bassRight = 0, chordsKept = 0, total = 0;
    for (const auto& [start, pitches] : chords)
    {
        const int top = pitches.back(), bottom = pitches.front();
        bool allPoly = true, allChord = true, monoOthers = false, bassOthers = false;
        for (int pitch : pitches)
        {
            polyFound += played (poly, pitch, start) ? 1 : 0;
            ++total;
            allPoly = allPoly && played (poly, pitch, start);
            allChord = allChord && played (chordNotes, pitch, start);
            monoOthers = monoOthers || (pitch != top && played (mono, pitch, start));
            bassOthers = bassOthers || (pitch != bottom && played (bass, pitch, start));
        }
        monoRight += played (mono, top, start) && ! monoOthers ? 1 : 0;
        bassRight += played (bass, bottom, start) && ! bassOthers ? 1 : 0;
        chordsKept += allPoly == allChord ? 1 : 0;
    }
    const int numChords = (int) chords.size();
    EXPECT_GE (polyFound, total * 9 / 10);
    EXPECT_GE (monoRight, numChords - 1);
    EXPECT_GE (bassRight, numChords - 1);
    EXPECT_EQ (chordsKept, numChords);
    EXPECT_LT (mono.size(), poly.size());
    EXPECT_LT (bass.size(), poly.size());

    // Sixty-one edits: each gives the first note its own velocity.
    p.setParameterValue ("mode", 1.0f);
    auto notes = p.buildNotes();
    ASSERT_FALSE (notes.empty());
    for (int i = 0; i < 61; ++i)
    {
        notes[0].velocity = (float) (i + 1) / 64.0f;
        p.commitEdit (notes);
    }
    EXPECT_TRUE (p.hasEdits());
    EXPECT_EQ (p.undoStack.size(), 60u);
    auto firstEdit = [&] { return (int) std::lround ((*mgtest::editedOf (p))[0].velocity * 64.0f) - 1; };
    EXPECT_EQ (firstEdit(), 60);
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE (p.undo());
    EXPECT_FALSE (p.undo());
    EXPECT_EQ (firstEdit(), 0); // the derived notes fell off the bottom of the stack
    for (int i = 0; i < 60; ++i)
        ASSERT_TRUE (p.redo());
    EXPECT_FALSE (p.redo());
    EXPECT_EQ (firstEdit(), 60);
    EXPECT_EQ ((*mgtest::publishedOf (p))[0].velocity, 61.0f / 64.0f);

    // Analysing again drops the edits; the notes follow the settings again.
    ASSERT_TRUE (mgtest::analyseAndWait (p));
    EXPECT_EQ (p.generation.load(), 3);
    EXPECT_FALSE (p.hasEdits());
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (p), poly));

    // The next sample: nothing of the chords survives, not even through undo.
    ASSERT_EQ (p.loadAudioFile (mgtest::transcriptionFixture ("melody.wav")), "");
    EXPECT_EQ (p.generation.load(), 4);
    EXPECT_EQ (p.getResult(), nullptr);
    EXPECT_EQ (mgtest::publishedOf (p), nullptr);
    EXPECT_EQ (p.getAudioFileName(), mgtest::transcriptionFixture ("melody.wav").getFileName());
    EXPECT_FALSE (p.undo());
    EXPECT_FALSE (p.redo());
    EXPECT_FALSE (p.hasEdits());

    ASSERT_TRUE (mgtest::analyseAndWait (p));
    const auto melody = writtenNotes ("melody.notes.csv");
    const auto melodyPoly = notesInMode (p, 1);
    int found = 0;
    for (const auto& n : melody)
        found += played (melodyPoly, n.pitch, n.start) ? 1 : 0;
    EXPECT_GE (found, (int) melody.size() * 9 / 10);
    // Over the written line (the recording goes on with other sounds after it): one line
    // has no chords, and Mono keeps all of it.
    const double lineEnd = melody.back().start + 0.5;
    auto inLine = [&] (const std::vector<mg::Note>& list) {
        return std::count_if (list.begin(), list.end(), [&] (const mg::Note& n) { return n.start < lineEnd; });
    };
    EXPECT_EQ (inLine (notesInMode (p, 2)), 0);
    EXPECT_EQ (inLine (notesInMode (p, 0)), inLine (melodyPoly));
    EXPECT_GE (inLine (melodyPoly), (long) melody.size());
}

TEST (ProcessorScenario, TempoFromTheFileNameAndTheQuantisationGrid)
{
    mgtest::TempFolder temp;
    const auto named = temp.file ("bajo 90 bpm.wav");
    ASSERT_TRUE (mgtest::transcriptionFixture ("bass.wav").copyFileTo (named));

    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (named), "");
    ASSERT_TRUE (mgtest::analyseAndWait (p));
    ASSERT_NE (p.getResult(), nullptr);
    EXPECT_EQ (p.getResult()->bpm, 90.0);
    EXPECT_EQ (p.getEffectiveBpm(), 90.0);

    // At the default 1/16 and no humanise, every start sits on the 90 BPM grid.
    p.setParameterValue ("human", 0.0f);
    const double step = 60.0 / 90.0 * 0.25;
    const auto notes = p.buildNotes();
    ASSERT_FALSE (notes.empty());
    for (const auto& n : notes)
        EXPECT_NEAR (n.start / step, std::round (n.start / step), 1e-9);

    // The user's tempo wins over the detected one.
    p.bpmOverride = 120.0;
    EXPECT_EQ (p.getNoteSettings().bpm, 120.0);
}

} // namespace
