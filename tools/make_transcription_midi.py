#!/usr/bin/env python3
"""Writes the MIDI files behind the transcription test fixtures and their note lists.

For each fixture NAME this writes NAME.mid (rendered to audio by
render_transcription_fixtures.sh) and NAME.notes.csv with one written note per line:
pitch,start seconds,end seconds.
"""
import sys
from pathlib import Path

import mido

TICKS = 480
BPM = 120
SECONDS_PER_BEAT = 60.0 / BPM

# (program, [(pitch or chord, length in beats, sounding share of the length)])
# A monophonic piano melody in C major with eighths, quarters and a repeated note.
MELODY = (0, [
    (60, 1, 0.9), (64, 1, 0.9), (67, 1, 0.9), (72, 1, 0.9),
    (71, 0.5, 0.85), (69, 0.5, 0.85), (67, 1, 0.9), (65, 1, 0.9), (64, 1, 0.9),
    (62, 0.5, 0.85), (64, 0.5, 0.85), (65, 0.5, 0.85), (67, 0.5, 0.85), (69, 1, 0.9), (67, 1, 0.9),
    (67, 1, 0.8), (64, 1, 0.9), (62, 1, 0.9), (60, 2, 0.9),
])

# A finger-bass line in A minor, low register.
BASS = (33, [
    (45, 1, 0.85), (45, 0.5, 0.8), (52, 0.5, 0.8), (48, 1, 0.85), (43, 1, 0.85),
    (41, 1, 0.85), (41, 0.5, 0.8), (48, 0.5, 0.8), (40, 1, 0.85), (45, 2, 0.9),
])

# Block piano chords: C, F, G, A minor, twice.
CHORDS = (0, [
    ((60, 64, 67), 2, 0.9), ((60, 65, 69), 2, 0.9), ((59, 62, 67), 2, 0.9), ((57, 60, 64), 2, 0.9),
    ((60, 64, 67), 2, 0.9), ((60, 65, 69), 2, 0.9), ((59, 62, 67), 2, 0.9), ((57, 60, 64), 2, 0.9),
])

LEAD_IN_BEATS = 0.5   # silence before the first note
TAIL_BEATS = 2        # room for the last release


def write(name, program, events, folder):
    track = mido.MidiTrack()
    track.append(mido.MetaMessage("set_tempo", tempo=mido.bpm2tempo(BPM), time=0))
    track.append(mido.Message("program_change", program=program, channel=0, time=0))

    # Absolute-tick events first, then delta times.
    timed = []
    notes = []
    beat = LEAD_IN_BEATS
    for pitches, length, share in events:
        if isinstance(pitches, int):
            pitches = (pitches,)
        on = round(beat * TICKS)
        off = round((beat + length * share) * TICKS)
        for p in pitches:
            timed.append((on, 1, mido.Message("note_on", note=p, velocity=96, channel=0)))
            timed.append((off, 0, mido.Message("note_off", note=p, velocity=0, channel=0)))
            notes.append((p, on / TICKS * SECONDS_PER_BEAT, off / TICKS * SECONDS_PER_BEAT))
        beat += length
    timed.sort(key=lambda e: (e[0], e[1]))

    now = 0
    for tick, _, message in timed:
        track.append(message.copy(time=tick - now))
        now = tick
    end = round((beat + TAIL_BEATS) * TICKS)
    track.append(mido.MetaMessage("end_of_track", time=end - now))

    midi = mido.MidiFile(ticks_per_beat=TICKS)
    midi.tracks.append(track)
    midi.save(str(folder / f"{name}.mid"))

    notes.sort(key=lambda n: (n[1], n[0]))
    with open(folder / f"{name}.notes.csv", "w") as f:
        f.write("pitch,start,end\n")
        for p, s, e in notes:
            f.write(f"{p},{s:.6f},{e:.6f}\n")


def main():
    folder = Path(sys.argv[1])
    folder.mkdir(parents=True, exist_ok=True)
    write("melody", *MELODY, folder)
    write("bass", *BASS, folder)
    write("chords", *CHORDS, folder)


if __name__ == "__main__":
    main()
