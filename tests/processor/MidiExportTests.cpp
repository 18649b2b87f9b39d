// MIDI export: where the file goes, what it is called, that it is replaced atomically, and
// that an independent reader (mido) finds in it what was exported.
#include "MidoReader.h"
#include "TestNotes.h"
#include "processor/MelograProcessor.h"
#include "processor/SettingsFolder.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <csignal>

namespace
{
using mgtest::note;

void setSampleName (MelograProcessor& p, const juce::String& name)
{
    const juce::SpinLock::ScopedLockType lock (p.dataLock);
    p.audioFileName = name;
}

juce::File midiFolder() { return mg::getSettingsFolder().getChildFile ("MIDI"); }

int filesIn (const juce::File& folder)
{
    return folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*")
           + folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories, ".*");
}

TEST (MidiExport, FileNameTable)
{
    struct Case
    {
        const char* sample;
        const char* exported;
    };
    const Case cases[] = {
        { "", "sample_MELOGRA.mid" },
        { "Lead 120bpm.wav", "Lead 120bpm_MELOGRA.mid" },
        { "take.01.wav", "take.01_MELOGRA.mid" },
        { "noextension", "noextension_MELOGRA.mid" },
        { "a:b*c?.wav", "abc_MELOGRA.mid" },
        { "***.wav", "sample_MELOGRA.mid" },
    };
    MelograProcessor p;
    for (const auto& c : cases)
    {
        setSampleName (p, juce::String::fromUTF8 (c.sample));
        const auto file = p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f) });
        EXPECT_EQ (file.getFileName(), c.exported) << c.sample;
        EXPECT_EQ (file.getParentDirectory(), midiFolder());
        EXPECT_TRUE (file.existsAsFile()) << c.sample;
    }
}

TEST (MidiExport, WritesTheBuiltFileAndReplacesAnEarlierExport)
{
    MelograProcessor p;
    midiFolder().deleteRecursively();
    setSampleName (p, "loop.wav");
    const auto first = p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f), note (64, 0.5, 1.0, 0.5f) });
    ASSERT_TRUE (first.existsAsFile());

    const auto second = p.exportMidiFile ({ note (67, 0.25, 0.75, 1.0f) });
    EXPECT_EQ (first, second);

    juce::FileInputStream in (second);
    juce::MidiFile readBack;
    ASSERT_TRUE (readBack.readFrom (in));
    ASSERT_EQ (readBack.getNumTracks(), 1);
    int noteOns = 0;
    for (const auto* e : *readBack.getTrack (0))
        if (e->message.isNoteOn())
        {
            ++noteOns;
            EXPECT_EQ (e->message.getNoteNumber(), 67);
        }
    EXPECT_EQ (noteOns, 1);

    // One file in the folder: no temporary file is left beside it.
    EXPECT_EQ (filesIn (midiFolder()), 1) << midiFolder().getFullPathName();
    midiFolder().deleteRecursively();
}

TEST (MidiExport, EmptyListGivesAValidTypeOneFile)
{
    MelograProcessor p;
    const auto file = p.exportMidiFile ({});
    juce::MemoryBlock bytes;
    ASSERT_TRUE (file.loadFileAsData (bytes));
    ASSERT_GE (bytes.getSize(), 14u);
    const auto* b = static_cast<const juce::uint8*> (bytes.getData());
    EXPECT_EQ (juce::String::fromUTF8 ((const char*) b, 4), "MThd");
    EXPECT_EQ (b[9], 1);  // format 1
    EXPECT_EQ (b[11], 1); // one track
    EXPECT_EQ ((b[12] << 8) | b[13], 960);
    // ends with the end-of-track event
    EXPECT_EQ (b[bytes.getSize() - 3], 0xff);
    EXPECT_EQ (b[bytes.getSize() - 2], 0x2f);
    EXPECT_EQ (b[bytes.getSize() - 1], 0x00);
}

TEST (MidiExport, FailureGivesNoFile)
{
    MelograProcessor p;
    setSampleName (p, "gone.wav");
    const auto earlier = p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f) });
    ASSERT_TRUE (earlier.existsAsFile());

    // The "MIDI" folder can no longer be made: a plain file stands in its place.
    midiFolder().deleteRecursively();
    ASSERT_TRUE (midiFolder().replaceWithText ("not a folder"));
    EXPECT_EQ (p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f) }), juce::File());
    ASSERT_TRUE (midiFolder().deleteFile());

    // The target is taken by a folder that can be neither replaced nor deleted, as an
    // earlier export is in a folder that refuses writing (the tests run as root, whom file
    // modes do not stop): what stands there is not this export, and it is not returned.
    const auto target = midiFolder().getChildFile ("gone_MELOGRA.mid");
    ASSERT_TRUE (target.getChildFile ("x").create().wasOk());
    EXPECT_EQ (p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f) }), juce::File());
    EXPECT_TRUE (target.isDirectory());
    midiFolder().deleteRecursively();
}

TEST (MidiExport, AFailedWriteGivesNoFileAndRemovesTheEarlierExport)
{
    MelograProcessor p;
    setSampleName (p, "full.wav");
    const auto earlier = p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f) });
    ASSERT_TRUE (earlier.existsAsFile());

    // Writing fails as on a full disk: files of this process may grow to 8 bytes only (a
    // limit that binds root too), and the write gets an error instead of the signal.
    rlimit saved {};
    ASSERT_EQ (::getrlimit (RLIMIT_FSIZE, &saved), 0);
    auto* const oldHandler = std::signal (SIGXFSZ, SIG_IGN);
    rlimit tiny = saved;
    tiny.rlim_cur = 8;
    ASSERT_EQ (::setrlimit (RLIMIT_FSIZE, &tiny), 0);
    const auto failed = p.exportMidiFile ({ note (67, 0.0, 0.5, 0.8f) });
    ::setrlimit (RLIMIT_FSIZE, &saved);
    std::signal (SIGXFSZ, oldHandler);

    EXPECT_EQ (failed, juce::File());
    EXPECT_FALSE (earlier.exists()); // no older export that looks like this one
    EXPECT_EQ (filesIn (midiFolder()), 0) << midiFolder().getFullPathName();
    midiFolder().deleteRecursively();
}

TEST (MidiExport, LongNamesAreShortenedOnACharacterBoundary)
{
    // File names take 255 bytes; the hidden temporary beside the export is 26 bytes longer
    // than the base, which keeps to 225 bytes of whole characters.
    const auto repeat = [] (const char* utf8, int times) {
        juce::String s;
        for (int i = 0; i < times; ++i)
            s += juce::String::fromUTF8 (utf8);
        return s;
    };
    const auto ri = "\xe6\x97\xa5";        // U+65E5, three bytes
    const auto note8 = "\xf0\x9f\x8e\xb5"; // U+1F3B5, four bytes
    struct Case
    {
        juce::String sample, base;
    };
    const Case cases[] = {
        { repeat (ri, 80) + ".wav", repeat (ri, 75) },             // 244 bytes: exported nothing before
        { "a" + repeat (ri, 80) + ".wav", "a" + repeat (ri, 74) }, // 223 bytes: the next would split
        { repeat (note8, 60) + ".wav", repeat (note8, 56) },
        { repeat ("x", 300) + ".wav", repeat ("x", 128) }, // JUCE's own cut to 128 characters
    };
    MelograProcessor p;
    for (const auto& c : cases)
    {
        setSampleName (p, c.sample);
        const auto file = p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f) });
        EXPECT_TRUE (file.existsAsFile()) << c.sample;
        EXPECT_EQ (file.getFileName(), c.base + "_MELOGRA.mid") << c.sample;
        EXPECT_LE (file.getFileName().getNumBytesAsUTF8(), 255u);
    }
    EXPECT_EQ (filesIn (midiFolder()), juce::numElementsInArray (cases)); // no temporary left
    midiFolder().deleteRecursively();
}

TEST (MidiExport, ManualTempoIsWrittenIntoTheFile)
{
    MelograProcessor p;
    p.bpmOverride = 90.0;
    const auto file = p.exportMidiFile ({ note (60, 1.0, 2.0, 0.8f) });
    juce::FileInputStream in (file);
    juce::MidiFile readBack;
    ASSERT_TRUE (readBack.readFrom (in));
    juce::MidiMessageSequence tempos;
    readBack.findAllTempoEvents (tempos);
    ASSERT_EQ (tempos.getNumEvents(), 1);
    EXPECT_NEAR (tempos.getEventPointer (0)->message.getTempoSecondsPerQuarterNote(), 60.0 / 90.0, 1e-6);
    // 1 s at 90 BPM is 1.5 quarters: tick 1440
    for (const auto* e : *readBack.getTrack (0))
    {
        if (e->message.isNoteOn())
        {
            EXPECT_EQ (e->message.getTimeStamp(), 1440.0);
        }
    }
}

TEST (MidiExport, IndependentReaderFindsTempoMeterNameAndNotes)
{
    MelograProcessor p;
    setSampleName (p, "melody.wav");
    p.bpmOverride = 100.0; // 1600 ticks per second
    const std::vector<mg::Note> notes = {
        note (60, 0.0, 0.5, 0.8f),
        note (64, 0.5, 1.0, 0.5f),
        note (67, 0.5, 1.25, 1.0f),
        note (72, 2.0, 2.001, 0.1f),
        note (48, 3.1234, 4.0, 0.0f),
    };
    const auto file = p.exportMidiFile (notes);
    ASSERT_TRUE (file.existsAsFile());

    const auto read = mgtest::readExportedTrackWithMido (file);
    if (! read)
        return; // skipped (no mido) or failed, never a pass without a check
    const auto& track = *read;

    const auto& tempo = track["tempos"][0];
    EXPECT_EQ ((int) tempo["tick"], 0);
    EXPECT_EQ ((int) tempo["tempo"], 600000);

    const auto* meters = track["timeSignatures"].getArray();
    ASSERT_NE (meters, nullptr);
    ASSERT_EQ (meters->size(), 1);
    EXPECT_EQ ((int) meters->getReference (0)["numerator"], 4);
    EXPECT_EQ ((int) meters->getReference (0)["denominator"], 4);
    EXPECT_EQ ((int) meters->getReference (0)["clocks"], 1);
    EXPECT_EQ ((int) meters->getReference (0)["notated32nds"], 96);

    const auto* readNotes = track["notes"].getArray();
    ASSERT_NE (readNotes, nullptr);
    ASSERT_EQ (readNotes->size(), (int) notes.size());
    // Sorted by start then pitch, as the reader lists them; ticks = seconds x 1600, velocity x 127.
    struct Expected
    {
        int pitch, start, end, velocity;
    };
    const Expected expected[] = { { 60, 0, 800, 102 }, { 64, 800, 1600, 64 }, { 67, 800, 2000, 127 }, { 72, 3200, 3202, 13 }, { 48, 4997, 6400, 1 } };
    for (int i = 0; i < readNotes->size(); ++i)
    {
        const auto& n = readNotes->getReference (i);
        EXPECT_EQ ((int) n["channel"], 0) << i;
        EXPECT_EQ ((int) n["pitch"], expected[i].pitch) << i;
        EXPECT_EQ ((int) n["start"], expected[i].start) << i;
        EXPECT_EQ ((int) n["end"], expected[i].end) << i;
        EXPECT_EQ ((int) n["velocity"], expected[i].velocity) << i;
    }
}
} // namespace
