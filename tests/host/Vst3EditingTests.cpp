// An editing session on the built VST3 plug-in, as a user has it in a host: the plug-in's
// own editor opened through JUCE's VST3 hosting in a real window (Xvfb), notes moved, added
// and deleted with the real pointer (XTest), the host's state saved and restored into a
// second instance, which shows the same notes and exports them as a MIDI file that an
// independent reader (mido) reads back.
#include "AnalysisThreads.h"
#include "HostState.h"
#include "HostedAudio.h"
#include "HostedEditor.h"
#include "HostedPlugin.h"
#include "MidoReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

namespace
{
using mgtest::HostedEditor;
using mgtest::HostedPlugin;
using mgtest::HostState;
using mgtest::pumpMessages;
using mgtest::pumpUntil;
using mgtest::Screen;

//==============================================================================
int brightness (juce::Colour c) { return juce::jmax (c.getRed(), c.getGreen(), c.getBlue()); }

//==============================================================================
// What the editor shows, in design-canvas units (1600 x 1000): the time axis and the pitch
// rows of the piano roll for a sample and its notes, as the editor lays them out when it
// shows a decoded sample: the whole sample in view (whole bars unless the last one is barely
// begun), and a pitch window of at least 30 rows around the notes.
struct RollView
{
    double viewLength = 1.0;
    int pitchLow = 38, pitchHigh = 87;

    static RollView of (double seconds, double bpm, const std::vector<int>& pitches)
    {
        RollView v;
        const double bar = 240.0 / bpm;
        v.viewLength = juce::jmax (std::ceil (seconds / bar - 0.35), 1.0) * bar;
        if (seconds > v.viewLength)
            v.viewLength = seconds;

        int lo = *std::min_element (pitches.begin(), pitches.end()) - 2;
        int hi = *std::max_element (pitches.begin(), pitches.end()) + 3;
        while (hi - lo < 30)
        {
            --lo;
            if (hi - lo < 30)
                ++hi;
        }
        v.pitchLow = juce::jmax (lo, 21);
        v.pitchHigh = juce::jmin (hi, 108);
        return v;
    }

    float x (double t) const { return 100.0f + 1140.0f * (float) (t / viewLength); }
    float rowHeight() const { return 378.0f / (float) (pitchHigh - pitchLow); }
    float rowCentre (int pitch) const { return 730.0f - ((float) (pitch - pitchLow) + 0.5f) * rowHeight(); }
    juce::Point<float> at (double t, int pitch) const { return { x (t), rowCentre (pitch) }; }
};

// Pointer gestures, in design units on the editor.
struct Pointer
{
    Screen& screen;
    HostedEditor& editor;

    void drag (juce::Point<float> from, juce::Point<float> to, int steps = 6)
    {
        screen.moveTo (editor.toScreen (from));
        screen.button (true);
        for (int i = 1; i <= steps; ++i)
            screen.moveTo (editor.toScreen (from + (to - from) * ((float) i / (float) steps)));
        screen.button (false);
        pumpMessages (500); // the next press is a click of its own, never a double-click
    }

    void doubleClick (juce::Point<float> p)
    {
        screen.moveTo (editor.toScreen (p));
        for (int i = 0; i < 2; ++i)
        {
            screen.button (true);
            screen.button (false);
        }
        pumpMessages (500);
    }
};

//==============================================================================
struct SavedNote
{
    int pitch;
    double start, end;
    float velocity;
};

// The notes in the "edits" text of a saved state: "pitch,start,end,velocity;" per note.
std::vector<SavedNote> editsOf (const HostState& state)
{
    std::vector<SavedNote> notes;
    auto xml = state.processorXml();
    auto* ui = xml != nullptr ? xml->getChildByName ("UI") : nullptr;
    if (ui == nullptr)
        return notes;
    for (const auto& entry : juce::StringArray::fromTokens (ui->getStringAttribute ("edits"), ";", {}))
    {
        const auto fields = juce::StringArray::fromTokens (entry, ",", {});
        if (fields.size() == 4)
            notes.push_back ({ fields[0].getIntValue(), fields[1].getDoubleValue(), fields[2].getDoubleValue(), fields[3].getFloatValue() });
    }
    return notes;
}

void expectNotes (const std::vector<SavedNote>& actual, const std::vector<SavedNote>& expected, const char* where)
{
    ASSERT_EQ (actual.size(), expected.size()) << where;
    for (size_t i = 0; i < expected.size(); ++i)
    {
        EXPECT_EQ (actual[i].pitch, expected[i].pitch) << where << ", note " << i;
        EXPECT_NEAR (actual[i].start, expected[i].start, 1.0e-4) << where << ", note " << i;
        EXPECT_NEAR (actual[i].end, expected[i].end, 1.0e-4) << where << ", note " << i;
        EXPECT_NEAR (actual[i].velocity, expected[i].velocity, 1.0e-3) << where << ", note " << i;
    }
}

juce::File midiFolder()
{
    return juce::File::getSpecialLocation (juce::File::userDocumentsDirectory).getChildFile ("QN-STUDIO/MELOGRA/MIDI");
}

//==============================================================================
constexpr float uiScale = mgtest::wholeEditorScale;
constexpr double sampleSeconds = 2.5;
constexpr double bpm = 120.0; // a sixteenth is 0.125 s
constexpr int lit = 120;      // a note's body; the empty roll stays far darker

TEST (Vst3HostEditing, NotesEditedInThePluginsEditorTravelWithTheHostState)
{
    Screen screen;
    if (! screen.usable())
        GTEST_SKIP() << "no X display with the XTest extension";

    const auto sample = mgtest::writeSample();
    ASSERT_TRUE (sample.existsAsFile());

    // The project: the sample, decoded, with three notes the user had already edited.
    juce::NamedValueSet more;
    more.set ("bpm", bpm);
    more.set ("scale", (double) uiScale);
    more.set ("edits", "60,0.5000,1.0000,0.800;64,1.0000,1.5000,0.650;67,1.5000,2.2500,1.000;");
    const auto decoded = mgtest::decodedProject (sample, more);
    ASSERT_TRUE (decoded.has_value());
    const auto& project = *decoded;

    const std::vector<SavedNote> edited = {
        { 62, 0.75, 1.25, 0.8f }, // the C, moved up two rows and on by two sixteenths
        { 67, 1.5, 2.25, 1.0f },  // kept
        { 72, 2.0, 2.25, 0.8f },  // added by a double-click at 2.03 s: from the sixteenth at 2.0, two sixteenths long
    };                            // the E at 1.0 s deleted by a double-click

    HostState saved;
    {
        HostedPlugin first;
        first.get().prepareToPlay (44100.0, 512);
        project.restoreInto (first.get());

        HostedEditor editor (first.get(), uiScale);
        ASSERT_TRUE (pumpUntil ([&] { return editor.bounds().getWidth() == 1200 && editor.bounds().getHeight() == 750; }, 5000))
            << editor.bounds().toString();
        Pointer pointer { screen, editor };
        const auto view = RollView::of (sampleSeconds, bpm, { 60, 64, 67 });
        auto litAt = [&] (double t, int pitch) { return brightness (screen.pixel (editor.toScreen (view.at (t, pitch)))) >= lit; };

        // The restored analysis runs in the plug-in; its notes show once it is over.
        ASSERT_TRUE (pumpUntil ([&] { return litAt (0.6, 60) && litAt (1.1, 64) && litAt (1.6, 67); }, 60000))
            << "the restored notes never appeared";
        EXPECT_FALSE (litAt (0.6, 62));

        // Move the C by 0.25 s and two rows up.
        const auto from = view.at (0.75, 60);
        pointer.drag (from, from + juce::Point<float> (1140.0f * (float) (0.25 / view.viewLength), -2.0f * view.rowHeight()));
        ASSERT_TRUE (pumpUntil ([&] { return litAt (0.85, 62) && ! litAt (0.6, 60); }, 5000)) << "the note did not move";

        // Delete the E and add a note in an empty spot.
        pointer.doubleClick (view.at (1.25, 64));
        ASSERT_TRUE (pumpUntil ([&] { return ! litAt (1.1, 64); }, 5000)) << "the note was not deleted";
        pointer.doubleClick (view.at (2.03, 72));
        ASSERT_TRUE (pumpUntil ([&] { return litAt (2.06, 72); }, 5000)) << "no note was added";
        EXPECT_TRUE (litAt (1.6, 67));

        saved = HostState::from (first.get());
        expectNotes (editsOf (saved), edited, "the first instance's saved state");
    }

    // A second instance, as when the host reopens the project.
    HostedPlugin second;
    second.get().prepareToPlay (44100.0, 512);
    saved.restoreInto (second.get());

    HostedEditor editor (second.get(), uiScale);
    Pointer pointer { screen, editor };
    const auto view = RollView::of (sampleSeconds, bpm, { 62, 67, 72 });
    auto litAt = [&] (double t, int pitch) { return brightness (screen.pixel (editor.toScreen (view.at (t, pitch)))) >= lit; };
    ASSERT_TRUE (pumpUntil ([&] { return litAt (0.85, 62) && litAt (1.6, 67) && litAt (2.06, 72); }, 60000))
        << "the second instance does not show the edited notes";
    EXPECT_FALSE (litAt (0.6, 60));
    EXPECT_FALSE (litAt (1.1, 64));
    expectNotes (editsOf (HostState::from (second.get())), edited, "the second instance's state after its analysis");

    // Drag the MIDI card out: the plug-in exports the notes into its MIDI folder.
    midiFolder().deleteRecursively();
    const juce::Point<float> card { 1421.0f, 757.0f };
    pointer.drag (card, card + juce::Point<float> (0.0f, -60.0f));
    const auto exported = midiFolder().getChildFile (sample.getFileNameWithoutExtension() + "_MELOGRA.mid");
    ASSERT_TRUE (pumpUntil ([&] { return exported.existsAsFile(); }, 5000)) << exported.getFullPathName();

    const auto read = mgtest::readExportedTrackWithMido (exported);
    if (! read)
        return; // skipped (no mido) or failed
    const auto* notes = (*read)["notes"].getArray();
    ASSERT_NE (notes, nullptr);
    ASSERT_EQ (notes->size(), (int) edited.size());
    const double ticksPerSecond = 960 * bpm / 60.0;
    for (int i = 0; i < notes->size(); ++i)
    {
        const auto& n = (*notes)[i];
        const auto& e = edited[(size_t) i];
        EXPECT_EQ ((int) n["pitch"], e.pitch) << i;
        EXPECT_EQ ((int) n["start"], juce::roundToInt (e.start * ticksPerSecond)) << i;
        EXPECT_EQ ((int) n["end"], juce::roundToInt (e.end * ticksPerSecond)) << i;
        EXPECT_EQ ((int) n["velocity"], juce::roundToInt (e.velocity * 127.0f)) << i;
    }
}

// A host opens and closes the plug-in's view while its audio thread keeps calling
// processBlock: a decoded project, the view opened and closed five times with the audio
// running all along.
TEST (Vst3HostEditing, TheViewOpensAndClosesWhileThePluginProcesses)
{
    const auto sample = mgtest::writeSample();
    ASSERT_TRUE (sample.existsAsFile());

    juce::NamedValueSet more;
    more.set ("listen", 2);
    const auto project = mgtest::decodedProject (sample, more);
    ASSERT_TRUE (project.has_value());

    HostedPlugin hosted;
    auto& plugin = hosted.get();
    project->restoreInto (plugin);
    plugin.prepareToPlay (44100.0, 512);

    mgtest::AudioThread audio (plugin, 512);
    for (int round = 0; round < 5; ++round)
    {
        const int before = audio.blocks.load();
        {
            HostedEditor editor (plugin, 1.0f);
            EXPECT_TRUE (pumpUntil ([&] { return audio.blocks.load() > before + 20; }, 5000)) << "round " << round;
            const int shown = audio.blocks.load();
            EXPECT_TRUE (pumpUntil ([&] { return audio.blocks.load() > shown + 20; }, 5000)) << "round " << round;
        }
        EXPECT_EQ (plugin.getActiveEditor(), nullptr) << "round " << round;
    }
    EXPECT_TRUE (audio.stop().finite);
    plugin.releaseResources();

    // The plug-in is whole afterwards: its state still names the sample.
    const auto after = HostState::from (plugin);
    auto afterXml = after.processorXml();
    ASSERT_NE (afterXml, nullptr);
    auto* afterUi = afterXml->getChildByName ("UI");
    ASSERT_NE (afterUi, nullptr);
    EXPECT_EQ (afterUi->getStringAttribute ("file"), sample.getFullPathName());
}

//==============================================================================
// How much of a signal a scaled copy of a reference explains: the least-squares scale, and
// the part of the signal's energy left over (0 for an exact copy, 1 when nothing of the
// reference is in it).
struct Fit
{
    double scale = 0.0;
    double unexplained = 1.0;
};

Fit fit (const std::vector<float>& signal, const std::vector<float>& reference)
{
    double cross = 0.0, referenceEnergy = 0.0, energy = 0.0;
    for (size_t i = 0; i < juce::jmin (signal.size(), reference.size()); ++i)
    {
        cross += (double) signal[i] * reference[i];
        referenceEnergy += (double) reference[i] * reference[i];
        energy += (double) signal[i] * signal[i];
    }
    if (! (energy > 0.0) || ! (referenceEnergy > 0.0))
        return {};
    const double scale = cross / referenceEnergy;
    return { scale, (energy - scale * cross) / energy };
}

// The first channel of a sample file as the plug-in reads it.
std::vector<float> firstChannelOf (const juce::File& file)
{
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatReader> reader (wav.createReaderFor (file.createInputStream().release(), true));
    if (reader == nullptr)
        return {};
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    return { audio.getReadPointer (0), audio.getReadPointer (0) + audio.getNumSamples() };
}

// The preview started from the plug-in's own editor, in each of its three listen modes,
// heard in the host's output: one pass of the sample (the loop off) per mode, from its start.
TEST (Vst3HostEditing, ThePreviewStartedInTheEditorPlaysEachListenMode)
{
    Screen screen;
    if (! screen.usable())
        GTEST_SKIP() << "no X display with the XTest extension";

    const auto sample = mgtest::writeSample();
    const auto reference = firstChannelOf (sample);
    ASSERT_EQ (reference.size(), (size_t) (sampleSeconds * 44100.0));

    juce::NamedValueSet more;
    more.set ("scale", (double) uiScale);
    more.set ("loop", 0);
    const auto project = mgtest::decodedProject (sample, more);
    ASSERT_TRUE (project.has_value());

    HostedPlugin hosted;
    auto& plugin = hosted.get();
    plugin.prepareToPlay (44100.0, 512);
    // The notes mode plays the notes the restored analysis finds.
    ASSERT_TRUE (mgtest::runAndWaitForTheAnalysis ([&] { project->restoreInto (plugin); }, 60000));

    // Blocks up to and over the end of the sample: the pass ends inside the last one.
    const int pass = ((int) reference.size() / 512 + 1) * 512;
    const auto heard = [&] (juce::Point<float> listenControl) {
        if (! mgtest::clickInTheEditor (screen, plugin, uiScale, { listenControl, mgtest::transport::play }))
        {
            ADD_FAILURE() << "the editor did not show";
            return std::vector<float>();
        }
        const auto out = mgtest::process (plugin, 512, pass, mgtest::Processing::normal, true);
        EXPECT_TRUE (out.finite);
        EXPECT_GT (out.peak, 0.05f);
        // Without the loop the pass stops the preview: a further block is silent.
        EXPECT_EQ (mgtest::process (plugin, 512, 512).peak, 0.0f);
        return out.left;
    };

    const auto audio = heard (mgtest::transport::listenAudio);
    const auto notes = heard (mgtest::transport::listenNotes);
    const auto both = heard (mgtest::transport::listenBoth);
    ASSERT_EQ (audio.size(), (size_t) pass);
    ASSERT_EQ (notes.size(), (size_t) pass);
    ASSERT_EQ (both.size(), (size_t) pass);

    // The sample itself at the preview volume's default of -6 dB.
    const auto audioFit = fit (audio, reference);
    EXPECT_NEAR (audioFit.scale, 0.501187, 0.005);
    EXPECT_LT (audioFit.unexplained, 1.0e-3);

    // The preview synthesiser: not a copy of the sample (its triangle and octave sine hold
    // partials the sample's sines do not).
    EXPECT_GT (fit (notes, reference).unexplained, 0.15);

    // Both: the sample at 0.6 of its level in the audio mode, and the synthesiser on top.
    std::vector<float> synth (both.size());
    for (size_t i = 0; i < both.size(); ++i)
        synth[i] = both[i] - 0.6f * audio[i];
    EXPECT_GT (*std::max_element (synth.begin(), synth.end()), 0.05f);
    EXPECT_GT (fit (synth, reference).unexplained, 0.15);
    EXPECT_LT (fit (both, reference).unexplained, fit (notes, reference).unexplained);
}
} // namespace
