#pragma once

#include <atomic>

namespace mg
{

// What has been asked of the analysis thread and how far its run has got, in one place.
// Every event is called while holding the processor's dataLock; its answer tells the caller
// what to do next. The type writes two flags that other threads read without the lock: the
// processor's `analysing` (true in every phase but idle; the editor polls it) and the stop
// request that the analysis checks between its steps.
//
// The rules:
//   - Each load stamps a new serial. A run belongs to the serial it copied its sample under;
//     once another sample is loaded the run is stale, and the load asks it to stop.
//   - A run installs its result only while its serial is the loaded one and no exit is asked.
//   - A start during a run is refused, except that a start during a stale run, or after the
//     run stored while restored edits wait to be taken over (a state restore), has the same
//     thread run once more when this run ends: once, however many such starts come.
//   - Exit (the destructor) asks the run to stop, cancels a restart and refuses later starts.
//
// Phases: idle (no run), started (a thread was asked for; it has not copied the sample),
// analysing (the run copied its sample), stored (the run stored or dropped its result; also
// the state in which a restart begins its next run). "stale": the run's serial is not the
// loaded one. "restart": one more run is asked for.
//
// | phase          | event                           | next                                   | answer      |
// |----------------|---------------------------------|----------------------------------------|-------------|
// | any            | loaded                          | same phase; new serial, stop           | -           |
// | any, exiting   | start                           | unchanged                              | nothing     |
// | idle           | start                           | started; current, no restart           | startThread |
// | not idle       | start, stale                    | same; restart                          | nothing     |
// | stored         | start, edits waiting            | same; restart                          | nothing     |
// | not idle       | start, otherwise                | unchanged                              | nothing     |
// | started        | threadFailed                    | idle                                   | -           |
// | not idle       | runBegins, stale, no restart    | idle                                   | end         |
// | not idle       | runBegins, otherwise            | analysing; current, no restart,        | analyse     |
// |                |                                 | stop only when exiting                 |             |
// | analysing      | runStores, current, not exiting | stored                                 | install     |
// | analysing      | runStores, otherwise            | stored                                 | drop        |
// | not idle       | runEnds, restart, not exiting   | same phase; current, no restart        | runAgain    |
// | not idle       | runEnds, otherwise              | idle; no restart                       | finish      |
// | not idle       | runFailed                       | idle; no restart                       | -           |
// | any            | exit                            | same phase; exiting, stop, no restart  | -           |
//
// "install": the run's outcome counts. A result takes the edits waiting over, becomes the
// result and has its notes published; a failure leaves its message. "drop": nothing is kept.
// "end" and "finish" are followed by an increment of generation; "runAgain" by one too, and
// by the next runBegins on the same thread.
class AnalysisRequests
{
public:
    enum class Phase
    {
        idle,
        started,
        analysing,
        stored
    };

    enum class Answer
    {
        nothing,
        startThread,
        end,
        analyse,
        install,
        drop,
        runAgain,
        finish
    };

    // analysingFlag mirrors "not idle" for readers outside the lock.
    explicit AnalysisRequests (std::atomic<bool>& analysingFlag) : analysing (analysingFlag) {}

    // The events, in the order of the table.
    void loaded();
    Answer start (bool editsWaiting);
    void threadFailed();
    Answer runBegins();
    Answer runStores();
    Answer runEnds();
    void runFailed();
    void exit();

    Phase phase() const { return current; }
    bool isStale() const { return runSerial != loadSerial; }
    bool isRestartRequested() const { return restart; }
    bool isExiting() const { return exiting; }
    int sampleSerial() const { return loadSerial; }

    // Read by the analysis between its steps, without the lock.
    const std::atomic<bool>& stopRequested() const { return stop; }

private:
    void enter (Phase next);

    std::atomic<bool>& analysing;
    std::atomic<bool> stop { false };
    Phase current = Phase::idle;
    int loadSerial = 0;
    int runSerial = -1;
    bool restart = false;
    bool exiting = false;
};

} // namespace mg
