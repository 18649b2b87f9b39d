// The built VST3 plug-in allocates and frees nothing of its own on the host's audio thread.
// This program replaces the global allocation functions (AllocationCounter.cpp) and exports
// them (it links with -rdynamic), so that the module, loaded with dlopen, allocates through them too; it counts
// the calls made on the audio thread while processBlock runs.
//
// JUCE 7.0.5's VST3 code copies a channel mapping on every block (one 8-byte allocation and
// its free, fixed in JUCE 8). That is JUCE's own and stays as it is: every count here is
// compared with the baseline of an instance whose processBlock does nothing of ours.
#include "AllocationCounter.h"
#include "HostConcurrency.h"
#include "PlayingPreview.h"

#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <dlfcn.h>

namespace
{
std::atomic<long> fromTheModule { 0 }; // allocations called from the plug-in module's code

// The sizes of the first counted allocations, for the failure messages.
std::array<std::atomic<std::size_t>, 16> sizes {};
std::atomic<long> observed { 0 };

bool calledFromTheModule (void* caller)
{
    Dl_info info {};
    return dladdr (caller, &info) != 0 && info.dli_fname != nullptr
           && juce::String (info.dli_fname).contains ("MELOGRA MIDI.so");
}

void observe (std::size_t size, void* caller)
{
    const auto n = observed++;
    if (n < (long) sizes.size())
        sizes[(size_t) n] = size;
    if (calledFromTheModule (caller))
        ++fromTheModule;
}

struct Counts
{
    long blocks = 0, allocations = 0, frees = 0;

    juce::String describe() const
    {
        juce::String s;
        s << allocations << " allocations and " << frees << " frees in " << blocks << " blocks; sizes:";
        for (size_t i = 0; i < sizes.size() && (long) i < allocations; ++i)
            s << " " << (int) sizes[i].load();
        return s;
    }
};

void resetCounts()
{
    mgtest::resetCountedAllocations();
    mgtest::observeCountedAllocations (observe);
    observed = 0;
    fromTheModule = 0;
    for (auto& s : sizes)
        s = 0;
}

// A host's audio thread that counts what each processBlock call allocates and frees, from
// its 16th call on: the first calls on a new thread make JUCE's one-off allocations.
struct CountingAudioThread
{
    static constexpr int warmUpBlocks = 16;

    explicit CountingAudioThread (juce::AudioPluginInstance& plugin, int blockSize = 512)
        : audio (plugin, blockSize, countFromTheWarmUpOn(), [] { mgtest::setCountingAllocations (false); })
    {
    }

    std::function<void()> countFromTheWarmUpOn()
    {
        return [this] { mgtest::setCountingAllocations (calls++ >= warmUpBlocks); };
    }

    Counts stop()
    {
        audio.stop();
        const auto counted = mgtest::countedAllocations();
        return { juce::jmax (0, calls.load() - warmUpBlocks), counted.allocations, counted.frees };
    }

    std::atomic<int> calls { 0 };
    mgtest::AudioThread audio;
};

// What the VST3 code (JUCE's, on both sides) allocates per block around a processBlock that
// does nothing: an instance with no sample and the preview stopped.
Counts baseline()
{
    mgtest::HostedPlugin blank;
    blank.get().prepareToPlay (44100.0, 512);
    resetCounts();
    CountingAudioThread thread (blank.get());
    mgtest::pumpUntil ([&] { return thread.audio.blocks.load() >= 200; }, 20000);
    return thread.stop();
}

// The allocations and frees that blocks of ours make beyond the baseline's: zero when the
// plug-in's processBlock allocates and frees nothing.
void expectNoneOfOurs (const Counts& counts, const Counts& base, const char* what)
{
    ASSERT_GT (base.blocks, 0);
    ASSERT_GT (counts.blocks, 0) << what;
    // Per block the baseline is a whole number of calls (JUCE 7.0.5: one and one).
    ASSERT_EQ (base.allocations % base.blocks, 0) << base.describe();
    ASSERT_EQ (base.frees % base.blocks, 0) << base.describe();
    EXPECT_EQ (counts.allocations, counts.blocks * (base.allocations / base.blocks)) << what << ": " << counts.describe();
    EXPECT_EQ (counts.frees, counts.blocks * (base.frees / base.blocks)) << what << ": " << counts.describe();
}

TEST (Vst3HostAllocation, TheCounterSeesTheModulesOwnAllocations)
{
    // A call into the module known to allocate there: the state is built as XML.
    mgtest::HostedPlugin hosted;
    juce::MemoryBlock state;
    resetCounts();
    mgtest::setCountingAllocations (true);
    hosted.get().getStateInformation (state);
    mgtest::setCountingAllocations (false);
    EXPECT_GT (fromTheModule.load(), 0) << "the module's allocations do not reach this program's operator new";
    EXPECT_GT (mgtest::countedAllocations().frees, 0);
}

TEST (Vst3HostAllocation, TheBaselineIsJucesChannelMappingCopy)
{
    const auto base = baseline();
    ASSERT_GT (base.blocks, 0);
    // At most the one 8-byte copy per block that JUCE 7.0.5 makes; none once JUCE no longer does.
    EXPECT_LE (base.allocations, base.blocks) << base.describe();
    EXPECT_EQ (base.allocations, base.frees) << base.describe();
    // ... made by the JUCE code inside the module (its VST3 wrapper), not by JUCE's hosting here.
    EXPECT_EQ (fromTheModule.load(), base.allocations) << base.describe();
    for (size_t i = 0; i < sizes.size() && (long) i < base.allocations; ++i)
        EXPECT_EQ (sizes[i].load(), 8u) << base.describe();
}

class Vst3HostAllocationPlaying : public mgtest::PreviewPlayingTest
{
protected:
    void SetUp() override
    {
        base = baseline();
        PreviewPlayingTest::SetUp();
    }

    Counts base;
};

TEST_F (Vst3HostAllocationPlaying, ThePreviewPlayingAllocatesNothing)
{
    resetCounts();
    CountingAudioThread thread (plugin());
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return thread.audio.audibleBlocks.load() >= 100; }, 20000));
    expectNoneOfOurs (thread.stop(), base, "playing");
}

TEST_F (Vst3HostAllocationPlaying, ParametersAutomatedWhileThePreviewPlays)
{
    resetCounts();
    CountingAudioThread thread (plugin());
    auto& params = plugin().getParameters();
    juce::Random random (7);
    for (int i = 0; i < 2000; ++i)
    {
        params[i % params.size()]->setValue (random.nextFloat());
        if (i % 50 == 0)
            mgtest::pumpMessages (1);
    }
    const int blocks = thread.audio.blocks.load();
    ASSERT_TRUE (mgtest::pumpUntil ([&] { return thread.audio.blocks.load() > blocks + 20; }, 10000));
    expectNoneOfOurs (thread.stop(), base, "automated");
}

// The message thread replaces the sample the audio thread is playing (a project on another
// sample restored, the preview started again in the open editor), again and again: the block
// under way when it does holds the last reference to the old sample and hands it back
// instead of freeing it.
TEST_F (Vst3HostAllocationPlaying, SampleReplacedWhileBlocksRunFreesNothingOnTheAudioThread)
{
    const auto projects = mgtest::twoDecodedProjects (mgtest::previewSettings());
    ASSERT_EQ (projects.size(), 2u);

    mgtest::HostedEditor editor (plugin(), mgtest::wholeEditorScale);
    ASSERT_TRUE (editor.waitUntilShown());

    plugin().releaseResources();
    plugin().prepareToPlay (44100.0, 4096); // long blocks: most replacements fall inside one
    resetCounts();
    CountingAudioThread thread (plugin(), 4096);
    for (int i = 0; i < 8; ++i)
    {
        projects[(size_t) i % projects.size()].restoreInto (plugin()); // the load stops the preview
        ASSERT_TRUE (mgtest::playAgain (screen, editor, thread.audio, 3)) << "the preview did not play again, round " << i;
    }
    const auto counts = thread.stop();
    // The baseline was counted with blocks of 512; JUCE's copy is one per block whatever its size.
    expectNoneOfOurs (counts, base, "samples replaced");
}
} // namespace
