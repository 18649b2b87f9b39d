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
    void recordFailure (WindowState& state, std::exception_ptr e)
    {
        {
            std::lock_guard<std::mutex> lock (state.failureLock);
            if (state.failure == nullptr)
                state.failure = std::move (e);
        }
        state.failed = true;
    }

    bool shouldStop (const WindowState& state)
    {
        return state.failed.load() || (state.stopRequested != nullptr && state.stopRequested->load());
    }
} // namespace

void inferenceWorker (WindowState& state)
{
    try
    {
        const int windowCount = (int) state.starts.size();
        std::vector<float> window ((size_t) windowSamples);
        std::vector<float> contour;
        const auto* options = state.options;
        const bool customRun = options != nullptr && options->runWindow != nullptr;

        while (! shouldStop (state))
        {
            const int i = state.nextWindow++;
            if (i >= windowCount)
                break;

            std::fill (window.begin(), window.end(), 0.0f);
            const size_t start = (size_t) state.starts[(size_t) i];
            const size_t count = std::min ((size_t) windowSamples, state.padded.size() - start);
            std::copy_n (state.padded.begin() + (std::ptrdiff_t) start, count, window.begin());

            if (customRun)
                options->runWindow (window.data(), i, state.noteSlots[(size_t) i], state.onsetSlots[(size_t) i], contour);
            else
                getModel().run (window.data(), state.noteSlots[(size_t) i], state.onsetSlots[(size_t) i], contour);

            if (state.progress != nullptr)
            {
                const int done = ++state.finishedWindows;
                state.progress->exchange ((float) done * inferenceProgressShare / (float) windowCount);
            }
            else
            {
                ++state.finishedWindows;
            }
        }
    }
    catch (...)
    {
        recordFailure (state, std::current_exception());
    }
}

namespace detail
{

bool runWindowedInference (const std::vector<float>& signal, mg::Result& result, std::atomic<float>* progress,
                           const std::atomic<bool>* stopRequested, const InferenceOptions& options)
{
    WindowState state;
    state.progress = progress;
    state.stopRequested = stopRequested;
    state.options = &options;

    state.padded.assign ((size_t) leadInSamples, 0.0f);
    state.padded.insert (state.padded.end(), signal.begin(), signal.end());

    for (size_t start = 0; start < state.padded.size(); start += (size_t) windowHop)
        state.starts.push_back ((int) start);
    const int windowCount = (int) state.starts.size();

    state.noteSlots.resize ((size_t) windowCount);
    state.onsetSlots.resize ((size_t) windowCount);

    const unsigned hardware = options.hardwareThreads >= 0 ? (unsigned) options.hardwareThreads
                                                           : std::thread::hardware_concurrency();
    const int workers = options.workerCount > 0 ? std::min (options.workerCount, windowCount)
                                                : inferenceWorkerCount (hardware, windowCount);

    std::vector<std::thread> threads;
    threads.reserve ((size_t) (workers - 1));
    for (int t = 1; t < workers; ++t)
    {
        try
        {
            if (options.beforeThreadStart != nullptr)
                options.beforeThreadStart (t);
            threads.emplace_back (inferenceWorker, std::ref (state));
        }
        catch (...)
        {
            recordFailure (state, std::current_exception());
            break;
        }
    }

    if (! state.failed)
        inferenceWorker (state);

    for (auto& thread : threads)
        thread.join();

    if (state.failure != nullptr)
        std::rethrow_exception (state.failure);

    const bool complete = state.finishedWindows.load() == windowCount;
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
        if (state.noteSlots[w].size() >= from + framePitchBins)
            std::copy_n (state.noteSlots[w].begin() + (std::ptrdiff_t) from, framePitchBins, result.noteFrames.begin() + (std::ptrdiff_t) to);
        if (state.onsetSlots[w].size() >= from + framePitchBins)
            std::copy_n (state.onsetSlots[w].begin() + (std::ptrdiff_t) from, framePitchBins, result.onsetFrames.begin() + (std::ptrdiff_t) to);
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
