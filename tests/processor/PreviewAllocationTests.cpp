// processBlock neither allocates nor frees memory for blocks up to the size given to
// prepareToPlay, also when the message thread replaces the sample and the notes while a block
// runs. This program replaces the global allocation functions (AllocationCounter.cpp) and
// counts the calls made on the test's own thread while a block is processed.
#include "AllocationCounter.h"
#include "MessagePump.h"
#include "PreviewTestRig.h"

#include "processor/PreviewHook.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace
{
using mgtest::PreviewRig;

using Counts = mgtest::AllocationCounts;

// Allocations and frees made by processBlock itself, for one block.
Counts countsIn (PreviewRig& rig, juce::AudioBuffer<float>& buffer)
{
    juce::MidiBuffer midi;
    mgtest::resetCountedAllocations();
    mgtest::setCountingAllocations (true);
    rig.p.processBlock (buffer, midi);
    mgtest::setCountingAllocations (false);
    return mgtest::countedAllocations();
}

std::vector<mg::Note> sixtyNotes()
{
    std::vector<mg::Note> notes;
    for (int i = 0; i < 60; ++i) // more notes than voices: stealing happens too
        notes.push_back (PreviewRig::note (40 + i % 40, i * 0.008, i * 0.008 + 0.05, 0.7f));
    return notes;
}

TEST (PreviewAllocation, CounterSeesAllocationsAndFrees)
{
    // The counters themselves work: a vector made and destroyed while counting is seen.
    mgtest::resetCountedAllocations();
    mgtest::setCountingAllocations (true);
    std::vector<float>* volatile v = new std::vector<float> (100); // kept: no allocation elided
    delete v;
    mgtest::setCountingAllocations (false);
    const auto counts = mgtest::countedAllocations();
    EXPECT_GE (counts.allocations, 2);
    EXPECT_GE (counts.frees, 2);
}

TEST (PreviewAllocation, NoAllocationOrFreeInAnyPreviewPath)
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
        rig.setNotes (sixtyNotes());
        rig.p.looping = c.loop;
        rig.p.playing = c.mode >= 0;
        rig.p.listenMode = c.mode >= 0 ? c.mode : 1;

        juce::AudioBuffer<float> buffer (2, c.block);
        Counts total;
        for (int b = 0; b < 200; ++b) // several laps of the loop
        {
            buffer.clear();
            if (c.lockBusy)
                rig.p.dataLock.enter();
            total += countsIn (rig, buffer);
            if (c.lockBusy)
                rig.p.dataLock.exit();
            if (! c.loop && ! rig.p.playing)
                rig.p.playing = true;
        }
        EXPECT_EQ (total.allocations, 0) << c.what;
        EXPECT_EQ (total.frees, 0) << c.what;
    }
}

//==============================================================================
// The message thread's replacement of the sample and the notes, done by the preview's hook
// in the middle of a block: after processBlock took its snapshots, before it let go of them.
// The replaced objects then have no owner left but the audio side.
struct Replacement
{
    bool sample = false;
    bool notes = false;
    bool notesToNothing = false; // as a load clears the published notes
    std::weak_ptr<juce::AudioBuffer<float>> oldSample;
    std::weak_ptr<const std::vector<mg::Note>> oldNotes;
};

Replacement replacement;

void replaceDuringBlock (MelograProcessor& p)
{
    const bool wasCounting = mgtest::isCountingAllocations();
    mgtest::setCountingAllocations (false); // the replacement is the message thread's work, not the block's
    std::shared_ptr<juce::AudioBuffer<float>> sample;
    std::shared_ptr<const std::vector<mg::Note>> notes;
    if (replacement.sample)
    {
        sample = PreviewRig::shared (new juce::AudioBuffer<float> (2, 24000));
        sample->clear();
    }
    if (replacement.notes && ! replacement.notesToNothing)
        notes = PreviewRig::shared<const std::vector<mg::Note>> (new std::vector<mg::Note> (sixtyNotes()));
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        if (replacement.sample)
        {
            replacement.oldSample = p.audioBuffer;
            std::swap (p.audioBuffer, sample);
        }
        if (replacement.notes)
        {
            replacement.oldNotes = p.publishedNotes;
            std::swap (p.publishedNotes, notes);
        }
    }
    sample.reset(); // the old ones: still held by the block, so nothing is freed here
    notes.reset();
    mgtest::setCountingAllocations (wasCounting);
}

struct HookInPlace
{
    HookInPlace() { mg::detail::previewBlockHook = replaceDuringBlock; }
    ~HookInPlace() { mg::detail::previewBlockHook = nullptr; }
};

// A rig playing both the sample and the notes, where the only owner of each is the processor.
struct PlayingRig : PreviewRig
{
    PlayingRig()
    {
        setConstantSample (0.25f, 0.25f, 24000, 48000.0);
        setNotes (sixtyNotes());
        p.listenMode = 2;
        p.playing = true;
    }
};

TEST (PreviewAllocation, ReplacedDuringABlockNothingIsFreedOnTheAudioThread)
{
    struct Case
    {
        const char* what;
        bool sample;
        bool notes;
        bool notesToNothing;
    };
    const Case cases[] = {
        { "sample", true, false, false },
        { "notes", false, true, false },
        { "sample and notes", true, true, false },
        { "sample, notes cleared", true, true, true },
    };
    for (const auto& c : cases)
    {
        PlayingRig rig;
        juce::AudioBuffer<float> buffer (2, 512);
        countsIn (rig, buffer); // the audio side holds the current snapshots

        replacement = { c.sample, c.notes, c.notesToNothing, {}, {} };
        Counts total;
        {
            const HookInPlace hook;
            total += countsIn (rig, buffer);
        }
        for (int b = 0; b < 10; ++b) // the next blocks take the new snapshots
            total += countsIn (rig, buffer);

        EXPECT_EQ (total.allocations, 0) << c.what;
        EXPECT_EQ (total.frees, 0) << c.what;
        EXPECT_TRUE (rig.p.playing.load()) << c.what;

        // Freed on the message thread instead.
        EXPECT_TRUE (mgtest::pumpUntil ([] { return replacement.oldSample.expired() && replacement.oldNotes.expired(); }))
            << c.what;
    }
}

TEST (PreviewAllocation, AReplacedSampleGoesBackAlsoWhileStopped)
{
    // A stopped transport does not keep the old sample alive until the next playing block.
    PlayingRig rig;
    juce::AudioBuffer<float> buffer (2, 512);
    countsIn (rig, buffer);
    rig.p.playing = false;

    std::weak_ptr<juce::AudioBuffer<float>> old;
    {
        const juce::SpinLock::ScopedLockType lock (rig.p.dataLock);
        old = rig.p.audioBuffer;
    }
    rig.setConstantSample (0.5f, 0.5f, 24000, 48000.0);
    ASSERT_FALSE (old.expired()); // the audio side holds it

    const auto counts = countsIn (rig, buffer);
    EXPECT_EQ (counts.allocations, 0);
    EXPECT_EQ (counts.frees, 0);
    EXPECT_TRUE (mgtest::pumpUntil ([&] { return old.expired(); }));
}

TEST (PreviewAllocation, ReplacedInEveryBlockWithoutTheMessageThreadRunning)
{
    // Far more replacements than the hand-back to the message thread holds: still nothing is
    // freed on the audio thread, the preview waits for room instead.
    PlayingRig rig;
    juce::AudioBuffer<float> buffer (2, 512);
    replacement = { true, true, false, {}, {} };
    std::vector<std::weak_ptr<juce::AudioBuffer<float>>> replacedSamples;
    Counts total;
    {
        const HookInPlace hook;
        for (int b = 0; b < 1000; ++b)
        {
            total += countsIn (rig, buffer);
            replacedSamples.push_back (replacement.oldSample);
        }
    }

    // Once the message thread has freed what it was handed, the blocks take the latest sample
    // and note list again and let go of the rest; still nothing is freed on the audio thread.
    ASSERT_TRUE (mgtest::pumpUntil ([&] {
        total += countsIn (rig, buffer);
        return std::all_of (replacedSamples.begin(), replacedSamples.end(), [] (const auto& s) { return s.expired(); });
    }));
    EXPECT_EQ (total.allocations, 0);
    EXPECT_EQ (total.frees, 0);

    rig.p.listenMode = 0;
    rig.setConstantSample (0.5f, 0.5f, 24000, 48000.0);
    buffer.clear();
    total = countsIn (rig, buffer);
    EXPECT_EQ (total.frees, 0);
    EXPECT_NEAR (buffer.getMagnitude (0, 0, 512), 0.5f, 1.0e-6f);
}
} // namespace
