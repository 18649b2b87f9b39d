#include "processor/SampleDecoding.h"

#include "processor/AudioChunkView.h"
#include "processor/Mp3AudioFormat.h"
#include "processor/RegularFileStream.h"

#include <cmath>
#include <new>

namespace mg
{

const char* const cannotOpenSampleText = "No se pudo abrir ese archivo. Usa WAV, AIFF, FLAC, OGG o MP3.";
const char* const sampleTooShortText = "El audio es demasiado corto.";

namespace
{
DecodedSample failure (const char* text)
{
    DecodedSample d;
    d.error = juce::CharPointer_UTF8 (text);
    return d;
}

// JUCE's WAV and AIFF readers decode samples of 8, 16, 24 and 32 bits only. Any other size
// reads as silence, with an assertion logged for every block of a few thousand samples:
// minutes of work for a small file that claims a long length.
bool hasDecodableSampleSize (const juce::AudioFormatReader& reader)
{
    const auto& format = reader.getFormatName();
    if (format != "WAV file" && format != "AIFF file")
        return true;
    const auto bits = reader.bitsPerSample;
    return bits == 8 || bits == 16 || bits == 24 || bits == 32;
}

void zeroNonFinite (juce::AudioBuffer<float>& buffer)
{
    for (int c = 0; c < buffer.getNumChannels(); ++c)
    {
        auto* data = buffer.getWritePointer (c);
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            if (! std::isfinite (data[i]))
                data[i] = 0.0f;
    }
}
} // namespace

void registerSampleFormats (juce::AudioFormatManager& manager)
{
    manager.registerBasicFormats();
    manager.registerFormat (new Mp3AudioFormat(), false);
}

std::unique_ptr<juce::AudioFormatReader> openSampleReader (juce::AudioFormatManager& manager, const juce::File& file)
{
    for (int i = 0; i < manager.getNumKnownFormats(); ++i)
    {
        auto* format = manager.getKnownFormat (i);
        if (! format->canHandleFile (file))
            continue;

        auto stream = RegularFileStream::open (file);
        if (stream == nullptr)
            return nullptr;
        if (auto reader = openSampleReader (*format, std::move (stream)))
            return reader;
    }
    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> openSampleReader (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream)
{
    auto checked = withAudioChunksOnly (std::move (stream));
    if (checked == nullptr)
        return nullptr;
    // The format deletes the stream when it cannot read it.
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (checked.release(), true));
}

DecodedSample decodeSample (juce::AudioFormatReader* reader, double maxSeconds)
{
    if (reader == nullptr)
        return failure (cannotOpenSampleText);

    const double rate = reader->sampleRate;
    if (! std::isfinite (rate) || rate < minFileSampleRate || rate > maxFileSampleRate
        || reader->numChannels < 1 || reader->numChannels > maxFileChannels || reader->lengthInSamples < 0
        || ! hasDecodableSampleSize (*reader))
        return failure (cannotOpenSampleText);

    // In 64 bits: the header's length may be anything up to 2^63.
    const auto cap = (juce::int64) (rate * maxSeconds);
    const auto length = juce::jmin (cap, reader->lengthInSamples);
    if (length < (juce::int64) (int) (rate * minSampleSeconds))
        return failure (sampleTooShortText);

    const int numSamples = (int) length;
    const int channels = (int) juce::jmin (reader->numChannels, 2u);

    try
    {
        auto buffer = std::make_shared<juce::AudioBuffer<float>> (channels, numSamples);
        // A decoder error leaves what could be read; the rest of the buffer is silence.
        buffer->clear();
        reader->read (buffer.get(), 0, numSamples, 0, true, channels > 1);
        zeroNonFinite (*buffer);

        DecodedSample d;
        d.buffer = std::move (buffer);
        d.sampleRate = rate;
        d.numSamples = numSamples;
        return d;
    }
    catch (const std::bad_alloc&)
    {
        return failure (cannotOpenSampleText);
    }
}

DecodedSample decodeSampleFile (const juce::File& file)
{
    juce::AudioFormatManager manager;
    registerSampleFormats (manager);
    const auto reader = openSampleReader (manager, file);
    return decodeSample (reader.get());
}

} // namespace mg
