// The paint cost of the editor's controls in a software image, as one frame draws them: the
// header with a 250-character sample name, the right-hand column (mode buttons, knobs, toggle,
// decode button, MIDI card) and the transport bar with its status line and meter, at the
// scales 1.0 and 1.5. Also the name's cut to fit before and after it is cached, and the
// column while a knob's look changes on every frame (a drag). Run it under a display
// (xvfb-run).
#include "EditorBenchSupport.h"
#include "ui/ControlTexts.h"

namespace
{
MelograProcessor* benchProcessor = nullptr; // made and destroyed by main, inside JUCE's lifetime
mgui::Content* benchContent = nullptr;

const juce::String longName = juce::String::repeatedString ("Melodia de prueba ", 14).substring (0, 246) + ".wav";

// A loaded sample of 8 s under a 250-character name, with a shown result of 40 notes.
void prepare (MelograProcessor& p)
{
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, 8 * 44100);
    sample->clear();
    mg::Result r;
    for (int i = 0; i < 40; ++i)
        r.notes.push_back ({ 48 + i % 24, i * 0.2, i * 0.2 + 0.15, 0.8f, 0.9f });
    r.valid = true;
    r.keyRoot = 9;
    auto result = std::make_shared<const mg::Result> (std::move (r));
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    p.audioBuffer = sample;
    p.audioNumSamples = sample->getNumSamples();
    p.audioFileName = longName;
    p.result = result;
}

void paintFrames (benchmark::State& state, const std::function<void (juce::Graphics&)>& painter)
{
    const float scale = (float) state.range (0) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1600.0f * scale), juce::roundToInt (1000.0f * scale), true);
    for (auto _ : state)
    {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        painter (g);
    }
}

void BM_HeaderPaint (benchmark::State& state)
{
    paintFrames (state, [] (juce::Graphics& g) { benchContent->paintHeader (g); });
}
BENCHMARK (BM_HeaderPaint)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);

void BM_HeaderNameCutUncached (benchmark::State& state)
{
    const auto font = benchContent->assets->mediumFont (18.0f, 0.0f);
    for (auto _ : state)
    {
        mgui::SampleNameFitter fitter;
        benchmark::DoNotOptimize (fitter.fit (longName, true, font, 255.0f));
    }
}
BENCHMARK (BM_HeaderNameCutUncached)->Unit (benchmark::kMicrosecond);

// What a paint spends on the name once it has been cut: the cache's check and the ellipsis.
void BM_HeaderNameCached (benchmark::State& state)
{
    const auto font = benchContent->assets->mediumFont (18.0f, 0.0f);
    mgui::SampleNameFitter fitter;
    fitter.fit (longName, true, font, 255.0f);
    for (auto _ : state)
        benchmark::DoNotOptimize (fitter.fit (longName, true, font, 255.0f));
    if (fitter.cutsMade() != 1)
        state.SkipWithError ("the name was cut again");
}
BENCHMARK (BM_HeaderNameCached)->Unit (benchmark::kMicrosecond);

void BM_ControlsPaint (benchmark::State& state)
{
    paintFrames (state, [] (juce::Graphics& g) { benchContent->paintControls (g); });
}
BENCHMARK (BM_ControlsPaint)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);

void BM_ControlsPaintWhileAKnobTurns (benchmark::State& state)
{
    auto* sens = benchProcessor->parameters.getParameter ("sens");
    int step = 0;
    paintFrames (state, [&] (juce::Graphics& g) {
        sens->setValueNotifyingHost ((float) (step++ % 100) / 100.0f);
        benchContent->paintControls (g);
    });
}
BENCHMARK (BM_ControlsPaintWhileAKnobTurns)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);

void BM_TransportPaint (benchmark::State& state)
{
    benchProcessor->outputPeak = 0.3f;
    paintFrames (state, [] (juce::Graphics& g) { benchContent->paintTransportBar (g); });
}
BENCHMARK (BM_TransportPaint)->Arg (100)->Arg (150)->Unit (benchmark::kMicrosecond);

// A content without a window on the prepared sample, for the benchmarks.
int prepareAndRun()
{
    MelograProcessor p;
    prepare (p);
    mgui::Content content (p);
    content.notes = p.buildNotes();
    const mgbench::InUse<MelograProcessor> processorInUse (benchProcessor, p);
    const mgbench::InUse<mgui::Content> contentInUse (benchContent, content);
    return mgbench::runBenchmarks();
}
} // namespace

int main (int argc, char** argv)
{
    return mgbench::runWithDisplay (argc, argv, "bench_controls", prepareAndRun);
}
