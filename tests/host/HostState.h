#pragma once

#include "HostedPlugin.h"

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <cmath>
#include <memory>
#include <optional>

namespace mgtest
{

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

// A real sample on disk: three sine tones in 2.5 seconds of 44.1 kHz stereo WAV, at 0.5,
// 1.0 and 1.5 s, each 0.45 s long.
inline juce::File writeSample (const juce::String& name = "melody.wav",
                               std::array<double, 3> pitches = { 261.63, 329.63, 392.0 })
{
    // Under the per-process test home: ctest runs the tests of this file at the same time.
    const auto file = juce::File::getSpecialLocation (juce::File::userHomeDirectory)
                          .getChildFile ("host-tests")
                          .getChildFile (name);
    file.getParentDirectory().createDirectory();
    file.deleteFile();
    const double rate = 44100.0;
    juce::AudioBuffer<float> audio (2, (int) (rate * 2.5));
    audio.clear();
    for (int n = 0; n < 3; ++n)
        for (int i = (int) (rate * (0.5 + 0.5 * n)); i < (int) (rate * (0.95 + 0.5 * n)); ++i)
            for (int ch = 0; ch < 2; ++ch)
                audio.setSample (ch, i, 0.4f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * pitches[(size_t) n] * i / rate));

    juce::WavAudioFormat wav;
    std::unique_ptr<juce::AudioFormatWriter> writer (wav.createWriterFor (new juce::FileOutputStream (file), rate, 2, 16, {}, 0));
    if (writer != nullptr)
        writer->writeFromAudioSampleBuffer (audio, 0, audio.getNumSamples());
    return file;
}

// A project as a host keeps it: a fresh instance's own state whose UI tree names the sample,
// marked decoded, with the given further UI attributes. Empty when the state has no UI tree.
inline std::optional<HostState> decodedProject (const juce::File& sample, const juce::NamedValueSet& more = {})
{
    HostState project;
    {
        HostedPlugin blank;
        project = HostState::from (blank.get());
    }
    auto xml = project.processorXml();
    auto* ui = xml != nullptr ? xml->getChildByName ("UI") : nullptr;
    if (ui == nullptr)
        return std::nullopt;
    ui->setAttribute ("file", sample.getFullPathName());
    ui->setAttribute ("decoded", 1);
    for (const auto& attribute : more)
        ui->setAttribute (attribute.name, attribute.value.toString());
    project.replaceProcessorXml (*xml);
    return project;
}

} // namespace mgtest
