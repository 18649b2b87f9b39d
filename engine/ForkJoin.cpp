// One fork/join for the engine's and the analysis's worker pools: threads started per call,
// indices from a shared counter, the first failure carried back to the caller.

#include "engine/ForkJoin.h"

#include <algorithm>
#include <exception>
#include <mutex>
#include <thread>
#include <vector>

namespace mgnn
{

namespace
{
// State of one call, shared by reference with every worker for the call's duration.
class ForkJoinCall
{
public:
    ForkJoinCall (int count, const std::function<void (int, int)>& t, const std::atomic<bool>* stop,
                  const ForkJoinHooks& h)
        : indexCount (count), task (t), stopRequested (stop), hooks (h)
    {
    }

    // The worker loop; never throws: a failure is recorded for the caller.
    void work (int worker) noexcept
    {
        try
        {
            while (! ended())
            {
                const int i = next++;
                if (i >= indexCount)
                    break;
                task (i, worker);
                ++finished;
            }
        }
        catch (...)
        {
            fail (std::current_exception());
        }
    }

    void fail (std::exception_ptr e) noexcept
    {
        {
            std::lock_guard<std::mutex> lock (failureLock);
            if (failure == nullptr)
                failure = std::move (e);
        }
        failed = true;
        if (hooks.afterFailure != nullptr)
            hooks.afterFailure();
    }

    bool ended() const
    {
        return failed.load() || (stopRequested != nullptr && stopRequested->load());
    }

    // Only after every worker has been joined.
    bool finish()
    {
        if (failure != nullptr)
            std::rethrow_exception (failure);
        return finished.load() == indexCount;
    }

private:
    const int indexCount;
    const std::function<void (int, int)>& task;
    const std::atomic<bool>* const stopRequested;
    const ForkJoinHooks& hooks;

    std::atomic<int> next { 0 };
    std::atomic<int> finished { 0 };
    std::atomic<bool> failed { false };
    std::mutex failureLock;
    std::exception_ptr failure; // the first one; later ones are dropped
};
} // namespace

bool forEachIndexOnWorkers (int indexCount, int workerCount, const std::function<void (int index, int worker)>& task,
                            const std::atomic<bool>* stopRequested, const ForkJoinHooks& hooks)
{
    ForkJoinCall call (std::max (0, indexCount), task, stopRequested, hooks);
    const int workers = std::clamp (workerCount, 1, std::max (1, indexCount));

    std::vector<std::thread> threads;
    try
    {
        threads.reserve ((size_t) workers - 1);
        for (int t = 1; t < workers; ++t)
        {
            if (hooks.beforeThreadStart != nullptr)
                hooks.beforeThreadStart (t);
            threads.emplace_back ([&call, t] { call.work (t); });
        }
    }
    catch (...)
    {
        // The threads that did start stop at their next index; the caller takes none.
        call.fail (std::current_exception());
    }

    call.work (0);
    for (auto& thread : threads)
        thread.join();

    return call.finish();
}

} // namespace mgnn
