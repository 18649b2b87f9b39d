// Failures inside the analysis leave it as exceptions on the calling thread, also when they
// happen on one of its worker threads; they never end the process.
#include "transcription/Analysis.h"
#include "transcription/OnsetEnvelope.h"

#include "ModelForTests.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <new>

namespace
{
// Allocation failure on demand: the n-th allocation of exactly `failingSize` bytes throws.
std::atomic<size_t> failingSize { 0 };
std::atomic<int> allocationsUntilFailure { 0 };

struct FailAllocation
{
    FailAllocation (size_t size, int nth)
    {
        allocationsUntilFailure = nth;
        failingSize = size;
    }
    ~FailAllocation() { failingSize = 0; }
};

std::vector<float> tones (double seconds)
{
    std::vector<float> x ((size_t) (seconds * 22050.0));
    for (size_t i = 0; i < x.size(); ++i)
        x[i] = (float) (std::sin (0.07 * (double) i) * std::exp (-std::fmod ((double) i / 22050.0, 0.5) * 6.0));
    return x;
}
} // namespace

void* operator new (std::size_t size)
{
    if (size != 0 && size == failingSize.load (std::memory_order_relaxed) && allocationsUntilFailure.fetch_sub (1) == 1)
        throw std::bad_alloc();
    if (void* p = std::malloc (size == 0 ? 1 : size))
        return p;
    throw std::bad_alloc();
}

void operator delete (void* p) noexcept { std::free (p); }
void operator delete (void* p, std::size_t) noexcept { std::free (p); }

TEST (Failures, EnvelopeThreadFailureReachesTheCaller)
{
    const auto x = tones (40.0);
    const auto expected = mg::detail::computeOnsetEnvelope (x, 1);
    for (int nth : { 1, 2, 4 })
    {
        {
            // Every run allocates one 2048-float transform buffer: the nth of them fails.
            FailAllocation fail (2048 * sizeof (float), nth);
            EXPECT_THROW (mg::detail::computeOnsetEnvelope (x, 4), std::bad_alloc) << nth;
        }
        EXPECT_EQ (mg::detail::computeOnsetEnvelope (x, 4), expected); // and works again afterwards
    }
}

TEST (Failures, AnalysisPassesAllocationFailuresOn)
{
    juce::AudioBuffer<float> buffer (1, 22050 * 3);
    const auto x = tones (3.0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, x[(size_t) i]);

    // At 22050 Hz the mono mix of a 3 s sample is one allocation of 66150 floats.
    FailAllocation fail (66150 * sizeof (float), 1);
    std::atomic<float> progress { 0.0f };
    EXPECT_THROW (mg::analyse (buffer, 22050.0, "x.wav", 0.0, &progress), std::bad_alloc);
}

TEST (Failures, InferenceWorkerFailureReachesTheCaller)
{
    if (! mgtest::loadNetworkModel())
        GTEST_SKIP() << "the network model resources/mgnn.bin could not be loaded; network-path tests skipped";

    juce::AudioBuffer<float> buffer (1, 22050 * 12);
    const auto x = tones (12.0);
    for (int i = 0; i < buffer.getNumSamples(); ++i)
        buffer.setSample (0, i, x[(size_t) i]);

    for (int nth : { 1, 3 })
    {
        // Each worker allocates one window buffer of 43844 floats; the nth fails.
        FailAllocation fail (43844 * sizeof (float), nth);
        EXPECT_THROW (mg::analyse (buffer, 22050.0, "x.wav", 0.0, nullptr), std::bad_alloc) << nth;
    }
    EXPECT_TRUE (mg::analyse (buffer, 22050.0, "x.wav", 0.0, nullptr).valid);
}
