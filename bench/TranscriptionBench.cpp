// Speed of the analysis on 90 seconds of real audio (the rendered piano melody, repeated, on
// both channels of a 44.1 kHz stereo buffer):
// the whole analysis with the network, its stages one by one, the note decoder alone and the
// fallback detector alone.
#include "transcription/Analysis.h"
#include "transcription/AnalysisConstants.h"
#include "transcription/FallbackDetector.h"
#include "transcription/Key.h"
#include "transcription/NoteDecoder.h"
#include "transcription/OnsetEnvelope.h"
#include "transcription/Tempo.h"

#include "engine/Inference.h"
#include "engine/Model.h"

#include <benchmark/benchmark.h>
#include <juce_audio_formats/juce_audio_formats.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace
{
constexpr double benchSeconds = 90.0;
constexpr double benchRate = 44100.0;

// The static initialiser runs once, so the model file is read and handed to loadModelOnce at the
// first call only. A failure is remembered too: later calls return the same false without trying
// again, and each caller has to check it.
bool loadModel()
{
    static const bool loaded = [] {
        juce::MemoryBlock image;
        if (! juce::File (MELOGRA_SOURCE_DIR "/resources/mgnn.bin").loadFileAsData (image))
            return false;
        return mgnn::loadModelOnce (image.getData(), image.getSize());
    }();
    return loaded;
}

// 90 s of stereo 44.1 kHz audio: the melody fixture repeated on both channels.
const juce::AudioBuffer<float>& ninetySeconds()
{
    // Built at the first call and then shared, so benchmarks that fetch it before their loop keep
    // decoding and copying out of their timing.
    static const juce::AudioBuffer<float> buffer = [] {
        juce::AudioFormatManager formats;
        formats.registerBasicFormats();
        std::unique_ptr<juce::AudioFormatReader> reader (
            formats.createReaderFor (juce::File (MELOGRA_SOURCE_DIR "/tests/transcription/fixtures/melody.wav")));
        juce::AudioBuffer<float> out (2, (int) (benchSeconds * benchRate));
        out.clear();
        // Has to come before the reader is used below. The exit ends the whole program, so no
        // benchmark runs on the silence that out holds at this point.
        if (reader == nullptr)
        {
            std::fprintf (stderr, "tests/transcription/fixtures/melody.wav could not be read\n");
            std::exit (1);
        }
        juce::AudioBuffer<float> melody ((int) reader->numChannels, (int) reader->lengthInSamples);
        reader->read (&melody, 0, melody.getNumSamples(), 0, true, true);
        // Copies the melody end to end and cuts the last copy to the room left. The buffer holds
        // 90 * 44100 = 3,969,000 samples, so a melody of 1,000,000 would fit three times in full
        // and then give its first 969,000. The modulo lets a mono melody feed both channels from
        // its channel 0, while a stereo one keeps left and right.
        for (int ch = 0; ch < 2; ++ch)
            for (int at = 0; at < out.getNumSamples(); at += melody.getNumSamples())
                out.copyFrom (ch, at, melody, ch % melody.getNumChannels(), 0, std::min (melody.getNumSamples(), out.getNumSamples() - at));
        return out;
    }();
    return buffer;
}

const std::vector<float>& preparedSignal()
{
    static const auto signal = mg::prepareSignal (ninetySeconds(), benchRate);
    return signal;
}

// Runs the inference once and keeps its result, so the decoder benchmark gets the same input on
// every pass. Without the model the result stays as constructed, which is why the caller tests
// hasFrames.
const mg::Result& networkFrames()
{
    static const mg::Result frames = [] {
        mg::Result r;
        if (loadModel())
            mgnn::runWindowedInference (preparedSignal(), r, nullptr);
        return r;
    }();
    return frames;
}

// Uses the steady clock, which never goes backwards, so a change of the system time cannot distort
// a stage.
double millisecondsSince (std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double, std::milli> (std::chrono::steady_clock::now() - start).count();
}
} // namespace

static void BM_AnalyseWithModel (benchmark::State& state)
{
    if (! loadModel())
    {
        state.SkipWithError ("resources/mgnn.bin could not be loaded");
        return;
    }
    const auto& buffer = ninetySeconds();
    std::atomic<float> progress { 0.0f };
    for (auto _ : state)
    {
        auto r = mg::analyse (buffer, benchRate, "bench.wav", 0.0, &progress);
        benchmark::DoNotOptimize (r.notes.data());
    }
    // Computed from the core count and a fixed 1000, not observed during the run.
    state.counters["workers"] = mgnn::inferenceWorkerCount (std::thread::hardware_concurrency(), 1000);
}
// Wall-clock time, because the library otherwise goes by the main thread's CPU time, which leaves
// out work done on other threads.
BENCHMARK (BM_AnalyseWithModel)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);

// The same analysis stage by stage: milliseconds per stage and its share of the whole.
static void BM_AnalysisStages (benchmark::State& state)
{
    if (! loadModel())
    {
        state.SkipWithError ("resources/mgnn.bin could not be loaded");
        return;
    }
    const auto& buffer = ninetySeconds();
    // Sums over all iterations, divided by the iteration count only after the loop.
    double prep = 0, envelope = 0, inference = 0, decoding = 0, tempo = 0, key = 0;
    for (auto _ : state)
    {
        auto t = std::chrono::steady_clock::now();
        const auto x = mg::prepareSignal (buffer, benchRate);
        prep += millisecondsSince (t);

        t = std::chrono::steady_clock::now();
        const auto env = mg::computeOnsetEnvelope (x);
        envelope += millisecondsSince (t);

        mg::Result r;
        t = std::chrono::steady_clock::now();
        mgnn::runWindowedInference (x, r, nullptr);
        inference += millisecondsSince (t);

        t = std::chrono::steady_clock::now();
        // Needs the frames that the inference has just put into r, so the two stages cannot change
        // places.
        r.notes = mg::decodeNotes (r, 0.55f);
        decoding += millisecondsSince (t);

        t = std::chrono::steady_clock::now();
        r.bpm = mg::estimateBpm (env, mg::envelopeHop, 0.0);
        tempo += millisecondsSince (t);

        t = std::chrono::steady_clock::now();
        mg::detectKey (r);
        key += millisecondsSince (t);
        benchmark::DoNotOptimize (r.keyRoot);
    }
    const double n = (double) state.iterations();
    // The sum of the six stages rather than the loop's own time, so the shares add up to 100. If
    // inference took 600 of 800 ms over two iterations, it reports 300 ms and 75 %.
    const double total = prep + envelope + inference + decoding + tempo + key;
    const std::pair<const char*, double> stages[] = { { "preparation", prep }, { "envelope", envelope }, { "inference", inference }, { "decoding", decoding }, { "tempo", tempo }, { "key", key } };
    for (const auto& [name, ms] : stages)
    {
        state.counters[std::string (name) + "_ms"] = ms / n;
        state.counters[std::string (name) + "_%"] = 100.0 * ms / total;
    }
}
BENCHMARK (BM_AnalysisStages)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);

static void BM_DecodeNotes90s (benchmark::State& state)
{
    const auto& frames = networkFrames();
    if (! frames.hasFrames)
    {
        state.SkipWithError ("no network frames (model not loaded)");
        return;
    }
    size_t notes = 0;
    for (auto _ : state)
    {
        auto decoded = mg::decodeNotes (frames, 0.55f);
        notes = decoded.size();
        benchmark::DoNotOptimize (decoded.data());
    }
    state.counters["frames"] = frames.frameCount;
    state.counters["notes"] = (double) notes;
}
BENCHMARK (BM_DecodeNotes90s)->Unit (benchmark::kMillisecond);

static void BM_Fallback90s (benchmark::State& state)
{
    const auto& x = preparedSignal();
    // Computed before the loop, so only the detector itself is timed.
    const auto env = mg::computeOnsetEnvelope (x);
    size_t count = 0;
    for (auto _ : state)
    {
        // A fresh list for each pass, so the count below is that of a single detection.
        std::vector<mg::Note> notes;
        mg::detectFallbackNotes (x, env, notes, nullptr, nullptr);
        count = notes.size();
        benchmark::DoNotOptimize (notes.data());
    }
    state.counters["notes"] = (double) count;
}
BENCHMARK (BM_Fallback90s)->Unit (benchmark::kMillisecond)->MinTime (3.0);

BENCHMARK_MAIN();
