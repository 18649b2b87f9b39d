// The transitions of the table in AnalysisRequests.h, row by row.
#include "processor/AnalysisRequests.h"

namespace mg
{

void AnalysisRequests::enter (Phase next)
{
    current = next;
    analysing.store (next != Phase::idle);
}

void AnalysisRequests::loaded()
{
    ++loadSerial;
    stop.store (true);
}

AnalysisRequests::Answer AnalysisRequests::start (bool editsWaiting)
{
    if (exiting)
        return Answer::nothing;

    if (current == Phase::idle)
    {
        runSerial = loadSerial;
        restart = false;
        enter (Phase::started);
        return Answer::startThread;
    }

    // A run of the loaded sample serves this start. A stale run only winds down, and a run
    // that has stored has no use for edits handed over since: both leave the start unserved.
    // Once the run has taken the edits over nothing is left waiting, and running again would
    // only drop them.
    if (isStale() || (current == Phase::stored && editsWaiting))
        restart = true;
    return Answer::nothing;
}

void AnalysisRequests::threadFailed()
{
    enter (Phase::idle);
}

AnalysisRequests::Answer AnalysisRequests::runBegins()
{
    // The sample this run was started for was replaced before it began, and nothing has
    // asked for the new one since. Analysing the new sample unasked would take over edits
    // that a state restore hands over next, and the restore's own start would then analyse
    // afresh and drop them.
    if (isStale() && ! restart)
    {
        enter (Phase::idle);
        return Answer::end;
    }

    runSerial = loadSerial;
    restart = false; // this run is the one every start so far asked for
    stop.store (exiting);
    enter (Phase::analysing);
    return Answer::analyse;
}

AnalysisRequests::Answer AnalysisRequests::runStores()
{
    enter (Phase::stored);
    // A result of a sample that is no longer loaded must not show its notes or tempo over
    // the new one.
    return ! isStale() && ! exiting ? Answer::install : Answer::drop;
}

AnalysisRequests::Answer AnalysisRequests::runEnds()
{
    const bool again = restart && ! exiting;
    restart = false;
    if (! again)
    {
        enter (Phase::idle);
        return Answer::finish;
    }
    runSerial = loadSerial;
    return Answer::runAgain;
}

void AnalysisRequests::runFailed()
{
    restart = false;
    enter (Phase::idle);
}

void AnalysisRequests::exit()
{
    exiting = true;
    restart = false;
    stop.store (true);
}

} // namespace mg
