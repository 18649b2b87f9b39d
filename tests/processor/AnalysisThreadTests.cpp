// The analysis thread: starts, the end of a run, restored edits, and what happens when a
// sample is replaced, an analysis fails or the processor goes away mid-run.
#include "AnalysisTestHooks.h"
#include "ProcessorTestSupport.h"

#include <gtest/gtest.h>

namespace
{
using mgtest::note;

juce::File shortWav (mgtest::TempFolder& temp, const juce::String& name, double seconds)
{
    const auto f = temp.file (name);
    const auto rate = 22050.0;
    EXPECT_TRUE (mgtest::writeWav (f, mgtest::toneBuffer (1, (int) (rate * seconds), rate, 220.0), rate));
    return f;
}

const juce::String noThreadText (juce::CharPointer_UTF8 ("No se pudo iniciar el an\xc3\xa1lisis."));

bool waitForIdle (MelograProcessor& p)
{
    return mgtest::waitUntil ([&] { return ! p.analysing.load() && ! p.isThreadRunning(); });
}

TEST (AnalysisThread, StartWithoutASampleDoesNothing)
{
    MelograProcessor p;
    p.progress = 0.25f;
    p.startAnalysis();
    EXPECT_FALSE (p.analysing.load());
    EXPECT_FALSE (p.isThreadRunning());
    EXPECT_EQ (p.progress.load(), 0.25f);
    EXPECT_EQ (p.generation.load(), 0);
}

TEST (AnalysisThread, SecondStartDuringARunIsRefused)
{
    mgtest::HeldAnalysisScope hook;
    mgtest::TempFolder temp;
    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (shortWav (temp, "a.wav", 1.0)), "");
    p.progress = 0.7f;

    p.startAnalysis();
    EXPECT_TRUE (p.analysing.load());
    // Reset to 0; the held run may already have stored its own 0.5.
    const auto progress = p.progress.load();
    EXPECT_TRUE (progress == 0.0f || progress == 0.5f) << progress;
    p.startAnalysis();
    ASSERT_TRUE (mgtest::waitUntil ([&] { return hook.state.entered.load() == 1; }));
    p.startAnalysis();

    hook.state.release = true;
    ASSERT_TRUE (waitForIdle (p));
    EXPECT_EQ (hook.state.entered.load(), 1);
    EXPECT_EQ (p.generation.load(), 2); // the load, the one run
    ASSERT_NE (p.getResult(), nullptr);
    EXPECT_TRUE (p.getAnalysisError().isEmpty());

    // The thread can be started again once the run is over.
    ASSERT_TRUE (mgtest::analyseAndWait (p));
    EXPECT_EQ (hook.state.entered.load(), 2);
    EXPECT_EQ (p.generation.load(), 3);
}

TEST (AnalysisThread, ANewAnalysisDropsTheUsersEdits)
{
    mgtest::HeldAnalysisScope hook;
    hook.state.release = true;
    mgtest::TempFolder temp;
    MelograProcessor p;
    p.setParameterValue ("quant", 0.0f);
    ASSERT_EQ (p.loadAudioFile (shortWav (temp, "a.wav", 1.0)), "");
    ASSERT_TRUE (mgtest::analyseAndWait (p));
    const auto derived = p.buildNotes();
    ASSERT_EQ (derived.size(), 1u);

    p.commitEdit ({ note (72, 0.0, 0.3) });
    ASSERT_TRUE (p.hasEdits());
    ASSERT_TRUE (mgtest::analyseAndWait (p));
    EXPECT_FALSE (p.hasEdits());
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (p), derived));
}

TEST (AnalysisThread, RestoredEditsArriveWithTheirAnalysisInTheirOrder)
{
    mgtest::HeldAnalysisScope hook;
    hook.state.release = true;
    mgtest::TempFolder temp;
    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (shortWav (temp, "a.wav", 1.0)), "");

    const std::vector<mg::Note> restored { note (70, 0.5, 0.9, 0.5f, 1.0f), note (50, 0.1, 0.2, 0.7f, 1.0f) };
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.pendingEdits = restored;
    }
    ASSERT_TRUE (mgtest::analyseAndWait (p));
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::editedOf (p), restored));
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (p), restored));
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    EXPECT_TRUE (p.pendingEdits.empty());
}

TEST (AnalysisThread, AResultOfAReplacedSampleIsDropped)
{
    for (bool analysisHonoursStop : { true, false })
    {
        mgtest::HeldAnalysisScope hook;
        hook.state.ignoreStop = ! analysisHonoursStop;
        mgtest::TempFolder temp;
        MelograProcessor p;
        ASSERT_EQ (p.loadAudioFile (shortWav (temp, "a.wav", 1.0)), "");
        p.startAnalysis();
        ASSERT_TRUE (mgtest::waitUntil ([&] { return hook.state.entered.load() == 1; }));

        ASSERT_EQ (p.loadAudioFile (shortWav (temp, "b.wav", 2.0)), "");
        ASSERT_TRUE (mgtest::waitUntil ([&] { return hook.state.sawStop.load(); })); // the load asked it to stop
        hook.state.release = true;
        ASSERT_TRUE (waitForIdle (p));

        EXPECT_EQ (p.getResult(), nullptr) << analysisHonoursStop;
        EXPECT_FALSE (p.hasEdits());
        EXPECT_EQ (mgtest::publishedOf (p), nullptr);
        EXPECT_EQ (p.getEffectiveBpm(), 120.0); // not the old run's 100
        EXPECT_EQ (p.generation.load(), 3);     // two loads, one run
        EXPECT_EQ (hook.state.entered.load(), 1);

        // The new sample analyses normally afterwards.
        ASSERT_TRUE (mgtest::analyseAndWait (p));
        ASSERT_NE (p.getResult(), nullptr);
        EXPECT_DOUBLE_EQ (p.getResult()->notes[0].end, 2.0);
    }
}

TEST (AnalysisThread, ARestoreDuringARunIsAnalysedRightAfterIt)
{
    mgtest::HeldAnalysisScope hook;
    mgtest::TempFolder temp;
    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (shortWav (temp, "a.wav", 1.0)), "");
    p.startAnalysis();
    ASSERT_TRUE (mgtest::waitUntil ([&] { return hook.state.entered.load() == 1; }));

    // What a state restore does: load its sample, hand over its edits, ask for the analysis.
    ASSERT_EQ (p.loadAudioFile (shortWav (temp, "b.wav", 3.0)), "");
    const std::vector<mg::Note> restored { note (65, 1.0, 2.0, 0.6f, 1.0f) };
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.pendingEdits = restored;
    }
    p.startAnalysis();
    p.startAnalysis(); // still only one more run

    ASSERT_TRUE (mgtest::waitUntil ([&] { return hook.state.entered.load() == 2; }));
    hook.state.release = true;
    ASSERT_TRUE (waitForIdle (p));

    ASSERT_NE (p.getResult(), nullptr);
    EXPECT_DOUBLE_EQ (p.getResult()->notes[0].end, 3.0); // the restored sample's result
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::editedOf (p), restored));
    EXPECT_EQ (hook.state.entered.load(), 2);
    EXPECT_EQ (p.generation.load(), 4); // two loads, two runs
}

// A restore right after a start: the new sample is loaded either before or after the run
// copies its buffer. Either way exactly the restored sample ends analysed, with its edits.
TEST (AnalysisThread, ARestoreRightAfterAStartEndsWithTheRestoredSampleAndEdits)
{
    mgtest::HeldAnalysisScope hook;
    hook.state.release = true;
    mgtest::TempFolder temp;
    const auto first = shortWav (temp, "a.wav", 1.0);
    const auto second = shortWav (temp, "b.wav", 3.0);
    const std::vector<mg::Note> restored { note (65, 1.0, 2.0, 0.6f, 1.0f) };

    for (int round = 0; round < 200; ++round)
    {
        MelograProcessor p;
        ASSERT_EQ (p.loadAudioFile (first), "");
        p.startAnalysis();
        if (round % 2 == 1)
            std::this_thread::sleep_for (std::chrono::microseconds (round * 5));
        ASSERT_EQ (p.loadAudioFile (second), "");
        {
            const juce::SpinLock::ScopedLockType lock (p.dataLock);
            p.pendingEdits = restored;
        }
        // The hand-over may also come just as the run picks the new sample up and stores.
        if (round % 3 == 2)
            std::this_thread::sleep_for (std::chrono::microseconds (round * 2));
        p.startAnalysis();
        ASSERT_TRUE (waitForIdle (p));
        // On a machine short of threads the start itself may fail; the processor says so and
        // keeps the edits waiting, and a later start applies them: start again until one runs.
        const auto ranOrStartedAgain = [&] {
            if (p.getAnalysisError() != noThreadText)
                return true;
            p.startAnalysis();
            return waitForIdle (p) && p.getAnalysisError() != noThreadText;
        };
        ASSERT_TRUE (mgtest::waitUntil (ranOrStartedAgain, 10.0)) << round;

        ASSERT_NE (p.getResult(), nullptr) << round;
        EXPECT_DOUBLE_EQ (p.getResult()->notes[0].end, 3.0) << round;
        const auto edited = mgtest::editedOf (p);
        ASSERT_NE (edited, nullptr) << round << " " << p.getAnalysisError();
        EXPECT_TRUE (mgtest::sameNotes (*edited, restored)) << round;
    }
}

TEST (AnalysisThread, AFailedAnalysisLeavesTheProcessorUsable)
{
    struct Case
    {
        int failWith;
        const char* text;
    };
    for (const auto& c : { Case { 1, "No hay memoria suficiente para analizar este audio." },
                           Case { 2, "No se pudo completar el análisis." } })
    {
        mgtest::HeldAnalysisScope hook;
        hook.state.release = true;
        mgtest::TempFolder temp;
        MelograProcessor p;
        ASSERT_EQ (p.loadAudioFile (shortWav (temp, "a.wav", 1.0)), "");
        ASSERT_TRUE (mgtest::analyseAndWait (p));
        const auto previous = p.getResult();
        const auto published = mgtest::publishedOf (p);
        const std::vector<mg::Note> restored { note (65, 0.1, 0.2) };
        {
            const juce::SpinLock::ScopedLockType lock (p.dataLock);
            p.pendingEdits = restored;
        }

        hook.state.failWith = c.failWith;
        const int before = p.generation.load();
        ASSERT_TRUE (mgtest::analyseAndWait (p));
        EXPECT_FALSE (p.analysing.load());
        EXPECT_EQ (p.generation.load(), before + 1);
        EXPECT_EQ (p.getResult(), previous);
        EXPECT_EQ (mgtest::publishedOf (p), published);
        EXPECT_EQ (p.getAnalysisError(), juce::String (juce::CharPointer_UTF8 (c.text)));
        {
            const juce::SpinLock::ScopedLockType lock (p.dataLock);
            EXPECT_EQ (p.pendingEdits.size(), 1u); // still waiting for a good run
        }

        // The next run works and clears the message.
        hook.state.failWith = 0;
        ASSERT_TRUE (mgtest::analyseAndWait (p));
        EXPECT_NE (p.getResult(), previous);
        EXPECT_TRUE (p.getAnalysisError().isEmpty());
        EXPECT_TRUE (mgtest::sameNotes (*mgtest::editedOf (p), restored));
    }
}

TEST (AnalysisThread, DestroyingTheProcessorStopsTheRunningAnalysis)
{
    mgtest::HeldAnalysisScope hook; // never released: only the stop request ends the run
    mgtest::TempFolder temp;
    {
        MelograProcessor p;
        ASSERT_EQ (p.loadAudioFile (shortWav (temp, "a.wav", 1.0)), "");
        p.startAnalysis();
        ASSERT_TRUE (mgtest::waitUntil ([&] { return hook.state.entered.load() == 1; }));
    }
    EXPECT_TRUE (hook.state.sawStop.load());
}

// The same with the real analysis of a long sample: the stop request reaches it mid-run, so
// it returns without finishing (an invalid result), and the destructor waits only for that.
TEST (AnalysisThread, DestroyingDuringARealAnalysisStopsIt)
{
    mgtest::TempFolder temp;
    juce::AudioFormatManager formats;
    formats.registerBasicFormats();
    std::unique_ptr<juce::AudioFormatReader> reader (formats.createReaderFor (mgtest::transcriptionFixture ("chords.wav")));
    ASSERT_NE (reader, nullptr);
    juce::AudioBuffer<float> piece (1, (int) reader->lengthInSamples);
    reader->read (&piece, 0, piece.getNumSamples(), 0, true, false);

    const double rate = reader->sampleRate;
    juce::AudioBuffer<float> longSample (1, (int) (rate * 90.0));
    for (int at = 0; at < longSample.getNumSamples(); at += piece.getNumSamples())
        longSample.copyFrom (0, at, piece, 0, 0, std::min (piece.getNumSamples(), longSample.getNumSamples() - at));
    const auto file = temp.file ("long.wav");
    ASSERT_TRUE (mgtest::writeWav (file, longSample, rate));

    mgtest::AnalysisScope hook (&mgtest::watchedAnalysis);
    {
        // Left alone, the same run ends with a whole result.
        MelograProcessor p;
        ASSERT_EQ (p.loadAudioFile (file), "");
        ASSERT_TRUE (mgtest::analyseAndWait (p, 600.0));
        ASSERT_EQ (hook.state.returned.load(), 1);
        ASSERT_TRUE (hook.state.returnedValid.load());
    }

    auto p = std::make_unique<MelograProcessor>();
    ASSERT_EQ (p->loadAudioFile (file), "");
    p->startAnalysis();
    ASSERT_TRUE (mgtest::waitUntil ([&] { return p->progress.load() > 0.05f; }, 600.0));
    ASSERT_TRUE (p->analysing.load());
    ASSERT_LT (p->progress.load(), 0.5f) << "the analysis is too close to its end to tell a stop";
    p.reset();
    EXPECT_EQ (hook.state.returned.load(), 2); // the destructor waited for the run
    EXPECT_FALSE (hook.state.returnedValid.load());
}

} // namespace
