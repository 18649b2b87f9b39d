#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace mgui
{

// A plain editor window shown until the full editor surface exists.
class PlaceholderEditor : public juce::AudioProcessorEditor
{
public:
    explicit PlaceholderEditor (juce::AudioProcessor& processor);
    void paint (juce::Graphics& g) override;
};

} // namespace mgui
