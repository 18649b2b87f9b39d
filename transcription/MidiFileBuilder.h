#pragma once

#include "transcription/Result.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

namespace mg
{

// The content of the exported Standard MIDI File: one track at 960 ticks per quarter note
// holding the tempo, a 4/4 time signature, the track name "MELOGRA MIDI" and a note-on and
// note-off per note on channel 1. `bpm` is the tempo in beats per minute (above 0).
juce::MidiFile createMidiFile (const std::vector<Note>& notes, double bpm);

} // namespace mg
