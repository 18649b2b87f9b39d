#pragma once

// The host's side of the audio: blocks handed to the hosted plug-in, on the test's thread or
// on an audio thread of the host's own, and what came back in them.
#include <juce_audio_processors/juce_audio_processors.h>

#include <atomic>
#include <cmath>
#include <functional>
#include <thread>
#include <vector>

namespace mgtest
{
// The host's input signal, the same on both channels, by sample index from the first block.
using Input = std::function<float (int)>;

// What a run of blocks gave: whether every sample was finite, the largest magnitude, the
// largest change from the input, and the output signal of the first channel, kept when
// asked for.
struct Output
{
    bool finite = true;
    float peak = 0.0f;
    float change = 0.0f;
    std::vector<float> left;

    // Takes one block in; returns its peak.
    float take (const juce::AudioBuffer<float>& buffer, bool keep, const Input& input = {}, int firstSample = 0)
    {
        float blockPeak = 0.0f;
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
        {
            const auto* s = buffer.getReadPointer (ch);
            for (int i = 0; i < buffer.getNumSamples(); ++i)
            {
                finite = finite && std::isfinite (s[i]);
                blockPeak = juce::jmax (blockPeak, std::abs (s[i]));
                change = juce::jmax (change, std::abs (s[i] - (input ? input (firstSample + i) : 0.0f)));
            }
        }
        peak = juce::jmax (peak, blockPeak);
        if (keep)
            left.insert (left.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + buffer.getNumSamples());
        return blockPeak;
    }
};

enum class Processing
{
    normal,
    bypassed
};

// numSamples of the input (silence when none is given) through the plug-in in blocks of
// blockSize, the last one shorter.
inline Output process (juce::AudioPluginInstance& plugin, int blockSize, int numSamples,
                       Processing how = Processing::normal, bool keep = false, const Input& input = {})
{
    Output out;
    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    for (int done = 0; done < numSamples; done += blockSize)
    {
        buffer.setSize (2, juce::jmin (blockSize, numSamples - done), false, false, true);
        buffer.clear();
        if (input)
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, input (done + i));
        if (how == Processing::bypassed)
            plugin.processBlockBypassed (buffer, midi);
        else
            plugin.processBlock (buffer, midi);
        out.take (buffer, keep, input, done);
    }
    return out;
}

// The host's audio thread: calls processBlock back to back, with silence in, until it is
// stopped. beforeBlock and afterBlock run on that thread around each call.
class AudioThread
{
public:
    AudioThread (juce::AudioPluginInstance& plugin, int blockSize,
                 std::function<void()> beforeBlock = {}, std::function<void()> afterBlock = {})
        : thread ([this, &plugin, blockSize, before = std::move (beforeBlock), after = std::move (afterBlock)] {
              juce::AudioBuffer<float> buffer (2, blockSize);
              juce::MidiBuffer midi;
              while (! stopRequested.load())
              {
                  buffer.clear();
                  if (before)
                      before();
                  plugin.processBlock (buffer, midi);
                  if (after)
                      after();
                  if (output.take (buffer, false) > 0.01f)
                      audibleBlocks++;
                  blocks++;
                  std::this_thread::yield();
              }
          })
    {
    }

    ~AudioThread() { stop(); }

    // Ends the thread; the output is the audio thread's no longer and may be read.
    const Output& stop()
    {
        stopRequested = true;
        if (thread.joinable())
            thread.join();
        return output;
    }

    std::atomic<int> blocks { 0 };
    std::atomic<int> audibleBlocks { 0 }; // blocks with a peak over 0.01

private:
    std::atomic<bool> stopRequested { false };
    Output output;
    std::thread thread;
};

} // namespace mgtest
