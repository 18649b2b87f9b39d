// One analysis of the loaded sample on the processor's own thread. The user interface polls
// analysing and generation; nothing is sent to it.
#include "processor/MelograProcessor.h"

#include "processor/AnalysisHook.h"
#include "processor/AnalysisRequests.h"

#include <new>

std::atomic<mg::detail::AnalyseFunction> mg::detail::analyseFunction { &mg::analyse };

namespace
{
const char* const outOfMemoryText = "No hay memoria suficiente para analizar este audio.";
const char* const failedText = "No se pudo completar el análisis.";
const char* const noThreadText = "No se pudo iniciar el análisis.";

using Answer = mg::AnalysisRequests::Answer;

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
        if (analysisRequests.start (! pendingEdits.empty()) != Answer::startThread)
            return;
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
            analysisRequests.threadFailed();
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
            analysisRequests.runFailed();
        }
        generation.fetch_add (1);
    }
}

// One analysis; returns true when the loaded sample has to be analysed again right away (a
// start came that this run could not serve; the rules are in AnalysisRequests.h).
bool MelograProcessor::analyseOnce()
{
    std::shared_ptr<juce::AudioBuffer<float>> buffer;
    juce::String fileName;
    double sampleRate = 0.0;
    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        if (analysisRequests.runBegins() == Answer::end)
        {
            generation.fetch_add (1);
            return false;
        }
        buffer = audioBuffer;
        fileName = audioFileName;
        sampleRate = audioSampleRate.load();
    }

    if (buffer != nullptr)
    {
        std::shared_ptr<const mg::Result> fresh;
        juce::String error;
        try
        {
            fresh = std::make_shared<const mg::Result> (mg::detail::analyseFunction.load() (
                *buffer, sampleRate, fileName, hostBpm.load(), &progress, &analysisRequests.stopRequested()));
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
            if (analysisRequests.runStores() == Answer::install)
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
        again = analysisRequests.runEnds() == Answer::runAgain;
    }
    if (again)
        progress.store (0.0f);
    generation.fetch_add (1);
    return again;
}
