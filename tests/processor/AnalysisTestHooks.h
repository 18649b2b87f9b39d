#pragma once

// Stand-ins for the analysis, put in place through mg::detail::analyseFunction, so that a
// test can hold a run at a known point, fail it, or tell which sample a result came from.
#include "processor/AnalysisHook.h"

#include <atomic>
#include <chrono>
#include <new>
#include <stdexcept>
#include <thread>

namespace mgtest
{

struct HookState
{
    std::atomic<int> entered { 0 };
    std::atomic<bool> release { false };
    std::atomic<bool> ignoreStop { false };
    std::atomic<bool> sawStop { false };
    std::atomic<int> failWith { 0 }; // 0 none, 1 bad_alloc, 2 runtime_error
    std::atomic<int> returned { 0 };
    std::atomic<bool> returnedValid { false };
};

inline HookState& hookState()
{
    static HookState state;
    return state;
}

// Waits for release (or, unless told otherwise, for a stop request), then returns a valid
// result whose one note spans the whole buffer: its end tells the sample apart.
inline mg::Result heldAnalysis (const juce::AudioBuffer<float>& buffer, double rate, const juce::String&, double,
                                std::atomic<float>* progress, const std::atomic<bool>* stop)
{
    auto& s = hookState();
    s.entered.fetch_add (1);
    if (progress != nullptr)
        progress->store (0.5f);

    while (! s.release.load())
    {
        if (stop != nullptr && stop->load())
        {
            s.sawStop.store (true);
            if (! s.ignoreStop.load())
                return {};
        }
        std::this_thread::sleep_for (std::chrono::milliseconds (1));
    }

    if (s.failWith.load() == 1)
        throw std::bad_alloc();
    if (s.failWith.load() == 2)
        throw std::runtime_error ("worker failed");

    mg::Result r;
    mg::Note n;
    n.pitch = 60;
    n.start = 0.0;
    n.end = buffer.getNumSamples() / rate;
    n.velocity = 0.8f;
    n.confidence = 0.9f;
    r.notes.push_back (n);
    r.bpm = 100.0;
    r.keyMinor = false;
    r.valid = true;
    if (progress != nullptr)
        progress->store (1.0f);
    return r;
}

// mg::analyse itself, noting how each call ended: one that saw a stop request returns an
// invalid result without finishing its steps.
inline mg::Result watchedAnalysis (const juce::AudioBuffer<float>& buffer, double rate, const juce::String& fileName,
                                   double hostBpm, std::atomic<float>* progress, const std::atomic<bool>* stop)
{
    auto r = mg::analyse (buffer, rate, fileName, hostBpm, progress, stop);
    auto& s = hookState();
    s.returnedValid.store (r.valid);
    s.returned.fetch_add (1);
    return r;
}

// Puts an analysis in place for the scope (with a fresh state), then mg::analyse back.
struct AnalysisScope
{
    explicit AnalysisScope (mg::detail::AnalyseFunction analysis)
    {
        auto& s = hookState();
        s.entered = 0;
        s.release = false;
        s.ignoreStop = false;
        s.sawStop = false;
        s.failWith = 0;
        s.returned = 0;
        s.returnedValid = false;
        mg::detail::analyseFunction.store (analysis);
    }
    ~AnalysisScope()
    {
        hookState().release = true;
        mg::detail::analyseFunction.store (&mg::analyse);
    }
    HookState& state = hookState();
};

struct HeldAnalysisScope : AnalysisScope
{
    HeldAnalysisScope() : AnalysisScope (&heldAnalysis) {}
};

} // namespace mgtest
