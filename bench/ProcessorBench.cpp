// Speed of the processor's own work on a 90-second sample: building the notes from an
// analysed result (default settings and every mode, with the clean-up and chord sweeps on
// their own), and loading a 90-second stereo 44.1 kHz WAV and MP3 (with the waveform scan
// that runs under the lock on its own).
#include "BenchSupport.h"
#include "processor/MelograProcessor.h"
#include "processor/NoteShaping.h"
#include "processor/WaveformOverview.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdio>
#include <cstdlib>

namespace
{
constexpr double rate = mgbench::musicRate;

// 90 s of stereo 44.1 kHz music; the program ends if the fixtures cannot be read.
juce::AudioBuffer<float> ninetySeconds()
{
    auto audio = mgbench::ninetySecondsOfMusic();
    if (audio.getNumSamples() == 0)
        std::exit (1);
    return audio;
}

const juce::File& wavFile()
{
    static const juce::File file = [] {
        const auto f = mgbench::scratchFolder().getChildFile ("ninety.wav");
        mgbench::writeWav (ninetySeconds(), rate, f);
        return f;
    }();
    return file;
}

const juce::File& mp3File()
{
    static const juce::File file = [] {
        const auto f = mgbench::scratchFolder().getChildFile ("ninety.mp3");
        // Started with an argument list, not through a shell.
        juce::ChildProcess lame;
        const bool encoded = lame.start (juce::StringArray { "lame", "--quiet", "-b", "192", wavFile().getFullPathName(), f.getFullPathName() }, 0)
                             && lame.waitForProcessToFinish (300000) && lame.getExitCode() == 0;
        if (! encoded)
            f.deleteFile();
        return f;
    }();
    return file;
}

// One processor with the 90 s sample loaded and analysed once.
MelograProcessor& analysed()
{
    static MelograProcessor* p = [] {
        auto* processor = new MelograProcessor();
        if (processor->loadAudioFile (wavFile()).isNotEmpty())
            std::exit (1);
        const int before = processor->generation.load();
        processor->startAnalysis();
        while (processor->generation.load() == before || processor->analysing.load())
            juce::Thread::sleep (5);
        const auto r = processor->getResult();
        std::fprintf (stderr, "analysed 90 s: %zu notes, %d frames\n", r->notes.size(), r->frameCount);
        return processor;
    }();
    return *p;
}

void setMode (MelograProcessor& p, int mode)
{
    p.setParameterValue ("mode", (float) mode);
}

// Times buildNotes on the analysed sample at its current settings.
void measureBuildNotes (benchmark::State& state, MelograProcessor& p)
{
    size_t count = 0;
    for (auto _ : state)
    {
        auto notes = p.buildNotes();
        count = notes.size();
        benchmark::DoNotOptimize (notes.data());
    }
    state.counters["notes"] = (double) count;
}

void BM_BuildNotesDefault (benchmark::State& state)
{
    auto& p = analysed();
    setMode (p, 1);
    measureBuildNotes (state, p);
}
BENCHMARK (BM_BuildNotesDefault)->Unit (benchmark::kMillisecond);

void BM_BuildNotesMode (benchmark::State& state)
{
    auto& p = analysed();
    setMode (p, (int) state.range (0));
    measureBuildNotes (state, p);
    state.SetLabel (juce::StringArray { "Mono", "Poli", "Acordes", "Bajo" }[(int) state.range (0)].toStdString());
    setMode (p, 1);
}
BENCHMARK (BM_BuildNotesMode)->DenseRange (0, 3)->Unit (benchmark::kMillisecond);

// The two pairwise tests alone, on the candidates at the default sensitivity.
void BM_CleanUpAndChordSweeps (benchmark::State& state)
{
    auto& p = analysed();
    const auto result = p.getResult();
    const auto candidates = mg::candidateNotes (*result, p.getNoteSettings());
    for (auto _ : state)
    {
        auto cleaned = mg::cleanUpNotes (candidates, result->keyRoot, result->keyMinor);
        auto chords = mg::filterByMode (cleaned, 2);
        benchmark::DoNotOptimize (chords.data());
    }
    state.counters["candidates"] = (double) candidates.size();
}
BENCHMARK (BM_CleanUpAndChordSweeps)->Unit (benchmark::kMillisecond);

// Made-up lists of range(0) notes at 50 notes a second (a dense piano part): the sweeps
// grow with the number of notes times the notes within the 60 and 70 ms windows, not with
// every pair.
void BM_CleanUpAndChordSweepsDense (benchmark::State& state)
{
    juce::Random random (7);
    std::vector<mg::Note> notes ((size_t) state.range (0));
    for (auto& n : notes)
    {
        n.pitch = 36 + random.nextInt (48);
        n.start = random.nextDouble() * (double) state.range (0) / 50.0;
        n.end = n.start + 0.05 + random.nextDouble() * 0.5;
        n.velocity = random.nextFloat();
    }
    std::sort (notes.begin(), notes.end(), [] (const mg::Note& a, const mg::Note& b) { return a.start < b.start; });
    for (auto _ : state)
    {
        auto cleaned = mg::cleanUpNotes (notes, 0, false);
        auto chords = mg::filterByMode (notes, 2);
        benchmark::DoNotOptimize (cleaned.data());
        benchmark::DoNotOptimize (chords.data());
    }
    state.SetComplexityN (state.range (0));
}
BENCHMARK (BM_CleanUpAndChordSweepsDense)->RangeMultiplier (4)->Range (1024, 65536)->Complexity (benchmark::oNLogN)->Unit (benchmark::kMillisecond);

void BM_LoadWav90sStereo (benchmark::State& state)
{
    MelograProcessor p;
    const auto& file = wavFile();
    for (auto _ : state)
        if (p.loadAudioFile (file).isNotEmpty())
            state.SkipWithError ("load failed");
}
BENCHMARK (BM_LoadWav90sStereo)->Unit (benchmark::kMillisecond);

void BM_LoadMp390sStereo (benchmark::State& state)
{
    MelograProcessor p;
    const auto& file = mp3File();
    if (! file.existsAsFile())
    {
        state.SkipWithError ("lame is not installed");
        return;
    }
    for (auto _ : state)
        if (p.loadAudioFile (file).isNotEmpty())
            state.SkipWithError ("load failed");
}
BENCHMARK (BM_LoadMp390sStereo)->Unit (benchmark::kMillisecond);

// The part of a load that holds the lock: one pass of getMagnitude per block.
void BM_WaveformScan90sStereo (benchmark::State& state)
{
    const auto audio = ninetySeconds();
    std::vector<float> peaks (mg::waveformEntries (audio.getNumSamples(), rate));
    for (auto _ : state)
    {
        mg::computeWaveform (audio, rate, peaks);
        benchmark::DoNotOptimize (peaks.data());
    }
}
BENCHMARK (BM_WaveformScan90sStereo)->Unit (benchmark::kMillisecond);
} // namespace

int main (int argc, char** argv)
{
    return mgbench::runInScratchHome (argc, argv);
}
