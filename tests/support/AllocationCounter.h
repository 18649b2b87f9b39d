#pragma once

// Counts the allocations and frees a thread makes while it asks for counting. The counting
// global allocation functions are defined in AllocationCounter.cpp, which a test program that
// uses these compiles in once (tests/processor and tests/host add it to their allocation
// programs): replacements of operator new and delete belong in one translation unit per program.
#include <cstddef>

namespace mgtest
{
struct AllocationCounts
{
    long allocations = 0;
    long frees = 0;

    AllocationCounts& operator+= (const AllocationCounts& other)
    {
        allocations += other.allocations;
        frees += other.frees;
        return *this;
    }
};

// Whether this thread's allocations and frees are counted (off on every thread at first).
void setCountingAllocations (bool on) noexcept;
bool isCountingAllocations() noexcept;

// What the counting threads have allocated and freed since the last reset.
AllocationCounts countedAllocations() noexcept;
void resetCountedAllocations() noexcept;

// Told of every counted allocation: its size and the code that called operator new. Counting
// is off while it runs, so that it may allocate. Null (the default) for none.
using AllocationObserver = void (*) (std::size_t size, void* caller);
void observeCountedAllocations (AllocationObserver observer) noexcept;
} // namespace mgtest
