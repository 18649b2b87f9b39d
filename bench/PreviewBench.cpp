// The audio thread's cost: processBlock with the sample and 32 sounding voices, per block of
// 512 samples at 48 kHz (a block lasts 10.7 ms), on its own and while the message thread
// replaces the sample and the notes. And the message-thread work around a state or an
// export: building and writing a MIDI file, saving and reading an edited state.
#include "BenchSupport.h"
#include "processor/EditsString.h"
#include "processor/MelograProcessor.h"
#include "tests/support/MessagePump.h"
#include "transcription/MidiFileBuilder.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <time.h>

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

// 90 s of stereo at `rate`, as a long sample loads: 32 MB at 44.1 kHz, 35 MB at 48 kHz.
std::shared_ptr<juce::AudioBuffer<float>> ninetySecondSample (double rate)
{
    auto sample = std::make_shared<juce::AudioBuffer<float>> (2, (int) rate * 90);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < sample->getNumSamples(); ++i)
            sample->setSample (ch, i, 0.1f * (float) std::sin (i * 0.01));
    return sample;
}

// The processor playing the sample (at `rate`) and 5,000 notes in `mode` at 48 kHz, all 32
// voices sounding.
void startPlaying (MelograProcessor& p, std::shared_ptr<juce::AudioBuffer<float>> sample, double rate, int mode)
{
    p.prepareToPlay (48000.0, 512);
    auto notes = std::make_shared<const std::vector<mg::Note>> (manyNotes (5000));
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.audioSampleRate = rate;
        p.audioNumSamples = sample->getNumSamples();
        std::swap (p.audioBuffer, sample);
        std::swap (p.publishedNotes, notes);
    }
    p.listenMode = mode;
    p.playing = true;
    p.playPosition = 10.0;
    for (auto& v : p.voices)
    {
        v.note = 60;
        v.velocity = 0.5f;
        v.level = 0.5f;
        v.endTime = 1.0e9;
    }
}

// One block of 512 samples, as a host's callback; the position stays inside the sample.
void playBlock (MelograProcessor& p, juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midi)
{
    buffer.clear();
    p.processBlock (buffer, midi);
    benchmark::DoNotOptimize (buffer.getReadPointer (0));
    if (p.playPosition.load() > 80.0)
        p.playPosition = 10.0;
}

void BM_ProcessBlock (benchmark::State& state)
{
    auto& p = processor();
    startPlaying (p, ninetySecondSample (44100.0), 44100.0, (int) state.range (0));

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    for (auto _ : state)
        playBlock (p, buffer, midi);
    p.playing = false;
}
BENCHMARK (BM_ProcessBlock)->Arg (0)->Arg (1)->Arg (2)->Unit (benchmark::kMicrosecond);

// The audio thread's own CPU time: a block that waits for a core does not count, while the
// kernel's work for a free on the audio thread does.
double threadCpuSeconds()
{
    timespec t {};
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &t);
    return (double) t.tv_sec + (double) t.tv_nsec * 1.0e-9;
}

// 10,000 blocks back to back on an audio thread of their own (sample and notes, mode 2), each
// timed, while the message thread (this one, which also delivers the processor's messages)
// replaces the 90 s sample (stereo, 48 kHz) and the 5,000-note list every 20 ms, as loads
// and edits do; with the argument 0 it only delivers messages, which gives the machine's own
// spread. The reported time is the mean block; "max_us" the slowest block, "p999_us" the
// 99.9th percentile, and the same of the audio thread's CPU time per block (max_cpu_us,
// p999_cpu_us).
void BM_ProcessBlockWhileReplaced (benchmark::State& state)
{
    constexpr int blocks = 10000;
    const bool replace = state.range (0) != 0;
    auto& p = processor();
    // 48 kHz: above glibc's largest mmap threshold (32 MB), so that every free of a replaced
    // sample gives its pages back to the system, as the first free of a long sample always does.
    const auto original = ninetySecondSample (48000.0);
    const auto notes = manyNotes (5000);
    startPlaying (p, std::make_shared<juce::AudioBuffer<float>> (*original), 48000.0, 2);

    for (auto _ : state)
    {
        std::vector<double> seconds ((size_t) blocks), cpuSeconds ((size_t) blocks);
        std::atomic<bool> done { false };
        std::thread audio ([&] {
            juce::AudioBuffer<float> buffer (2, 512);
            juce::MidiBuffer midi;
            for (size_t b = 0; b < (size_t) blocks; ++b)
            {
                const auto start = std::chrono::steady_clock::now();
                const double cpuStart = threadCpuSeconds();
                playBlock (p, buffer, midi);
                cpuSeconds[b] = threadCpuSeconds() - cpuStart;
                seconds[b] = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
            }
            done = true;
        });

        int replacements = 0;
        while (! done.load())
        {
            if (replace)
            {
                auto sample = std::make_shared<juce::AudioBuffer<float>> (*original);
                auto list = std::make_shared<const std::vector<mg::Note>> (notes);
                {
                    const juce::SpinLock::ScopedLockType lock (p.dataLock);
                    std::swap (p.audioBuffer, sample);
                    std::swap (p.publishedNotes, list);
                }
                sample.reset(); // the replaced ones: freed here unless the audio side still holds them
                list.reset();
                ++replacements;
            }

            mgtest::pumpMessages (20);
        }
        audio.join();

        double total = 0.0;
        for (const auto s : seconds)
            total += s;
        state.SetIterationTime (total / blocks);
        std::sort (seconds.begin(), seconds.end());
        std::sort (cpuSeconds.begin(), cpuSeconds.end());
        const auto p999 = (size_t) (blocks * 999 / 1000);
        state.counters["max_us"] = seconds.back() * 1.0e6;
        state.counters["p999_us"] = seconds[p999] * 1.0e6;
        state.counters["max_cpu_us"] = cpuSeconds.back() * 1.0e6;
        state.counters["p999_cpu_us"] = cpuSeconds[p999] * 1.0e6;
        state.counters["replacements"] = replacements;
    }
    p.playing = false;
}
BENCHMARK (BM_ProcessBlockWhileReplaced)->Arg (0)->Arg (1)->Iterations (1)->UseManualTime()->Unit (benchmark::kMicrosecond);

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
    const mgbench::InUse<MelograProcessor> inUse (benchProcessor, p);
    return mgbench::runBenchmarks();
}
} // namespace

int main (int argc, char** argv)
{
    return mgbench::runInScratchHome (argc, argv, prepareAndRun);
}
