// One analysis of the loaded sample on the processor's own thread. The user interface polls
// analysing and generation; nothing is sent to it.
#include "processor/MelograProcessor.h"

#include "processor/AnalysisHook.h"

#include <new>

std::atomic<mg::detail::AnalyseFunction> mg::detail::analyseFunction { &mg::analyse };

namespace
{
const char* const outOfMemoryText = "No hay memoria suficiente para analizar este audio.";
const char* const failedText = "No se pudo completar el análisis.";
const char* const noThreadText = "No se pudo iniciar el análisis.";

juce::String text (const char* utf8) { return juce::String (juce::CharPointer_UTF8 (utf8)); }
} // namespace

juce::String MelograProcessor::getAnalysisError() const
{
    const juce::SpinLock::ScopedLockType lock (dataLock);
    return analysisError;
}

void MelograProcessor::startAnalysis()
{
    if (audioNumSamples.load() < 1)
        return;

    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        if (exitRequested)
            return;

        if (analysing.load())
        {
            // A run of the loaded sample is neither restarted nor queued. But a run of a
            // sample that has been replaced since is only winding down (the load asked it to
            // stop), and a run that has already stored its result has no use for edits handed
            // over since (a state restore): then the same thread analyses the loaded sample
            // again once this run has ended. Once the run has taken the edits over there is
            // nothing left waiting, and running again would only drop them.
            if (runningSerial != sampleSerial.load() || (runStored && ! pendingEdits.empty()))
                restartRequested = true;
            return;
        }

        analysing.store (true);
        runningSerial = sampleSerial.load();
        runStored = false;
        restartRequested = false;
        analysisError = juce::String();
    }
    progress.store (0.0f);

    // The previous run has already cleared analysing: all it has left is the increment of
    // generation, so this waits only for its thread to return.
    waitForThreadToExit (-1);

    if (! startThread())
    {
        const auto message = text (noThreadText);
        {
            const juce::SpinLock::ScopedLockType lock (dataLock);
            analysisError = message;
            analysing.store (false);
        }
        generation.fetch_add (1);
    }
}

void MelograProcessor::run()
{
    // Nothing may leave run: JUCE would only assert and the state would stay "analysing".
    try
    {
        while (analyseOnce())
        {
        }
    }
    catch (...)
    {
        // Only the small allocations around the analysis get here; the analysis itself is
        // caught in analyseOnce.
        {
            const juce::SpinLock::ScopedLockType lock (dataLock);
            restartRequested = false;
            analysing.store (false);
        }
        generation.fetch_add (1);
    }
}

// One analysis; returns true when the loaded sample has to be analysed again right away
// (a start was asked for while this run's sample was being replaced).
bool MelograProcessor::analyseOnce()
{
    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    juce::String fileName;
    double sampleRate = 0.0;
    int serial = 0;
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        // The sample this run was started for was replaced before the run began, and nothing
        // has asked for the new one since: the load stopped this run as it stops one under
        // way. Analysing the new sample unasked would take over edits that a state restore
        // hands over next, and the restore's own start would then analyse afresh and drop them.
        if (runningSerial != sampleSerial.load() && ! restartRequested)
        {
            analysing.store (false);
            generation.fetch_add (1);
            return false;
        }
        buffer = audioBuffer;
        fileName = audioFileName;
        sampleRate = audioSampleRate.load();
        serial = sampleSerial.load();
        runningSerial = serial;
        runStored = false;
        restartRequested = false; // this run is the one every start so far asked for
        stopRequested.store (exitRequested);
    }

    if (buffer != nullptr)
    {
        std::shared_ptr<const mg::Result> fresh;
        juce::String error;
        try
        {
            fresh = std::make_shared<const mg::Result> (
                mg::detail::analyseFunction.load() (*buffer, sampleRate, fileName, hostBpm.load(), &progress, &stopRequested));
        }
        catch (const std::bad_alloc&)
        {
            error = text (outOfMemoryText);
        }
        catch (...)
        {
            error = text (failedText);
        }
        buffer.reset();

        // Prepared outside the lock so that installing the restored edits allocates nothing.
        auto restored = std::make_shared<std::vector<mg::Note>>();
        std::shared_ptr<const std::vector<mg::Note>> edited;
        bool installed = false;
        {
            const juce::SpinLock::ScopedLockType lock (dataLock);
            runStored = true;
            // A result of a sample that is no longer loaded is dropped: it must not show
            // the old sample's notes or tempo over the new one.
            if (serial == sampleSerial.load() && ! exitRequested)
            {
                if (fresh != nullptr)
                {
                    restored->swap (pendingEdits);
                    std::swap (result, fresh);
                    if (! restored->empty())
                        edited = std::move (restored);
                    std::swap (editedNotes, edited);
                    installed = true;
                }
                analysisError = error;
            }
        }
        fresh.reset();
        edited.reset();

        if (installed)
        {
            try
            {
                publishNotes();
            }
            catch (...)
            {
                const auto message = text (failedText);
                const juce::SpinLock::ScopedLockType lock (dataLock);
                analysisError = message;
            }
        }
    }

    bool again = false;
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        again = restartRequested && ! exitRequested;
        restartRequested = false;
        if (again)
            runningSerial = sampleSerial.load();
        else
            analysing.store (false);
    }
    if (again)
        progress.store (0.0f);
    generation.fetch_add (1);
    return again;
}
