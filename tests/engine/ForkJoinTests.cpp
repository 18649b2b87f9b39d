// The fork/join of the worker pools: which indices run where, stop requests, and failures
// carried back to the caller only once every started thread has been joined.

#include "engine/ForkJoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <numeric>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>
#include <vector>

namespace
{
// Polls condition until it holds or ten seconds pass; false on the deadline.
template <typename Condition>
bool waitFor (Condition condition)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    while (! condition())
    {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::yield();
    }
    return true;
}

// What each task call saw: the index, the worker and the thread it ran on.
struct Calls
{
    std::mutex lock;
    std::vector<int> indices;
    std::set<int> workers;
    std::set<std::thread::id> threads;

    std::function<void (int, int)> recorder()
    {
        return [this] (int index, int worker) {
            std::lock_guard<std::mutex> g (lock);
            indices.push_back (index);
            workers.insert (worker);
            threads.insert (std::this_thread::get_id());
        };
    }
};
} // namespace

TEST (ForkJoin, RunsEveryIndexOnceOnTheWorkersAsked)
{
    struct Case
    {
        int indices, workers;
        int expectedWorkers; // at most: a worker started late may find no index left
    };
    const Case cases[] = {
        { 100, 4, 4 },
        { 3, 8, 3 },
        { 1, 8, 1 },
        { 57, 1, 1 },
        { 57, 0, 1 },
        { 57, -3, 1 },
        { 0, 4, 1 },
        { 0, 0, 1 },
    };
    for (const auto& c : cases)
    {
        Calls calls;
        int started = 0;
        mgnn::ForkJoinHooks hooks;
        hooks.beforeThreadStart = [&started] (int) { ++started; };
        EXPECT_TRUE (mgnn::forEachIndexOnWorkers (c.indices, c.workers, calls.recorder(), nullptr, hooks));

        EXPECT_EQ (started, c.expectedWorkers - 1) << c.indices << " indices, " << c.workers << " workers";
        std::vector<int> sorted = calls.indices;
        std::sort (sorted.begin(), sorted.end());
        std::vector<int> every ((size_t) c.indices);
        std::iota (every.begin(), every.end(), 0);
        EXPECT_EQ (sorted, every) << c.indices << " indices, " << c.workers << " workers";
        EXPECT_LE ((int) calls.workers.size(), c.expectedWorkers);
        for (int w : calls.workers)
            EXPECT_TRUE (w >= 0 && w < c.expectedWorkers) << w;
        EXPECT_EQ (calls.threads.size(), calls.workers.size()); // one thread per worker index
    }
}

TEST (ForkJoin, OneWorkerRunsInOrderOnTheCallingThread)
{
    Calls calls;
    EXPECT_TRUE (mgnn::forEachIndexOnWorkers (5, 1, calls.recorder()));
    EXPECT_EQ (calls.indices, (std::vector<int> { 0, 1, 2, 3, 4 }));
    EXPECT_EQ (calls.workers, (std::set<int> { 0 }));
    EXPECT_EQ (calls.threads, (std::set<std::thread::id> { std::this_thread::get_id() }));
}

TEST (ForkJoin, IdleWorkersTakeTheIndicesABusyOneCannot)
{
    // Worker 0 holds its first index until every other index has run: the load balances
    // itself instead of waiting on a fixed share per worker. The others start only once
    // worker 0 holds its index, so that the started threads cannot take them all first.
    constexpr int count = 40;
    std::atomic<int> done { 0 };
    std::atomic<int> heldBy { -1 };
    std::atomic<bool> released { false };
    std::vector<int> ranOn ((size_t) count, -1);
    mgnn::forEachIndexOnWorkers (count, 4, [&] (int index, int worker) {
        ranOn[(size_t) index] = worker;
        int none = -1;
        if (worker == 0 && heldBy.compare_exchange_strong (none, index))
            released = waitFor ([&] { return done.load() == count - 1; });
        else
            waitFor ([&] { return heldBy.load() >= 0; });
        ++done;
    });
    EXPECT_TRUE (released.load());
    EXPECT_EQ (done.load(), count);
    EXPECT_EQ (std::count (ranOn.begin(), ranOn.end(), 0), 1);
}

TEST (ForkJoin, StopRequestEndsTheHandingOut)
{
    std::atomic<bool> stop { false };
    Calls calls;
    auto record = calls.recorder();
    EXPECT_FALSE (mgnn::forEachIndexOnWorkers (
        10, 1, [&] (int index, int worker) {
            record (index, worker);
            stop = index == 2;
        },
        &stop));
    EXPECT_EQ (calls.indices, (std::vector<int> { 0, 1, 2 }));

    // Requested before the call: nothing runs, also with several workers.
    Calls none;
    EXPECT_FALSE (mgnn::forEachIndexOnWorkers (10, 4, none.recorder(), &stop));
    EXPECT_TRUE (none.indices.empty());

    // A clear flag changes nothing.
    stop = false;
    Calls all;
    EXPECT_TRUE (mgnn::forEachIndexOnWorkers (10, 4, all.recorder(), &stop));
    EXPECT_EQ (all.indices.size(), 10u);
}

TEST (ForkJoin, TaskFailureIsRethrownOnTheCallerAfterEveryWorkerJoined)
{
    for (int workers : { 1, 2, 4, 8 })
    {
        // Index 3 throws. Every other index waits until the failure is recorded, so each
        // other worker holds at most one index when it is: after that none is taken.
        constexpr int count = 200;
        std::atomic<bool> recorded { false };
        std::atomic<int> ran { 0 };
        std::atomic<int> running { 0 };
        mgnn::ForkJoinHooks hooks;
        hooks.afterFailure = [&] { recorded = true; };
        try
        {
            mgnn::forEachIndexOnWorkers (
                count, workers, [&] (int index, int) {
                    ++running;
                    ++ran;
                    if (index == 3)
                    {
                        --running;
                        throw std::runtime_error ("window 3");
                    }
                    if (index > 3)
                        waitFor ([&] { return recorded.load(); });
                    --running;
                },
                nullptr, hooks);
            ADD_FAILURE() << "no exception, " << workers << " workers";
        }
        catch (const std::runtime_error& e)
        {
            EXPECT_STREQ (e.what(), "window 3");
        }
        // Returned (or thrown) only once no task was still running.
        EXPECT_EQ (running.load(), 0);
        EXPECT_TRUE (recorded.load());
        EXPECT_GE (ran.load(), 4);
        EXPECT_LE (ran.load(), 4 + workers - 1) << workers << " workers";
    }
}

TEST (ForkJoin, OnlyTheFirstFailureReachesTheCaller)
{
    // Every index throws its own number; the one rethrown is the first recorded, and a
    // single worker records index 0 first.
    try
    {
        mgnn::forEachIndexOnWorkers (5, 1, [] (int index, int) { throw index; });
        ADD_FAILURE() << "no exception";
    }
    catch (int index)
    {
        EXPECT_EQ (index, 0);
    }

    // Two workers both failing: one failure comes out, the call does not end the process.
    std::atomic<int> entered { 0 };
    EXPECT_THROW (mgnn::forEachIndexOnWorkers (2, 2, [&] (int, int) {
                      ++entered;
                      waitFor ([&] { return entered.load() == 2; });
                      throw std::logic_error ("both");
                  }),
                  std::logic_error);
    EXPECT_EQ (entered.load(), 2);
}

TEST (ForkJoin, ThreadStartFailureIsRethrownAfterTheStartedThreadsJoined)
{
    // Threads 1 and 2 start, thread 3 cannot. The started threads hold their first index
    // until the failure is recorded, then take no other.
    std::atomic<int> ran { 0 };
    std::atomic<int> running { 0 };
    std::atomic<bool> recorded { false };
    int started = 0;
    mgnn::ForkJoinHooks hooks;
    hooks.afterFailure = [&] { recorded = true; };
    hooks.beforeThreadStart = [&] (int thread) {
        if (thread == 3)
            throw std::system_error (std::make_error_code (std::errc::resource_unavailable_try_again));
        ++started;
    };
    try
    {
        mgnn::forEachIndexOnWorkers (
            1000, 8, [&] (int, int worker) {
                ++running;
                ++ran;
                EXPECT_LT (worker, 3); // threads 3 to 7 never started
                waitFor ([&] { return recorded.load(); });
                --running;
            },
            nullptr, hooks);
        ADD_FAILURE() << "no exception";
    }
    catch (const std::system_error& e)
    {
        EXPECT_EQ (e.code(), std::make_error_code (std::errc::resource_unavailable_try_again));
    }
    EXPECT_EQ (started, 2);
    EXPECT_EQ (running.load(), 0);
    EXPECT_LE (ran.load(), 2); // the caller took no index, the started threads one each
}
