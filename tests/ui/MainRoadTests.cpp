// The whole main road through the real editor in a window, as a user walks it: a rendered
// sample dropped on the surface, the decode button clicked, the analysis of the real model
// awaited and its reveal ticked through, the name, tempo and key read in the header, a knob
// turned by a drag, the preview played, and the MIDI saved through the card's menu and JUCE's
// own save dialog, then read back by an independent reader (mido).
#include "EditorRig.h"
#include "FileUiTestSupport.h"
#include "MidoReader.h"
#include "PaintProbe.h"
#include "processor/SettingsFolder.h"
#include "ui/ControlTexts.h"

#include <algorithm>
#include <cmath>

namespace
{
using mgtest::EditorRig;

juce::String utf8 (const char* s) { return juce::String (juce::CharPointer_UTF8 (s)); }

juce::File fixture (const char* name)
{
    return juce::File (MELOGRA_SOURCE_DIR).getChildFile ("tests/transcription/fixtures").getChildFile (name);
}

// The written notes of a rendered fixture (pitch,start,end lines after a header).
std::vector<mg::Note> writtenNotes (const char* name)
{
    juce::StringArray lines;
    lines.addLines (fixture (name).loadFileAsString());
    std::vector<mg::Note> notes;
    for (int i = 1; i < lines.size(); ++i)
    {
        const auto fields = juce::StringArray::fromTokens (lines[i], ",", "");
        if (fields.size() < 3)
            continue;
        mg::Note n;
        n.pitch = fields[0].getIntValue();
        n.start = fields[1].getDoubleValue();
        n.end = fields[2].getDoubleValue();
        notes.push_back (n);
    }
    return notes;
}

bool sameNotes (const std::vector<mg::Note>& a, const std::vector<mg::Note>& b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (a[i].pitch != b[i].pitch || a[i].start != b[i].start || a[i].end != b[i].end || a[i].velocity != b[i].velocity)
            return false;
    return true;
}

std::shared_ptr<const std::vector<mg::Note>> publishedList (MelograProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.publishedNotes;
}

// Drags files over the editor at a design point and drops them, as the window system does.
bool dropFiles (EditorRig& rig, const juce::StringArray& files, juce::Point<float> at)
{
    const auto info = rig.fileDrag (files, at);
    if (! rig.peer().handleDragMove (info))
        return false;
    return rig.peer().handleDragDrop (info);
}

// How far a painted area's brightness is from that of a text drawn alone where the header
// draws its values: near 0 when the header shows exactly that text.
float inkDifference (const mgtest::PaintProbe& header, juce::Rectangle<float> area, const juce::String& text, float x,
                     const juce::Font& font, juce::Colour colour)
{
    const mgtest::PaintProbe alone (area, 1.0f, [&] (juce::Graphics& g) { mgui::drawText (g, text, x, 74.0f, font, colour, 0); });
    float sum = 0.0f;
    for (float y = area.getY() + 0.5f; y < area.getBottom(); y += 1.0f)
        for (float px = area.getX() + 0.5f; px < area.getRight(); px += 1.0f)
            sum += std::abs (mgtest::brightness (header.at (px, y)) - mgtest::brightness (alone.at (px, y)));
    return sum;
}

// The header shows text, and not the other one.
void expectHeaderShows (mgui::Content& c, const mgtest::PaintProbe& header, juce::Rectangle<float> area, float x,
                        juce::Colour colour, const juce::String& text, const juce::String& other)
{
    const auto font = c.assets->mediumFont (18.0f, 0.0f);
    const float shown = inkDifference (header, area, text, x, font, colour);
    const float wrong = inkDifference (header, area, other, x, font, colour);
    EXPECT_LT (shown, 0.1f * wrong) << "\"" << text << "\" against \"" << other << "\"";
}

// The gestures the host hears of, per parameter index.
struct GestureLog : juce::AudioProcessorListener
{
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changes.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.push_back (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.push_back (index); }
    std::vector<int> changes, begins, ends;
};

int parameterIndex (MelograProcessor& p, const juce::String& id)
{
    const auto& parameters = p.getParameters();
    for (int i = 0; i < parameters.size(); ++i)
        if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]); ranged != nullptr && ranged->getParameterID() == id)
            return i;
    return -1;
}

//==============================================================================
void walkTheMainRoad (float scale)
{
    mgtest::TempFolder folder;
    EditorRig rig (scale);
    auto& c = rig.content();
    auto& p = rig.proc();
    mg::getSettingsFolder().getChildFile ("MIDI").deleteRecursively();

    // 1. The rendered melody, under a name with an accent and a space, dropped on the roll.
    const auto sample = folder.file (utf8 ("melodía de prueba.wav"));
    ASSERT_TRUE (fixture ("melody.wav").copyFileTo (sample));
    ASSERT_TRUE (dropFiles (rig, { sample.getFullPathName() }, { 640.0f, 520.0f })) << "the surface takes the drop";
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return p.audioNumSamples.load() > 0; }));
    EXPECT_EQ (p.getAudioFileName(), sample.getFileName());
    EXPECT_EQ (c.statusText, utf8 ("Sample cargado · pulsa DECODIFICAR"));
    EXPECT_EQ (p.getResult(), nullptr) << "nothing is analysed before the decode button";

    // 2. The decode button: the real model analyses the sample on the processor's thread.
    const int loadedGeneration = p.generation.load();
    rig.click (mgui::controlBounds (mgui::ControlId::decode).getCentre());
    EXPECT_TRUE (p.analysing.load() || p.generation.load() != loadedGeneration) << "the click started the analysis";
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return ! p.analysing.load() && p.generation.load() != loadedGeneration && c.revealClock >= 0.0; },
                                    180000))
        << "the analysis ended and the surface saw its result";
    const auto result = p.getResult();
    ASSERT_NE (result, nullptr);
    EXPECT_TRUE (result->valid);
    EXPECT_TRUE (result->hasFrames) << "the network model ran, not the fallback detector";
    ASSERT_FALSE (c.revealDone) << "the user's own decode is revealed";

    // A decode click while the notes are being revealed is refused.
    const int revealGeneration = p.generation.load();
    rig.click (mgui::controlBounds (mgui::ControlId::decode).getCentre());
    EXPECT_FALSE (p.analysing.load());
    EXPECT_EQ (p.generation.load(), revealGeneration);

    // 3. The reveal, ticked through at 60 frames a second (the editor's own timer may add some).
    for (int i = 0; i < 600 && ! c.revealDone; ++i)
        rig.tick (1, 1.0 / 60.0);
    ASSERT_TRUE (c.revealDone) << "the reveal ends within ten seconds of ticks";
    EXPECT_EQ (c.revealedCount, (int) c.revealNotes.size()) << "every note arrived with its particle";

    // 4. What the header reads comes out of the processor, and is right for the melody: its
    // written tempo and key (C major: the line walks the white keys from middle C).
    const auto written = writtenNotes ("melody.notes.csv");
    ASSERT_FALSE (written.empty());
    EXPECT_NEAR (result->bpm, 120.0, 1.0);
    EXPECT_EQ (p.getEffectiveBpm(), result->bpm);
    EXPECT_EQ (result->keyRoot, 0);
    EXPECT_FALSE (result->keyMinor);
    {
        const mgtest::PaintProbe header ({ 0.0f, 0.0f, 1600.0f, 132.0f }, 1.0f, [&] (juce::Graphics& g) { c.paintHeader (g); });
        const auto bright = juce::Colour (0xffe9ebf1);
        expectHeaderShows (c, header, { 590.0f, 52.0f, 268.0f, 28.0f }, 594.0f, bright, p.getAudioFileName(), "melodia de prueba.wav");
        expectHeaderShows (c, header, { 858.0f, 52.0f, 72.0f, 28.0f }, 862.0f, bright, mgui::tempoText (p.getEffectiveBpm(), true),
                           mgui::tempoText (p.getEffectiveBpm() + 7.0, true));
        expectHeaderShows (c, header, { 931.0f, 52.0f, 150.0f, 28.0f }, 935.0f, c.themeColour (0.0f, 1.0f),
                           mgui::keyName (result->keyRoot, result->keyMinor), mgui::keyName (result->keyRoot + 7, ! result->keyMinor));
    }

    // The notes are shown: those the processor builds and plays, the written line among them.
    ASSERT_FALSE (c.notes.empty());
    EXPECT_TRUE (sameNotes (c.notes, p.buildNotes()));
    ASSERT_NE (publishedList (p), nullptr);
    EXPECT_TRUE (sameNotes (c.notes, *publishedList (p)));
    int found = 0;
    for (const auto& w : written)
        found += std::any_of (c.notes.begin(), c.notes.end(), [&] (const mg::Note& n) { return n.pitch == w.pitch && std::abs (n.start - w.start) < 0.07; }) ? 1 : 0;
    EXPECT_GE (found, (int) written.size() * 9 / 10);
    {
        // A note's box is lit in the roll; the same row half a second after it ends is not.
        const auto& first = c.notes.front();
        const auto image = rig.render (1.0f);
        const auto box = c.noteBounds (first);
        const auto lit = EditorRig::pixelAt (image, box.getCentreX(), box.getCentreY());
        mg::Note later = first;
        later.start = first.end + 0.5;
        later.end = later.start + 0.05;
        const bool rowFree = std::none_of (c.notes.begin(), c.notes.end(), [&] (const mg::Note& n) { return n.pitch == first.pitch && n.end > later.start - 0.1 && n.start < later.end + 0.1; });
        if (rowFree)
        {
            const auto free = c.noteBounds (later);
            EXPECT_GT (mgtest::brightness (lit), mgtest::brightness (EditorRig::pixelAt (image, free.getCentreX(), free.getCentreY())) + 40.0f);
        }
        EXPECT_GT (mgtest::brightness (lit), 90.0f);
    }

    // 5. The lowest-note knob dragged up by 150 units: one host gesture, the parameter moved,
    // and the notes below the new lowest note gone from the shown and the published lists.
    GestureLog gestures;
    p.juce::AudioProcessor::addListener (&gestures);
    auto* minNote = p.parameters.getParameter ("minnote");
    const float before = minNote->getValue();
    const auto publishedBefore = publishedList (p);
    const auto shownBefore = c.notes;
    const auto knob = mgui::knobCentre (2);
    rig.drag (knob, knob - juce::Point<float> (0.0f, 150.0f), {}, 10);
    p.juce::AudioProcessor::removeListener (&gestures);
    EXPECT_NEAR (minNote->getValue(), before + 0.75f, 0.03f);
    const int lowest = (int) p.parameters.getRawParameterValue ("minnote")->load();
    EXPECT_GE (lowest, 62);
    const int index = parameterIndex (p, "minnote");
    EXPECT_EQ (gestures.begins, std::vector<int> { index });
    EXPECT_EQ (gestures.ends, std::vector<int> { index });
    EXPECT_FALSE (gestures.changes.empty());
    EXPECT_NE (publishedList (p), publishedBefore) << "the release published the rebuilt notes";
    rig.tick();
    EXPECT_TRUE (sameNotes (c.notes, p.buildNotes()));
    EXPECT_TRUE (sameNotes (c.notes, *publishedList (p)));
    ASSERT_FALSE (c.notes.empty());
    EXPECT_LT (c.notes.size(), shownBefore.size());
    for (const auto& n : c.notes)
        EXPECT_GE (n.pitch, lowest);

    // 6. PLAY: the transport runs and the preview moves the play position block by block.
    rig.click (mgui::controlBounds (mgui::ControlId::play).getCentre());
    EXPECT_TRUE (p.playing.load());
    p.prepareToPlay (48000.0, 512);
    const double startPosition = p.playPosition.load();
    juce::AudioBuffer<float> block (2, 512);
    juce::MidiBuffer midi;
    float loudest = 0.0f;
    for (int i = 0; i < 120; ++i)
    {
        block.clear();
        p.processBlock (block, midi);
        loudest = std::max (loudest, block.getMagnitude (0, block.getNumSamples()));
    }
    EXPECT_NEAR (p.playPosition.load() - startPosition, 120 * 512 / 48000.0, 1e-3);
    EXPECT_GT (loudest, 0.0f) << "the kept notes sound within the first 1.28 s";
    rig.click (mgui::controlBounds (mgui::ControlId::stop).getCentre());
    EXPECT_FALSE (p.playing.load());

    // 7. The MIDI card's menu, its first item ("Guardar el MIDI como…") chosen by the keys,
    // and JUCE's own save dialog given a name in the test folder.
    rig.click (mgui::controlBounds (mgui::ControlId::midiCard).getCentre());
    ASSERT_EQ (mgtest::visibleMenus(), 1) << "the card's menu is open";
    EXPECT_EQ (mgtest::entriesOf (c.buildMidiMenu()).front().text, utf8 ("Guardar el MIDI como…"));
    rig.key (juce::KeyPress (juce::KeyPress::downKey));
    rig.key (juce::KeyPress (juce::KeyPress::returnKey));
    ASSERT_TRUE (mgtest::pumpUntil ([] { return mgtest::openFileBrowser() != nullptr; })) << "the save dialog opened";
    auto* browser = mgtest::openFileBrowser();
    EXPECT_TRUE (browser->isSaveMode());
    EXPECT_EQ (browser->getSelectedFile (0).getFileName(), utf8 ("melodía de prueba_MELOGRA.mid"));
    const auto chosen = folder.file ("mi melodia");
    browser->setFileName (chosen.getFullPathName());
    ASSERT_TRUE (mgtest::pressModalButton ("Save"));
    const auto saved = folder.file ("mi melodia.mid");
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return saved.existsAsFile(); })) << "the MIDI file was saved";
    EXPECT_TRUE (mgtest::pumpUntil ([&] { return c.statusText == "MIDI guardado: mi melodia.mid"; }));
    EXPECT_TRUE (mgtest::pumpUntil ([] { return mgtest::modalCount() == 0; }));

    // 8. The saved file as mido reads it: one track at the detected tempo, holding the notes
    // the roll shows.
    const auto read = mgtest::readExportedTrackWithMido (saved);
    if (! read)
        return; // skipped (no mido) or failed
    const auto& track = *read;
    const double bpm = p.getEffectiveBpm();
    EXPECT_EQ ((int) track["tempos"][0]["tempo"], (int) std::round (60000000.0 / bpm));

    const auto* readNotes = track["notes"].getArray();
    ASSERT_NE (readNotes, nullptr);
    auto expected = c.notes;
    std::stable_sort (expected.begin(), expected.end(), [] (const mg::Note& a, const mg::Note& b) { return a.start != b.start ? a.start < b.start : a.pitch < b.pitch; });
    ASSERT_EQ (readNotes->size(), (int) expected.size());
    const double ticksPerSecond = bpm * 960.0 / 60.0;
    for (int i = 0; i < readNotes->size(); ++i)
    {
        const auto& n = readNotes->getReference (i);
        const auto& e = expected[(size_t) i];
        EXPECT_EQ ((int) n["pitch"], e.pitch) << i;
        EXPECT_NEAR ((int) n["start"], e.start * ticksPerSecond, 1.0) << i;
        EXPECT_NEAR ((int) n["end"], e.end * ticksPerSecond, 1.0) << i;
        EXPECT_EQ ((int) n["velocity"], juce::jlimit (1, 127, (int) std::round (e.velocity * 127.0f))) << i;
    }
}

TEST (MainRoad, DropDecodeTurnPlayAndSaveTheMidi)
{
    for (float scale : mgtest::uiTestScales)
    {
        SCOPED_TRACE (juce::String ("scale ") + juce::String (scale));
        walkTheMainRoad (scale);
        if (HasFatalFailure() || IsSkipped())
            return;
    }
}

} // namespace
