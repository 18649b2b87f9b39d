#include "transcription/MidiFileBuilder.h"

#include <cmath>

namespace mg
{
namespace
{
constexpr int ticksPerQuarterNote = 960;

// Velocity 0..1 as a MIDI velocity: rounded in float (halves away from zero), 1..127, so a
// note-on never carries velocity 0. NaN gives 1.
juce::uint8 midiVelocity (float velocity)
{
    const float scaled = std::round (velocity * 127.0f);
    if (scaled >= 127.0f)
        return 127;
    if (scaled >= 1.0f)
        return (juce::uint8) scaled;
    return 1;
}

// Microseconds per quarter note, rounded, kept inside the 24 bits of the tempo event.
int microsecondsPerQuarter (double bpm)
{
    const double micros = std::round (60000000.0 / bpm);
    return (int) juce::jlimit (1.0, (double) 0xffffff, micros);
}
} // namespace

juce::MidiFile createMidiFile (const std::vector<Note>& notes, double bpm)
{
    // The effective tempo is always above 0; anything else would make every tick infinite.
    if (! std::isfinite (bpm) || bpm <= 0.0)
        bpm = 120.0;

    juce::MidiFile file;
    file.setTicksPerQuarterNote (ticksPerQuarterNote);

    juce::MidiMessageSequence track;
    track.addEvent (juce::MidiMessage::tempoMetaEvent (microsecondsPerQuarter (bpm)), 0.0);
    track.addEvent (juce::MidiMessage::timeSignatureMetaEvent (4, 4), 0.0);
    track.addEvent (juce::MidiMessage::textMetaEvent (3, "MELOGRA MIDI"), 0.0);

    const double ticksPerSecond = bpm * ticksPerQuarterNote / 60.0;

    // addEvent places an event after every event at an equal or earlier time, so events
    // sharing a tick keep the order in which they are added here.
    for (const auto& note : notes)
    {
        // A time that isn't a number has no place on the time line (and would break the sort).
        if (! std::isfinite (note.start) || ! std::isfinite (note.end))
            continue;

        const double startTick = std::round (note.start * ticksPerSecond);
        const double endTick = std::round (note.end * ticksPerSecond);
        const int key = note.pitch & 0x7f;

        track.addEvent (juce::MidiMessage::noteOn (1, key, midiVelocity (note.velocity)), startTick);
        track.addEvent (juce::MidiMessage::noteOff (1, key, (juce::uint8) 0), endTick);
    }

    track.updateMatchedPairs();
    track.sort();
    file.addTrack (track);
    return file;
}

} // namespace mg
