#pragma once

// The message loop run by a test's (or a benchmark's) own thread: timers, async updates,
// menus and the window system's events are delivered here, as an application's loop does (for
// the host tests, the host's loop, which a hosted plug-in's editor runs on).
#include <juce_events/juce_events.h>

#include <functional>

namespace juce
{
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
}

namespace mgtest
{

// Delivers the messages that are waiting, for up to ms.
inline void pumpMessages (int ms = 20)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + ms;
    while (juce::Time::getMillisecondCounterHiRes() < end)
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1); // idle: nothing to deliver yet
}

// Every message already waiting, and those they post in turn.
inline void dispatchPendingMessages()
{
    for (int i = 0; i < 100000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}

// Delivers messages until condition holds; false after timeoutMs.
inline bool pumpUntil (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    const auto end = juce::Time::getMillisecondCounterHiRes() + timeoutMs;
    while (! condition())
    {
        if (juce::Time::getMillisecondCounterHiRes() > end)
            return false;
        if (! juce::dispatchNextMessageOnSystemQueue (true))
            juce::Thread::sleep (1);
    }
    return true;
}

} // namespace mgtest
