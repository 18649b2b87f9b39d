// Every format a sample may come in, written by the usual command-line encoders from one
// WAV: the decoded audio must match the source in rate, length, pitch and timing. MP3 goes
// through libmpg123 with gapless decoding, so MPEG-2 and 2.5 keep their own rate and length
// and the encoder delay is gone.
#include "ProcessorTestSupport.h"
#include "SampleFileTestSupport.h"

#include "processor/Mp3AudioFormat.h"
#include "processor/SampleDecoding.h"

#include <gtest/gtest.h>

namespace
{
constexpr double toneStart = 0.5, toneEnd = 1.5, totalSeconds = 2.0, toneHz = 440.0;

std::shared_ptr<juce::AudioBuffer<float>> bufferOf (MelograProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.audioBuffer;
}

// Frequency from the rising zero crossings of channel 0 between from and to seconds.
double measuredFrequency (const juce::AudioBuffer<float>& b, double rate, double from, double to)
{
    const auto* x = b.getReadPointer (0);
    double first = -1.0, last = -1.0;
    int crossings = 0;
    for (int i = (int) (from * rate); i < (int) (to * rate) && i + 1 < b.getNumSamples(); ++i)
        if (x[i] <= 0.0f && x[i + 1] > 0.0f)
        {
            const double t = i + (double) x[i] / (double) (x[i] - x[i + 1]); // interpolated crossing
            if (first < 0.0)
                first = t;
            last = t;
            ++crossings;
        }
    return crossings > 1 ? (crossings - 1) * rate / (last - first) : 0.0;
}

// Seconds of the first sample louder than half the tone's amplitude.
double measuredOnset (const juce::AudioBuffer<float>& b, double rate)
{
    for (int i = 0; i < b.getNumSamples(); ++i)
        for (int c = 0; c < b.getNumChannels(); ++c)
            if (std::abs (b.getSample (c, i)) > 0.25f)
                return i / rate;
    return -1.0;
}

struct Encoding
{
    const char* name;
    const char* tool;
    const char* extension;
    const char* command; // %in and %out are replaced
    double rate;
    int channels;
    bool exactLength;
};

void PrintTo (const Encoding& e, std::ostream* os) { *os << e.name; }

class SampleFormats : public ::testing::TestWithParam<Encoding>
{
};

TEST_P (SampleFormats, DecodesLikeTheSource)
{
    const auto& e = GetParam();
    if (! mgtest::hasProgram (e.tool))
        GTEST_SKIP() << e.tool << " is not installed (tools/setup.sh installs it)";

    mgtest::TempFolder temp;
    const int length = (int) (e.rate * totalSeconds);
    const auto source = mgtest::toneBuffer (e.channels, length, e.rate, toneHz, toneStart, toneEnd);
    const auto wav = temp.file ("source.wav");
    ASSERT_TRUE (mgtest::writeWav (wav, source, e.rate));

    const auto encoded = temp.file (juce::String ("encoded.") + e.extension);
    const auto command = mgtest::encoderArguments (e.command, wav, encoded);
    ASSERT_TRUE (mgtest::runProgram (command)) << command.joinIntoString (" ");
    ASSERT_TRUE (encoded.existsAsFile());

    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (encoded), "") << e.name;
    EXPECT_EQ (p.audioSampleRate.load(), e.rate);
    if (e.exactLength)
        EXPECT_EQ (p.audioNumSamples.load(), length);
    else
        EXPECT_NEAR (p.audioNumSamples.load(), length, e.rate * 0.002);

    const auto buffer = bufferOf (p);
    ASSERT_EQ (buffer->getNumChannels(), e.channels);
    EXPECT_NEAR (measuredFrequency (*buffer, e.rate, toneStart + 0.2, toneEnd - 0.2), toneHz, toneHz * 0.002);
    // Within 2 ms: an encoder delay left in (about 25 ms for MP3) would show here.
    EXPECT_NEAR (measuredOnset (*buffer, e.rate), toneStart, 0.002);
    EXPECT_EQ (p.getAudioFileName(), encoded.getFileName());
}

const Encoding encodings[] = {
    { "wav_sox_24bit", "sox", "wav", "sox %in -b 24 %out", 44100.0, 2, true },
    { "aiff", "sox", "aiff", "sox %in %out", 44100.0, 1, true },
    { "aif_48k", "sox", "aif", "sox %in %out", 48000.0, 2, true },
    { "flac", "flac", "flac", "flac -s -f -o %out %in", 44100.0, 2, true },
    { "flac_22k", "flac", "flac", "flac -s -f -o %out %in", 22050.0, 1, true },
    { "ogg", "oggenc", "ogg", "oggenc -Q -o %out %in", 44100.0, 2, true },
    { "ogg_mono_32k", "oggenc", "ogg", "oggenc -Q -o %out %in", 32000.0, 1, true },
    { "mp3_mpeg1_44k", "lame", "mp3", "lame --quiet -b 192 %in %out", 44100.0, 2, true },
    { "mp3_mpeg1_48k_mono", "lame", "mp3", "lame --quiet -b 128 %in %out", 48000.0, 1, true },
    { "mp3_mpeg2_22k", "lame", "mp3", "lame --quiet -b 96 %in %out", 22050.0, 2, true },
    { "mp3_mpeg2_24k_mono", "lame", "mp3", "lame --quiet -b 64 %in %out", 24000.0, 1, true },
    { "mp3_mpeg2_16k", "lame", "mp3", "lame --quiet -b 64 %in %out", 16000.0, 1, true },
    { "mp3_mpeg25_11k", "lame", "mp3", "lame --quiet -b 32 %in %out", 11025.0, 1, true },
    { "mp3_vbr", "lame", "mp3", "lame --quiet -V 4 %in %out", 44100.0, 2, true },
};

INSTANTIATE_TEST_SUITE_P (Encoders, SampleFormats, ::testing::ValuesIn (encodings),
                          [] (const auto& encoding) { return std::string (encoding.param.name); });

TEST (SampleFormats, Mp3WithoutEncoderInfoStillLoads)
{
    if (! mgtest::hasProgram ("lame"))
        GTEST_SKIP() << "lame is not installed";
    // Without the info frame the decoder cannot know the delay; the length comes from a
    // scan of the frames instead.
    mgtest::TempFolder temp;
    const auto wav = temp.file ("s.wav");
    ASSERT_TRUE (mgtest::writeWav (wav, mgtest::toneBuffer (1, 44100, 44100.0, toneHz), 44100.0));
    const auto mp3 = temp.file ("s.mp3");
    ASSERT_TRUE (mgtest::runProgram (mgtest::encoderArguments ("lame --quiet -t -b 128 %in %out", wav, mp3)));

    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (mp3), "");
    EXPECT_EQ (p.audioSampleRate.load(), 44100.0);
    // Whole frames of 1152, plus the decoder's own delay at most.
    EXPECT_GE (p.audioNumSamples.load(), 44100);
    EXPECT_LE (p.audioNumSamples.load(), 44100 + 2 * 1152 + 1105);
    EXPECT_NEAR (measuredFrequency (*bufferOf (p), 44100.0, 0.2, 0.8), toneHz, toneHz * 0.002);
}

// Most MP3s carry cover art in their ID3v2 tag. Without an info frame the decoder's first
// guess at the length is the file's size over the first frame's, tag and all: 22 s for these
// 3.5 s with a 300 kB picture. The length must be the audio's, and the load must not go over
// the file again and again to find it.
TEST (SampleFormats, Mp3WithCoverArtAndNoInfoFrameKeepsItsLength)
{
    if (! mgtest::hasProgram ("lame"))
        GTEST_SKIP() << "lame is not installed";
    mgtest::TempFolder temp;
    const int sourceLength = (int) (44100 * 3.5);
    const auto wav = temp.file ("s.wav");
    ASSERT_TRUE (mgtest::writeWav (wav, mgtest::toneBuffer (2, sourceLength, 44100.0, toneHz), 44100.0));

    const auto bare = temp.file ("bare.mp3");
    ASSERT_TRUE (mgtest::runProgram (mgtest::encoderArguments ("lame --quiet -t -b 128 %in %out", wav, bare)));
    MelograProcessor reference;
    ASSERT_EQ (reference.loadAudioFile (bare), "");
    const int bareLength = reference.audioNumSamples.load();
    // Whole frames of 1152: the encoder's delay and padding stay in without an info frame.
    EXPECT_GE (bareLength, sourceLength);
    EXPECT_LE (bareLength, sourceLength + 2 * 1152);

    for (const size_t pictureBytes : { (size_t) 300000, (size_t) 3000000 })
    {
        // A JPEG's signature is all that lame looks at.
        juce::MemoryBlock picture (pictureBytes, true);
        const juce::uint8 jpegStart[] = { 0xff, 0xd8, 0xff, 0xe0 };
        picture.copyFrom (jpegStart, 0, sizeof (jpegStart));
        const auto cover = temp.file ("cover.jpg");
        ASSERT_TRUE (cover.replaceWithData (picture.getData(), picture.getSize()));
        const auto mp3 = temp.file ("covered.mp3");
        ASSERT_TRUE (mgtest::runProgram ({ "lame", "--quiet", "-t", "-b", "128", "--ti", cover.getFullPathName(),
                                           wav.getFullPathName(), mp3.getFullPathName() }));

        MelograProcessor p;
        ASSERT_EQ (p.loadAudioFile (mp3), "") << pictureBytes;
        EXPECT_EQ (p.audioNumSamples.load(), bareLength) << pictureBytes;
        EXPECT_NEAR (measuredFrequency (*bufferOf (p), 44100.0, 0.5, 3.0), toneHz, toneHz * 0.002);

        juce::MemoryBlock bytes;
        ASSERT_TRUE (mp3.loadFileAsData (bytes));
        juce::int64 bytesRead = 0;
        mg::Mp3AudioFormat format;
        const auto reader = mg::openSampleReader (format, std::make_unique<mgtest::CountingInputStream> (bytes, bytesRead));
        const auto decoded = mg::decodeSample (reader.get());
        EXPECT_EQ (decoded.numSamples, bareLength) << pictureBytes;
        // One count of the frames and one decode at most.
        EXPECT_LE (bytesRead, 2 * (juce::int64) bytes.getSize()) << pictureBytes;
    }
}

TEST (SampleFormats, Mp3LongerThanNinetySecondsIsCut)
{
    if (! mgtest::hasProgram ("lame"))
        GTEST_SKIP() << "lame is not installed";
    mgtest::TempFolder temp;
    const auto wav = temp.file ("long.wav");
    ASSERT_TRUE (mgtest::writeSilentWav (wav, 1, 22050 * 95, 22050.0));
    const auto mp3 = temp.file ("long.mp3");
    ASSERT_TRUE (mgtest::runProgram (mgtest::encoderArguments ("lame --quiet -b 32 %in %out", wav, mp3)));

    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (mp3), "");
    EXPECT_EQ (p.audioNumSamples.load(), 22050 * 90);
}

} // namespace
