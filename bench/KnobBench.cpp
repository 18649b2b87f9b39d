// The cost of turning a knob by a drag on a 90-second sample decoded by the real model, in the
// real editor's window (run it under a display, e.g. xvfb-run). One drag event is the
// window's mouse event through the pointer dispatch to the parameter (the host hears of the
// change), then the editor's next tick, which sees the new settings, rebuilds the notes from
// the analysis, publishes them to the preview and asks for a repaint. Measured per knob, with
// every event moving the knob between two values that give different settings.
#include "EditorBenchSupport.h"
#include "ui/Layout.h"

namespace
{
using mgbench::benchEditor;
using mgbench::benchProcessor;
mgbench::WindowMouse mouse;

const char* const knobIds[4] = { "sens", "quant", "minnote", "human" };

// 90 s of music written as a WAV file for the processor to load.
juce::File ninetySecondWav()
{
    const auto file = mgbench::scratchFolder().getChildFile ("ninety.wav");
    const auto audio = mgbench::ninetySecondsOfMusic();
    if (audio.getNumSamples() == 0 || ! mgbench::writeWav (audio, mgbench::musicRate, file))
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

void sendMouse (juce::Point<float> design, bool buttonDown) { mouse.send (*benchEditor, design, buttonDown); }

// A press on knob k with the button held; the events then move between the press point and
// 60 units above it (0.3 of the knob's range, a new value of every knob).
juce::Point<float> pressKnob (int k)
{
    auto& p = *benchProcessor;
    p.parameters.getParameter (knobIds[k])->setValueNotifyingHost (0.3f);
    content().tick (1.0 / 60.0);
    const auto centre = mgui::knobCentre (k);
    mouse.pause();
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
    return mgbench::runOnEditor (
        argc, argv, "bench_knob",
        [] (MelograProcessor& p) { return decode (p) ? juce::String() : "the 90 s sample could not be loaded and decoded"; },
        [] (const mgui::Content& c) { return c.notes.empty() || ! c.revealDone ? "the editor does not show the decoded notes" : juce::String(); });
}
