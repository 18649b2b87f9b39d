#pragma once

// The plug-in analyses a restored decoded project on a thread of its own, named "MELOGRA",
// which ends with the run. A host sees nothing else of it (the saved state names the
// restored values while the run is under way, by design), so these tests watch that thread
// among the process's threads, as a debugger would.
#include <juce_core/juce_core.h>

#include <functional>
#include <set>
#include <unistd.h>

namespace mgtest
{
inline std::set<int> threadsOfThisProcess()
{
    std::set<int> ids;
    for (const auto& task : juce::File ("/proc/self/task").findChildFiles (juce::File::findDirectories, false))
        ids.insert (task.getFileName().getIntValue());
    return ids;
}

inline juce::String threadName (int id) // empty once the thread is gone
{
    return juce::File ("/proc/self/task/" + juce::String (id) + "/comm").loadFileAsString().trim();
}

// Runs start (a call that may start the analysis thread) and waits, until the deadline, for
// the threads it started that are the analysis to end. A new thread carries its creator's
// name until it names itself, so such a thread counts as the analysis too until it is named.
inline bool runAndWaitForTheAnalysis (const std::function<void()>& start, int timeoutMs)
{
    const auto creator = threadName ((int) gettid());
    const auto before = threadsOfThisProcess();
    start();
    std::set<int> started;
    for (const auto id : threadsOfThisProcess())
        if (before.count (id) == 0)
            started.insert (id);

    const auto isAnalysis = [&] (int id) {
        const auto name = threadName (id);
        return name == "MELOGRA" || (name.isNotEmpty() && name == creator);
    };
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    for (;;)
    {
        bool running = false;
        for (const auto id : started)
            running = running || isAnalysis (id);
        if (! running)
            return true;
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        juce::Thread::yield();
    }
}

} // namespace mgtest
