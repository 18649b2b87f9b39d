#pragma once

#include <juce_events/juce_events.h>

#include <array>
#include <memory>

namespace mg
{

// The shared snapshots (sample buffers, note lists) that the audio thread has stopped using,
// handed to the message thread so that their last reference, tens of megabytes for a long
// sample, is dropped there and not on the audio thread. A fixed ring of slots made with the
// object, with one writer, the audio thread, and one reader, the message thread's timer (or
// the destructor, once the audio side has stopped): handing back never allocates, frees or
// waits.
class RetiredSnapshots : private juce::Timer
{
public:
    static constexpr int capacity = 64;

    RetiredSnapshots() { startTimer (releaseIntervalMs); }

    ~RetiredSnapshots() override
    {
        // Stopped before juce::Timer's destructor, which asserts when a running timer is
        // destroyed away from the message thread (a processor made on a worker thread).
        stopTimer();
        releaseAll();
    }

    // Audio thread: whether `count` more snapshots can be handed back now.
    bool hasRoomFor (int count) const noexcept { return fifo.getFreeSpace() >= count; }

    // Audio thread: moves the snapshot into a free slot and leaves it empty; true also for an
    // empty one. Without room it leaves the snapshot as it is and returns false.
    template <typename T>
    bool retire (std::shared_ptr<T>& snapshot) noexcept
    {
        if (snapshot == nullptr)
            return true;
        const auto slot = fifo.write (1);
        if (slot.blockSize1 + slot.blockSize2 == 0)
            return false;
        // The slot is empty (the reader cleared it), so the assignment releases nothing.
        slots[(size_t) (slot.blockSize1 > 0 ? slot.startIndex1 : slot.startIndex2)] = std::move (snapshot);
        return true;
    }

    // Message thread: drops every snapshot handed back so far.
    void releaseAll() noexcept
    {
        const auto ready = fifo.read (fifo.getNumReady());
        ready.forEach ([this] (int index) { slots[(size_t) index].reset(); });
    }

    // Message thread: how many snapshots wait to be dropped.
    int size() const noexcept { return fifo.getNumReady(); }

private:
    // How long a handed-back snapshot may wait for the message thread.
    static constexpr int releaseIntervalMs = 100;

    void timerCallback() override { releaseAll(); }

    // An AbstractFifo of n places holds n - 1 items.
    juce::AbstractFifo fifo { capacity + 1 };
    std::array<std::shared_ptr<const void>, (size_t) capacity + 1> slots;

    JUCE_DECLARE_NON_COPYABLE (RetiredSnapshots)
};

} // namespace mg
