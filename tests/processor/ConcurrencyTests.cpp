// The processor's threads all at once: the analysis runs while the message thread loads
// samples, edits, undoes, changes settings and publishes, and an audio thread plays the
// preview and takes the processBlock-style single try-locks. Built to run under
// ThreadSanitizer (label "concurrency"): any data race fails the run.
#include "ProcessorTestSupport.h"

#include "engine/Model.h"
#include "processor/AnalysisHook.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
using mgtest::note;

// An audio callback: the real processBlock, plus the reads a block does through try-locks.
class AudioThread
{
public:
    explicit AudioThread (MelograProcessor& processor) : p (processor)
    {
        p.prepareToPlay (48000.0, 256);
        thread = std::thread ([this] { loop(); });
    }

    ~AudioThread()
    {
        stop = true;
        thread.join();
    }

    std::atomic<int> blocks { 0 }, samplesSeen { 0 }, notesSeen { 0 }, missedLocks { 0 };

private:
    void loop()
    {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        while (! stop)
        {
            block.clear();
            p.processBlock (block, midi);

            std::shared_ptr<juce::AudioBuffer<float>> sample;
            std::shared_ptr<const std::vector<mg::Note>> notes;
            if (p.dataLock.tryEnter())
            {
                sample = p.audioBuffer;
                notes = p.publishedNotes;
                p.dataLock.exit();
            }
            else
                missedLocks.fetch_add (1);

            // Read through the copies, outside the lock, as the preview does.
            const int length = p.audioNumSamples.load();
            if (sample != nullptr && length > 0 && sample->getNumSamples() > 0)
            {
                const int at = (int) (p.playPosition.load() * p.audioSampleRate.load()) % sample->getNumSamples();
                samplesSeen.fetch_add (sample->getSample (0, at) != 2.0f ? 1 : 0);
            }
            if (notes != nullptr)
                notesSeen.fetch_add ((int) notes->size() > -1 ? 1 : 0);
            blocks.fetch_add (1);
            std::this_thread::yield();
        }
    }

    MelograProcessor& p;
    std::atomic<bool> stop { false };
    std::thread thread;
};

// First in this program, so that under ThreadSanitizer the model is not loaded yet when the
// two constructors race for it (ctest gives every test a process of its own anyway).
TEST (ProcessorConcurrency, TwoProcessorsConstructedAtOnceLoadTheModelOnce)
{
    std::atomic<int> ready { 0 };
    std::atomic<bool> go { false };
    const mgnn::Model* seen[2] = {};
    bool loaded[2] = {};
    std::vector<std::thread> threads;
    for (int i = 0; i < 2; ++i)
        threads.emplace_back ([&, i] {
            ready.fetch_add (1);
            while (! go)
                std::this_thread::yield();
            MelograProcessor processor;
            seen[i] = &mgnn::getModel();
            loaded[i] = mgnn::getModel().loaded;
        });
    while (ready.load() < 2)
        std::this_thread::yield();
    go = true;
    for (auto& t : threads)
        t.join();

    EXPECT_TRUE (loaded[0]);
    EXPECT_TRUE (loaded[1]);
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (mgnn::getModel().outputs[0], 345);
}

TEST (ProcessorConcurrency, AnalysisMessageAndAudioThreadsTogether)
{
    mgtest::TempFolder temp;
    std::vector<juce::File> samples;
    for (int i = 0; i < 3; ++i)
    {
        const double rate = i == 1 ? 44100.0 : 22050.0;
        const auto f = temp.file ("s" + juce::String (i) + ".wav");
        auto tone = mgtest::toneBuffer (i == 2 ? 2 : 1, (int) (rate * (1.0 + i)), rate, 220.0 * (i + 1), 0.1, 0.9 + i);
        ASSERT_TRUE (mgtest::writeWav (f, tone, rate));
        samples.push_back (f);
    }

    MelograProcessor p;
    p.playing = true;
    p.listenMode = 2;
    AudioThread audio (p);

    int finishedRuns = 0;
    for (int round = 0; round < 12; ++round)
    {
        ASSERT_EQ (p.loadAudioFile (samples[(size_t) (round % 3)]), "");
        p.playing = true;
        const int generationAfterLoad = p.generation.load();
        p.startAnalysis();

        // Work the message thread while the analysis runs; now and then load the next sample
        // mid-run, or hand over restored edits as a state restore would.
        for (int step = 0; p.analysing.load() && step < 400; ++step)
        {
            auto notes = p.buildNotes();
            notes.push_back (note (40 + step % 40, 0.01 * step, 0.01 * step + 0.2));
            p.commitEdit (notes);
            if (step % 3 == 0)
                p.undo();
            if (step % 5 == 0)
                p.redo();
            p.setParameterValue ("mode", (float) (step % 4));
            p.setParameterValue ("sens", (float) (step % 100));
            p.publishNotes();
            p.playPosition = 0.001 * step;
            (void) p.getEffectiveBpm();
            (void) p.getNoteSettings();
            (void) p.getAudioFileName();
            (void) p.getAnalysisError();
            if (step % 7 == 0)
                p.clearEdits();
            if (round % 4 == 1 && step == 2)
            {
                ASSERT_EQ (p.loadAudioFile (samples[(size_t) ((round + 1) % 3)]), "");
                {
                    const juce::SpinLock::ScopedLockType lock (p.dataLock);
                    p.pendingEdits = { note (61, 0.1, 0.3, 0.5f, 1.0f) };
                }
                p.startAnalysis();
            }
            // Paces the steps so that they spread over the run: jitter, not a wait for anything.
            std::this_thread::sleep_for (std::chrono::microseconds (200));
        }

        ASSERT_TRUE (mgtest::waitUntil ([&] { return ! p.analysing.load(); }, 600.0));
        EXPECT_GT (p.generation.load(), generationAfterLoad);
        ++finishedRuns;

        // Whatever happened meanwhile, the result is one of the loaded sample's own.
        ASSERT_TRUE (mgtest::analyseAndWait (p, 600.0));
        const auto result = p.getResult();
        ASSERT_NE (result, nullptr);
        EXPECT_TRUE (result->valid);
        EXPECT_TRUE (p.getAnalysisError().isEmpty());
        if (! p.hasEdits())
        {
            EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (p), p.buildNotes()));
        }
    }

    EXPECT_EQ (finishedRuns, 12);
    EXPECT_GT (audio.blocks.load(), 0);
}

// A quick stand-in analysis (a few notes after a short wait), so that hundreds of runs end
// while the message thread works: every end of a run meets the other threads' accesses.
mg::Result quickAnalysis (const juce::AudioBuffer<float>& buffer, double rate, const juce::String&, double,
                          std::atomic<float>* progress, const std::atomic<bool>* stop)
{
    for (int i = 0; i < 20 && ! stop->load(); ++i)
    {
        progress->store ((float) i / 20.0f);
        std::this_thread::sleep_for (std::chrono::microseconds (50));
    }
    mg::Result r;
    for (int i = 0; i < 8; ++i)
        r.notes.push_back (note (48 + i * 3, 0.1 * i, 0.1 * i + buffer.getNumSamples() / rate * 0.5, 0.8f, 0.9f));
    r.bpm = 90.0 + buffer.getNumSamples() % 7;
    r.keyMinor = false;
    r.valid = ! stop->load();
    return r;
}

TEST (ProcessorConcurrency, ManyShortRuns)
{
    struct Hook
    {
        Hook() { mg::detail::analyseFunction.store (&quickAnalysis); }
        ~Hook() { mg::detail::analyseFunction.store (&mg::analyse); }
    } hook;

    mgtest::TempFolder temp;
    std::vector<juce::File> samples;
    for (int i = 0; i < 2; ++i)
    {
        const auto f = temp.file ("q" + juce::String (i) + ".wav");
        ASSERT_TRUE (mgtest::writeWav (f, mgtest::toneBuffer (1 + i, 9000 + 4000 * i, 22050.0, 440.0), 22050.0));
        samples.push_back (f);
    }

    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (samples[0]), "");
    p.playing = true;
    AudioThread audio (p);

    // At least 3000 steps, and on until a hundred runs have ended however fast or slow the
    // machine is; the step cap only ends the loop when runs stop ending.
    const int firstGeneration = p.generation.load();
    const auto enoughRuns = [&] { return p.generation.load() > firstGeneration + 100; };
    for (int step = 0; step < 3000 || (! enoughRuns() && step < 1000000); ++step)
    {
        p.startAnalysis();
        auto notes = p.buildNotes();
        if (step % 2 == 0)
        {
            notes.push_back (note (60, 0.05, 0.1));
            p.commitEdit (notes);
        }
        if (step % 5 == 0)
            p.undo();
        if (step % 11 == 0)
            p.redo();
        if (step % 13 == 0)
            p.clearEdits();
        p.publishNotes();
        (void) p.getResult();
        (void) p.getEffectiveBpm();
        (void) p.hasEdits();
        if (step % 97 == 0)
            p.setParameterValue ("mode", (float) (step % 4));
        if (step % 41 == 0)
        {
            ASSERT_EQ (p.loadAudioFile (samples[(size_t) (step / 41 % 2)]), "");
            const juce::SpinLock::ScopedLockType lock (p.dataLock);
            p.pendingEdits = { note (61, 0.1, 0.3, 0.5f, 1.0f) };
        }
    }
    ASSERT_TRUE (mgtest::waitUntil ([&] { return ! p.analysing.load(); }));
    EXPECT_TRUE (enoughRuns()) << p.generation.load() - firstGeneration << " runs ended";
}

// Processors built and dropped while their analyses run, with the audio thread playing.
TEST (ProcessorConcurrency, DestroyedMidRun)
{
    mgtest::TempFolder temp;
    const auto f = temp.file ("s.wav");
    ASSERT_TRUE (mgtest::writeWav (f, mgtest::toneBuffer (1, 22050 * 20, 22050.0, 330.0), 22050.0));

    int droppedMidRun = 0;
    for (int i = 0; i < 4; ++i)
    {
        auto p = std::make_unique<MelograProcessor>();
        ASSERT_EQ (p->loadAudioFile (f), "");
        p->playing = true;
        {
            AudioThread audio (*p);
            p->startAnalysis();
            // Each round drops the processor at another point of its run.
            std::this_thread::sleep_for (std::chrono::milliseconds (20 * i));
        }
        droppedMidRun += p->analysing.load() ? 1 : 0;
        p.reset();
    }
    EXPECT_GT (droppedMidRun, 0); // the rounds did meet a running analysis
}

} // namespace
