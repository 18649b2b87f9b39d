#pragma once

#include "TestNotes.h"
#include "processor/MelograProcessor.h"

#include <memory>
#include <vector>

namespace mgtest
{

// A processor with a sample and a note list installed directly, as a load and an analysis
// would leave them, for driving processBlock.
struct PreviewRig
{
    explicit PreviewRig (double hostRate = 48000.0, int blockSize = 512)
    {
        p.prepareToPlay (hostRate, blockSize);
        setPreviewDb (0.0f); // gain 1
    }

    void setPreviewDb (float dB)
    {
        auto* parameter = p.parameters.getParameter ("prev");
        parameter->setValueNotifyingHost (parameter->getNormalisableRange().convertTo0to1 (dB));
    }

    void setSample (const std::vector<std::vector<float>>& channels, double rate)
    {
        auto buffer = shared (new juce::AudioBuffer<float> ((int) channels.size(), (int) channels[0].size()));
        for (int ch = 0; ch < (int) channels.size(); ++ch)
            for (int i = 0; i < (int) channels[(size_t) ch].size(); ++i)
                buffer->setSample (ch, i, channels[(size_t) ch][(size_t) i]);
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.audioBuffer = buffer;
        p.audioSampleRate = rate;
        p.audioNumSamples = buffer->getNumSamples();
    }

    void setConstantSample (float left, float right, int length, double rate)
    {
        setSample ({ std::vector<float> ((size_t) length, left), std::vector<float> ((size_t) length, right) }, rate);
    }

    void setNotes (std::vector<mg::Note> notes)
    {
        auto list = shared<const std::vector<mg::Note>> (new std::vector<mg::Note> (std::move (notes)));
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        p.publishedNotes = list;
    }

    // One block of n samples on `channels` output channels holding `input`.
    juce::AudioBuffer<float> block (int n, int channels = 2, float input = 0.0f)
    {
        juce::AudioBuffer<float> buffer (channels, n);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < n; ++i)
                buffer.setSample (ch, i, input);
        juce::MidiBuffer midi;
        p.processBlock (buffer, midi);
        return buffer;
    }

    // Made with new rather than make_shared: the object's memory then goes back when its
    // last owner lets go, also while a weak_ptr still watches it, so a free on the wrong
    // thread shows in the allocation tests.
    template <typename T>
    static std::shared_ptr<T> shared (T* object)
    {
        return std::shared_ptr<T> (object);
    }

    static mg::Note note (int pitch, double start, double end, float velocity = 1.0f)
    {
        return mgtest::note (pitch, start, end, velocity, 1.0f);
    }

    MelograProcessor p;
};

} // namespace mgtest
