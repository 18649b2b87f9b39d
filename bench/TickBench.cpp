// Speed of the editor's 60 Hz tick on a shown result of 600 notes in a real window (run it
// under a display, e.g. xvfb-run): a tick in which nothing changed (the common case, repaint
// request included), a tick of the reveal (sweep test of every note, particles in flight),
// and a tick after a settings change (rebuild and publish of the notes).
#include "EditorBenchSupport.h"

#include <cmath>

namespace
{
constexpr int noteCount = 600;
constexpr double sampleSeconds = 90.0;

using mgbench::benchEditor;
using mgbench::benchProcessor;

// A 90 s stereo tone, loaded through the processor, with a result of 600 notes installed.
bool prepareSample (MelograProcessor& p)
{
    const double rate = 44100.0;
    const auto file = mgbench::scratchFolder().getChildFile ("tone.wav");
    juce::AudioBuffer<float> buffer (2, (int) (sampleSeconds * rate));
    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto v = 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 220.0 * i / rate);
        buffer.setSample (0, i, v);
        buffer.setSample (1, i, v);
    }
    if (! mgbench::writeWav (buffer, rate, file) || p.loadAudioFile (file).isNotEmpty())
        return false;

    mg::Result r;
    for (int i = 0; i < noteCount; ++i)
    {
        mg::Note n;
        n.pitch = 36 + (i * 7) % 48;
        n.start = sampleSeconds * i / noteCount;
        n.end = n.start + 0.12;
        n.velocity = 0.8f;
        n.confidence = 0.9f;
        r.notes.push_back (n);
    }
    r.bpm = 120.0;
    r.valid = true;
    auto shared = std::make_shared<const mg::Result> (std::move (r));
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.result = std::move (shared);
    }
    p.restoredDecode = true; // shown at once
    p.generation++;
    return true;
}

mgui::Content& content() { return benchEditor->getContent(); }

void BM_TickNothingChanged (benchmark::State& state)
{
    auto& c = content();
    c.tick (1.0 / 60.0);
    for (auto _ : state)
        c.tick (1.0 / 60.0);
    state.counters["notes"] = (double) c.notes.size();
}
BENCHMARK (BM_TickNothingChanged)->Unit (benchmark::kMicrosecond);

void BM_TickRevealing (benchmark::State& state)
{
    auto& c = content();
    // Mid-sweep with the clock held still: every unswept note is tested each tick and the
    // particles already spawned keep flying (their ages are reset so none lands).
    c.revealNotes = c.notes;
    c.revealTimes.assign (c.revealNotes.size(), -1.0f);
    c.sweptFlags.assign (c.revealNotes.size(), false);
    c.revealDone = false;
    c.revealClock = 1.95;
    c.tick (0.0);
    for (auto _ : state)
    {
        for (auto& p : c.particles)
            p.age = 0.5f;
        c.tick (0.0);
    }
    state.counters["particles"] = (double) c.particles.size();
    c.revealDone = true;
    c.revealClock = 10.0;
    c.particles.clear();
}
BENCHMARK (BM_TickRevealing)->Unit (benchmark::kMicrosecond);

void BM_TickAfterASettingsChange (benchmark::State& state)
{
    auto& c = content();
    auto* sens = benchProcessor->parameters.getParameter ("sens");
    bool high = false;
    for (auto _ : state)
    {
        high = ! high;
        sens->setValueNotifyingHost (high ? 0.6f : 0.5f);
        c.tick (1.0 / 60.0);
    }
    state.counters["notes"] = (double) c.notes.size();
}
BENCHMARK (BM_TickAfterASettingsChange)->Unit (benchmark::kMicrosecond);
} // namespace

int main (int argc, char** argv)
{
    return mgbench::runOnEditor (argc, argv, "bench_tick", [] (MelograProcessor& p) { return prepareSample (p) ? juce::String() : "the benchmark's sample could not be prepared"; });
}
