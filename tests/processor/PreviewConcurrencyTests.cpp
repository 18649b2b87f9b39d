// The preview's hand-back under load: an audio thread plays blocks back to back while the
// message thread replaces the sample and the note list and delivers its messages, so that the
// processor's timer frees what the audio side hands back while the audio side writes more.
// Every replaced object records the thread that freed it: always the message thread. Built to
// run under ThreadSanitizer with the other concurrency tests.
#include "MessagePump.h"

#include "processor/MelograProcessor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace
{
// Counts the frees of the objects it deletes, and those made away from the message thread.
struct FreeRecord
{
    std::thread::id messageThread = std::this_thread::get_id();
    std::atomic<int> freed { 0 };
    std::atomic<int> freedElsewhere { 0 };

    template <typename T>
    std::shared_ptr<T> track (T* object)
    {
        return std::shared_ptr<T> (object, [this] (T* o) {
            if (std::this_thread::get_id() != messageThread)
                freedElsewhere.fetch_add (1);
            freed.fetch_add (1);
            delete o;
        });
    }
};

std::vector<mg::Note> someNotes (int first)
{
    std::vector<mg::Note> notes;
    for (int i = 0; i < 40; ++i)
    {
        mg::Note n;
        n.pitch = 40 + (first + i) % 40;
        n.start = i * 0.01;
        n.end = n.start + 0.05;
        n.velocity = 0.7f;
        notes.push_back (n);
    }
    return notes;
}

TEST (PreviewConcurrency, ReplacedSnapshotsAreFreedOnTheMessageThreadWhileBlocksRun)
{
    FreeRecord record;
    auto p = std::make_unique<MelograProcessor>();
    p->prepareToPlay (48000.0, 256);
    p->listenMode = 2;
    p->playing = true;

    constexpr int rounds = 300;
    int made = 0;
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> buffer (2, 256);
        juce::MidiBuffer midi;
        while (! stop.load())
        {
            buffer.clear();
            p->processBlock (buffer, midi);
            blocks.fetch_add (1);
            if (! p->playing.load())
                p->playing = true;
            std::this_thread::yield();
        }
    });

    for (int round = 0; round < rounds; ++round)
    {
        auto sample = record.track (new juce::AudioBuffer<float> (1 + round % 2, 4800 + round));
        sample->clear();
        auto notes = record.track<const std::vector<mg::Note>> (new std::vector<mg::Note> (someNotes (round)));
        made += 2;
        {
            const juce::SpinLock::ScopedLockType lock (p->dataLock);
            p->audioSampleRate = 48000.0;
            p->audioNumSamples = sample->getNumSamples();
            std::swap (p->audioBuffer, sample);
            std::swap (p->publishedNotes, notes);
        }
        sample.reset();
        notes.reset();
        if (round % 3 == 0)
            mgtest::pumpMessages (2);
    }

    // All but the sample and list in place now are freed, while the blocks go on.
    EXPECT_TRUE (mgtest::pumpUntil ([&] { return record.freed.load() == made - 2; }, 20000))
        << record.freed.load() << " of " << made - 2;
    const int blocksBefore = blocks.load();
    EXPECT_TRUE (mgtest::pumpUntil ([&] { return blocks.load() > blocksBefore + 10; }, 20000));
    stop = true;
    audio.join();

    p.reset();
    EXPECT_EQ (record.freed.load(), made);
    EXPECT_EQ (record.freedElsewhere.load(), 0);
}
} // namespace
