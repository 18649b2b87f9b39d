// Broken and hostile audio files: refused with the first message or loaded within the caps,
// never a crash, a hang or an unbounded allocation.
#include "ProcessorTestSupport.h"
#include "SampleFileTestSupport.h"

#include "processor/SampleDecoding.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <random>

namespace
{
const juce::String cannotOpen = "No se pudo abrir ese archivo. Usa WAV, AIFF, FLAC, OGG o MP3.";

// JUCE's readers assert on some malformed headers; here that is the expected input, and the
// outcome is what the tests check.
struct QuietAssertions
{
    struct Quiet : juce::Logger
    {
        void logMessage (const juce::String&) override {}
    };
    QuietAssertions() : previous (juce::Logger::getCurrentLogger()) { juce::Logger::setCurrentLogger (&quiet); }
    ~QuietAssertions() { juce::Logger::setCurrentLogger (previous); }
    Quiet quiet;
    juce::Logger* previous;
};

struct WavHeader
{
    int formatTag = 1; // 1 PCM, 3 float
    int channels = 1;
    juce::uint32 rate = 44100;
    int bits = 16;
    juce::uint32 dataSize = 0xffffffff; // 0xffffffff: the payload's size
    int blockAlign = -1;                // -1: channels × bits / 8
};

juce::MemoryBlock wavBytes (const WavHeader& h, const void* payload, size_t payloadBytes)
{
    juce::MemoryOutputStream out;
    const auto align = h.blockAlign >= 0 ? h.blockAlign : h.channels * h.bits / 8;
    const auto dataSize = h.dataSize != 0xffffffff ? h.dataSize : (juce::uint32) payloadBytes;
    out.write ("RIFF", 4);
    out.writeInt ((int) (36 + payloadBytes));
    out.write ("WAVEfmt ", 8);
    out.writeInt (16);
    out.writeShort ((short) h.formatTag);
    out.writeShort ((short) h.channels);
    out.writeInt ((int) h.rate);
    out.writeInt ((int) (h.rate * (juce::uint32) align));
    out.writeShort ((short) align);
    out.writeShort ((short) h.bits);
    out.write ("data", 4);
    out.writeInt ((int) dataSize);
    out.write (payload, payloadBytes);
    return out.getMemoryBlock();
}

// Big-endian AIFF with the sample rate given as its 10 raw bytes.
juce::MemoryBlock aiffBytes (int channels, juce::int32 frames, const juce::uint8 (&rate)[10], size_t payloadBytes,
                             int bits = 16)
{
    juce::MemoryOutputStream out;
    out.write ("FORM", 4);
    out.writeIntBigEndian ((int) (4 + 26 + 16 + payloadBytes));
    out.write ("AIFFCOMM", 8);
    out.writeIntBigEndian (18);
    out.writeShortBigEndian ((short) channels);
    out.writeIntBigEndian (frames);
    out.writeShortBigEndian ((short) bits);
    out.write (rate, 10);
    out.write ("SSND", 4);
    out.writeIntBigEndian ((int) (8 + payloadBytes));
    out.writeIntBigEndian (0);
    out.writeIntBigEndian (0);
    juce::HeapBlock<char> zeros (payloadBytes, true);
    out.write (zeros, payloadBytes);
    return out.getMemoryBlock();
}

std::shared_ptr<juce::AudioBuffer<float>> bufferOf (MelograProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.audioBuffer;
}

// What every successful load must give, whatever the file claimed.
void expectWithinCaps (MelograProcessor& p)
{
    const auto buffer = bufferOf (p);
    ASSERT_NE (buffer, nullptr);
    const double rate = p.audioSampleRate.load();
    EXPECT_TRUE (rate >= 1000.0 && rate <= 384000.0) << rate;
    EXPECT_LE (buffer->getNumChannels(), 2);
    EXPECT_GE (buffer->getNumChannels(), 1);
    EXPECT_LE (p.audioNumSamples.load(), (int) (rate * 90.0));
    EXPECT_EQ (buffer->getNumSamples(), p.audioNumSamples.load());
    for (int c = 0; c < buffer->getNumChannels(); ++c)
        for (int i = 0; i < buffer->getNumSamples(); ++i)
            if (! std::isfinite (buffer->getSample (c, i)))
            {
                ADD_FAILURE() << "non-finite sample at " << i;
                return;
            }
}

// Loads the file into p: loaded within the caps when the case says it loads, refused with the
// first message when not.
void expectLoadOutcome (MelograProcessor& p, const juce::File& file, bool loads, const char* what)
{
    const auto message = p.loadAudioFile (file);
    EXPECT_EQ (message.isEmpty(), loads) << what << ": " << message;
    if (loads)
        expectWithinCaps (p);
    else
        EXPECT_EQ (message, cannotOpen) << what;
}

struct HostileFiles : ::testing::Test
{
    juce::File write (const juce::String& name, const juce::MemoryBlock& bytes)
    {
        const auto f = temp.file (name);
        EXPECT_TRUE (f.replaceWithData (bytes.getData(), bytes.getSize()));
        return f;
    }

    mgtest::TempFolder temp;
    QuietAssertions quiet;
};

TEST_F (HostileFiles, WavHeaderTable)
{
    std::vector<juce::int16> second (44100, 1000);
    struct Case
    {
        const char* what;
        WavHeader header;
        bool loads;
        int expectedLength; // -1: whatever the reader makes of it
    };
    const Case cases[] = {
        { "plain", {}, true, 44100 },
        { "rate 0", { 1, 1, 0 }, false, 0 },
        { "rate 2^32 - 1", { 1, 1, 0xffffffffu }, false, 0 },
        { "rate 2^31 - 1", { 1, 1, 0x7fffffffu }, false, 0 },
        { "rate 500", { 1, 1, 500 }, false, 0 },
        { "rate 400 kHz", { 1, 1, 400000 }, false, 0 },
        { "no channels", { 1, 0 }, false, 0 },
        // 8000-byte frames: JUCE's reader would never get through its 5760-byte block.
        { "2000 channels claiming 2^32 - 2 bytes", { 1, 2000, 44100, 32, 0xfffffffeu }, false, 0 },
        { "128 channels", { 1, 128, 44100, 16, 0xfffffffeu }, true, 44100 * 90 },
        { "129 channels", { 1, 129, 44100, 16, 0xfffffffeu }, false, 0 },
        { "129 channels, extensible", { 0xfffe, 129, 44100, 16, 0xfffffffeu }, false, 0 },
        { "data size claims 2^32 - 2 bytes", { 1, 1, 44100, 16, 0xfffffffeu }, true, 44100 * 90 },
        { "data size claims 10 s, holds 1 s", { 1, 1, 44100, 16, 44100 * 20 }, true, 441000 },
        // Sample sizes the reader cannot decode (they would read as silence, slowly).
        { "bits 12", { 1, 1, 44100, 12, 0xffffffff, 2 }, false, 0 },
        { "bits 12 claiming 2^32 - 2 bytes", { 1, 2, 44100, 12, 0xfffffffeu, 3 }, false, 0 },
        { "64-bit float", { 3, 1, 44100, 64 }, false, 0 },
        { "32-bit float", { 3, 1, 44100, 32 }, true, 22050 },
        { "bits 0", { 1, 1, 44100, 0 }, false, 0 },
        { "block align 0", { 1, 1, 44100, 16, 0xffffffff, 0 }, true, 44100 },
    };

    for (const auto& c : cases)
    {
        MelograProcessor p;
        expectLoadOutcome (p, write ("h.wav", wavBytes (c.header, second.data(), second.size() * 2)), c.loads, c.what);
        if (! c.loads)
        {
            EXPECT_EQ (p.audioNumSamples.load(), 0) << c.what;
        }
        else if (c.expectedLength >= 0)
        {
            EXPECT_EQ (p.audioNumSamples.load(), c.expectedLength) << c.what;
        }
    }
}

// A chunk file: the header magic and form type, then (id, declared size, bytes) chunks.
struct Chunk
{
    const char* id;
    juce::uint32 declaredSize;
    juce::MemoryBlock bytes;
};

juce::MemoryBlock chunkFile (bool aiff, const std::vector<Chunk>& chunks)
{
    juce::MemoryOutputStream body;
    body.write (aiff ? "AIFF" : "WAVE", 4);
    for (const auto& c : chunks)
    {
        body.write (c.id, 4);
        if (aiff)
            body.writeIntBigEndian ((int) c.declaredSize);
        else
            body.writeInt ((int) c.declaredSize);
        body.write (c.bytes.getData(), c.bytes.getSize());
    }
    juce::MemoryOutputStream out;
    out.write (aiff ? "FORM" : "RIFF", 4);
    if (aiff)
        out.writeIntBigEndian ((int) body.getDataSize());
    else
        out.writeInt ((int) body.getDataSize());
    out << body.getMemoryBlock();
    return out.getMemoryBlock();
}

juce::MemoryBlock bytes (size_t n, char fill = 0)
{
    juce::MemoryBlock b (n);
    if (n > 0) // JUCE's fill of an empty block passes memset a null pointer
        b.fillWith ((juce::uint8) fill);
    return b;
}

// A big-endian 16-bit record count followed by zero bytes.
juce::MemoryBlock countThenBytes (int count, size_t n)
{
    juce::MemoryOutputStream out;
    out.writeShortBigEndian ((short) count);
    out << bytes (n);
    return out.getMemoryBlock();
}

// fmt: PCM, mono, 44.1 kHz, 16 bit.
Chunk wavFormatChunk()
{
    juce::MemoryOutputStream fmt;
    fmt.writeShort (1);
    fmt.writeShort (1);
    fmt.writeInt (44100);
    fmt.writeInt (88200);
    fmt.writeShort (2);
    fmt.writeShort (16);
    return { "fmt ", 16, fmt.getMemoryBlock() };
}

// COMM: mono, 44100 frames, 16 bit, 44.1 kHz.
Chunk aiffCommonChunk()
{
    juce::MemoryOutputStream comm;
    comm.writeShortBigEndian (1);
    comm.writeIntBigEndian (44100);
    comm.writeShortBigEndian (16);
    const juce::uint8 rate44k[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    comm.write (rate44k, 10);
    return { "COMM", 18, comm.getMemoryBlock() };
}

// One second of 16-bit samples that step through the range, so that each decoded sample
// tells where in the file it came from: a "data" chunk, or an "SSND" chunk (offset and
// block size first, big-endian samples).
constexpr int rampLength = 44100;

juce::int16 rampSample (int i) { return (juce::int16) ((i * 7) % 60000 - 30000); }

Chunk rampChunk (bool aiff)
{
    juce::MemoryOutputStream out;
    if (aiff)
    {
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
    }
    for (int i = 0; i < rampLength; ++i)
        aiff ? out.writeShortBigEndian (rampSample (i)) : out.writeShort (rampSample (i));
    return { aiff ? "SSND" : "data", (juce::uint32) out.getDataSize(), out.getMemoryBlock() };
}

void expectRamp (const juce::AudioBuffer<float>& b, const char* what)
{
    ASSERT_EQ (b.getNumSamples(), rampLength) << what;
    for (int i = 0; i < rampLength; ++i)
        if (b.getSample (0, i) != (float) rampSample (i) / 32768.0f)
        {
            ADD_FAILURE() << what << ": sample " << i << " is " << b.getSample (0, i);
            return;
        }
}

// A decode of the file's bytes as the load runs it, counting the bytes taken from the file.
struct CountedDecode
{
    mg::DecodedSample sample;
    juce::int64 bytesRead = 0;
};

CountedDecode decodeCounting (bool aiff, const juce::MemoryBlock& file)
{
    CountedDecode result;
    juce::WavAudioFormat wavFormat;
    juce::AiffAudioFormat aiffFormat;
    juce::AudioFormat& format = aiff ? static_cast<juce::AudioFormat&> (aiffFormat) : wavFormat;
    const auto reader = mg::openSampleReader (format, std::make_unique<mgtest::CountingInputStream> (file, result.bytesRead));
    result.sample = mg::decodeSample (reader.get());
    return result;
}

// A chunk file of a table of cases, and whether it loads.
struct ChunkFileCase
{
    const char* what;
    bool aiff;
    std::vector<Chunk> chunks;
    bool loads = true;
};

// n chunks of this id, each empty.
std::vector<Chunk> emptyChunks (const char* id, int n) { return std::vector<Chunk> ((size_t) n, Chunk { id, 0, {} }); }

std::vector<Chunk> concatenated (std::initializer_list<std::vector<Chunk>> parts)
{
    std::vector<Chunk> all;
    for (const auto& part : parts)
        all.insert (all.end(), part.begin(), part.end());
    return all;
}

TEST_F (HostileFiles, MetadataChunksLargerThanTheFileAreRefused)
{
    const Chunk fmtChunk = wavFormatChunk();
    const Chunk data { "data", 88200, bytes (88200, 1) };
    const Chunk truncatedData { "data", 882000, bytes (88200, 1) };
    const Chunk commChunk = aiffCommonChunk();
    const Chunk ssnd { "SSND", 88208, bytes (88208) };

    const ChunkFileCase cases[] = {
        { "plain WAV", false, { fmtChunk, data }, true },
        { "WAV with a small LIST chunk", false, { fmtChunk, { "LIST", 4, bytes (4, 'x') }, data }, true },
        { "WAV with its data cut short", false, { fmtChunk, truncatedData }, true },
        { "bext claiming 4 GB", false, { fmtChunk, { "bext", 0xfffffff0u, bytes (64) }, data }, false },
        { "smpl claiming 2 GB after the data", false, { fmtChunk, data, { "smpl", 0x80000000u, bytes (64) } }, false },
        { "cue claiming more than is left", false, { fmtChunk, { "cue ", 100000, bytes (64) }, data }, false },
        { "plain AIFF", true, { commChunk, ssnd }, true },
        { "AIFF INST claiming 4 GB", true, { commChunk, { "INST", 0xfffffff0u, bytes (20) }, ssnd }, false },
        // Marker and comment chunks are skipped unread, whatever record counts they claim (JUCE
        // reads every record it counts, past the chunk: seconds for 65535 counted in 26 bytes).
        { "AIFF COMT with one comment", true, { { "COMT", 10, countThenBytes (1, 8) }, commChunk, ssnd }, true },
        { "AIFF COMT counting 65535 in 26 bytes", true, { { "COMT", 26, countThenBytes (65535, 24) }, commChunk, ssnd }, true },
        { "AIFF MARK counting 3 in 18 bytes", true, { { "MARK", 18, countThenBytes (3, 16) }, commChunk, ssnd }, true },
    };

    for (const auto& c : cases)
    {
        MelograProcessor p;
        expectLoadOutcome (p, write (c.aiff ? "c.aiff" : "c.wav", chunkFile (c.aiff, c.chunks)), c.loads, c.what);
    }
}

// The readers see only the chunks that describe and hold the audio, wherever those are among
// the others: the samples come out exactly as written.
TEST_F (HostileFiles, AudioChunksAmongOthersDecodeExactly)
{
    const auto fmtChunk = wavFormatChunk();
    const auto commChunk = aiffCommonChunk();
    const auto info = [] (const char* text) {
        juce::MemoryOutputStream out;
        out.write ("INFOINAM", 8);
        out.writeInt (8);
        out.write (text, 8);
        return Chunk { "LIST", 20, out.getMemoryBlock() };
    };
    const Chunk oddJunk { "JUNK", 3, bytes (4, 'j') }; // 3 bytes and the pad byte

    const ChunkFileCase cases[] = {
        { "WAV, plain", false, { fmtChunk, rampChunk (false) } },
        { "WAV, odd-sized chunk first", false, { oddJunk, fmtChunk, rampChunk (false) } },
        { "WAV, LIST INFO between format and data", false, { fmtChunk, info ("a title"), rampChunk (false) } },
        { "WAV, metadata after the data", false, { fmtChunk, rampChunk (false), info ("trailer"), oddJunk } },
        // On its own JUCE's reader stops at an empty chunk it does not know.
        { "WAV, empty chunk before the data", false, { fmtChunk, { "fact", 0, {} }, rampChunk (false) } },
        { "AIFF, plain", true, { commChunk, rampChunk (true) } },
        { "AIFF, odd-sized chunk and comments first", true, { oddJunk, { "COMT", 26, countThenBytes (65535, 24) }, commChunk, rampChunk (true) } },
        { "AIFF, sound data before its description", true, { rampChunk (true), { "NAME", 4, bytes (4, 'n') }, commChunk } },
    };

    for (const auto& c : cases)
    {
        const auto file = chunkFile (c.aiff, c.chunks);
        const auto decoded = decodeCounting (c.aiff, file);
        ASSERT_TRUE (decoded.sample.error.isEmpty()) << c.what << ": " << decoded.sample.error;
        expectRamp (*decoded.sample.buffer, c.what);

        MelograProcessor p;
        ASSERT_EQ (p.loadAudioFile (write (c.aiff ? "c.aiff" : "c.wav", file)), "") << c.what;
        expectRamp (*bufferOf (p), c.what);
    }
}

// An RF64 file gives its sizes in a "ds64" chunk first; the sizes in the RIFF header and the
// data chunk read 0xffffffff. The view keeps ds64 in front of the others.
TEST_F (HostileFiles, Rf64SizesComeFromItsDs64Chunk)
{
    const auto ramp = rampChunk (false);
    juce::MemoryOutputStream ds64;
    ds64.writeInt64 (0); // the RIFF size, set below
    ds64.writeInt64 ((juce::int64) ramp.bytes.getSize());
    ds64.writeInt64 (rampLength);
    ds64.writeInt (0); // no table
    const Chunk sizes { "ds64", 28, ds64.getMemoryBlock() };
    const Chunk oddJunk { "JUNK", 3, bytes (4, 'j') };
    auto file = chunkFile (false, { sizes, oddJunk, wavFormatChunk(), { "data", 0xffffffffu, ramp.bytes } });

    auto* header = static_cast<char*> (file.getData());
    std::memcpy (header, "RF64", 4);
    std::memset (header + 4, 0xff, 4);
    const auto riffSize = (juce::int64) file.getSize() - 8;
    for (int i = 0; i < 8; ++i)
        header[20 + i] = (char) ((riffSize >> (8 * i)) & 0xff);

    const auto decoded = decodeCounting (false, file);
    ASSERT_TRUE (decoded.sample.error.isEmpty()) << decoded.sample.error;
    expectRamp (*decoded.sample.buffer, "RF64");
}

// A LIST chunk of labels of length 0: JUCE's reader would read the rest of the file for each
// (time growing with the square of the size). Loading reads the file a bounded number of times.
TEST_F (HostileFiles, WavLabelsOfLengthZeroCostOnePass)
{
    constexpr int labels = 16384;
    juce::MemoryOutputStream adtl;
    adtl.write ("adtl", 4);
    for (int i = 0; i < labels; ++i)
    {
        adtl.write ("labl", 4);
        adtl.writeInt (0);
    }
    const Chunk list { "LIST", (juce::uint32) adtl.getDataSize(), adtl.getMemoryBlock() };
    const auto file = chunkFile (false, { wavFormatChunk(), list, rampChunk (false) });

    const auto decoded = decodeCounting (false, file);
    ASSERT_TRUE (decoded.sample.error.isEmpty()) << decoded.sample.error;
    expectRamp (*decoded.sample.buffer, "labels first");
    EXPECT_LE (decoded.bytesRead, 2 * (juce::int64) file.getSize());

    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (write ("labels.wav", file)), "");
    expectRamp (*bufferOf (p), "labels first, loaded");
}

// However many chunks come first, every one is checked: no count after which a file is taken
// as it comes. (The guard once stopped after 100,000, and 40 comment chunks counting 65,535
// each took seconds behind them.)
TEST_F (HostileFiles, EveryChunkIsCheckedHoweverManyComeFirst)
{
    constexpr int many = 100000;
    const ChunkFileCase cases[] = {
        { "AIFF: 100,000 empty chunks, then 40 comment chunks counting 65,535 each", true,
          concatenated ({ emptyChunks ("FILL", many), std::vector<Chunk> (40, Chunk { "COMT", 2, countThenBytes (65535, 0) }), { aiffCommonChunk(), rampChunk (true) } }),
          true },
        { "AIFF: the audio, 100,000 empty chunks, then INST claiming 4 GB", true,
          concatenated ({ { aiffCommonChunk(), rampChunk (true) }, emptyChunks ("FILL", many), { { "INST", 0xfffffff0u, bytes (20) } } }),
          false },
        { "WAV: the audio, 100,000 empty chunks, then bext claiming 4 GB", false,
          concatenated ({ { wavFormatChunk(), rampChunk (false) }, emptyChunks ("JUNK", many), { { "bext", 0xfffffff0u, bytes (64) } } }),
          false },
        { "WAV: 100,000 empty chunks before the format", false,
          concatenated ({ emptyChunks ("JUNK", many), { wavFormatChunk(), rampChunk (false) } }), true },
    };

    for (const auto& c : cases)
    {
        const auto file = chunkFile (c.aiff, c.chunks);
        const auto decoded = decodeCounting (c.aiff, file);
        EXPECT_LE (decoded.bytesRead, 2 * (juce::int64) file.getSize()) << c.what;
        if (c.loads)
        {
            ASSERT_TRUE (decoded.sample.error.isEmpty()) << c.what << ": " << decoded.sample.error;
            expectRamp (*decoded.sample.buffer, c.what);
        }
        else
            EXPECT_EQ (decoded.sample.error, cannotOpen) << c.what;

        MelograProcessor p;
        EXPECT_EQ (p.loadAudioFile (write (c.aiff ? "many.aiff" : "many.wav", file)).isEmpty(), c.loads) << c.what;
    }
}

TEST_F (HostileFiles, NonFiniteFloatSamplesBecomeZero)
{
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> samples (22050, 0.25f);
    samples[10] = std::numeric_limits<float>::quiet_NaN();
    samples[11] = inf;
    samples[12] = -inf;
    samples[13] = -0.5f;
    WavHeader h;
    h.formatTag = 3;
    h.bits = 32;
    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (write ("f.wav", wavBytes (h, samples.data(), samples.size() * 4))), "");
    const auto b = bufferOf (p);
    EXPECT_EQ (b->getSample (0, 10), 0.0f);
    EXPECT_EQ (b->getSample (0, 11), 0.0f);
    EXPECT_EQ (b->getSample (0, 12), 0.0f);
    EXPECT_EQ (b->getSample (0, 13), -0.5f);
    EXPECT_EQ (b->getSample (0, 14), 0.25f);
    expectWithinCaps (p);

    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    EXPECT_EQ ((*p.waveform)[0], 1.0f); // the finite peak, 0.5
}

TEST_F (HostileFiles, AiffHeaderTable)
{
    const juce::uint8 rate44k[10] = { 0x40, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    const juce::uint8 rateHuge[10] = { 0x40, 0x1c, 0xff, 0xff, 0xff, 0xff, 0, 0, 0, 0 };
    const juce::uint8 rateNaN[10] = { 0x7f, 0xff, 0xc0, 0, 0, 0, 0, 0, 0, 0 };
    const juce::uint8 rateNegative[10] = { 0xc0, 0x0e, 0xac, 0x44, 0, 0, 0, 0, 0, 0 };
    const juce::uint8 rateTiny[10] = { 0x3f, 0xff, 0x80, 0, 0, 0, 0, 0, 0, 0 };

    struct Case
    {
        const char* what;
        juce::MemoryBlock bytes;
        bool loads;
    };
    const Case cases[] = {
        { "plain", aiffBytes (1, 44100, rate44k, 88200), true },
        { "frames claim 2^31 - 1", aiffBytes (1, 0x7fffffff, rate44k, 88200), true },
        { "negative frame count", aiffBytes (1, (juce::int32) 0x80000000, rate44k, 88200), false },
        { "huge rate", aiffBytes (1, 44100, rateHuge, 88200), false },
        { "NaN rate", aiffBytes (1, 44100, rateNaN, 88200), false },
        { "negative rate", aiffBytes (1, 44100, rateNegative, 88200), false },
        { "rate 1 Hz", aiffBytes (1, 44100, rateTiny, 88200), false },
        { "no channels", aiffBytes (0, 44100, rate44k, 88200), false },
        { "3000 channels", aiffBytes (3000, 44100, rate44k, 88200), false },
        { "24 bits", aiffBytes (1, 29400, rate44k, 88200, 24), true },
        { "12 bits claiming 2^31 - 1 frames", aiffBytes (2, 0x7fffffff, rate44k, 88200, 12), false },
        { "0 bits", aiffBytes (1, 44100, rate44k, 88200, 0), false },
    };

    for (const auto& c : cases)
    {
        MelograProcessor p;
        expectLoadOutcome (p, write ("h.aiff", c.bytes), c.loads, c.what);
    }
}

// Real files of every format, cut short and with bits flipped: whatever happens, the
// processor answers and stays within the caps.
TEST_F (HostileFiles, TruncatedAndBitFlippedFilesOfEveryFormat)
{
    const auto wav = temp.file ("source.wav");
    ASSERT_TRUE (mgtest::writeWav (wav, mgtest::toneBuffer (2, 44100, 44100.0, 440.0), 44100.0));

    struct Tool
    {
        const char* tool;
        const char* extension;
        const char* command;
    };
    const Tool tools[] = {
        { "sox", "aiff", "sox %in %out" },
        { "flac", "flac", "flac -s -f -o %out %in" },
        { "oggenc", "ogg", "oggenc -Q -o %out %in" },
        { "lame", "mp3", "lame --quiet -b 128 %in %out" },
    };

    std::vector<juce::File> originals { wav };
    for (const auto& t : tools)
    {
        if (! mgtest::hasProgram (t.tool))
            continue;
        const auto out = temp.file (juce::String ("source.") + t.extension);
        const auto command = mgtest::encoderArguments (t.command, wav, out);
        ASSERT_TRUE (mgtest::runProgram (command)) << command.joinIntoString (" ");
        originals.push_back (out);
    }

    std::mt19937 random (99);
    MelograProcessor p;
    int loaded = 0, refused = 0;
    for (const auto& original : originals)
    {
        juce::MemoryBlock bytes;
        ASSERT_TRUE (original.loadFileAsData (bytes));

        for (int round = 0; round < 24; ++round)
        {
            juce::MemoryBlock damaged (bytes);
            if (round < 8)
                damaged.setSize ((size_t) (bytes.getSize() * (size_t) round / 8)); // cut at 0 %, 12 %, ... 87 %
            else
                for (int flips = 0; flips < 1 + round; ++flips)
                {
                    // Mostly in the headers, where the lengths and rates are.
                    const auto span = round % 2 == 0 ? std::min<size_t> (bytes.getSize(), 512) : bytes.getSize();
                    const auto at = (size_t) random() % span;
                    static_cast<juce::uint8*> (damaged.getData())[at] ^= (juce::uint8) (1u << (random() % 8));
                }

            const auto f = write ("damaged." + original.getFileExtension().substring (1), damaged);
            const auto message = p.loadAudioFile (f);
            if (message.isEmpty())
            {
                ++loaded;
                expectWithinCaps (p);
            }
            else
            {
                ++refused;
                EXPECT_TRUE (message == cannotOpen || message == "El audio es demasiado corto.") << message;
            }
        }
    }
    // Both outcomes occur: the damage is neither always fatal nor always ignored.
    EXPECT_GT (loaded, 0);
    EXPECT_GT (refused, 0);
}

} // namespace
