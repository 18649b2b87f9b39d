// The content's clock, driven tick by tick with a known interval (the editor's own timer is
// stopped, so nothing but the test moves the clock): new generations, the reveal, note
// rebuilds on settings and result changes, the undo history across analyses, the view.
#include "EditorRig.h"

#include "processor/AnalysisHook.h"

#include <cmath>
#include <functional>
#include <map>
#include <stdexcept>

namespace
{
using mgtest::note;

// A rig whose editor timer is stopped: ticks come from the test only.
struct TickRig : mgtest::EditorRig
{
    TickRig() : mgtest::EditorRig (1.0f) { ed().stopTimer(); }
};

std::vector<mg::Note> threeNotes()
{
    // Pitches of the default key (C minor), so the clean-up keeps them all.
    return { note (60, 1.0, 1.5), note (63, 3.0, 3.5), note (67, 6.0, 6.5) };
}

void turnKnob (MelograProcessor& p, const char* id, float normalised)
{
    auto* parameter = p.parameters.getParameter (id);
    parameter->beginChangeGesture();
    parameter->setValueNotifyingHost (normalised);
    parameter->endChangeGesture();
}

//==============================================================================
// Analyses run on the processor's own thread with a stand-in for the analysis, so a test
// decides what an analysis finds or that it fails.
struct ScriptedAnalysis
{
    static std::vector<mg::Note>& notes()
    {
        static std::vector<mg::Note> list;
        return list;
    }
    static std::atomic<bool>& fail()
    {
        static std::atomic<bool> flag { false };
        return flag;
    }

    static mg::Result run (const juce::AudioBuffer<float>&, double, const juce::String&, double, std::atomic<float>*,
                           const std::atomic<bool>*)
    {
        if (fail().load())
            throw std::runtime_error ("scripted failure");
        mg::Result r;
        r.notes = notes();
        r.bpm = 120.0;
        r.valid = true;
        return r;
    }

    ScriptedAnalysis() { mg::detail::analyseFunction.store (&run); }
    ~ScriptedAnalysis()
    {
        fail() = false;
        mg::detail::analyseFunction.store (&mg::analyse);
    }

    // Starts an analysis and waits for the thread to finish it.
    static void analyse (MelograProcessor& p)
    {
        ASSERT_TRUE (mgtest::analyseAndWait (p, 30.0));
    }
};

// An 8 s tone loaded and decoded by the scripted analysis, then ticked for 4 s, long enough
// for the reveal of its notes to end.
void decodeTone (TickRig& rig)
{
    rig.loadTone (8.0);
    rig.tick();
    ScriptedAnalysis::analyse (rig.proc());
    rig.tick (400, 0.01);
}

//==============================================================================
TEST (Tick, TheFirstTickBuildsAndPublishesTheNotesOfAResultHeldAtOpening)
{
    TickRig rig;
    rig.showNotes ({ note (50, 1.0, 2.0), note (72, 2.0, 3.0) });

    rig.closeEditor();
    rig.openEditor();
    rig.ed().stopTimer();
    auto& c = rig.content();
    EXPECT_TRUE (c.revealDone);
    EXPECT_EQ (c.revealClock, 10.0);
    EXPECT_TRUE (c.notes.empty()); // until the first tick

    // Another list is published meanwhile: the first tick must replace it with the built one.
    {
        const juce::SpinLock::ScopedLockType lock (rig.proc().dataLock);
        rig.proc().publishedNotes = std::make_shared<const std::vector<mg::Note>> (std::vector<mg::Note> { note (30, 0.0, 1.0) });
    }
    rig.tick();
    EXPECT_TRUE (mgtest::sameNotes (c.notes, rig.proc().buildNotes()));
    ASSERT_EQ (c.notes.size(), 2u);
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (rig.proc()), c.notes));
    EXPECT_TRUE (c.particles.empty());
    // The pitch window is fitted to the notes shown: 48..75 widened to 30 rows.
    EXPECT_EQ (c.pitchLow, 46);
    EXPECT_EQ (c.pitchHigh, 76);
}

TEST (Tick, AnEditorOpenedWithoutAResultHasNothingToReveal)
{
    TickRig rig;
    auto& c = rig.content();
    EXPECT_EQ (c.revealClock, -1.0);
    EXPECT_FALSE (c.revealDone);
    rig.tick (10);
    EXPECT_TRUE (c.notes.empty());
    EXPECT_TRUE (c.particles.empty());
    EXPECT_EQ (c.revealClock, -1.0);
    EXPECT_EQ (c.revealProgress, 0.0f);
}

TEST (Tick, TheRevealFollowsItsTimetable)
{
    TickRig rig;
    rig.loadTone (8.0); // a view of 4 bars of 2 s at 120 BPM
    auto list = threeNotes();
    list.push_back (note (72, 9.0, 9.5)); // after the view's end: never swept
    rig.installNotes (list);

    // A waveform copy as the last paint would have taken it: a ramp, so each particle's
    // height tells which peak it was read from.
    auto peaks = std::make_shared<std::vector<float>> (1000);
    for (size_t k = 0; k < peaks->size(); ++k)
        (*peaks)[k] = 0.001f * (float) k;
    auto& c = rig.content();
    c.waveformPeaks = peaks;

    constexpr double dt = 0.01;
    std::vector<double> sweptAt (list.size(), -1.0);
    std::vector<float> shownAt (list.size(), -1.0f);
    std::vector<int> revealedCountAtShow (list.size(), -1);
    double doneAt = -1.0;
    float flashAtDone = 0.0f;
    std::map<int, size_t> particlesAt; // clock in hundredths -> live particles

    for (int step = 1; step <= 500 && doneAt < 0.0; ++step)
    {
        rig.tick (1, dt);
        ASSERT_NEAR (c.revealClock, step * dt, 1e-9);
        const auto clock = c.revealClock;
        EXPECT_NEAR (c.revealProgress, juce::jlimit (0.0, 1.0, (clock - 0.45) / 3.0), 1e-6);
        particlesAt[step] = c.particles.size();

        for (size_t i = 0; i < list.size(); ++i)
        {
            if (sweptAt[i] < 0.0 && c.sweptFlags[i])
            {
                sweptAt[i] = clock;
                // The particle leaves from the note's start, at the waveform's height there.
                ASSERT_FALSE (c.particles.empty());
                const auto& p = c.particles.back();
                EXPECT_EQ (p.noteIndex, (int) i);
                EXPECT_NEAR (p.x, 100.0f + 1140.0f * (float) (list[i].start / 8.0), 1e-3f);
                const float peak = 0.001f * (float) (int) (list[i].start / (256.0 / 22050.0));
                EXPECT_NEAR (p.y, 222.0f - 54.0f * peak, 0.06f) << i;
            }
            if (shownAt[i] < 0.0f && c.revealTimes[i] >= 0.0f)
            {
                shownAt[i] = c.revealTimes[i];
                EXPECT_EQ (shownAt[i], (float) clock);
                revealedCountAtShow[i] = c.revealedCount;
            }
        }
        if (c.revealDone)
        {
            doneAt = clock;
            flashAtDone = c.flash;
        }
    }

    // Each note is swept as the sweep reaches its x, and shows 0.62 s later.
    for (size_t i = 0; i < 3; ++i)
    {
        const double expectedSweep = 0.45 + 3.0 * list[i].start / 8.0;
        EXPECT_NEAR (sweptAt[i], expectedSweep, dt + 1e-9) << i;
        EXPECT_NEAR (shownAt[i], sweptAt[i] + 0.62, dt + 1e-6) << i;
        EXPECT_EQ (revealedCountAtShow[i], (int) i + 1);
    }
    // The note after the view's end shows at the first tick past 3.6, uncounted.
    EXPECT_LT (sweptAt[3], 0.0);
    EXPECT_GT (shownAt[3], 3.6f);
    EXPECT_LE (shownAt[3], 3.6f + (float) dt + 1e-5f);
    EXPECT_EQ (c.revealedCount, 3);

    // Done at the first tick past 3.75, with the flash lit (and fading in that same tick).
    EXPECT_GT (doneAt, 3.75);
    EXPECT_LE (doneAt, 3.75 + dt + 1e-9);
    EXPECT_NEAR (flashAtDone, 1.0f - 1.2f * (float) dt, 1e-5f);

    // Particles live 1.4 flights: one at 1.0 s, two at 1.6 s, the first gone by 1.8 s.
    EXPECT_EQ (particlesAt[100], 1u);
    EXPECT_EQ (particlesAt[160], 2u);
    EXPECT_EQ (particlesAt[180], 1u);
    EXPECT_EQ (particlesAt[30], 0u);

    // After the reveal the flash falls by 1.2 per second to 0, and the clock stops.
    rig.tick (10, 0.05);
    EXPECT_NEAR (c.flash, flashAtDone - 0.6f, 1e-5f);
    rig.tick (10, 0.05);
    EXPECT_EQ (c.flash, 0.0f);
    EXPECT_EQ (c.revealClock, doneAt);
    EXPECT_TRUE (c.particles.empty());
}

TEST (Tick, ParticlesStartAtTheMiddleOfTheWaveformWithoutAWaveformCopy)
{
    TickRig rig;
    rig.loadTone (8.0);
    rig.installNotes ({ note (60, 0.5, 1.0) });
    rig.content().waveformPeaks.reset();
    rig.tick (80, 0.01);
    ASSERT_EQ (rig.content().particles.size(), 1u);
    EXPECT_EQ (rig.content().particles[0].y, 222.0f);
}

TEST (Tick, AResultWithoutNotesStillSweepsAndEndsWithTheFlash)
{
    TickRig rig;
    rig.loadTone (4.0);
    rig.installNotes ({});
    auto& c = rig.content();
    rig.tick (195, 0.01); // 1.95 s: half way
    EXPECT_NEAR (c.revealProgress, 0.5f, 1e-4f);
    EXPECT_FALSE (c.revealDone);
    rig.tick (179, 0.01); // 3.74 s
    EXPECT_FALSE (c.revealDone);
    rig.tick (2, 0.01); // 3.76 s
    EXPECT_TRUE (c.revealDone);
    EXPECT_GT (c.flash, 0.98f);
    EXPECT_TRUE (c.notes.empty());
}

TEST (Tick, ARestoredResultShowsAtOnceAndKeepsItsRestoredEdits)
{
    TickRig rig;
    rig.loadTone (8.0);
    rig.tick();
    auto& c = rig.content();
    rig.tick (5); // settled: the content has built once for the loaded sample

    // A restored state's analysis ends while the editor is open: its result and its edits
    // land together, and the result's tempo changes the settings in the same tick.
    const std::vector<mg::Note> edits { note (62, 0.5, 1.0, 0.8f, 1.0f), note (65, 2.0, 2.5, 0.8f, 1.0f) };
    {
        mg::Result r;
        r.notes = threeNotes();
        r.bpm = 96.0;
        r.valid = true;
        mgtest::installResult (rig.proc(), std::move (r));
        const juce::SpinLock::ScopedLockType lock (rig.proc().dataLock);
        rig.proc().editedNotes = std::make_shared<const std::vector<mg::Note>> (edits);
    }
    rig.proc().restoredDecode = true;
    rig.proc().generation++;

    rig.tick();
    EXPECT_TRUE (c.revealDone);
    EXPECT_EQ (c.revealClock, 10.0);
    EXPECT_FALSE (rig.proc().restoredDecode.load());
    EXPECT_TRUE (c.particles.empty());
    EXPECT_TRUE (rig.proc().hasEdits());
    EXPECT_TRUE (mgtest::sameNotes (c.notes, edits));
    EXPECT_TRUE (c.statusText.isEmpty());
}

TEST (Tick, ANewResultAtARecycledAddressAlwaysRebuildsTheNotes)
{
    TickRig rig;
    auto& c = rig.content();
    // Each cycle loads a new sample and installs its result before the surface ticks, so
    // the previous result is freed just before the new one is made (the allocator tends to
    // hand out the same block again). The roll must show each new sample's notes.
    for (int cycle = 0; cycle < 40; ++cycle)
    {
        rig.loadTone (1.0);
        const int pitch = 40 + cycle;
        rig.installNotes ({ note (pitch, 0.1, 0.4) }, 120.0, true);
        rig.tick();
        ASSERT_EQ (c.notes.size(), 1u) << cycle;
        EXPECT_EQ (c.notes[0].pitch, pitch) << cycle;
        const auto published = mgtest::publishedOf (rig.proc());
        ASSERT_NE (published, nullptr);
        ASSERT_EQ (published->size(), 1u);
        EXPECT_EQ ((*published)[0].pitch, pitch) << cycle;
    }
}

TEST (Tick, ASettingsChangeDropsTheEditsUndoably)
{
    TickRig rig;
    rig.showNotes (threeNotes());
    auto& c = rig.content();
    auto& p = rig.proc();
    rig.tick (3);

    auto edited = c.notes;
    edited[0].pitch = 61;
    p.commitEdit (edited);
    c.selection = { 0, 1 };
    ASSERT_TRUE (p.hasEdits());
    const auto undoDepth = p.undoStack.size();

    turnKnob (p, "sens", 0.9f);
    rig.tick();

    EXPECT_FALSE (p.hasEdits());
    EXPECT_TRUE (c.selection.empty());
    EXPECT_EQ (c.statusText, juce::String (juce::CharPointer_UTF8 ("Ajustes nuevos: se rehicieron las notas (Ctrl+Z vuelve a tu edición)")));
    EXPECT_STREQ (c.statusText.toRawUTF8(), "Ajustes nuevos: se rehicieron las notas (Ctrl+Z vuelve a tu edici\xc3\xb3n)");
    EXPECT_GT (c.statusUntil, juce::Time::getMillisecondCounter() + 3000u);
    EXPECT_TRUE (mgtest::sameNotes (c.notes, p.buildNotes()));
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::publishedOf (p), c.notes));
    EXPECT_EQ (c.notes[0].pitch, 60);
    ASSERT_EQ (p.undoStack.size(), undoDepth + 1);
    EXPECT_TRUE (mgtest::sameNotes (*p.undoStack.back(), edited));

    // Turned again: nothing more is dropped, nothing more is said.
    c.statusText = {};
    turnKnob (p, "sens", 0.2f);
    rig.tick();
    EXPECT_TRUE (c.statusText.isEmpty());
    EXPECT_EQ (p.undoStack.size(), undoDepth + 1);

    // Undo brings the edit back.
    ASSERT_TRUE (p.undo());
    rig.tick();
    ASSERT_NE (mgtest::editedOf (p), nullptr);
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::editedOf (p), edited));
}

TEST (Tick, TheFirstTickOfANewEditorKeepsEditsUnderChangedSettings)
{
    TickRig rig;
    rig.showNotes (threeNotes());
    auto edited = rig.content().notes;
    edited.pop_back();
    rig.proc().commitEdit (edited);

    rig.closeEditor();
    turnKnob (rig.proc(), "human", 0.8f); // changed while no editor was open
    rig.openEditor();
    rig.ed().stopTimer();
    rig.tick();
    EXPECT_TRUE (rig.proc().hasEdits());
    EXPECT_TRUE (mgtest::sameNotes (rig.content().notes, edited));
    EXPECT_TRUE (rig.content().statusText.isEmpty());
}

TEST (Tick, DecodingTheSameSampleAgainKeepsTheEditHistory)
{
    ScriptedAnalysis analysis;
    ScriptedAnalysis::notes() = threeNotes();
    TickRig rig;
    auto& p = rig.proc();
    auto& c = rig.content();
    decodeTone (rig);
    ASSERT_TRUE (c.revealDone);

    auto edited = c.notes;
    edited[1].pitch = 70;
    p.commitEdit (edited);

    // The decode control keeps the edited list on the undo stack before it starts.
    p.clearEdits();
    ScriptedAnalysis::notes() = { note (55, 2.0, 2.5) };
    ScriptedAnalysis::analyse (p);
    rig.tick();

    EXPECT_FALSE (c.revealDone); // a new result: revealed again
    EXPECT_EQ (c.revealClock, 1.0 / 60.0);
    ASSERT_FALSE (p.undoStack.empty());
    EXPECT_TRUE (mgtest::sameNotes (*p.undoStack.back(), edited));
    ASSERT_EQ (c.notes.size(), 1u);

    // Ctrl+Z after decoding again brings the edits back.
    ASSERT_TRUE (p.undo());
    ASSERT_NE (mgtest::editedOf (p), nullptr);
    EXPECT_TRUE (mgtest::sameNotes (*mgtest::editedOf (p), edited));

    // Another sample starts a new history.
    rig.loadTone (8.0);
    rig.tick();
    EXPECT_TRUE (p.undoStack.empty());
    EXPECT_TRUE (p.redoStack.empty());
}

TEST (Tick, AFailedAnalysisSaysWhyAndShowsTheOldNotesWithoutARevealAgain)
{
    ScriptedAnalysis analysis;
    ScriptedAnalysis::notes() = threeNotes();
    TickRig rig;
    auto& p = rig.proc();
    auto& c = rig.content();
    decodeTone (rig);
    ASSERT_TRUE (c.revealDone);
    const auto before = p.getResult();

    ScriptedAnalysis::fail() = true;
    // The decode control resets the reveal when it starts an analysis.
    c.revealClock = -1.0;
    c.revealDone = false;
    ScriptedAnalysis::analyse (p);
    ASSERT_TRUE (p.getAnalysisError().isNotEmpty());
    ASSERT_EQ (p.getResult(), before);

    rig.tick();
    EXPECT_EQ (c.statusText, p.getAnalysisError());
    EXPECT_TRUE (c.revealDone);
    EXPECT_EQ (c.revealClock, 10.0);
    EXPECT_TRUE (c.particles.empty());
    EXPECT_EQ (c.notes.size(), 3u);
}

TEST (Tick, AResultSeenByATickBeforeItsGenerationIsStillRevealed)
{
    // The analysis thread stores its result and only then moves the generation on: a tick
    // in between builds notes from the new result before it knows the generation.
    TickRig rig;
    auto& p = rig.proc();
    auto& c = rig.content();
    rig.loadTone (8.0);
    rig.tick();

    mg::Result r;
    r.notes = threeNotes();
    r.valid = true;
    mgtest::installResult (p, std::move (r));
    rig.tick();
    EXPECT_EQ (c.notes.size(), 3u) << "the tick took the new result's notes";

    p.generation++;
    rig.tick();
    EXPECT_FALSE (c.revealDone);
    EXPECT_GE (c.revealClock, 0.0);
    EXPECT_LT (c.revealClock, 1.0);
}

TEST (Tick, AFailedFirstAnalysisSaysWhyAndLeavesTheRollEmpty)
{
    ScriptedAnalysis analysis;
    ScriptedAnalysis::fail() = true;
    TickRig rig;
    rig.loadTone (4.0);
    rig.tick();
    ScriptedAnalysis::analyse (rig.proc());
    rig.tick();
    auto& c = rig.content();
    EXPECT_FALSE (c.statusText.isEmpty());
    EXPECT_EQ (c.statusText, rig.proc().getAnalysisError());
    EXPECT_EQ (c.revealClock, -1.0);
    EXPECT_TRUE (c.notes.empty());
}

TEST (Tick, ANewSampleEmptiesTheRollAndResetsTheWindows)
{
    TickRig rig;
    rig.showNotes ({ note (90, 1.0, 2.0) });
    auto& c = rig.content();
    c.selection = { 0 };
    c.viewStart = 3.0;
    rig.loadTone (6.6);
    rig.tick();
    EXPECT_EQ (c.revealClock, -1.0);
    EXPECT_FALSE (c.revealDone);
    EXPECT_TRUE (c.revealNotes.empty());
    EXPECT_TRUE (c.notes.empty());
    EXPECT_TRUE (c.selection.empty());
    EXPECT_EQ (c.pitchLow, 38);
    EXPECT_EQ (c.pitchHigh, 87);
    EXPECT_EQ (c.viewStart, 0.0);
    EXPECT_NEAR (c.viewLength, 6.6, 1e-9);
}

//==============================================================================
struct PitchCase
{
    std::vector<int> pitches;
    int low, high;
};

TEST (Tick, FitPitchRangeWidensToThirtyRowsWithinTheKeyboard)
{
    const PitchCase cases[] = {
        { {}, 38, 87 },
        { { 60 }, 45, 75 },
        { { 60, 64 }, 47, 77 },
        { { 21 }, 21, 36 },
        { { 108 }, 93, 109 }, // the top key keeps its row (the bound is exclusive)
        { { 40, 90 }, 38, 93 },
        { { 150 }, 93, 109 }, // edits beyond the keyboard count as its ends
        { { -5, 10 }, 21, 36 },
        { { -5, 150 }, 21, 109 },
    };
    TickRig rig;
    auto& c = rig.content();
    for (const auto& k : cases)
    {
        std::vector<mg::Note> list;
        for (int pitch : k.pitches)
            list.push_back (note (pitch, 0.0, 1.0));
        c.fitPitchRange (list);
        EXPECT_EQ (c.pitchLow, k.low) << k.pitches.size();
        EXPECT_EQ (c.pitchHigh, k.high) << k.pitches.size();
        EXPECT_GT (c.pitchHigh, c.pitchLow);
        for (int pitch : k.pitches)
        {
            if (pitch >= 21 && pitch <= 108)
            {
                EXPECT_TRUE (pitch >= c.pitchLow && pitch < c.pitchHigh) << pitch;
            }
        }
    }
}

struct ViewCase
{
    double seconds, bpm, expectedLength;
};

TEST (Tick, ResetViewRoundsUpToWholeBarsOnlyWhenTheLastBarIsFilled)
{
    const ViewCase cases[] = {
        { 7.9, 120.0, 8.0 }, // 3.95 bars: 4
        { 7.5, 120.0, 8.0 }, // 3.75 bars: 4
        { 6.6, 120.0, 6.6 }, // 3.3 bars: 3 bars are shorter than the sample
        { 6.7, 120.0, 6.7 }, // exactly 0.35 of the last bar: not rounded up
        { 0.5, 120.0, 2.0 }, // at least one second of sample, one bar
        { 5.0, 60.0, 5.0 },  // bars of 4 s: 1.25 bars
        { 7.0, 60.0, 8.0 },  // 1.75 bars: 2
    };
    TickRig rig;
    for (const auto& k : cases)
    {
        rig.loadTone (k.seconds);
        rig.proc().bpmOverride = k.bpm;
        rig.content().viewStart = 1.0;
        rig.content().resetView();
        EXPECT_EQ (rig.content().viewStart, 0.0);
        EXPECT_NEAR (rig.content().viewLength, k.expectedLength, 1e-6) << k.seconds << " s at " << k.bpm;
    }
}

struct ZoomCase
{
    double startBefore, lengthBefore, factor, startAfter, lengthAfter;
};

TEST (Tick, ZoomByKeepsTheCentreWithinItsLimits)
{
    // An 8 s sample at 120 BPM: bars of 2 s, the longest view 2 + 1.05 x 8 = 10.4 s.
    const ZoomCase cases[] = {
        { 0.0, 8.0, 0.5, 2.0, 4.0 },
        { 0.0, 8.0, 1.5, 0.0, 10.4 }, // the start would go below 0
        { 0.0, 0.6, 2.0 / 3.0, 0.05, 0.5 },
        { 6.0, 4.0, 0.5, 7.0, 2.0 }, // the start stops at duration - length / 2
        { 7.8, 0.5, 1.0, 7.75, 0.5 },
        { 2.0, 4.0, 1.25, 1.5, 5.0 },
    };
    TickRig rig;
    rig.loadTone (8.0);
    auto& c = rig.content();
    for (const auto& k : cases)
    {
        c.viewStart = k.startBefore;
        c.viewLength = k.lengthBefore;
        c.zoomBy (k.factor);
        EXPECT_NEAR (c.viewStart, k.startAfter, 1e-9) << k.startBefore << " " << k.lengthBefore << " x" << k.factor;
        EXPECT_NEAR (c.viewLength, k.lengthAfter, 1e-9) << k.startBefore << " " << k.lengthBefore << " x" << k.factor;
    }

    // Repeated zooming stops at its limits.
    c.resetView();
    for (int i = 0; i < 30; ++i)
        c.zoomBy (2.0 / 3.0);
    EXPECT_EQ (c.viewLength, 0.5);
    EXPECT_NEAR (c.viewStart, 4.0 - 0.25, 1e-9);
    for (int i = 0; i < 30; ++i)
        c.zoomBy (1.5);
    EXPECT_NEAR (c.viewLength, 10.4, 1e-9);
    EXPECT_EQ (c.viewStart, 0.0);
}

struct FollowCase
{
    bool playing;
    double position, startBefore, startAfter;
};

TEST (Tick, TheViewFollowsThePlayheadWhenItLeavesTheWindow)
{
    const FollowCase cases[] = {
        { true, 12.4, 0.0, 12.0 }, // past the end: 0.05 of the view stays before it
        { true, 4.0, 0.0, 0.0 },   // inside: the view stays
        { true, 8.0, 0.0, 0.0 },   // on the right edge: still inside
        { true, 3.0, 10.0, 2.6 },  // before the start
        { true, 0.1, 5.0, 0.0 },   // never below 0
        { false, 12.4, 0.0, 0.0 }, // not playing
    };
    TickRig rig;
    rig.loadTone (16.0);
    rig.tick();
    auto& c = rig.content();
    for (const auto& k : cases)
    {
        c.viewStart = k.startBefore;
        c.viewLength = 8.0;
        rig.proc().playing = k.playing;
        rig.proc().playPosition = k.position;
        rig.tick();
        EXPECT_NEAR (c.viewStart, k.startAfter, 1e-9) << k.position << " from " << k.startBefore;
        EXPECT_EQ (c.viewLength, 8.0);
    }
    rig.proc().playing = false;
}

//==============================================================================
bool repaintsEverything (const mgui::Content& c) { return c.lastTickRepaint.containsRectangle (c.getLocalBounds()); }

struct ChangeCase
{
    const char* what;
    std::function<void (TickRig&)> change;
};

TEST (Tick, AnIdleTickRepaintsOnlyWhatMovesByItself)
{
    TickRig rig;
    auto& c = rig.content();

    // Nothing shown yet and nothing changing: nothing to repaint.
    rig.tick (2);
    EXPECT_TRUE (c.lastTickRepaint.isEmpty());

    rig.showNotes (threeNotes());
    EXPECT_TRUE (repaintsEverything (c)); // the notes arrived
    rig.tick();
    // Idle with notes shown: the chord strip's shimmer and the MIDI card's pulse only.
    EXPECT_FALSE (repaintsEverything (c));
    const auto strip = mgui::chordStripArea.getSmallestIntegerContainer();
    const auto card = mgui::controlBounds (mgui::ControlId::midiCard).getSmallestIntegerContainer();
    EXPECT_TRUE (c.lastTickRepaint.containsRectangle (strip));
    EXPECT_TRUE (c.lastTickRepaint.containsRectangle (card));
    EXPECT_FALSE (c.lastTickRepaint.intersectsRectangle (mgui::rollArea.getSmallestIntegerContainer()));
    EXPECT_FALSE (c.lastTickRepaint.intersectsRectangle (mgui::waveformArea.getSmallestIntegerContainer()));

    // Anything shown that changes repaints the whole surface once.
    const ChangeCase cases[] = {
        { "knob", [] (TickRig& r) { turnKnob (r.proc(), "human", 0.9f); } },
        { "hover", [] (TickRig& r) { r.content().hoverId = mgui::ControlId::play; } },
        { "press", [] (TickRig& r) { r.content().pressedId = mgui::ControlId::decode; } },
        { "selection", [] (TickRig& r) { r.content().selection.insert (1); } },
        { "note moved in place", [] (TickRig& r) { r.content().notes[0].start += 0.125; } },
        { "view", [] (TickRig& r) { r.content().viewStart += 0.5; } },
        { "pitch window", [] (TickRig& r) { r.content().pitchLow -= 1; } },
        { "lasso", [] (TickRig& r) { r.content().lassoActive = true; } },
        { "lasso corner", [] (TickRig& r) { r.content().lassoEnd = { 300.0f, 400.0f }; } },
        { "file drag", [] (TickRig& r) { r.content().fileDragOver = true; } },
        { "chip", [] (TickRig& r) { r.content().midiDragPos = { 700.0f, 500.0f }; } },
        { "status", [] (TickRig& r) { r.content().showStatus ("Hola"); } },
        { "status gone", [] (TickRig& r) { r.content().statusUntil = juce::Time::getMillisecondCounter() - 1; } },
        { "theme", [] (TickRig& r) { r.content().setTheme (1); } },
        { "loop", [] (TickRig& r) { r.proc().looping = ! r.proc().looping.load(); } },
        { "listen", [] (TickRig& r) { r.proc().listenMode = 2; } },
        { "meter", [] (TickRig& r) { r.proc().outputPeak = 0.5f; } },
        { "tempo", [] (TickRig& r) { r.proc().bpmOverride = 133.0; } },
        { "undo", [] (TickRig& r) { auto n = r.content().notes; n.pop_back(); r.proc().commitEdit (n); } },
        { "pointer", [] (TickRig& r) { r.move ({ 640.0f, 120.0f }); } },
        { "pointer again", [] (TickRig& r) { r.move ({ 641.0f, 120.0f }); } },
    };
    for (const auto& k : cases)
    {
        rig.tick();
        ASSERT_FALSE (repaintsEverything (c)) << "idle before " << k.what;
        k.change (rig);
        rig.tick();
        EXPECT_TRUE (repaintsEverything (c)) << k.what;
        rig.tick();
        EXPECT_FALSE (repaintsEverything (c)) << "idle after " << k.what;
    }

    // Playing moves the playhead: every tick repaints everything.
    rig.proc().playing = true;
    for (int i = 0; i < 3; ++i)
    {
        rig.proc().playPosition = 1.0 + 0.01 * i;
        rig.tick();
        EXPECT_TRUE (repaintsEverything (c)) << i;
    }
    rig.proc().playing = false;
}

TEST (Tick, TheRevealAndTheAnalysisRepaintEveryTick)
{
    TickRig rig;
    auto& c = rig.content();
    rig.loadTone (4.0);
    rig.tick();
    rig.tick();
    EXPECT_TRUE (c.lastTickRepaint.isEmpty());

    // The decode button's ring turns while the analysis runs, even when its progress stays.
    rig.proc().analysing = true;
    rig.tick (3);
    EXPECT_TRUE (repaintsEverything (c));
    rig.proc().analysing = false;

    rig.installNotes (threeNotes());
    for (int i = 0; i < 400 && ! c.revealDone; ++i)
    {
        rig.tick (1, 0.01);
        ASSERT_TRUE (repaintsEverything (c)) << c.revealClock;
    }
    ASSERT_TRUE (c.revealDone);
    // The flash fades over the next ticks, then the surface rests.
    rig.tick (60, 0.02);
    rig.tick();
    EXPECT_FALSE (repaintsEverything (c));
}

TEST (Tick, TheClockCountsEveryInterval)
{
    TickRig rig;
    auto& c = rig.content();
    rig.tick (10, 0.05);
    rig.tick (1, 0.0);
    EXPECT_NEAR (c.animTime, 0.5, 1e-12);
}
} // namespace
