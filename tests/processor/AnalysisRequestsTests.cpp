// The analysis requests without threads: each row is a sequence of events, as the message
// thread, the analysis thread and the destructor would send them, with the answer expected
// for every event and the state after the last one.
#include "processor/AnalysisRequests.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
using Answer = mg::AnalysisRequests::Answer;
using Phase = mg::AnalysisRequests::Phase;

// One value per call the table can make on the requests, except that start has two: its bool
// argument, whether edits are waiting, changes the outcome once a run has stored its result.
// send() maps every value to its call, so a new value needs a case there too.
enum class Event
{
    loaded,
    start,          // no edits waiting
    startWithEdits, // restored edits wait to be taken over
    threadFailed,
    runBegins,
    runStores,
    runEnds,
    runFailed,
    exit
};

struct Step
{
    Event event;
    // A start that does not launch the thread answers nothing as well, so a start step written
    // without an answer asserts that no second thread is asked for.
    Answer answer = Answer::nothing; // for the events without an answer: nothing
};

// Compared once, after the last step of a row; what holds between steps has to be pinned by the
// answers. The rows fill it by position, so the order of the three bools after the phase matters:
// swapping two would still compile.
struct After
{
    Phase phase;
    bool stale;
    bool restart;
    bool stop;
    bool exiting = false;
};

struct Row
{
    const char* name;
    std::vector<Step> steps;
    After after;
};

// Makes the one call that belongs to the event. Calls without a return value are given
// Answer::nothing, which equals the default in Step, so the test can compare every step in the
// same way.
Answer send (mg::AnalysisRequests& r, Event e)
{
    switch (e)
    {
        case Event::loaded: r.loaded(); return Answer::nothing;
        case Event::start: return r.start (false);
        case Event::startWithEdits: return r.start (true);
        case Event::threadFailed: r.threadFailed(); return Answer::nothing;
        case Event::runBegins: return r.runBegins();
        case Event::runStores: return r.runStores();
        case Event::runEnds: return r.runEnds();
        case Event::runFailed: r.runFailed(); return Answer::nothing;
        case Event::exit: r.exit(); return Answer::nothing;
    }
    // Reached only by a value outside the enumerators; the switch has no default, so a compiler
    // can warn when a new event lacks its case.
    return Answer::nothing;
}

const Step load { Event::loaded };
const Step start { Event::start, Answer::startThread };
// The same event as start, but expecting no new thread. That does not mean it has no effect: after
// a load during a run, this step is what asks for the restart, as the later "again" in those rows
// shows.
const Step refused { Event::start };
// The usual outcome. Where a load has come in between with no start after it, the rows spell out
// runBegins with Answer::end instead.
const Step begin { Event::runBegins, Answer::analyse };
const Step install { Event::runStores, Answer::install };
const Step drop { Event::runStores, Answer::drop };
const Step finish { Event::runEnds, Answer::finish };
// The same event as finish, sent when a restart is pending: the thread goes round once more, so a
// begin follows it without another start.
const Step again { Event::runEnds, Answer::runAgain };

// The stop column follows from the order of events: a load raises the flag and a run that begins
// normally lowers it. So load, start, begin, install, finish ends with false, while load, start,
// threadFailed, start ends with true, because no run has begun yet. After an exit it stays true
// even through a begin. Edits handed over before runStores go with the current run; after it they
// cost one more run.
const std::vector<Row> rows {
    { "one run of the loaded sample",
      { load, start, begin, install, finish },
      { Phase::idle, false, false, false } },
    { "a second run after the first has ended",
      { load, start, begin, install, finish, start, begin, install, finish },
      { Phase::idle, false, false, false } },
    { "starts during a run of the loaded sample are refused, in every phase",
      { load, start, refused, begin, refused, { Event::startWithEdits }, install, refused, finish },
      { Phase::idle, false, false, false } },
    { "a load during the run: its result is dropped and it ends",
      { load, start, begin, load, drop, finish },
      { Phase::idle, true, false, true } },
    { "a load after the run stored: the stored run ends as it is",
      { load, start, begin, install, load, finish },
      { Phase::idle, true, false, true } },
    { "a load before the run began: the run ends without analysing the new sample",
      { load, start, load, { Event::runBegins, Answer::end } },
      { Phase::idle, true, false, true } },
    { "a load and a start before the run began: the run analyses the new sample",
      { load, start, load, refused, begin, install, finish },
      { Phase::idle, false, false, false } },
    { "a restore during the run: the stale run ends and the thread runs once more",
      { load, start, begin, load, { Event::startWithEdits }, refused, drop, again, begin, install, finish },
      { Phase::idle, false, false, false } },
    { "a restore after the run stored: the same",
      { load, start, begin, install, load, { Event::startWithEdits }, again, begin, install, finish },
      { Phase::idle, false, false, false } },
    { "edits handed over after the run stored, same sample: one more run takes them",
      { load, start, begin, install, { Event::startWithEdits }, again, begin, install, finish },
      { Phase::idle, false, false, false } },
    { "edits handed over before the run stored: this run takes them, no restart",
      { load, start, begin, { Event::startWithEdits }, install, finish },
      { Phase::idle, false, false, false } },
    { "the restart is once: starts after it was asked for add nothing",
      { load, start, begin, load, refused, refused, { Event::startWithEdits }, drop, again, begin, install, finish },
      { Phase::idle, false, false, false } },
    { "waiting to run again, the state stays stored with the restart taken",
      { load, start, begin, load, refused, drop, again },
      { Phase::stored, false, false, true } },
    { "a load between a restart's end and its next run: that run ends without analysing it",
      { load, start, begin, install, { Event::startWithEdits }, again, load, { Event::runBegins, Answer::end } },
      { Phase::idle, true, false, true } },
    { "a restore between a restart's end and its next run: that run analyses the restored sample",
      { load, start, begin, install, { Event::startWithEdits }, again, load, { Event::startWithEdits }, begin, install, finish },
      { Phase::idle, false, false, false } },
    { "the thread does not start: idle, and the next start is accepted",
      { load, start, { Event::threadFailed }, start },
      { Phase::started, false, false, true } },
    { "the run fails: idle, its restart is cancelled",
      { load, start, begin, load, refused, { Event::runFailed } },
      { Phase::idle, true, false, true } },
    { "exit during the run: the result is dropped, no restart, no later start",
      { load, start, begin, load, refused, { Event::exit }, drop, finish, { Event::start } },
      { Phase::idle, true, false, true, true } },
    { "exit after the run stored: no restart even with edits waiting",
      { load, start, begin, install, { Event::startWithEdits }, { Event::exit }, finish },
      { Phase::idle, false, false, true, true } },
    { "exit before the run began: it still begins, asked to stop, and drops its result",
      { load, start, { Event::exit }, begin, drop, finish },
      { Phase::idle, false, false, true, true } },
    { "exit when idle: starts are refused",
      { load, { Event::exit }, { Event::start }, { Event::startWithEdits } },
      { Phase::idle, true, false, true, true } },
};

// Gives the phases names, so that a failed comparison prints words instead of the enum's raw
// value.
std::string describe (Phase p)
{
    switch (p)
    {
        case Phase::idle: return "idle";
        case Phase::started: return "started";
        case Phase::analysing: return "analysing";
        case Phase::stored: return "stored";
    }
    return "?";
}

TEST (AnalysisRequests, TransitionTable)
{
    for (const auto& row : rows)
    {
        SCOPED_TRACE (row.name);
        // Fresh for every row, so no row depends on an earlier one. The requests write to this
        // flag, so it is declared before them and outlives them.
        std::atomic<bool> analysing { false };
        mg::AnalysisRequests requests { analysing };
        for (size_t i = 0; i < row.steps.size(); ++i)
        {
            EXPECT_EQ (send (requests, row.steps[i].event), row.steps[i].answer) << "step " << i;
            // Checked after every step, not just at the end: the flag must be true exactly while
            // the phase is not idle. That includes the gap between "again" and the next begin,
            // where a false would make the processor look finished with a run still to come.
            EXPECT_EQ (analysing.load(), requests.phase() != Phase::idle) << "step " << i;
        }
        EXPECT_EQ (describe (requests.phase()), describe (row.after.phase));
        EXPECT_EQ (requests.isStale(), row.after.stale);
        EXPECT_EQ (requests.isRestartRequested(), row.after.restart);
        EXPECT_EQ (requests.stopRequested().load(), row.after.stop);
        EXPECT_EQ (requests.isExiting(), row.after.exiting);
    }
}

TEST (AnalysisRequests, EachLoadStampsANewSerial)
{
    std::atomic<bool> analysing { false };
    mg::AnalysisRequests requests { analysing };
    // Taken as the base so that the test does not depend on the number the serial starts from. Two
    // loads with no run between them must still count as two.
    const int first = requests.sampleSerial();
    requests.loaded();
    requests.loaded();
    EXPECT_EQ (requests.sampleSerial(), first + 2);
    EXPECT_FALSE (analysing.load()); // a load neither starts nor ends a run
}

} // namespace
