// processBlock allocates nothing for blocks up to the size given to prepareToPlay. This
// program replaces the global allocation functions and counts the calls made on the test's
// own thread while a block is processed.
#include "PreviewTestRig.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

namespace
{
thread_local bool counting = false;
thread_local long allocations = 0;

void* allocate (std::size_t size)
{
    if (counting)
        ++allocations;
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    if (counting)
        ++allocations;
    const auto a = (std::size_t) alignment;
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}
} // namespace

void* operator new (std::size_t size) { return allocate (size); }
void* operator new[] (std::size_t size) { return allocate (size); }
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    try { return allocate (size); } catch (...) { return nullptr; }
}
void* operator new (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void* operator new[] (std::size_t size, std::align_val_t a) { return allocateAligned (size, a); }
void operator delete (void* p) noexcept { std::free (p); }
void operator delete[] (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t) noexcept { std::free (p); }
void operator delete (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { std::free (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { std::free (p); }

namespace
{
using mgtest::PreviewRig;

// Allocations made by processBlock itself, for one block of n samples.
long allocationsIn (PreviewRig& rig, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    allocations = 0;
    counting = true;
    rig.p.processBlock (buffer, midi);
    counting = false;
    return allocations;
}

TEST (PreviewAllocation, CounterSeesAllocations)
{
    // The counter itself works: a vector made while counting is seen.
    allocations = 0;
    counting = true;
    auto* v = new std::vector<float> (100);
    counting = false;
    delete v;
    EXPECT_GE (allocations, 2);
}

TEST (PreviewAllocation, NoAllocationInAnyPreviewPath)
{
    struct Case
    {
        const char* what;
        int mode;
        bool loop;
        int preparedBlock;
        int block;
        bool lockBusy;
    };
    const Case cases[] = {
        { "stopped", -1, true, 512, 512, false },
        { "sample", 0, true, 512, 512, false },
        { "synth", 1, true, 512, 512, false },
        { "both", 2, true, 512, 512, false },
        { "both, large prepared block", 2, true, 8192, 8192, false },
        { "both, block larger than prepared", 2, true, 256, 3000, false },
        { "without loop", 2, false, 512, 512, false },
        { "lock busy", 2, true, 512, 512, true },
    };
    for (const auto& c : cases)
    {
        PreviewRig rig (48000.0, c.preparedBlock);
        rig.setConstantSample (0.25f, 0.25f, 24000, 48000.0); // 0.5 s: wraps often
        std::vector<mg::Note> notes;
        for (int i = 0; i < 60; ++i) // more notes than voices: stealing happens too
            notes.push_back (PreviewRig::note (40 + i % 40, i * 0.008, i * 0.008 + 0.05, 0.7f));
        rig.setNotes (notes);
        rig.p.looping = c.loop;
        rig.p.playing = c.mode >= 0;
        rig.p.listenMode = c.mode >= 0 ? c.mode : 1;

        juce::AudioBuffer<float> buffer (2, c.block);
        long total = 0;
        for (int b = 0; b < 200; ++b) // several laps of the loop
        {
            buffer.clear();
            if (c.lockBusy)
                rig.p.dataLock.enter();
            total += allocationsIn (rig, buffer);
            if (c.lockBusy)
                rig.p.dataLock.exit();
            if (! c.loop && ! rig.p.playing)
                rig.p.playing = true;
        }
        EXPECT_EQ (total, 0) << c.what;
    }
}
} // namespace
