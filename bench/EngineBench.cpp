// Speed of the network engine: one window on one thread, 90 seconds of audio through the
// worker pool, the heaviest convolution per loop variant, and the heap a worker needs.
// ONNX Runtime's figures for the same machine come from tools/bench_ort.mjs.

#include "engine/ConvInternal.h"
#include "engine/Inference.h"
#include "engine/Model.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <new>
#include <random>
#include <thread>

#ifndef MELOGRA_SOURCE_DIR
 #error "MELOGRA_SOURCE_DIR must give the repository root"
#endif

// Heap accounting for the peak-memory figure: every operator new in the process counts.
namespace
{
std::atomic<long long> heapNow { 0 }, heapPeak { 0 };

void* countedAlloc (std::size_t size)
{
    auto* p = static_cast<std::size_t*> (std::malloc (size + sizeof (std::max_align_t)));
    if (p == nullptr)
        throw std::bad_alloc();
    *p = size;
    const long long now = heapNow += (long long) size;
    long long peak = heapPeak.load();
    while (now > peak && ! heapPeak.compare_exchange_weak (peak, now))
    {
    }
    return reinterpret_cast<char*> (p) + sizeof (std::max_align_t);
}

void countedFree (void* q) noexcept
{
    if (q == nullptr)
        return;
    auto* p = reinterpret_cast<std::size_t*> (static_cast<char*> (q) - sizeof (std::max_align_t));
    heapNow -= (long long) *p;
    std::free (p);
}
} // namespace

void* operator new (std::size_t size) { return countedAlloc (size); }
void* operator new[] (std::size_t size) { return countedAlloc (size); }
void operator delete (void* p) noexcept { countedFree (p); }
void operator delete[] (void* p) noexcept { countedFree (p); }
void operator delete (void* p, std::size_t) noexcept { countedFree (p); }
void operator delete[] (void* p, std::size_t) noexcept { countedFree (p); }

namespace
{
bool loadModel()
{
    static const bool loaded = [] {
        std::ifstream in (std::string (MELOGRA_SOURCE_DIR) + "/resources/mgnn.bin", std::ios::binary);
        std::vector<char> bytes ((std::istreambuf_iterator<char> (in)), std::istreambuf_iterator<char>());
        return ! bytes.empty() && mgnn::loadModelOnce (bytes.data(), bytes.size());
    }();
    return loaded;
}

// Harmonic tones over a little noise: every stage of the network does real work.
std::vector<float> testSignal (size_t samples)
{
    std::vector<float> s (samples);
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.01f, 0.01f);
    for (size_t i = 0; i < samples; ++i)
    {
        const double t = (double) i / 22050.0;
        const double f = 220.0 * std::pow (2.0, (double) ((i / 11025) % 12) / 12.0);
        s[i] = (float) (0.3 * std::sin (2 * M_PI * f * t) + 0.1 * std::sin (4 * M_PI * f * t)) + noise (random);
    }
    return s;
}

const char* levelName (mgnn::kernels::Level level)
{
    switch (level)
    {
        case mgnn::kernels::Level::reference: return "reference";
        case mgnn::kernels::Level::sse2: return "sse2";
        case mgnn::kernels::Level::avx2: return "avx2";
        case mgnn::kernels::Level::avx512: return "avx512";
    }
    return "?";
}

void oneWindowOneThread (benchmark::State& state)
{
    if (! loadModel())
    {
        state.SkipWithError ("resources/mgnn.bin did not load");
        return;
    }
    const auto window = testSignal (mgnn::windowSamples);
    std::vector<float> note, onset, contour;
    for (auto _ : state)
    {
        mgnn::getModel().run (window.data(), note, onset, contour);
        benchmark::DoNotOptimize (note.data());
    }
    state.SetLabel (std::string ("convolution loops: ") + levelName (mgnn::kernels::bestLevel()));
}

void ninetySeconds (benchmark::State& state)
{
    if (! loadModel())
    {
        state.SkipWithError ("resources/mgnn.bin did not load");
        return;
    }
    const auto signal = testSignal ((size_t) (90 * 22050));
    mgnn::detail::InferenceOptions options;
    options.workerCount = (int) state.range (0); // 0: the worker rule of the machine
    for (auto _ : state)
    {
        mg::Result result;
        std::atomic<float> progress { 0.0f };
        mgnn::detail::runWindowedInference (signal, result, &progress, nullptr, options);
        benchmark::DoNotOptimize (result.noteFrames.data());
    }
    const unsigned hardware = std::thread::hardware_concurrency();
    const int windows = (int) ((signal.size() + mgnn::leadInSamples + mgnn::windowHop - 1) / mgnn::windowHop);
    state.counters["workers"] = options.workerCount > 0 ? options.workerCount : mgnn::inferenceWorkerCount (hardware, windows);
    state.counters["windows"] = windows;
}

// The heap one worker holds at most: its window buffer and contour vector, the peak of a
// model run (the table copy, the intermediate tensors) and its convolution scratch. Run
// on a thread of its own, so that thread's scratch starts empty.
void peakMemoryPerWorker (benchmark::State& state)
{
    if (! loadModel())
    {
        state.SkipWithError ("resources/mgnn.bin did not load");
        return;
    }
    const auto window = testSignal (mgnn::windowSamples);
    long long worst = 0;
    for (auto _ : state)
    {
        long long before = 0;
        std::thread worker ([&] {
            before = heapNow.load();
            heapPeak = before;
            std::vector<float> buffer (window.begin(), window.end());
            std::vector<float> note, onset, contour;
            mgnn::getModel().run (buffer.data(), note, onset, contour);
            mgnn::getModel().run (buffer.data(), note, onset, contour);
        });
        worker.join();
        worst = std::max (worst, heapPeak.load() - before);
    }
    state.counters["peak_MiB"] = (double) worst / (1024.0 * 1024.0);
}

// The contour head's convolution (8 to 8 channels, 3 x 39, unit stride), the largest in
// the model, and the onset head's first (8 to 32, 5 x 5, width stride 3), per loop variant.
void headConvolution (benchmark::State& state)
{
    const auto level = (mgnn::kernels::Level) state.range (0);
    const bool strided = state.range (1) != 0;
    if (! mgnn::kernels::levelSupported (level))
    {
        state.SkipWithError ("instruction set not supported here");
        return;
    }
    std::mt19937 random (3);
    std::uniform_real_distribution<float> value (-1.0f, 1.0f);
    auto make = [&] (const std::vector<int64_t>& shape) {
        auto t = mgnn::makeTensor (shape, mgnn::Float32);
        for (auto& v : t->floatData)
            v = value (random);
        return t;
    };
    auto x = make ({ 1, 8, 172, 264 });
    auto w = strided ? make ({ 32, 8, 5, 5 }) : make ({ 8, 8, 3, 39 });
    auto b = strided ? make ({ 32 }) : make ({ 8 });
    mgnn::Op op;
    op.type = mgnn::Conv;
    op.attrs[mgnn::Strides] = { 1, strided ? 3 : 1 };
    op.attrs[mgnn::Pads] = strided ? std::vector<int64_t> { 2, 2, 2, 2 } : std::vector<int64_t> { 1, 19, 1, 19 };
    op.hasAttr[mgnn::Strides] = op.hasAttr[mgnn::Pads] = true;
    for (auto _ : state)
        benchmark::DoNotOptimize (mgnn::detail::convWithLevel (op, x, w, b, level));
    state.SetLabel (std::string (strided ? "8->32 5x5 stride 3, " : "8->8 3x39, ") + levelName (level));
}
} // namespace

BENCHMARK (oneWindowOneThread)->Unit (benchmark::kMillisecond)->MinTime (2.0);
BENCHMARK (ninetySeconds)->Arg (0)->Arg (8)->Arg (1)->Unit (benchmark::kMillisecond)->UseRealTime()->MinTime (3.0);
BENCHMARK (peakMemoryPerWorker)->Iterations (3);
BENCHMARK (headConvolution)
    ->ArgsProduct ({ { (int) mgnn::kernels::Level::reference, (int) mgnn::kernels::Level::sse2, (int) mgnn::kernels::Level::avx2,
                       (int) mgnn::kernels::Level::avx512 },
                     { 0, 1 } })
    ->Unit (benchmark::kMillisecond);

BENCHMARK_MAIN();
