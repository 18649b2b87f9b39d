// Saving, restoring and exporting on the message thread while the audio thread plays the
// preview and restored analyses run. Built into the concurrency program, which CI runs under
// ThreadSanitizer: any data race fails the run.
#include "ProcessorTestSupport.h"

#include "processor/EditsString.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace
{
TEST (StateConcurrency, SaveRestoreAndExportWhileThePreviewPlays)
{
    mgtest::TempFolder temp;
    const auto sampleA = temp.file ("a.wav");
    const auto sampleB = temp.file ("b.wav");
    ASSERT_TRUE (mgtest::writeWav (sampleA, mgtest::toneBuffer (1, 44100, 44100.0, 440.0, 0.2, 0.7), 44100.0));
    ASSERT_TRUE (mgtest::writeWav (sampleB, mgtest::toneBuffer (2, 66150, 44100.0, 330.0, 0.5, 1.2), 44100.0));

    // Two decoded project states, one per sample, each with its own edits.
    const auto stateFor = [] (const juce::File& file, const juce::String& edits) {
        juce::XmlElement root ("MELOGRAPARAMS");
        auto* ui = root.createNewChildElement ("UI");
        ui->setAttribute ("file", file.getFullPathName());
        ui->setAttribute ("decoded", 1);
        ui->setAttribute ("listen", 2);
        ui->setAttribute ("edits", edits);
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (root, block);
        return block;
    };
    const juce::String editsA = "69,0.2000,0.7000,0.800;";
    const juce::String editsB = "64,0.5000,1.2000,0.600;67,0.6000,1.0000,0.500;";
    const auto stateA = stateFor (sampleA, editsA);
    const auto stateB = stateFor (sampleB, editsB);

    MelograProcessor p;
    p.prepareToPlay (48000.0, 256);
    std::atomic<bool> stop { false };
    std::atomic<int> blocks { 0 };
    std::thread audio ([&] {
        juce::AudioBuffer<float> block (2, 256);
        juce::MidiBuffer midi;
        while (! stop)
        {
            block.clear();
            p.playing = true; // the host keeps the transport running; loads stop it
            p.processBlock (block, midi);
            blocks.fetch_add (1);
        }
    });

    for (int round = 0; round < 12; ++round)
    {
        p.setStateInformation ((round % 2 == 0 ? stateA : stateB).getData(), (int) (round % 2 == 0 ? stateA : stateB).getSize());
        juce::MemoryBlock saved;
        p.getStateInformation (saved);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (saved.getData(), (int) saved.getSize());
        ASSERT_NE (xml, nullptr);
        // Whatever the analysis is doing, the saved edits are the ones just restored.
        EXPECT_EQ (xml->getChildByName ("UI")->getStringAttribute ("edits"), round % 2 == 0 ? editsA : editsB);
        const auto exported = p.exportMidiFile ({ mgtest::note (60, 0.1, 0.4) });
        EXPECT_TRUE (exported.existsAsFile());
        if (round % 3 == 2)
        {
            ASSERT_TRUE (mgtest::waitUntil ([&] { return ! p.analysing.load(); }));
        }
    }
    ASSERT_TRUE (mgtest::waitUntil ([&] { return ! p.analysing.load(); }));
    // Let the preview play the final notes for a moment.
    const int target = blocks.load() + 50;
    ASSERT_TRUE (mgtest::waitUntil ([&] { return blocks.load() >= target; }));
    stop = true;
    audio.join();

    // The last restore (sample B) ends with its own edits installed.
    EXPECT_EQ (p.getAudioFileName(), "b.wav");
    const auto edited = mgtest::editedOf (p);
    const auto error = p.getAnalysisError();
    size_t pending = 0;
    bool hasResult = false;
    {
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        pending = p.pendingEdits.size();
        hasResult = p.result != nullptr;
    }
    ASSERT_NE (edited, nullptr) << "pending " << pending << " result " << hasResult << " generation "
                                << p.generation.load() << " error " << error;
    EXPECT_EQ (mg::editsToString (*edited), editsB);
}
} // namespace
