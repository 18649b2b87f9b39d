// Loading a sample: messages, length and channel caps, the waveform overview, the state it
// replaces and the recent-files list.
#include "ProcessorTestSupport.h"

#include "processor/SettingsFolder.h"
#include "processor/WaveformOverview.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace
{
// Both messages are compared whole, so a changed word, accent or full stop in the processor's text
// fails these tests.
const juce::String cannotOpen = "No se pudo abrir ese archivo. Usa WAV, AIFF, FLAC, OGG o MP3.";
const juce::String tooShort = "El audio es demasiado corto.";

// Built at each call and not kept as a constant, so the settings folder is asked for while a test
// runs, not during static initialisation.
juce::File recentList() { return mg::getSettingsFolder().getChildFile ("recientes.txt"); }

// Copies the shared pointer under dataLock. The copy keeps that buffer alive after a later load,
// so a test can read it without the lock or compare its address.
std::shared_ptr<juce::AudioBuffer<float>> bufferOf (MelograProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.audioBuffer;
}

std::shared_ptr<std::vector<float>> waveformOf (MelograProcessor& p)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    return p.waveform;
}

struct SampleLoading : ::testing::Test
{
    // The list lives in the settings folder, outside temp, so it could survive from an earlier
    // test. The checks on its exact text, on its absence, and the mkfifo call on its path all need
    // it gone first.
    void SetUp() override { recentList().deleteFile(); }

    // p on the file, with a result and an edit of its own: what a later load replaces or keeps.
    static void loadWithResultAndEdit (MelograProcessor& p, const juce::File& file)
    {
        // A failed ASSERT leaves only this helper, not the test that called it. Callers therefore
        // wrap the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ (p.loadAudioFile (file), "");
        mg::Result r;
        // The result is made by hand, so no analysis has to run.
        r.valid = true;
        mgtest::installResult (p, r);
        p.commitEdit ({ mgtest::note (60, 0.0, 0.5) });
    }

    mgtest::TempFolder temp;
};

TEST_F (SampleLoading, LengthLimitsTable)
{
    struct Case
    {
        double rate;
        int channels;
        int fileSamples;
        juce::String message;
        // Samples per channel held after the load. A refused file leaves a new processor at 0.
        int kept;
    };
    // The rows sit on both sides of the limits. The shortest accepted length is 0.2 s: 44100 * 0.2
    // = 8820 and 48000 * 0.2 = 9600, counted per channel. The longest kept is 90 s: 48000 * 90 =
    // 4320000.
    const Case cases[] = {
        { 44100.0, 1, 8820, "", 8820 },
        { 44100.0, 1, 8819, tooShort, 0 },
        { 48000.0, 2, 9600, "", 9600 },
        { 48000.0, 2, 9599, tooShort, 0 },
        { 48000.0, 1, 48000 * 95, "", 4320000 },     // cut to 90 s without a message
        { 44100.0, 1, 44100 * 180, "", 44100 * 90 }, // three minutes
        { 22050.0, 1, 22050, "", 22050 },
        { 44100.0, 1, 0, tooShort, 0 },
    };

    for (const auto& c : cases)
    {
        // A new processor for each row: a refused load keeps the sample before it, so a shared one
        // would still show the previous row's buffer and generation.
        MelograProcessor p;
        const auto file = temp.file ("len.wav");
        ASSERT_TRUE (mgtest::writeSilentWav (file, c.channels, c.fileSamples, c.rate));
        EXPECT_EQ (p.loadAudioFile (file), c.message) << c.rate << " " << c.fileSamples;
        EXPECT_EQ (p.audioNumSamples.load(), c.kept);
        EXPECT_EQ (p.generation.load(), c.message.isEmpty() ? 1 : 0);
        if (c.message.isEmpty())
        {
            // The buffer stays at the file's own rate; nothing is resampled on loading.
            EXPECT_EQ (p.audioSampleRate.load(), c.rate);
            EXPECT_EQ (bufferOf (p)->getNumSamples(), c.kept);
            EXPECT_EQ (bufferOf (p)->getNumChannels(), c.channels);
        }
        else
            EXPECT_EQ (bufferOf (p), nullptr);
    }
}

TEST_F (SampleLoading, KeepsTheFirstTwoChannels)
{
    for (int channels : { 1, 2, 6 })
    {
        juce::AudioBuffer<float> b (channels, 22050);
        // Each channel gets its own constant level, which shows where a loaded channel came from.
        // With six channels the first must read 0.125; an average of them all would read 0.4375.
        for (int c = 0; c < channels; ++c)
            juce::FloatVectorOperations::fill (b.getWritePointer (c), 0.125f * (float) (c + 1), b.getNumSamples());
        const auto file = temp.file ("ch.wav");
        ASSERT_TRUE (mgtest::writeWav (file, b, 44100.0, 24));

        MelograProcessor p;
        ASSERT_EQ (p.loadAudioFile (file), "");
        const auto buffer = bufferOf (p);
        ASSERT_EQ (buffer->getNumChannels(), std::min (channels, 2));
        for (int c = 0; c < buffer->getNumChannels(); ++c)
            EXPECT_NEAR (buffer->getSample (c, 1000), 0.125f * (float) (c + 1), 1e-6) << channels;
    }
}

TEST_F (SampleLoading, WaveformOverview)
{
    struct Case
    {
        double rate;
        int block;
    };
    // The size is rate * 512 / 44100 with the fraction dropped, not rounded: 96000 gives 1114.56
    // and so 1114, and 1000 gives 11.61 and so 11.
    for (const auto& c : { Case { 44100.0, 512 }, Case { 48000.0, 557 }, Case { 22050.0, 256 }, Case { 96000.0, 1114 },
                           Case { 1000.0, 11 } })
        EXPECT_EQ (mg::waveformBlockSize (c.rate), c.block) << c.rate;

    // One second at 44.1 kHz: 86 blocks of 512 and one of 68. The loudest block (0.5) reads 1.
    juce::AudioBuffer<float> b (2, 44100);
    // A new AudioBuffer holds uninitialised samples, so the silence between the three peaks has to
    // be written.
    b.clear();
    b.setSample (0, 100, 0.25f);
    b.setSample (1, 600, -0.5f);    // block 1, second channel, negative
    b.setSample (0, 44099, 0.125f); // the short last block
    const auto file = temp.file ("peaks.wav");
    ASSERT_TRUE (mgtest::writeWav (file, b, 44100.0, 32));

    MelograProcessor p;
    ASSERT_EQ (p.loadAudioFile (file), "");
    const auto peaks = waveformOf (p);
    ASSERT_EQ (peaks->size(), 87u);
    // Each value is the block's largest magnitude over both channels, divided by the loudest one,
    // 0.5. So 0.25 reads 0.5, -0.5 reads 1, and 0.125 in the last block reads 0.25.
    EXPECT_FLOAT_EQ ((*peaks)[0], 0.5f);
    EXPECT_FLOAT_EQ ((*peaks)[1], 1.0f);
    EXPECT_FLOAT_EQ ((*peaks)[2], 0.0f);
    EXPECT_FLOAT_EQ ((*peaks)[86], 0.25f);

    // Silence has no peak to divide by. The values must be plain zeros; a NaN from 0 / 0 would
    // fail the comparison below.
    const auto silent = temp.file ("silent.wav");
    ASSERT_TRUE (mgtest::writeSilentWav (silent, 1, 48000, 48000.0));
    ASSERT_EQ (p.loadAudioFile (silent), "");
    const auto zeros = waveformOf (p);
    // Division rounded up, so a partial last block counts: 48000 = 86 * 557 + 98, which makes 87
    // blocks.
    ASSERT_EQ (zeros->size(), (48000u + 556u) / 557u);
    for (float v : *zeros)
        EXPECT_EQ (v, 0.0f);
}

TEST_F (SampleLoading, ReplacesEverythingDerivedFromThePreviousSample)
{
    MelograProcessor p;
    const auto file = temp.file ("a.wav");
    ASSERT_TRUE (mgtest::writeWav (file, mgtest::toneBuffer (1, 44100, 44100.0, 440.0), 44100.0));

    ASSERT_NO_FATAL_FAILURE (loadWithResultAndEdit (p, file));
    p.publishNotes();
    p.bpmOverride = 90.0;
    p.playing = true;
    p.playPosition = 0.7;
    // The host's tempo and the listening mode do not belong to the sample, so unlike the values
    // set above they must survive the reload.
    p.hostBpm = 100.0;
    p.listenMode = 2;
    const auto undoDepth = p.undoStack.size();
    // With an empty stack the undo checks at the end would prove nothing.
    ASSERT_GT (undoDepth, 0u);

    // The same file again: a fresh start on it.
    ASSERT_EQ (p.loadAudioFile (file), "");
    // The first load made this 1. Loading the same path counts again, so there is no shortcut for
    // a file already loaded.
    EXPECT_EQ (p.generation.load(), 2);
    EXPECT_EQ (p.getResult(), nullptr);
    EXPECT_FALSE (p.hasEdits());
    EXPECT_EQ (mgtest::publishedOf (p), nullptr);
    EXPECT_EQ (p.bpmOverride.load(), 0.0);
    EXPECT_FALSE (p.playing.load());
    EXPECT_EQ (p.playPosition.load(), 0.0);
    EXPECT_EQ (p.hostBpm.load(), 100.0);
    EXPECT_EQ (p.listenMode.load(), 2);
    EXPECT_EQ (p.getAudioFileName(), "a.wav");
    EXPECT_EQ (p.uiState["file"].toString(), file.getFullPathName());
    {
        // The braces end the lock before the calls below. juce::SpinLock is not re-entrant, so
        // nothing that takes dataLock may run inside them.
        const juce::SpinLock::ScopedLockType lock (p.dataLock);
        EXPECT_EQ (p.audioFile, file);
    }

    // The stacks are left for the editor to clear, but they belong to the old sample now:
    // nothing of it comes back.
    EXPECT_EQ (p.undoStack.size(), undoDepth);
    // Undo finds only entries of the old sample: it discards them, applies none and reports false.
    EXPECT_FALSE (p.undo());
    EXPECT_FALSE (p.hasEdits());
    EXPECT_TRUE (p.undoStack.empty());
}

TEST_F (SampleLoading, AFailedLoadChangesNothing)
{
    MelograProcessor p;
    // Only the last extension picks the format, so this name opens as WAV.
    const auto file = temp.file ("good.flac.wav");
    ASSERT_TRUE (mgtest::writeWav (file, mgtest::toneBuffer (2, 22050, 44100.0, 440.0), 44100.0));
    ASSERT_NO_FATAL_FAILURE (loadWithResultAndEdit (p, file));
    p.playing = true;
    // Holding this pointer keeps the address from being reused, so equality below means the very
    // same buffer.
    const auto buffer = bufferOf (p);
    const auto before = recentList().loadFileAsString();

    const auto shortFile = temp.file ("short.wav");
    ASSERT_TRUE (mgtest::writeSilentWav (shortFile, 1, 100, 44100.0));
    // The first two fail before any audio is read; the short file is a sound WAV of 100 samples,
    // refused for its length. Both kinds of failure must leave the state alone.
    for (const auto& bad : { temp.file ("missing.wav"), temp.folder, shortFile })
    {
        EXPECT_NE (p.loadAudioFile (bad), "");
        EXPECT_EQ (bufferOf (p), buffer);
        EXPECT_NE (p.getResult(), nullptr);
        EXPECT_TRUE (p.hasEdits());
        EXPECT_TRUE (p.playing.load());
        EXPECT_EQ (p.generation.load(), 1);
        EXPECT_EQ (p.getAudioFileName(), "good.flac.wav");
        EXPECT_EQ (recentList().loadFileAsString(), before);
    }
}

TEST_F (SampleLoading, MessagesForFilesNoFormatOpens)
{
    const auto wav = temp.file ("real.wav");
    ASSERT_TRUE (mgtest::writeWav (wav, mgtest::toneBuffer (1, 22050, 44100.0, 440.0), 44100.0));
    // The same bytes that load as real.wav are refused under .txt: the content is not probed.
    const auto renamed = temp.file ("real.txt");
    ASSERT_TRUE (wav.copyFileTo (renamed));
    const auto noise = temp.file ("noise.wav");
    ASSERT_TRUE (noise.replaceWithText ("RIFF but not really a wave file at all"));
    const auto empty = temp.file ("empty.flac");
    ASSERT_TRUE (empty.create().wasOk());

    MelograProcessor p;
    for (const auto& f : { renamed, noise, empty, temp.file ("nothing.wav") })
        EXPECT_EQ (p.loadAudioFile (f), cannotOpen) << f.getFileName();
    EXPECT_EQ (p.audioNumSamples.load(), 0);
    EXPECT_FALSE (recentList().exists());

    // The extension decides which reader tries, in any letter case.
    const auto upper = temp.file ("REAL.WAV");
    ASSERT_TRUE (wav.copyFileTo (upper));
    EXPECT_EQ (p.loadAudioFile (upper), "");
}

TEST_F (SampleLoading, OnlyRegularFilesAreOpened)
{
    MelograProcessor p;
    const auto fifo = temp.file ("pipe.wav");
    ASSERT_EQ (mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    // Would block forever in open() if it were opened for reading the usual way.
    EXPECT_EQ (p.loadAudioFile (fifo), cannotOpen);

    const auto device = temp.file ("zero.wav");
    // The type of the link's target decides, not the link itself. /dev/zero never ends, so reading
    // it as a file would not finish.
    ASSERT_TRUE (juce::File ("/dev/zero").createSymbolicLink (device, false));
    EXPECT_EQ (p.loadAudioFile (device), cannotOpen);

    // A link to a regular file is a regular file.
    const auto wav = temp.file ("real.wav");
    ASSERT_TRUE (mgtest::writeWav (wav, mgtest::toneBuffer (1, 22050, 44100.0, 440.0), 44100.0));
    const auto link = temp.file ("link.wav");
    ASSERT_TRUE (wav.createSymbolicLink (link, false));
    EXPECT_EQ (p.loadAudioFile (link), "");
}

TEST_F (SampleLoading, RecentFilesList)
{
    MelograProcessor p;
    std::vector<juce::File> files;
    // Files 0 to 11 fill the list, 12 overflows it and 13 meets a list written by hand. At 9000
    // samples each is just above the 8820 minimum.
    for (int i = 0; i < 14; ++i)
    {
        files.push_back (temp.file ("s" + juce::String (i) + ".wav"));
        ASSERT_TRUE (mgtest::writeSilentWav (files.back(), 1, 9000, 44100.0));
    }
    auto path = [&] (int i) { return files[(size_t) i].getFullPathName(); };

    ASSERT_EQ (p.loadAudioFile (files[0]), "");
    EXPECT_EQ (recentList().loadFileAsString(), path (0)); // no line end after the last line

    for (int i = 1; i < 12; ++i)
        ASSERT_EQ (p.loadAudioFile (files[(size_t) i]), "");
    juce::StringArray expected;
    for (int i = 11; i >= 0; --i)
        expected.add (path (i));
    EXPECT_EQ (recentList().loadFileAsString(), expected.joinIntoString ("\r\n"));

    // The third moves to the top; the others keep their order.
    ASSERT_EQ (p.loadAudioFile (files[9]), "");
    // The list runs 11, 10, 9 and so on, which puts file 9 at index 2. Removing it before the
    // insert keeps that index right.
    expected.remove (2);
    expected.insert (0, path (9));
    EXPECT_EQ (recentList().loadFileAsString(), expected.joinIntoString ("\r\n"));

    // A new path with twelve listed drops the oldest.
    ASSERT_EQ (p.loadAudioFile (files[12]), "");
    expected.insert (0, path (12));
    // The insert made thirteen entries, so index 12 is the oldest, path (0).
    expected.remove (12);
    EXPECT_EQ (recentList().loadFileAsString(), expected.joinIntoString ("\r\n"));

    // Blank lines go, LF-only line ends become CR LF; a spelling in another case stays.
    ASSERT_TRUE (recentList().replaceWithText ("/a/x.wav\n\n   \n" + path (13).toUpperCase() + "\n/b/y.wav\r\n", false, false, nullptr));
    ASSERT_EQ (p.loadAudioFile (files[13]), "");
    EXPECT_EQ (recentList().loadFileAsString(),
               path (13) + "\r\n/a/x.wav\r\n" + path (13).toUpperCase() + "\r\n/b/y.wav");

    // An exact duplicate in the old list is removed everywhere.
    ASSERT_TRUE (recentList().replaceWithText (path (1) + "\n/c.wav\n" + path (1), false, false, nullptr));
    ASSERT_EQ (p.loadAudioFile (files[1]), "");
    EXPECT_EQ (recentList().loadFileAsString(), path (1) + "\r\n/c.wav");
}

TEST_F (SampleLoading, RecentListThatIsNotARegularFileCountsAsEmpty)
{
    // Opening a FIFO for reading waits for a writer, so a load that simply read the old list would
    // hang here.
    ASSERT_EQ (mkfifo (recentList().getFullPathName().toRawUTF8(), 0600), 0);
    MelograProcessor p;
    const auto file = temp.file ("a.wav");
    ASSERT_TRUE (mgtest::writeSilentWav (file, 1, 9000, 44100.0));
    EXPECT_EQ (p.loadAudioFile (file), "");
    // The write replaced the FIFO with a file holding the one path.
    EXPECT_EQ (recentList().loadFileAsString(), file.getFullPathName());
}

} // namespace
