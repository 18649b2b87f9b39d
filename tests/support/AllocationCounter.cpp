// The program's global allocation functions: malloc and free underneath, counted on the
// threads that ask for it (AllocationCounter.h).
#include "AllocationCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
// Set per thread: switching counting on affects only the thread that does it, while the two totals
// and the observer below are shared by every thread.
thread_local bool counting = false;
std::atomic<long> allocations { 0 };
std::atomic<long> frees { 0 };
std::atomic<mgtest::AllocationObserver> observer { nullptr };

void count (std::size_t size, void* caller)
{
    if (! counting)
        return;
    ++allocations;
    // Loaded once into a local, so the pointer tested is the pointer called even if another thread
    // replaces the observer in between.
    if (auto* observe = observer.load())
    {
        // What the observer allocates comes back through operator new into this function; with the
        // flag still set it would call itself without end.
        counting = false;
        observe (size, caller);
        counting = true;
    }
}

void* allocate (std::size_t size)
{
    // malloc (0) may return null, which would look like a failure here, while operator new must
    // give a real pointer even for zero bytes.
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void* allocateAligned (std::size_t size, std::align_val_t alignment)
{
    const auto a = (std::size_t) alignment;
    // The size is rounded up to a multiple of the alignment, as aligned_alloc asks: 100 bytes at
    // alignment 64 give 163 / 64 * 64 = 128.
    if (void* p = std::aligned_alloc (a, (size + a - 1) / a * a))
        return p;
    throw std::bad_alloc();
}

void release (void* p) noexcept
{
    // Deleting null is legal and gives nothing back, so it is left out of the total.
    if (counting && p != nullptr)
        ++frees;
    std::free (p);
}
} // namespace

namespace mgtest
{
void setCountingAllocations (bool on) noexcept { counting = on; }
bool isCountingAllocations() noexcept { return counting; }

AllocationCounts countedAllocations() noexcept { return { allocations.load(), frees.load() }; }

void resetCountedAllocations() noexcept
{
    allocations = 0;
    frees = 0;
}

void observeCountedAllocations (AllocationObserver o) noexcept { observer = o; }
} // namespace mgtest

// The caller is taken here, in the allocation function itself: the code that asked for memory.
#define MELOGRA_CALLER __builtin_return_address (0)
void* operator new (std::size_t size)
{
    // Counted before the memory is asked for, so a request that ends in bad_alloc is in the total
    // too.
    count (size, MELOGRA_CALLER);
    return allocate (size);
}
void* operator new[] (std::size_t size)
{
    count (size, MELOGRA_CALLER);
    return allocate (size);
}
void* operator new (std::size_t size, const std::nothrow_t&) noexcept
{
    count (size, MELOGRA_CALLER);
    // Calls malloc itself because allocate() throws on failure, and this form has to return null.
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new[] (std::size_t size, const std::nothrow_t&) noexcept
{
    count (size, MELOGRA_CALLER);
    return std::malloc (size == 0 ? 1 : size);
}
void* operator new (std::size_t size, std::align_val_t a)
{
    count (size, MELOGRA_CALLER);
    return allocateAligned (size, a);
}
void* operator new[] (std::size_t size, std::align_val_t a)
{
    count (size, MELOGRA_CALLER);
    return allocateAligned (size, a);
}
#undef MELOGRA_CALLER
void operator delete (void* p) noexcept
{
    release (p);
}
void operator delete[] (void* p) noexcept { release (p); }
void operator delete (void* p, std::size_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t) noexcept { release (p); }
void operator delete (void* p, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::align_val_t) noexcept { release (p); }
void operator delete (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
void operator delete[] (void* p, std::size_t, std::align_val_t) noexcept { release (p); }
