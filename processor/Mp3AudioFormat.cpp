#include "processor/Mp3AudioFormat.h"

#include <mpg123.h>

#include <climits>
#include <cstdio>
#include <mutex>
#include <vector>

namespace mg
{

namespace
{
constexpr int chunkFrames = 4096;
constexpr int maxStalledReads = 16; // reads in a row that give nothing before giving up

void initialiseLibraryOnce()
{
    static std::once_flag once;
    std::call_once (once, [] { mpg123_init(); });
}

class Mp3Reader : public juce::AudioFormatReader
{
public:
    explicit Mp3Reader (juce::InputStream* stream) : juce::AudioFormatReader (stream, "MP3 file") {}

    ~Mp3Reader() override
    {
        if (handle != nullptr)
        {
            mpg123_close (handle);
            mpg123_delete (handle);
        }
    }

    bool open()
    {
        initialiseLibraryOnce();

        int error = MPG123_OK;
        handle = mpg123_new (nullptr, &error);
        if (handle == nullptr)
            return false;

        // Gapless: drop the encoder delay and padding that the encoder's info frame records.
        // No Frankenstein streams: a second stream glued on after the first is not read.
        // ID3v2 tags are skipped unread: nothing here uses them, and a cover picture in one is
        // megabytes to parse and keep.
        mpg123_param (handle, MPG123_FLAGS,
                      MPG123_GAPLESS | MPG123_QUIET | MPG123_NO_FRANKENSTEIN | MPG123_SKIP_ID3V2, 0.0);

        // Float output at every rate the decoder knows, mono or stereo as the stream is.
        mpg123_format_none (handle);
        const long* rates = nullptr;
        size_t numRates = 0;
        mpg123_rates (&rates, &numRates);
        for (size_t i = 0; i < numRates; ++i)
            mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

        if (mpg123_replace_reader_handle (handle, readCallback, seekCallback, nullptr) != MPG123_OK
            || mpg123_open_handle (handle, this) != MPG123_OK)
            return false;

        long rate = 0;
        int channels = 0, encoding = 0;
        if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
            || encoding != MPG123_ENC_FLOAT_32 || rate <= 0 || channels < 1 || channels > 2)
            return false;

        // From here on only this format: a later frame of another rate or channel count
        // ends the stream instead of changing the layout of the samples mid-way.
        mpg123_format_none (handle);
        mpg123_format (handle, rate, channels, MPG123_ENC_FLOAT_32);

        // Only the encoder's info frame gives the exact length up front (it records the encoder
        // delay as well). Without one the decoder's length is the file's size over the first
        // frame's, which counts the tags too: seconds too long for a file with cover art, and
        // anything for variable bit rates. MPG123_ACCURATE is no sign of either: it is set
        // for the estimate as well. A pass over the frames' headers then counts them.
        if (! lengthComesFromInfoFrame() && mpg123_scan (handle) != MPG123_OK)
            return false;
        const off_t length = mpg123_length (handle);
        if (length < 0 || mpg123_seek (handle, 0, SEEK_SET) < 0)
            return false;

        sampleRate = (double) rate;
        numChannels = (unsigned int) channels;
        lengthInSamples = (juce::int64) length;
        bitsPerSample = 32;
        usesFloatingPointData = true;
        decodedPosition = 0;
        scratch.resize ((size_t) (chunkFrames * channels));
        return true;
    }

    bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override
    {
        clearSamplesBeyondAvailableLength (destChannels, numDestChannels, startOffsetInDestBuffer,
                                           startSampleInFile, numSamples, lengthInSamples);
        if (numSamples <= 0)
            return true;

        bool ok = true;
        if (startSampleInFile != decodedPosition)
        {
            if (mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET) < 0)
                ok = false;
            else
                decodedPosition = startSampleInFile;
        }

        const int channels = (int) numChannels;
        const size_t frameBytes = sizeof (float) * (size_t) channels;
        int stalled = 0;

        while (ok && numSamples > 0)
        {
            const int wanted = juce::jmin (numSamples, chunkFrames);
            size_t bytes = 0;
            const int status = mpg123_read (handle, scratch.data(), (size_t) wanted * frameBytes, &bytes);
            const int frames = juce::jmin (wanted, (int) (bytes / frameBytes));

            for (int c = 0; c < numDestChannels; ++c)
            {
                auto* dest = reinterpret_cast<float*> (destChannels[c]);
                if (dest == nullptr)
                    continue;
                dest += startOffsetInDestBuffer;
                if (c < channels)
                    for (int i = 0; i < frames; ++i)
                        dest[i] = scratch[(size_t) (i * channels + c)];
                else
                    std::fill (dest, dest + frames, 0.0f);
            }

            startOffsetInDestBuffer += frames;
            numSamples -= frames;
            decodedPosition += frames;

            if (status == MPG123_NEW_FORMAT && ! formatUnchanged())
                break;
            if (status != MPG123_OK && status != MPG123_NEW_FORMAT)
                break;
            stalled = frames > 0 ? 0 : stalled + 1;
            if (stalled > maxStalledReads)
                break;
        }

        // Whatever the decoder could not deliver reads as silence.
        if (numSamples > 0)
        {
            for (int c = 0; c < numDestChannels; ++c)
                if (destChannels[c] != nullptr)
                    juce::zeromem (destChannels[c] + startOffsetInDestBuffer, sizeof (int) * (size_t) numSamples);
            decodedPosition = -1; // unknown: the next read seeks
        }
        return ok;
    }

private:
    bool lengthComesFromInfoFrame()
    {
        long encoderDelay = -1;
        return mpg123_getstate (handle, MPG123_ENC_DELAY, &encoderDelay, nullptr) == MPG123_OK && encoderDelay >= 0;
    }

    bool formatUnchanged()
    {
        long rate = 0;
        int channels = 0, encoding = 0;
        return mpg123_getformat (handle, &rate, &channels, &encoding) == MPG123_OK
               && (double) rate == sampleRate && channels == (int) numChannels && encoding == MPG123_ENC_FLOAT_32;
    }

    static mpg123_ssize_t readCallback (void* self, void* buffer, size_t bytes)
    {
        auto* stream = static_cast<Mp3Reader*> (self)->input;
        return (mpg123_ssize_t) stream->read (buffer, (int) juce::jmin (bytes, (size_t) INT_MAX));
    }

    static off_t seekCallback (void* self, off_t offset, int whence)
    {
        auto* stream = static_cast<Mp3Reader*> (self)->input;
        juce::int64 target = (juce::int64) offset;
        if (whence == SEEK_CUR)
            target += stream->getPosition();
        else if (whence == SEEK_END)
        {
            const auto total = stream->getTotalLength();
            if (total < 0)
                return -1;
            target += total;
        }
        else if (whence != SEEK_SET)
            return -1;

        if (target < 0 || ! stream->setPosition (target))
            return -1;
        return (off_t) stream->getPosition();
    }

    mpg123_handle* handle = nullptr;
    juce::int64 decodedPosition = 0;
    std::vector<float> scratch;
};
} // namespace

Mp3AudioFormat::Mp3AudioFormat() : juce::AudioFormat ("MP3 file", ".mp3") {}

juce::Array<int> Mp3AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::Array<int> Mp3AudioFormat::getPossibleBitDepths() { return { 32 }; }
bool Mp3AudioFormat::canDoStereo() { return true; }
bool Mp3AudioFormat::canDoMono() { return true; }
bool Mp3AudioFormat::isCompressed() { return true; }

juce::AudioFormatReader* Mp3AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<Mp3Reader> (sourceStream);
    if (reader->open())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;
    return nullptr;
}

juce::AudioFormatWriter* Mp3AudioFormat::createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                                          const juce::StringPairArray&, int)
{
    return nullptr;
}

} // namespace mg
