#pragma once

#include "processor/AnalysisRequests.h"
#include "processor/NoteSettings.h"
#include "processor/PreviewVoice.h"
#include "processor/RetiredSnapshots.h"
#include "transcription/Result.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <memory>
#include <vector>

// The one audio processor of the program. Its public members are the interface the editor
// reads and writes directly; the guard of each is noted beside it:
//   [atomic]   sequentially consistent atomic, any thread
//   [lock]     only while holding dataLock (readers copy the pointer, writers swap it)
//   [message]  message thread only
//   [audio]    audio side only (processBlock, and prepareToPlay while no block runs)
// dataLock is not re-entrant and is never held across a call that takes it again. The audio
// thread only tries it, and never frees: it keeps its copies from block to block and hands a
// replaced one back to the message thread (previewSample, previewNotes, retiredSnapshots).
class MelograProcessor : public juce::AudioProcessor,
                         public juce::Thread
{
public:
    MelograProcessor();
    ~MelograProcessor() override;

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int) override;
    const juce::String getProgramName (int) override;
    void changeProgramName (int, const juce::String&) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    // The analysis thread.
    void run() override;

    //==============================================================================
    // Parameters
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();
    void setParameterValue (const juce::String& id, float value);

    // Analysis
    void startAnalysis();
    // Why the last analysis failed (it threw: out of memory, no thread), as a Spanish line
    // for the status line; empty when the last run succeeded or was never started. Cleared
    // by startAnalysis and by a sample load. Read under dataLock, any thread.
    juce::String getAnalysisError() const;

    // Results, note lists, edits and undo
    std::shared_ptr<const mg::Result> getResult() const;
    juce::String getAudioFileName() const;
    bool hasEdits() const;
    void publishNotes();
    void commitEdit (std::vector<mg::Note> notes);
    bool undo();
    bool redo();
    void clearEdits();

    // Note building
    std::vector<mg::Note> buildNotes() const;
    mg::NoteSettings getNoteSettings() const;
    double getEffectiveBpm() const;

    // Sample loading and export
    juce::String loadAudioFile (const juce::File& file);
    juce::File exportMidiFile (const std::vector<mg::Note>& notes);

    //==============================================================================
    juce::AudioProcessorValueTreeState parameters; // JUCE's own guard

    std::atomic<float> progress { 0.0f };       // [atomic]
    std::atomic<bool> analysing { false };      // [atomic]
    std::atomic<int> generation { 0 };          // [atomic] only grows
    std::atomic<bool> restoredDecode { false }; // [atomic]
    std::atomic<bool> playing { false };        // [atomic]
    std::atomic<bool> looping { true };         // [atomic]
    std::atomic<int> listenMode { 1 };          // [atomic] 0 audio, 1 notes, 2 both
    std::atomic<double> playPosition { 0.0 };   // [atomic] seconds of the sample
    std::atomic<float> outputPeak { 0.0f };     // [atomic]

    juce::ValueTree uiState { "UI" }; // [message]

    juce::SpinLock dataLock;

    std::shared_ptr<juce::AudioBuffer<float>> audioBuffer;               // [lock]
    std::atomic<int> audioNumSamples { 0 };                              // [atomic] stored while holding dataLock
    std::atomic<double> audioSampleRate { 44100.0 };                     // [atomic] stored while holding dataLock
    juce::String audioFileName;                                          // [lock]
    juce::File audioFile;                                                // [lock]
    std::shared_ptr<const mg::Result> result;                            // [lock]
    std::shared_ptr<std::vector<float>> waveform;                        // [lock]
    std::shared_ptr<const std::vector<mg::Note>> publishedNotes;         // [lock]
    std::shared_ptr<const std::vector<mg::Note>> editedNotes;            // [lock]
    std::vector<std::shared_ptr<const std::vector<mg::Note>>> undoStack; // [message]
    std::vector<std::shared_ptr<const std::vector<mg::Note>>> redoStack; // [message]
    std::vector<mg::Note> pendingEdits;                                  // [lock]

    std::atomic<double> bpmOverride { 0.0 }; // [atomic] 0 = automatic
    std::atomic<double> hostBpm { 0.0 };     // [atomic] 0 = none

    double hostSampleRate = 48000.0; // [audio]
    PreviewVoice voices[32];         // [audio]

private:
    void loadTheme();

    // Analysis thread bookkeeping (AnalysisThread.cpp): the starts, loads and exit asked for
    // and how far the run has got, with their rules, in AnalysisRequests.h. It drives analysing.
    mg::AnalysisRequests analysisRequests { analysing }; // [lock]
    juce::String analysisError;                          // [lock] see getAnalysisError
    int historySerial = 0;                               // [message] sample the undo and redo stacks belong to

    bool analyseOnce();
    void forgetHistoryOfOtherSamples();
    double effectiveBpmFor (const mg::Result* analysed) const;
    mg::NoteSettings noteSettingsFor (const mg::Result* analysed) const;

    // Preview (Preview.cpp). processBlock's steps: take the snapshots, mix the sample, render
    // the notes across the loop, advance the transport. The scratch signals are sized by
    // prepareToPlay, so that processBlock never allocates for the blocks the host announced.
    struct PreviewBlock;
    void storeHostTempo (double bpm) noexcept;
    bool takePreviewSnapshots() noexcept;
    bool beginPreviewBlock (PreviewBlock& block, int numSamples) noexcept;
    void mixSample (PreviewBlock& block, float* left, float* right, int count) const noexcept;
    void renderNotesAcrossLoop (PreviewBlock& block, float* left, float* right, int offset, int count);
    void advanceTransport (const PreviewBlock& block) noexcept;
    void renderMidiPreview (const std::vector<mg::Note>& notes, float* left, float* right, int numSamples,
                            double startTime, double endTime, double dt);
    std::vector<float> previewLeft = std::vector<float> (1024);  // [audio]
    std::vector<float> previewRight = std::vector<float> (1024); // [audio]
    // The preview volume in dB, looked up by its id once rather than in every block.
    std::atomic<float>* const previewVolumeDb = parameters.getRawParameterValue ("prev");
    // What the preview plays: audioBuffer and publishedNotes as the last block found them.
    // The audio side lets go of a replaced one only through retiredSnapshots, which frees it
    // on the message thread.
    std::shared_ptr<juce::AudioBuffer<float>> previewSample;   // [audio]
    std::shared_ptr<const std::vector<mg::Note>> previewNotes; // [audio]
    mg::RetiredSnapshots retiredSnapshots;                     // written [audio], emptied [message]

    // Saved state (SavedState.cpp): what a restored state asked for that the processor does
    // not hold yet (its sample did not reload, or its analysis has not ended). Saving writes
    // these values in place of the live ones until they are in effect.
    struct RestoredSample
    {
        bool pending = false;
        std::weak_ptr<juce::AudioBuffer<float>> sample; // the sample loaded right after the restore
        bool reloaded = false;
        double bpm = 0.0;
        bool decoded = false;
        juce::String edits;
    };
    RestoredSample restoredSample; // [message]
    bool restoredSampleIsPending (const std::shared_ptr<juce::AudioBuffer<float>>& sample, bool hasResult);

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MelograProcessor)
};
