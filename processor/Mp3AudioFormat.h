#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

namespace mg
{

// MP3 reading through the system's libmpg123, with gapless decoding: the encoder delay and
// padding recorded by the encoder are removed, so the decoded audio lines up with the
// source, and MPEG-2 and 2.5 streams (16, 22.05, 24 kHz and below) come out at their own
// rate and length. Reading only.
class Mp3AudioFormat : public juce::AudioFormat
{
public:
    Mp3AudioFormat();

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override;
    bool canDoStereo() override;
    bool canDoMono() override;
    bool isCompressed() override;

    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override;
};

} // namespace mg
