#!/usr/bin/env python3
"""Reads a MIDI file with mido (an independent reader) and prints what it holds as JSON:
format, ticks per beat, and per track its name, tempi, time signatures and notes (note-on
with velocity > 0 paired with the next note-off or zero-velocity note-on of its key)."""
import json
import sys

import mido


def main(path):
    mid = mido.MidiFile(path)
    tracks = []
    for track in mid.tracks:
        info = {"name": None, "tempos": [], "timeSignatures": [], "notes": [], "endOfTrack": False}
        tick = 0
        open_notes = {}
        for msg in track:
            tick += msg.time
            if msg.type == "track_name":
                info["name"] = msg.name
            elif msg.type == "set_tempo":
                info["tempos"].append({"tick": tick, "tempo": msg.tempo})
            elif msg.type == "time_signature":
                info["timeSignatures"].append({"tick": tick, "numerator": msg.numerator, "denominator": msg.denominator,
                                               "clocks": msg.clocks_per_click, "notated32nds": msg.notated_32nd_notes_per_beat})
            elif msg.type == "end_of_track":
                info["endOfTrack"] = True
            elif msg.type == "note_on" and msg.velocity > 0:
                open_notes.setdefault((msg.channel, msg.note), []).append((tick, msg.velocity))
            elif msg.type in ("note_off", "note_on"):
                waiting = open_notes.get((msg.channel, msg.note))
                if waiting:
                    start, velocity = waiting.pop(0)
                    info["notes"].append({"channel": msg.channel, "pitch": msg.note, "start": start, "end": tick,
                                          "velocity": velocity})
        info["notes"].sort(key=lambda n: (n["start"], n["pitch"]))
        tracks.append(info)
    print(json.dumps({"type": mid.type, "ticksPerBeat": mid.ticks_per_beat, "tracks": tracks}))


if __name__ == "__main__":
    main(sys.argv[1])
