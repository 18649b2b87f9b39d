#pragma once

#include "engine/ForkJoin.h"
#include "transcription/Result.h"

#include <atomic>
#include <functional>
#include <vector>

namespace mgnn
{

constexpr int windowSamples = 43844; // the model's input length
constexpr int windowHop = 36164;     // from one window start to the next
constexpr int leadInSamples = 3840;  // zeros put in front of the signal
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
// every started thread has been joined (see forEachIndexOnWorkers).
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
    int workerCount = 0;       // 0: inferenceWorkerCount's rule
    int hardwareThreads = -1;  // -1: std::thread::hardware_concurrency
    ForkJoinHooks workerHooks; // thread starts and failures of the worker pool
    std::function<void (const float* window, int index, std::vector<float>& note,
                        std::vector<float>& onset, std::vector<float>& contour)>
        runWindow; // null: the process-wide model
};

bool runWindowedInference (const std::vector<float>& signal, mg::Result& result, std::atomic<float>* progress,
                           const std::atomic<bool>* stopRequested, const InferenceOptions& options);
} // namespace detail

} // namespace mgnn
