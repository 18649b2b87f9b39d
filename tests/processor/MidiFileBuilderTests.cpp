// The MIDI file content, byte for byte as a Standard MIDI File reader sees it. The expected
// bytes are written out by hand from the file format: chunk headers, delta times as
// variable-length numbers, running status, end of track.
#include "TestNotes.h"
#include "transcription/MidiFileBuilder.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
using Bytes = std::vector<int>;

using mgtest::note;

Bytes fileBytes (const juce::MidiFile& midi)
{
    juce::MemoryOutputStream out;
    EXPECT_TRUE (midi.writeTo (out, 1));
    Bytes bytes;
    for (size_t i = 0; i < out.getDataSize(); ++i)
        bytes.push_back (static_cast<const juce::uint8*> (out.getData())[i]);
    return bytes;
}

void append (Bytes& to, const Bytes& more) { to.insert (to.end(), more.begin(), more.end()); }

// Header chunk (format 1, one track, 960 ticks per quarter), then the track chunk holding
// the three meta-events at tick 0, then `events`, then the end of track.
Bytes expectedFile (const Bytes& tempo, const Bytes& events)
{
    Bytes track = { 0x00, 0xff, 0x51, 0x03 };
    append (track, tempo);
    append (track, { 0x00, 0xff, 0x58, 0x04, 0x04, 0x02, 0x01, 0x60 });
    append (track, { 0x00, 0xff, 0x03, 0x0c, 'M', 'E', 'L', 'O', 'G', 'R', 'A', ' ', 'M', 'I', 'D', 'I' });
    append (track, events);
    append (track, { 0x00, 0xff, 0x2f, 0x00 });

    Bytes file = { 'M', 'T', 'h', 'd', 0, 0, 0, 6, 0, 1, 0, 1, 0x03, 0xc0, 'M', 'T', 'r', 'k' };
    const auto n = (int) track.size();
    append (file, { (n >> 24) & 0xff, (n >> 16) & 0xff, (n >> 8) & 0xff, n & 0xff });
    append (file, track);
    return file;
}

const Bytes tempo120 = { 0x07, 0xa1, 0x20 }; // 500,000 microseconds per quarter note

TEST (MidiFileBuilder, OneNoteAt120BpmIsByteExact)
{
    // 1920 ticks per second: 0.5 s is tick 960 (delta 87 40), 1.0 s tick 1920.
    const auto midi = mg::createMidiFile ({ note (60, 0.5, 1.0, 0.8f) }, 120.0);
    EXPECT_EQ (midi.getTimeFormat(), 960);
    ASSERT_EQ (midi.getNumTracks(), 1);
    // 0.8 x 127 = 101.6 -> 102 (0x66)
    EXPECT_EQ (fileBytes (midi), expectedFile (tempo120, { 0x87, 0x40, 0x90, 0x3c, 0x66, 0x87, 0x40, 0x80, 0x3c, 0x00 }));
}

TEST (MidiFileBuilder, EmptyListHasOnlyTheMetaEvents)
{
    EXPECT_EQ (fileBytes (mg::createMidiFile ({}, 120.0)), expectedFile (tempo120, {}));
}

TEST (MidiFileBuilder, TempoBytesTable)
{
    struct Case
    {
        double bpm;
        Bytes bytes;
    };
    const Case cases[] = {
        { 120.0, { 0x07, 0xa1, 0x20 } }, // 500000
        { 90.0, { 0x0a, 0x2c, 0x2b } },  // 666666.67 -> 666667
        { 140.0, { 0x06, 0x8a, 0x1b } }, // 428571.43 -> 428571
        { 60.0, { 0x0f, 0x42, 0x40 } },  // 1000000
    };
    for (const auto& c : cases)
        EXPECT_EQ (fileBytes (mg::createMidiFile ({}, c.bpm)), expectedFile (c.bytes, {})) << c.bpm;
}

TEST (MidiFileBuilder, VelocityTable)
{
    struct Case
    {
        float velocity;
        int midi;
    };
    const Case cases[] = { { 0.0f, 1 }, { 1.0f, 127 }, { 0.5f, 64 }, { 0.003f, 1 }, { 0.004f, 1 }, { 0.0045f, 1 }, { 2.0f, 127 }, { -1.0f, 1 }, { 0.25f, 32 } };
    for (const auto& c : cases)
    {
        const auto midi = mg::createMidiFile ({ note (64, 0.0, 0.5, c.velocity) }, 120.0);
        const auto& track = *midi.getTrack (0);
        ASSERT_EQ (track.getNumEvents(), 5);
        EXPECT_TRUE (track.getEventPointer (3)->message.isNoteOn());
        EXPECT_EQ (track.getEventPointer (3)->message.getVelocity(), c.midi) << c.velocity;
    }
}

TEST (MidiFileBuilder, SharedTicksKeepTheOrderOfAdding)
{
    // A zero-length note: its note-on, then its note-off, at the same tick (running status
    // is not used between 90 and 80).
    EXPECT_EQ (fileBytes (mg::createMidiFile ({ note (60, 0.5, 0.5001, 1.0f) }, 120.0)),
               expectedFile (tempo120, { 0x87, 0x40, 0x90, 0x3c, 0x7f, 0x00, 0x80, 0x3c, 0x00 }));

    // A note ending where the next starts: the note-off first.
    EXPECT_EQ (fileBytes (mg::createMidiFile ({ note (60, 0.0, 0.5, 1.0f), note (62, 0.5, 1.0, 1.0f) }, 120.0)),
               expectedFile (tempo120, { 0x00, 0x90, 0x3c, 0x7f,
                                         0x87, 0x40, 0x80, 0x3c, 0x00,
                                         0x00, 0x90, 0x3e, 0x7f,
                                         0x87, 0x40, 0x80, 0x3e, 0x00 }));
}

TEST (MidiFileBuilder, OverlappingNotesOfOnePitchGetAnInsertedNoteOff)
{
    // 60 from 0 to 1 s, 60 again from 0.5 to 1.5 s: before the second note-on a note-off is
    // inserted at its tick; the first note's note-off ends the second note, the second's
    // own note-off stands unmatched.
    const auto midi = mg::createMidiFile ({ note (60, 0.0, 1.0, 1.0f), note (60, 0.5, 1.5, 0.5f) }, 120.0);
    EXPECT_EQ (fileBytes (midi),
               expectedFile (tempo120, { 0x00, 0x90, 0x3c, 0x7f,
                                         0x87, 0x40, 0x80, 0x3c, 0x00,
                                         0x00, 0x90, 0x3c, 0x40,
                                         0x87, 0x40, 0x80, 0x3c, 0x00,
                                         0x87, 0x40, 0x3c, 0x00 })); // running status
}

TEST (MidiFileBuilder, PitchIsMaskedAndOrderOfTheListDoesNotMatter)
{
    const auto midi = mg::createMidiFile ({ note (72, 1.0, 1.5, 1.0f), note (128 + 60, 0.0, 0.25, 1.0f) }, 120.0);
    const auto& track = *midi.getTrack (0);
    ASSERT_EQ (track.getNumEvents(), 7);
    EXPECT_EQ (track.getEventPointer (3)->message.getNoteNumber(), 60);
    EXPECT_EQ (track.getEventPointer (3)->message.getTimeStamp(), 0.0);
    EXPECT_EQ (track.getEventPointer (4)->message.getTimeStamp(), 480.0);
    EXPECT_EQ (track.getEventPointer (5)->message.getNoteNumber(), 72);
    EXPECT_EQ (track.getEventPointer (5)->message.getTimeStamp(), 1920.0);
}

TEST (MidiFileBuilder, TicksRoundHalvesAwayFromZero)
{
    // At 120 BPM, 1/256 s is exactly 7.5 ticks.
    const auto midi = mg::createMidiFile ({ note (60, 1.0 / 256.0, 1.0, 1.0f) }, 120.0);
    EXPECT_EQ (midi.getTrack (0)->getEventPointer (3)->message.getTimeStamp(), 8.0);
}

TEST (MidiFileBuilder, NotesWithoutAFiniteTimeAndBadTemposAreHandled)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const auto midi = mg::createMidiFile ({ note (60, nan, 1.0, 1.0f), note (61, 0.0, inf, 1.0f), note (62, 0.0, 0.5, 1.0f) }, 120.0);
    EXPECT_EQ (midi.getTrack (0)->getNumEvents(), 5); // only the finite note

    // A tempo that is not positive falls back to 120 rather than dividing by zero.
    for (const double bpm : { 0.0, -5.0, nan, inf })
        EXPECT_EQ (fileBytes (mg::createMidiFile ({}, bpm)), expectedFile (tempo120, {})) << bpm;
}
} // namespace
