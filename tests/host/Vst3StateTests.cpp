// A decoded state that names a real sample, restored through the built VST3 module as a
// host restores a project, and saved and restored again by further instances.
#include "HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <gtest/gtest.h>

namespace
{
using mgtest::HostedPlugin;

// The processor's own block inside the hosted component state: the host's XML holds the
// component state in base64, which starts with the processor's block (magic, length, XML,
// a zero byte), followed by JUCE's private wrapper data.
struct HostState
{
    std::unique_ptr<juce::XmlElement> host;
    juce::MemoryBlock component;

    static HostState from (juce::AudioPluginInstance& plugin)
    {
        juce::MemoryBlock block;
        plugin.getStateInformation (block);
        HostState s;
        s.host = juce::AudioProcessor::getXmlFromBinary (block.getData(), (int) block.getSize());
        if (s.host != nullptr)
            if (auto* c = s.host->getChildByName ("IComponent"))
                s.component.fromBase64Encoding (c->getAllSubText());
        return s;
    }

    size_t processorBlockSize() const
    {
        if (component.getSize() < 9)
            return 0;
        return 9 + (size_t) juce::ByteOrder::littleEndianInt (static_cast<const char*> (component.getData()) + 4);
    }

    std::unique_ptr<juce::XmlElement> processorXml() const
    {
        return juce::AudioProcessor::getXmlFromBinary (component.getData(), (int) processorBlockSize());
    }

    void replaceProcessorXml (const juce::XmlElement& xml)
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (xml, block);
        juce::MemoryBlock rest (static_cast<const char*> (component.getData()) + processorBlockSize(),
                                component.getSize() - processorBlockSize());
        block.append (rest.getData(), rest.getSize());
        component = block;
        host->getChildByName ("IComponent")->deleteAllTextElements();
        host->getChildByName ("IComponent")->addTextElement (component.toBase64Encoding());
    }

    void restoreInto (juce::AudioPluginInstance& plugin) const
    {
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*host, block);
        plugin.setStateInformation (block.getData(), (int) block.getSize());
    }
};

// A real sample on disk: three sine tones in 2.5 seconds of 44.1 kHz stereo WAV.
juce::File writeSample()
{
    // Under the per-process test home: ctest runs the tests of this file at the same time.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile ("host-tests").getChildFile ("melody.wav");
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    const double rate = 44100.0;
    juce::AudioBuffer<float> audio (2, (int) (rate * 2.5));
    audio.clear();
    const double pitches[] = { 261.63, 329.63, 392.0 };
    for (int n = 0; n < 3; ++n)
        for (int i = (int) (rate * (0.5 + 0.5 * n)); i < (int) (rate * (0.95 + 0.5 * n)); ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * pitches[n] * i / rate));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

juce::XmlElement* uiOf (juce::XmlElement& processorXml) { return processorXml.getChildByName ("UI"); }

TEST (Vst3HostState, DecodedStateWithARealSampleTravelsAcrossInstances)
{
    const auto sample = writeSample();
    ASSERT_TRUE (sample.existsAsFile()) << sample.getFullPathName();
    const juce::String edits = "60,0.5000,1.0000,0.800;64,1.0000,1.5000,0.650;67,1.5000,2.2500,1.000;";

    // The project as saved: built from a fresh instance's own state.
    HostState project;
    {
        HostedPlugin first;
        project = HostState::from (first.get());
    }
    ASSERT_NE (project.host, nullptr);
    ASSERT_GT (project.processorBlockSize(), 9u);
    auto xml = project.processorXml();
    ASSERT_NE (xml, nullptr);
    ASSERT_EQ (xml->getTagName(), "MELOGRAPARAMS");
    auto* ui = uiOf (*xml);
    ASSERT_NE (ui, nullptr);
    ui->setAttribute ("file", sample.getFullPathName());
    ui->setAttribute ("decoded", 1);
    ui->setAttribute ("bpm", 100.0);
    ui->setAttribute ("listen", 2);
    ui->setAttribute ("loop", 0);
    ui->setAttribute ("edits", edits);
    project.replaceProcessorXml (*xml);

    const auto checkUi = [&] (juce::AudioPluginInstance& plugin, const char* when) {
        auto saved = HostState::from (plugin);
        auto savedXml = saved.processorXml();
        auto* savedUi = savedXml != nullptr ? uiOf (*savedXml) : nullptr;
        if (savedUi == nullptr)
        {
            ADD_FAILURE() << "no processor state " << when;
            return saved;
        }
        EXPECT_EQ (savedUi->getStringAttribute ("file"), sample.getFullPathName()) << when;
        EXPECT_TRUE (savedUi->getBoolAttribute ("decoded")) << when;
        EXPECT_EQ (savedUi->getDoubleAttribute ("bpm"), 100.0) << when;
        EXPECT_EQ (savedUi->getIntAttribute ("listen"), 2) << when;
        EXPECT_FALSE (savedUi->getBoolAttribute ("loop", true)) << when;
        EXPECT_EQ (savedUi->getStringAttribute ("edits"), edits) << when;
        return saved;
    };

    HostState resaved;
    {
        const auto recent = juce::File::getSpecialLocation (juce::File::userDocumentsDirectory)
                                .getChildFile ("QN-STUDIO/MELOGRA/recientes.txt");
        recent.deleteFile();

        HostedPlugin second;
        project.restoreInto (second.get());
        checkUi (second.get(), "right after the restore");
        // The plug-in reloaded the sample: a successful load lists it among the recent files.
        EXPECT_TRUE (juce::StringArray::fromLines (recent.loadFileAsString()).contains (sample.getFullPathName()))
            << recent.loadFileAsString();

        // The analysis runs in the plug-in; once it is over the state is still the same.
        juce::Thread::sleep (3000);
        resaved = checkUi (second.get(), "after the analysis");
    }

    HostedPlugin third;
    resaved.restoreInto (third.get());
    checkUi (third.get(), "restored into a third instance");
}

TEST (Vst3HostState, DamagedProcessorBlockInsideAHostStateChangesNothing)
{
    HostedPlugin plugin;
    auto& params = plugin.get().getParameters();
    params[1]->setValueNotifyingHost (0.8f);
    const auto before = HostState::from (plugin.get());

    auto damaged = HostState::from (plugin.get());
    auto* bytes = static_cast<char*> (damaged.component.getData());
    bytes[0] = 'X'; // not the processor's magic any more
    damaged.host->getChildByName ("IComponent")->deleteAllTextElements();
    damaged.host->getChildByName ("IComponent")->addTextElement (damaged.component.toBase64Encoding());
    damaged.restoreInto (plugin.get());

    EXPECT_EQ (params[1]->getCurrentValueAsText(), "80 %");
    const auto after = HostState::from (plugin.get());
    ASSERT_NE (after.processorXml(), nullptr);
    EXPECT_TRUE (after.processorXml()->isEquivalentTo (before.processorXml().get(), false));
}
} // namespace
