#pragma once

#include <atomic>
#include <functional>

namespace mgnn
{

// Test seams of forEachIndexOnWorkers; empty hooks are not called.
struct ForkJoinHooks
{
    // Before thread t (1, 2, ...) is started; an exception here counts as that thread failing to start.
    std::function<void (int thread)> beforeThreadStart;
    // On the failing thread, once its failure is recorded: from then on no worker takes an index.
    std::function<void()> afterFailure;
};

// Runs task (index, worker) once for every index in [0, indexCount) on workerCount workers: the
// calling thread is worker 0, and workers 1 .. workerCount - 1 are threads started for this call
// (workerCount is clamped to 1 .. indexCount). Indices are handed out one at a time from a shared
// counter, so a worker that finishes early takes the next one and the load balances itself. A
// worker's own index lets the task keep per-worker scratch that no other thread touches.
//
// A stop request (checked before each index) or the first failure (an exception from a task, or a
// thread that cannot be started) ends the handing out. The call returns only after every started
// thread has been joined; it then rethrows the first failure on the calling thread, or returns
// whether every index ran (false only after a stop request).
bool forEachIndexOnWorkers (int indexCount,
                            int workerCount,
                            const std::function<void (int index, int worker)>& task,
                            const std::atomic<bool>* stopRequested = nullptr,
                            const ForkJoinHooks& hooks = {});

} // namespace mgnn
