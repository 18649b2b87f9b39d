// The audio thread's cost: processBlock with the sample and 32 sounding voices, per block of
// 512 samples at 48 kHz (a block lasts 10.7 ms). And the message-thread work around a state
// or an export: building and writing a MIDI file, saving and reading an edited state.
#include "BenchSupport.h"
#include "processor/EditsString.h"
#include "processor/MelograProcessor.h"
#include "transcription/MidiFileBuilder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace
{
std::vector<mg::Note> manyNotes (int count)
{
    std::vector<mg::Note> notes;
    for (int i = 0; i < count; ++i)
    {
        mg::Note n;
        n.pitch = 40 + i % 48;
        n.start = i * 0.017;
        n.end = n.start + 0.25;
        n.velocity = 0.5f + 0.5f * (float) (i % 7) / 7.0f;
        n.confidence = 1.0f;
        notes.push_back (n);
    }
    return notes;
}

MelograProcessor* benchProcessor = nullptr; // made and destroyed by main, inside JUCE's lifetime

MelograProcessor& processor() { return *benchProcessor; }

void BM_ProcessBlock (benchmark::State& state)
{
    auto& p = processor();
    p.prepareToPlay (48000.0, 512);
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, 44100 * 90);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sample->getNumSamples(); ++i)
            sample->setSample (ch, i, 0.1f * (float) std::sin (i * 0.01));
    auto notes = std::make_shared<const std::vector<mg::Note>> (manyNotes (5000));
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.audioBuffer = sample;
        p.audioSampleRate = 44100.0;
        p.audioNumSamples = sample->getNumSamples();
        p.publishedNotes = notes;
    }
    p.listenMode = (int) state.range (0);
    p.playing = true;
    p.playPosition = 10.0;
    for (auto& v : p.voices) // all 32 voices sounding
    {
        v.note = 60;
        v.velocity = 0.5f;
        v.level = 0.5f;
        v.endTime = 1.0e9;
    }

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (auto _ : state)
    {
        buffer.clear();
        p.processBlock (buffer, midi);
        benchmark::DoNotOptimize (buffer.getReadPointer (0));
        if (p.playPosition.load() > 80.0)
            p.playPosition = 10.0;
    }
    p.playing = false;
}
BENCHMARK (BM_ProcessBlock)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

void BM_CreateAndWriteMidiFile (benchmark::State& state)
{
    const auto notes = manyNotes ((int) state.range (0));
    for (auto _ : state)
    {
        juce::MemoryOutputStream out;
        mg::createMidiFile (notes, 120.0).writeTo (out, 1);
        benchmark::DoNotOptimize (out.getDataSize());
    }
}
BENCHMARK (BM_CreateAndWriteMidiFile)->Arg (500)->Arg (5000)->Unit (benchmark::kMillisecond);

void BM_EditsTextRoundTrip (benchmark::State& state)
{
    const auto notes = manyNotes ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (mg::editsFromString (mg::editsToString (notes)).size());
}
BENCHMARK (BM_EditsTextRoundTrip)->Arg (5000)->Unit (benchmark::kMillisecond);

void BM_EditsToString (benchmark::State& state)
{
    const auto notes = manyNotes ((int) state.range (0));
    for (auto _ : state)
        benchmark::DoNotOptimize (mg::editsToString (notes).length());
}
BENCHMARK (BM_EditsToString)->Arg (5000)->Unit (benchmark::kMillisecond);

int prepareAndRun()
{
    MelograProcessor p;
    benchProcessor = &p;
    mgbench::runBenchmarks();
    benchProcessor = nullptr;
    return 0;
}
} // namespace

int main (int argc, char** argv)
{
    return mgbench::runInScratchHome (argc, argv, prepareAndRun);
}
