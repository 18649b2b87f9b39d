/*
 * Runs the stages in a fixed order: prepare the signal, compute the onset envelope, find notes,
 * then tempo and key. The envelope comes before the notes because the fallback detector and the
 * tempo estimate both read it. Stop requests are honoured up to the end of note finding; after
 * that the analysis runs through.
 */
#include "transcription/Analysis.h"

#include "transcription/AnalysisConstants.h"
#include "transcription/FallbackDetector.h"
#include "transcription/Key.h"
#include "transcription/NoteDecoder.h"
#include "transcription/OnsetEnvelope.h"
#include "transcription/Tempo.h"

#include "engine/Inference.h"
#include "engine/Model.h"

namespace mg
{

namespace
{
// The sensitivity of the result's own notes; note building decodes again at the user's.
constexpr float analysisSensitivity = 0.55f;

void storeProgress (std::atomic<float>* progress, float value)
{
    if (progress != nullptr)
        progress->exchange (value);
}

bool stopped (const std::atomic<bool>* stopRequested)
{
    return stopRequested != nullptr && stopRequested->load();
}
} // namespace

Result analyse (const juce::AudioBuffer<float>& buffer, double sampleRate, const juce::String& fileName, double hostBpm, std::atomic<float>* progress, const std::atomic<bool>* stopRequested)
{
    Result result;

    const auto signal = prepareSignal (buffer, sampleRate);
    if ((int64_t) signal.size() < minimumAnalysisSamples)
        return result;

    const auto envelope = computeOnsetEnvelope (signal);
    if (stopped (stopRequested))
        return {};

    if (mgnn::getModel().loaded.load())
    {
        // A stopped run hands back a new Result, so anything written to this one so far does not
        // leak out.
        if (! mgnn::runWindowedInference (signal, result, progress, stopRequested))
            return {};
        result.notes = decodeNotes (result, analysisSensitivity);
    }
    else
    {
        if (! detectFallbackNotes (signal, envelope, result.notes, progress, stopRequested))
            return {};
    }

    storeProgress (progress, 0.95f);

    // A tempo in the file name wins over the estimate, which is also given the host tempo, or 0
    // when there is none.
    double bpm = bpmFromFileName (fileName);
    if (! (bpm > 0.0))
        bpm = estimateBpm (envelope, envelopeHop, hostBpm > 0.0 ? hostBpm : 0.0);
    result.bpm = bpm;

    detectKey (result);

    result.valid = true;
    storeProgress (progress, 1.0f);
    return result;
}

} // namespace mg
