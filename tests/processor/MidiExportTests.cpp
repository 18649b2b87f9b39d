// MIDI export: where the file goes, what it is called, that it is replaced atomically, and
// that an independent reader (mido) finds in it what was exported.
#include "MidoReader.h"
#include "TestNotes.h"
#include "processor/MelograProcessor.h"
#include "processor/SettingsFolder.h"

#include <gtest/gtest.h>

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

TEST (MidiExport, FailureLeavesNoFileBehind)
{
    MelograProcessor p;
    setSampleName (p, "gone.wav");
    const auto earlier = p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f) });
    ASSERT_TRUE (earlier.existsAsFile());

    // The "MIDI" folder can no longer be made: a plain file stands in its place.
    midiFolder().deleteRecursively();
    ASSERT_TRUE (midiFolder().replaceWithText ("not a folder"));
    const auto failed = p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f) });
    EXPECT_EQ (failed.getFileName(), "gone_MELOGRA.mid");
    EXPECT_FALSE (failed.exists());
    ASSERT_TRUE (midiFolder().deleteFile());

    // The target is taken by a folder that cannot be replaced: the export fails, and the
    // returned file is not a file.
    ASSERT_TRUE (midiFolder().getChildFile ("gone_MELOGRA.mid").getChildFile ("x").create().wasOk());
    const auto blocked = p.exportMidiFile ({ note (60, 0.0, 0.5, 0.8f) });
    EXPECT_FALSE (blocked.existsAsFile());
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
        note (60, 0.0, 0.5, 0.8f), note (64, 0.5, 1.0, 0.5f), note (67, 0.5, 1.25, 1.0f),
        note (72, 2.0, 2.001, 0.1f), note (48, 3.1234, 4.0, 0.0f),
    };
    const auto file = p.exportMidiFile (notes);
    ASSERT_TRUE (file.existsAsFile());

    juce::String problem;
    const auto read = mgtest::readWithMido (file, problem);
    if (read.isVoid())
    {
        if (problem.isNotEmpty())
            GTEST_SKIP() << problem;
        return;
    }

    EXPECT_EQ ((int) read["type"], 1);
    EXPECT_EQ ((int) read["ticksPerBeat"], 960);
    const auto* tracks = read["tracks"].getArray();
    ASSERT_NE (tracks, nullptr);
    ASSERT_EQ (tracks->size(), 1);
    const auto& track = tracks->getReference (0);
    EXPECT_EQ (track["name"].toString(), "MELOGRA MIDI");
    EXPECT_TRUE ((bool) track["endOfTrack"]);

    const auto* tempos = track["tempos"].getArray();
    ASSERT_NE (tempos, nullptr);
    ASSERT_EQ (tempos->size(), 1);
    EXPECT_EQ ((int) tempos->getReference (0)["tick"], 0);
    EXPECT_EQ ((int) tempos->getReference (0)["tempo"], 600000);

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
    const Expected expected[] = { { 60, 0, 800, 102 }, { 64, 800, 1600, 64 }, { 67, 800, 2000, 127 },
                                  { 72, 3200, 3202, 13 }, { 48, 4997, 6400, 1 } };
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
