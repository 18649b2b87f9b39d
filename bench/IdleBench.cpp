// What an idle editor costs: the real editor in a real window (run it under a display, e.g.
// xvfb-run) showing a result of 600 notes after its reveal, nothing playing, no animation
// running but the chord strip's shimmer and the MIDI card's pulse. Its own 60 Hz timer runs
// for 10 s while the message loop is pumped as an application's would be; the figure is the
// process's CPU time (every thread, from getrusage) over the wall time, in percent of one
// core, at the scales 1.0 and 1.5.
#include "EditorBenchSupport.h"
#include "tests/support/MessagePump.h"

#include <benchmark/benchmark.h>

#include <cmath>

#include <sys/resource.h>

namespace
{
constexpr int noteCount = 600;
constexpr double sampleSeconds = mgbench::musicSeconds;
constexpr double sampleRate = 44100.0;
constexpr double measuredSeconds = 10.0;

// 600 notes spread over the sample on rising and falling pitches.
std::shared_ptr<const mg::Result> resultWithNotes()
{
    mg::Result r;
    r.notes = mgbench::notesOver90Seconds (noteCount);
    r.bpm = 120.0;
    r.valid = true;
    return std::make_shared<const mg::Result> (std::move (r));
}

// A 90 s sample with its waveform and the result, as a finished analysis leaves them; the
// new generation makes the editor reveal the notes.
void installSample (MelograProcessor& p)
{
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, (int) (sampleSeconds * sampleRate));
    sample->clear();
    auto peaks = std::make_shared<std::vector<float>> ((size_t) (sampleSeconds * 22050.0 / 256.0));
    for (size_t i = 0; i < peaks->size(); ++i)
        (*peaks)[i] = 0.5f + 0.4f * (float) std::sin ((double) i * 0.05);
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.audioBuffer = sample;
        p.audioSampleRate = sampleRate;
        p.audioNumSamples = sample->getNumSamples();
        p.waveform = peaks;
        p.result = resultWithNotes();
    }
    p.generation++;
}

// Delivers the messages (the editor's timer, its repaints, the window system's events) for
// the given time as an application's message loop does: waiting for the next one without
// spinning. The editor's 60 Hz timer wakes the wait at least every frame.
void pumpFor (double ms)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        juce::dispatchNextMessageOnSystemQueue (false);
}

double processCpuSeconds()
{
    rusage usage {};
    getrusage (RUSAGE_SELF, &usage);
    const auto seconds = [] (const timeval& t) { return (double) t.tv_sec + (double) t.tv_usec * 1e-6; };
    return seconds (usage.ru_utime) + seconds (usage.ru_stime);
}

// range(0): the editor's scale in percent.
void BM_IdleEditor (benchmark::State& state)
{
    const float scale = (float) state.range (0) / 100.0f;
    MelograProcessor processor;
    processor.uiState.setProperty ("scale", (double) scale, nullptr);
    std::unique_ptr<MelograEditor> editor (dynamic_cast<MelograEditor*> (processor.createEditorIfNeeded()));
    if (editor == nullptr)
    {
        state.SkipWithError ("the processor's editor is not a MelograEditor");
        return;
    }
    editor->setTopLeftPosition (0, 0);
    editor->addToDesktop (0);
    editor->setVisible (true);

    // The reveal runs on the editor's own timer to its end, the flash fades and the last
    // particles land; then nothing but the shimmer and the pulse moves.
    installSample (processor);
    auto& content = editor->getContent();
    const bool settled = mgtest::pumpUntil ([&] {
        return content.revealDone && content.flash <= 0.0f && content.particles.empty()
               && content.notes.size() == (size_t) noteCount;
    },
                                            15000);
    pumpFor (500.0);
    if (! settled)
    {
        state.SkipWithError ("the reveal did not end");
        processor.editorBeingDeleted (editor.get());
        return;
    }

    double cpu = 0.0, wall = 0.0;
    for (auto _ : state)
    {
        const double cpu0 = processCpuSeconds();
        const double wall0 = juce::Time::getMillisecondCounterHiRes();
        pumpFor (measuredSeconds * 1000.0);
        wall = (juce::Time::getMillisecondCounterHiRes() - wall0) / 1000.0;
        cpu = processCpuSeconds() - cpu0;
        state.SetIterationTime (wall);
    }
    state.counters["cpu_percent"] = 100.0 * cpu / wall;
    state.counters["notes"] = (double) content.notes.size();

    processor.editorBeingDeleted (editor.get());
    editor.reset();
}
BENCHMARK (BM_IdleEditor)->Arg (100)->Arg (150)->Iterations (1)->UseManualTime()->Unit (benchmark::kSecond);

} // namespace

int main (int argc, char** argv) { return mgbench::runWithDisplay (argc, argv, "bench_idle"); }
