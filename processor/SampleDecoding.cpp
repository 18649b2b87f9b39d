#include "processor/SampleDecoding.h"

#include "processor/Mp3AudioFormat.h"
#include "processor/RegularFileStream.h"

#include <cmath>
#include <cstring>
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

// WAV (RIFF, RF64) and AIFF (FORM) files are lists of chunks. JUCE's readers allocate a
// metadata chunk's declared size before reading it, up to 4 GB from a 32-bit field, and
// read into the block even when the allocation failed. A chunk other than the audio data
// that claims more bytes than the file holds therefore makes the file unreadable here.
// (The audio data itself may be cut short: that is a truncated file, read as far as it goes.)
// Record counts of AIFF marker and comment chunks must fit their chunk.
// The channel count is checked here too, before the reader parses the header: JUCE builds a
// channel layout of one speaker type per channel, and its types end at discreteChannel0 + 127.
bool chunkSizesFitTheFile (juce::InputStream& in)
{
    const auto origin = in.getPosition();
    const auto total = in.getTotalLength() - origin;

    char magic[4] = {};
    if (in.read (magic, 4) != 4)
    {
        in.setPosition (origin);
        return true;
    }

    const bool riff = std::memcmp (magic, "RIFF", 4) == 0 || std::memcmp (magic, "RF64", 4) == 0;
    const bool form = std::memcmp (magic, "FORM", 4) == 0;
    bool fits = true;

    if ((riff || form) && total >= 12)
    {
        juce::int64 at = 12;
        for (int chunks = 0; chunks < 100000 && at + 8 <= total; ++chunks)
        {
            char header[8];
            in.setPosition (origin + at);
            if (in.read (header, 8) != 8)
                break;
            const auto size = riff ? (juce::int64) juce::ByteOrder::littleEndianInt (header + 4)
                                   : (juce::int64) juce::ByteOrder::bigEndianInt (header + 4);
            const bool audio = std::memcmp (header, riff ? "data" : "SSND", 4) == 0;
            if (! audio && size > total - (at + 8))
            {
                fits = false;
                break;
            }

            // AIFF marker and comment chunks start with a count of records of at least 8 bytes
            // each; JUCE reads every record it counts, past the chunk and the file, and adds
            // each to the metadata (seconds of work for a 65535 from a few bytes).
            if (form && (std::memcmp (header, "MARK", 4) == 0 || std::memcmp (header, "COMT", 4) == 0))
            {
                char count[2];
                if (size < 2 || in.read (count, 2) != 2
                    || (juce::int64) (juce::uint16) juce::ByteOrder::bigEndianShort (count) * 8 > size - 2)
                {
                    fits = false;
                    break;
                }
                in.setPosition (origin + at + 8);
            }

            char format[4];
            if (std::memcmp (header, riff ? "fmt " : "COMM", 4) == 0 && size >= 4 && in.read (format, 4) == 4)
            {
                const auto channels = riff ? juce::ByteOrder::littleEndianShort (format + 2)
                                           : juce::ByteOrder::bigEndianShort (format);
                if (channels > maxFileChannels)
                {
                    fits = false;
                    break;
                }
            }
            at += 8 + size + (size & 1);
        }
    }

    in.setPosition (origin);
    return fits;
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
        if (stream == nullptr || ! chunkSizesFitTheFile (*stream))
            return nullptr;

        // The format deletes the stream when it cannot read it.
        if (auto* reader = format->createReaderFor (stream.release(), true))
            return std::unique_ptr<juce::AudioFormatReader> (reader);
    }
    return nullptr;
}

std::unique_ptr<juce::AudioFormatReader> openSampleReader (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> stream)
{
    if (stream == nullptr || ! chunkSizesFitTheFile (*stream))
        return nullptr;
    return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream.release(), true));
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
