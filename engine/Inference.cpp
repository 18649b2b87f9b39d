// Windowed inference: overlapping windows spread over a small pool of workers, and the
// middle frames of every window joined into the result's frame matrices.

#include "engine/Inference.h"
#include "engine/Model.h"

#include <algorithm>
#include <thread>

namespace mgnn
{

int inferenceWorkerCount (unsigned hardwareThreads, int windowCount)
{
    const int cap = hardwareThreads <= 2 ? 1 : (int) std::min<unsigned> (hardwareThreads - 1, maxInferenceWorkers);
    return std::max (1, std::min (windowCount, cap));
}

namespace
{
// Each worker's window buffer and contour output, reused for every window it takes.
struct WorkerScratch
{
    std::vector<float> window;
    std::vector<float> contour;
};

// State of one call, shared by reference with every worker for the call's duration.
struct WindowRun
{
    std::vector<float> padded;                 // lead-in zeros, then the signal
    std::vector<int> starts;                   // window starts in padded
    std::vector<std::vector<float>> noteSlots; // slot i written only by the worker of window i
    std::vector<std::vector<float>> onsetSlots;
    std::vector<WorkerScratch> scratch;
    std::atomic<int> finishedWindows { 0 };
    std::atomic<float>* progress = nullptr;
    const detail::InferenceOptions* options = nullptr;

    // Window i of the padded signal into the worker's buffer (zeros past the signal's
    // end), the model over it into window i's slots, then the progress.
    void runWindow (int i, int worker)
    {
        auto& own = scratch[(size_t) worker];
        if (own.window.empty())
            own.window.resize ((size_t) windowSamples);

        std::fill (own.window.begin(), own.window.end(), 0.0f);
        const size_t start = (size_t) starts[(size_t) i];
        const size_t count = std::min ((size_t) windowSamples, padded.size() - start);
        std::copy_n (padded.begin() + (std::ptrdiff_t) start, count, own.window.begin());

        if (options->runWindow != nullptr)
            options->runWindow (own.window.data(), i, noteSlots[(size_t) i], onsetSlots[(size_t) i], own.contour);
        else
            getModel().run (own.window.data(), noteSlots[(size_t) i], onsetSlots[(size_t) i], own.contour);

        const int done = ++finishedWindows;
        if (progress != nullptr)
            progress->exchange ((float) done * inferenceProgressShare / (float) starts.size());
    }
};
} // namespace

namespace detail
{

bool runWindowedInference (const std::vector<float>& signal, mg::Result& result, std::atomic<float>* progress,
                           const std::atomic<bool>* stopRequested, const InferenceOptions& options)
{
    WindowRun run;
    run.progress = progress;
    run.options = &options;

    run.padded.assign ((size_t) leadInSamples, 0.0f);
    run.padded.insert (run.padded.end(), signal.begin(), signal.end());

    for (size_t start = 0; start < run.padded.size(); start += (size_t) windowHop)
        run.starts.push_back ((int) start);
    const int windowCount = (int) run.starts.size();

    run.noteSlots.resize ((size_t) windowCount);
    run.onsetSlots.resize ((size_t) windowCount);

    const unsigned hardware = options.hardwareThreads >= 0 ? (unsigned) options.hardwareThreads
                                                           : std::thread::hardware_concurrency();
    const int workers = options.workerCount > 0 ? std::min (options.workerCount, windowCount)
                                                : inferenceWorkerCount (hardware, windowCount);
    run.scratch.resize ((size_t) workers);

    const bool complete = forEachIndexOnWorkers (
        windowCount, workers, [&run] (int i, int worker) { run.runWindow (i, worker); }, stopRequested,
        options.workerHooks);
    if (! complete)
    {
        result.frameCount = 0;
        result.noteFrames.clear();
        result.onsetFrames.clear();
        result.hasFrames = false;
        return false;
    }

    const double frames = (double) signal.size() / (double) windowHop * (double) keptFramesPerWindow;
    const int frameCount = (int) std::clamp (frames, 0.0, (double) windowCount * keptFramesPerWindow);

    result.frameCount = frameCount;
    result.noteFrames.assign ((size_t) frameCount * framePitchBins, 0.0f);
    result.onsetFrames.assign ((size_t) frameCount * framePitchBins, 0.0f);

    for (int t = 0; t < frameCount; ++t)
    {
        const auto w = (size_t) (t / keptFramesPerWindow);
        const auto from = (size_t) (firstKeptFrame + t % keptFramesPerWindow) * framePitchBins;
        const auto to = (size_t) t * framePitchBins;
        // A model with fewer rows than the kept ones leaves those frames at zero.
        if (run.noteSlots[w].size() >= from + framePitchBins)
            std::copy_n (run.noteSlots[w].begin() + (std::ptrdiff_t) from, framePitchBins, result.noteFrames.begin() + (std::ptrdiff_t) to);
        if (run.onsetSlots[w].size() >= from + framePitchBins)
            std::copy_n (run.onsetSlots[w].begin() + (std::ptrdiff_t) from, framePitchBins, result.onsetFrames.begin() + (std::ptrdiff_t) to);
    }
    result.hasFrames = frameCount > 0;
    return true;
}

} // namespace detail

bool runWindowedInference (const std::vector<float>& signal, mg::Result& result, std::atomic<float>* progress,
                           const std::atomic<bool>* stopRequested)
{
    return detail::runWindowedInference (signal, result, progress, stopRequested, detail::InferenceOptions {});
}

} // namespace mgnn
