// Speed of the chord strip with 600 notes on a 90 s sample at 120 BPM: naming the chip
// windows across a 12 s view (one chip per bar) and across the whole sample (one per four
// bars), and the strip painted into a software image when the names come from the cache
// (every frame while nothing changes) and when an edit makes them be named again.
#include "BenchSupport.h"
#include "processor/MelograProcessor.h"
#include "ui/ChordNaming.h"
#include "ui/Content.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr int noteCount = 600;
constexpr double sampleSeconds = 90.0;

std::vector<mg::Note> benchNotes()
{
    std::vector<mg::Note> notes;
    for (int i = 0; i < noteCount; ++i)
    {
        mg::Note n;
        n.pitch = 36 + (i * 7) % 48;
        n.start = sampleSeconds * i / noteCount;
        n.end = n.start + 0.6;
        n.velocity = 0.5f + 0.5f * (float) (i % 5) / 4.0f;
        n.confidence = 0.9f;
        notes.push_back (n);
    }
    return notes;
}

void BM_NameChipWindows (benchmark::State& state)
{
    const auto notes = benchNotes();
    const double viewLength = (double) state.range (0);
    size_t chips = 0;
    for (auto _ : state)
    {
        auto windows = mgui::chordChips (notes, 0.0, viewLength, 120.0);
        chips = windows.size();
        benchmark::DoNotOptimize (windows.data());
    }
    state.counters["windows"] = (double) chips;
}
BENCHMARK (BM_NameChipWindows)->Arg (12)->Arg (90)->Unit (benchmark::kMicrosecond);

MelograProcessor* benchProcessor = nullptr; // made and destroyed by main, inside JUCE's lifetime

struct StripFixture
{
    StripFixture()
        : content (*benchProcessor),
          image (juce::Image::ARGB, 1600, 1000, true)
    {
        content.notes = benchNotes();
        content.revealDone = true;
        content.revealClock = 10.0;
        content.viewStart = 0.0;
        content.viewLength = 12.0;
    }

    void paint()
    {
        juce::Graphics g (image);
        content.paintChordStrip (g);
    }

    mgui::Content content;
    juce::Image image;
};

void BM_PaintChordStripNamesCached (benchmark::State& state)
{
    StripFixture f;
    f.content.viewLength = (double) state.range (0);
    f.paint();
    for (auto _ : state)
        f.paint();
}
BENCHMARK (BM_PaintChordStripNamesCached)->Arg (12)->Arg (90)->Unit (benchmark::kMicrosecond);

void BM_PaintChordStripAfterAnEdit (benchmark::State& state)
{
    StripFixture f;
    f.content.viewLength = (double) state.range (0);
    bool loud = false;
    for (auto _ : state)
    {
        loud = ! loud;
        f.content.notes[300].velocity = loud ? 1.0f : 0.5f;
        f.paint();
    }
}
BENCHMARK (BM_PaintChordStripAfterAnEdit)->Arg (12)->Arg (90)->Unit (benchmark::kMicrosecond);

// A sample's length and a result are all the strip asks of the processor.
int prepareAndRun()
{
    MelograProcessor p;
    mg::Result r;
    r.notes = benchNotes();
    r.bpm = 120.0;
    r.valid = true;
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.result = std::make_shared<const mg::Result> (std::move (r));
        p.audioNumSamples = (int) (sampleSeconds * 44100.0);
    }
    const mgbench::InUse<MelograProcessor> inUse (benchProcessor, p);
    return mgbench::runBenchmarks();
}
} // namespace

int main (int argc, char** argv)
{
    return mgbench::runInScratchHome (argc, argv, prepareAndRun);
}
