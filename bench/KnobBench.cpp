// The cost of turning a knob by a drag on a 90-second sample decoded by the real model, in the
// real editor's window (run it under a display, e.g. xvfb-run). One drag event is the
// window's mouse event through the pointer dispatch to the parameter (the host hears of the
// change), then the editor's next tick, which sees the new settings, rebuilds the notes from
// the analysis, publishes them to the preview and asks for a repaint. Measured per knob, with
// every event moving the knob between two values that give different settings.
#include "processor/MelograProcessor.h"
#include "ui/Content.h"
#include "ui/Layout.h"
#include "ui/MelograEditor.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstdlib>

#if JUCE_LINUX
 #include <X11/Xlib.h>
#endif

namespace
{
constexpr double seconds = 90.0;
constexpr double rate = 44100.0;

MelograProcessor* benchProcessor = nullptr; // made and destroyed by main, inside JUCE's lifetime
MelograEditor* benchEditor = nullptr;

const char* const knobIds[4] = { "sens", "quant", "minnote", "human" };

// 90 s of stereo 44.1 kHz music: the rendered chords and melody one after the other, repeated,
// written as a WAV file for the processor to load.
juce::File ninetySecondWav()
{
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    juce::AudioBuffer<float> out (2, (int) (seconds * rate));
    out.clear();
    std::vector<juce::AudioBuffer<float>> pieces;
    for (const char* name : { "chords.wav", "melody.wav" })
    {
        std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (
            juce::File (MELOGRA_SOURCE_DIR "/tests/transcription/fixtures/").getChildFile (name)));
        if (reader == nullptr)
            return {};
        juce::AudioBuffer<float> piece ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&piece, 0, piece.getNumSamples(), 0, true, true);
        // Index stepping is resampling enough for music-like content.
        const double step = reader->sampleRate / rate;
        juce::AudioBuffer<float> at44 (1, (int) (piece.getNumSamples() / step));
        for (int i = 0; i < at44.getNumSamples(); ++i)
            at44.setSample (0, i, piece.getSample (0, (int) (i * step)));
        pieces.push_back (std::move (at44));
    }
    for (int at = 0, k = 0; at < out.getNumSamples(); ++k)
    {
        const auto& piece = pieces[(size_t) (k % 2)];
        const int n = std::min (piece.getNumSamples(), out.getNumSamples() - at);
        for (int ch = 0; ch < 2; ++ch)
            out.copyFrom (ch, at, piece, 0, 0, n);
        at += n;
    }

    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("ninety.wav");
    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (file.createOutputStream().release(), rate, 2, 16, {}, 0));
    if (writer == nullptr || ! writer->writeFromAudioSampleBuffer (out, 0, out.getNumSamples()))
        return {};
    return file;
}

// Loads and analyses the sample; the result is shown at once when the editor opens.
bool decode (MelograProcessor& p)
{
    const auto file = ninetySecondWav();
    if (file == juce::File() || p.loadAudioFile (file).isNotEmpty())
        return false;
    const int before = p.generation.load();
    p.startAnalysis();
    while (p.generation.load() == before || p.analysing.load())
        juce::Thread::sleep (5);
    const auto result = p.getResult();
    if (result == nullptr || ! result->valid)
        return false;
    std::fprintf (stderr, "decoded 90 s: %zu notes, %d frames, network %s\n", result->notes.size(), result->frameCount,
                  result->hasFrames ? "yes" : "no (fallback detector)");
    p.restoredDecode = true;
    return true;
}

mgui::Content& content() { return benchEditor->getContent(); }

#if JUCE_LINUX
// JUCE installs an X error handler only inside a JUCEApplication; Xlib's default one would
// end the program on a harmless error.
int ignoreXError (Display*, XErrorEvent*) { return 0; }
#endif

juce::int64 eventTime = 0;

void sendMouse (juce::Point<float> design, bool buttonDown)
{
    auto& c = content();
    const auto mods = buttonDown ? juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier) : juce::ModifierKeys();
    juce::ModifierKeys::currentModifiers = mods;
    benchEditor->getPeer()->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, benchEditor->getLocalPoint (&c, design),
                                              mods, juce::MouseInputSource::defaultPressure,
                                              juce::MouseInputSource::defaultOrientation, eventTime += 10);
}

// A press on knob k with the button held; the events then move between the press point and
// 60 units above it (0.3 of the knob's range, a new value of every knob).
juce::Point<float> pressKnob (int k)
{
    auto& p = *benchProcessor;
    p.parameters.getParameter (knobIds[k])->setValueNotifyingHost (0.3f);
    content().tick (1.0 / 60.0);
    const auto centre = mgui::knobCentre (k);
    eventTime += 1000;
    sendMouse (centre, false);
    sendMouse (centre, true);
    return centre;
}

void releaseKnob (juce::Point<float> at)
{
    sendMouse (at, false);
    content().tick (1.0 / 60.0);
}

void measureDrag (benchmark::State& state, bool withTick)
{
    const int k = (int) state.range (0);
    auto& c = content();
    auto* parameter = benchProcessor->parameters.getParameter (knobIds[k]);
    const auto centre = pressKnob (k);
    if (c.gestureKnob != k)
    {
        state.SkipWithError ("the press did not take the knob");
        return;
    }

    const float pressValue = parameter->getValue();
    bool up = false;
    float low = pressValue, high = pressValue;
    for (auto _ : state)
    {
        up = ! up;
        sendMouse (centre - juce::Point<float> (0.0f, up ? 60.0f : 0.0f), true);
        if (withTick)
            c.tick (1.0 / 60.0);
        low = std::min (low, parameter->getValue());
        high = std::max (high, parameter->getValue());
    }
    releaseKnob (centre);
    // The first event goes up; from the second on the knob also comes back.
    if (! (high > pressValue + 0.2f) || (state.iterations() > 1 && low > pressValue + 0.01f))
        state.SkipWithError ("the drag did not move the knob");
    state.counters["notes"] = (double) c.notes.size();
    state.SetLabel (knobIds[k]);
}

// The drag event and the tick that follows it: parameter, rebuild, publish, repaint request.
void BM_KnobDragEvent (benchmark::State& state) { measureDrag (state, true); }
BENCHMARK (BM_KnobDragEvent)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

// The drag event alone (the pointer dispatch and the parameter's change with its host call).
void BM_KnobDragEventWithoutTick (benchmark::State& state) { measureDrag (state, false); }
BENCHMARK (BM_KnobDragEventWithoutTick)->DenseRange (0, 3)->Unit (benchmark::kMicrosecond);

// One note building at the settings the sensitivity drag alternates between: the part of the
// tick that grows with the analysis.
void BM_BuildNotesAfterAKnobMove (benchmark::State& state)
{
    auto& p = *benchProcessor;
    auto* sens = p.parameters.getParameter ("sens");
    bool up = false;
    size_t count = 0;
    for (auto _ : state)
    {
        up = ! up;
        sens->setValueNotifyingHost (up ? 0.6f : 0.3f);
        auto notes = p.buildNotes();
        count = notes.size();
        benchmark::DoNotOptimize (notes.data());
    }
    state.counters["notes"] = (double) count;
}
BENCHMARK (BM_BuildNotesAfterAKnobMove)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    // The settings folder of the processor goes to a scratch home.
    auto home = juce::File::getSpecialLocation (juce::File::tempDirectory).getChildFile ("melogra-knob-bench-home");
    home.createDirectory();
    setenv ("HOME", home.getFullPathName().toRawUTF8(), 1);

#if JUCE_LINUX
    if (std::getenv ("DISPLAY") == nullptr)
    {
        std::fprintf (stderr, "bench_knob opens a window: run it under a display (xvfb-run)\n");
        return 0;
    }
    XSetErrorHandler (ignoreXError);
#endif

    {
        const juce::ScopedJuceInitialiser_GUI juce;
        benchmark::Initialize (&argc, argv);
        if (benchmark::ReportUnrecognizedArguments (argc, argv))
            return 1;

        MelograProcessor p;
        if (! decode (p))
        {
            std::fprintf (stderr, "the 90 s sample could not be loaded and decoded\n");
            return 1;
        }
        std::unique_ptr<MelograEditor> editor (dynamic_cast<MelograEditor*> (p.createEditorIfNeeded()));
        editor->addToDesktop (0);
        editor->setVisible (true);
        editor->stopTimer(); // the benchmark gives the ticks itself
        benchProcessor = &p;
        benchEditor = editor.get();
        editor->getContent().tick (1.0 / 60.0);
        if (editor->getContent().notes.empty() || ! editor->getContent().revealDone)
        {
            std::fprintf (stderr, "the editor does not show the decoded notes\n");
            return 1;
        }

        benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();

        benchEditor = nullptr;
        benchProcessor = nullptr;
        p.editorBeingDeleted (editor.get());
        editor.reset();
    }
    home.deleteRecursively();
    return 0;
}
