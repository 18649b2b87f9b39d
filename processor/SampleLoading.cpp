// The only way a sample enters the processor: decode, swap in under the lock, drop what
// belonged to the previous sample, note the file in the state and the recent-files list.
#include "processor/MelograProcessor.h"

#include "processor/RecentFiles.h"
#include "processor/SampleDecoding.h"
#include "processor/SettingsFolder.h"
#include "processor/WaveformOverview.h"

juce::String MelograProcessor::loadAudioFile (const juce::File& file)
{
    auto decoded = mg::decodeSampleFile (file);
    if (decoded.error.isNotEmpty())
        return decoded.error;

    playing.store (false);
    playPosition.store (0.0);

    // Everything that may allocate is made before the lock; the old values are released
    // after it.
    std::shared_ptr<juce::AudioBuffer<float>> buffer = std::move (decoded.buffer);
    auto peaks = std::make_shared<std::vector<float>> (mg::waveformEntries (decoded.numSamples, decoded.sampleRate));
    juce::String name = file.getFileName();
    juce::File newFile = file;
    std::shared_ptr<const mg::Result> noResult;
    std::shared_ptr<const std::vector<mg::Note>> noPublished, noEdited;
    std::vector<mg::Note> noPending;

    {
        const juce::SpinLock::ScopedLockType lock (dataLock);
        std::swap (audioBuffer, buffer);
        audioSampleRate.store (decoded.sampleRate);
        audioNumSamples.store (decoded.numSamples);
        std::swap (audioFileName, name);
        std::swap (audioFile, newFile);
        std::swap (result, noResult);
        std::swap (publishedNotes, noPublished);
        std::swap (editedNotes, noEdited);
        // Edits restored for another sample never land on this one (a restore sets its
        // edits after reloading its own sample).
        std::swap (pendingEdits, noPending);
        mg::computeWaveform (*audioBuffer, decoded.sampleRate, *peaks);
        std::swap (waveform, peaks);

        // A running analysis works on the previous sample: ask it to stop; whatever it
        // finds is dropped since its sample is no longer the loaded one.
        analysisRequests.loaded();
        analysisError = juce::String();
    }

    bpmOverride.store (0.0);

    const auto& path = file.getFullPathName();
    uiState.setProperty ("file", path, nullptr);
    mg::addRecentFile (mg::getSettingsFolder().getChildFile ("recientes.txt"), path);

    generation.fetch_add (1);
    return {};
}
