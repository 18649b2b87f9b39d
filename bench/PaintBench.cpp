// The cost of one full frame of the editor's surface painted into a software image, as the
// 60 Hz repaint draws it: a 90-second sample with 600 or 2,000 notes, at the scales 1.0 and
// 1.5, once the notes are shown and half way through the reveal (sweep, particles, growing
// notes). The background image is built before timing, as after the first frame. Run it
// under a display (xvfb-run).
#include "EditorBenchSupport.h"

#include <cmath>

namespace
{
constexpr double seconds = mgbench::musicSeconds;
constexpr double rate = mgbench::musicRate;

// A processor holding a 90 s sample with its waveform and a result with the notes.
std::unique_ptr<MelograProcessor> makeProcessor (int noteCount)
{
    auto p = std::make_unique<MelograProcessor>();
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, (int) (seconds * rate));
    sample->clear();
    auto peaks = std::make_shared<std::vector<float>> ((size_t) (seconds * 22050.0 / 256.0));
    for (size_t i = 0; i < peaks->size(); ++i)
        (*peaks)[i] = 0.5f + 0.4f * (float) std::sin ((double) i * 0.05);

    mg::Result r;
    r.notes = mgbench::notesOver90Seconds (noteCount);
    r.bpm = 120.0;
    r.valid = true;
    auto result = std::make_shared<const mg::Result> (std::move (r));
    {
        const juce::SpinLock::ScopedLockType lock (p->dataLock);
        p->audioBuffer = sample;
        p->audioSampleRate = rate;
        p->audioNumSamples = sample->getNumSamples();
        p->waveform = peaks;
        p->result = result;
    }
    p->setParameterValue ("quant", 0.0f);
    p->setParameterValue ("clean", 0.0f);
    return p;
}

// range(0): note count; range(1): scale in percent; revealing: half way through the reveal.
void paintFrames (benchmark::State& state, bool revealing)
{
    auto processor = makeProcessor ((int) state.range (0));
    mgui::Content content (*processor);

    // An analysis ends with a new result (the one held when the content opened is shown
    // without a reveal): the tick runs the reveal to its middle, or to its end and beyond
    // the flash.
    {
        auto fresh = std::make_shared<const mg::Result> (*processor->getResult());
        const juce::SpinLock::ScopedLockType lock (processor->dataLock);
        processor->result = std::move (fresh);
    }
    processor->generation++;
    const int ticks = revealing ? 120 : 300;
    for (int i = 0; i < ticks; ++i)
        content.tick (1.0 / 60.0);
    content.viewStart = 0.0;
    content.viewLength = seconds;

    const float scale = (float) state.range (1) / 100.0f;
    juce::Image image (juce::Image::ARGB, juce::roundToInt (1600.0f * scale), juce::roundToInt (1000.0f * scale), true);
    const auto frame = [&] {
        juce::Graphics g (image);
        g.addTransform (juce::AffineTransform::scale (scale));
        content.paintEntireComponent (g, true);
    };
    frame(); // the background image

    if (revealing ? content.revealDone || content.particles.empty() : ! content.revealDone)
    {
        state.SkipWithError ("the reveal is not where the benchmark wants it");
        return;
    }
    for (auto _ : state)
        frame();
    state.counters["particles"] = (double) content.particles.size();
}

void BM_PaintShown (benchmark::State& state) { paintFrames (state, false); }
BENCHMARK (BM_PaintShown)->Args ({ 600, 100 })->Args ({ 600, 150 })->Args ({ 2000, 100 })->Args ({ 2000, 150 })->Unit (benchmark::kMillisecond);

void BM_PaintRevealing (benchmark::State& state) { paintFrames (state, true); }
BENCHMARK (BM_PaintRevealing)->Args ({ 600, 100 })->Args ({ 600, 150 })->Args ({ 2000, 100 })->Args ({ 2000, 150 })->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    return mgbench::runWithDisplay (argc, argv, "bench_paint");
}
