#pragma once

#include "transcription/Result.h"

#include <atomic>
#include <exception>
#include <functional>
#include <mutex>
#include <vector>

namespace mgnn
{

constexpr int windowSamples = 43844;  // the model's input length
constexpr int windowHop = 36164;      // from one window start to the next
constexpr int leadInSamples = 3840;   // zeros put in front of the signal
constexpr int framesPerWindow = 172;
constexpr int keptFramesPerWindow = 142;
constexpr int firstKeptFrame = 15;
constexpr int framePitchBins = 88;
constexpr int maxInferenceWorkers = 8;
constexpr float inferenceProgressShare = 0.9f;

// Runs the model over the whole prepared signal (mono, 22050 Hz) and fills frameCount,
// noteFrames, onsetFrames and hasFrames of result. Progress, when not null, rises to 0.9.
// A stop request is checked between windows: the call then returns false with the frame
// fields empty. A failure in any worker (memory, thread start) is rethrown here once
// every started thread has been joined.
bool runWindowedInference (const std::vector<float>& signal,
                           mg::Result& result,
                           std::atomic<float>* progress,
                           const std::atomic<bool>* stopRequested = nullptr);

// Workers for a signal of windowCount windows on a machine reporting hardwareThreads:
// one hardware thread is left free, never more than 8, never more than the windows.
int inferenceWorkerCount (unsigned hardwareThreads, int windowCount);

namespace detail
{
    // Overrides for tests; the defaults give the behaviour of runWindowedInference.
    struct InferenceOptions
    {
        int workerCount = 0;          // 0: inferenceWorkerCount's rule
        int hardwareThreads = -1;     // -1: std::thread::hardware_concurrency
        std::function<void (int thread)> beforeThreadStart;
        std::function<void (const float* window, int index, std::vector<float>& note,
                            std::vector<float>& onset, std::vector<float>& contour)>
            runWindow;                // null: the process-wide model
    };
} // namespace detail

// State of one call, shared by reference with every worker for the call's duration.
struct WindowState
{
    std::vector<float> padded;                // lead-in zeros, then the signal
    std::vector<int> starts;                  // window starts in padded
    std::vector<std::vector<float>> noteSlots;
    std::vector<std::vector<float>> onsetSlots;
    std::atomic<int> nextWindow { 0 };
    std::atomic<int> finishedWindows { 0 };
    std::atomic<float>* progress = nullptr;
    const std::atomic<bool>* stopRequested = nullptr;

    // Set by a worker that failed or by a thread that could not start: the others take
    // no further window. The first failure is kept for the caller.
    std::atomic<bool> failed { false };
    std::mutex failureLock;
    std::exception_ptr failure;

    const detail::InferenceOptions* options = nullptr;
};

// The worker loop: takes windows from the shared counter until none is left (or a stop
// or a failure ends the call). Never throws: a failure is recorded in the state.
void inferenceWorker (WindowState& state);

namespace detail
{
    bool runWindowedInference (const std::vector<float>& signal, mg::Result& result, std::atomic<float>* progress,
                               const std::atomic<bool>* stopRequested, const InferenceOptions& options);
} // namespace detail

} // namespace mgnn
