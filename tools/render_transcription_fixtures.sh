#!/usr/bin/env bash
# Renders the transcription test fixtures with a real synthesiser (FluidSynth with the
# FluidR3 General MIDI sound font) from the MIDI written by make_transcription_midi.py:
#   melody.wav   piano melody, 44.1 kHz (exercises the pre-filter and the resampler)
#   bass.wav     finger bass line, 22050 Hz
#   chords.wav   block piano chords, 22050 Hz
# plus NAME.notes.csv, the written notes. All mono 16-bit WAV: JUCE's FLAC reader shifts
# negative samples left, which the undefined-behaviour sanitizer stops at. Needs sox and
# python3-mido and FluidSynth with its 145 MB sound font, which only this script needs:
# tools/setup.sh installs them, with the rest, when this script asks.
set -euo pipefail
cd "$(dirname "$0")/.."

# The sound font package only when no other font is given.
needed=(fluidsynth)
[ -n "${SOUNDFONT:-}" ] || needed+=(fluid-soundfont-gm)
tools/setup.sh "${needed[@]}"

OUT=tests/transcription/fixtures
SOUNDFONT=${SOUNDFONT:-/usr/share/sounds/sf2/FluidR3_GM.sf2}
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

/usr/bin/python3 tools/make_transcription_midi.py "$WORK"

render() # name, sox output options
{
    local name=$1; shift
    # No reverb or chorus: the written notes are then the whole truth of the audio.
    fluidsynth -ni -q -R 0 -C 0 -g 0.6 -r 44100 -F "$WORK/$name.wav" "$SOUNDFONT" "$WORK/$name.mid"
    # No dither: the silence between and after the notes stays digital silence.
    sox -D "$WORK/$name.wav" "$@" "$OUT/$name.wav"
    cp "$WORK/$name.notes.csv" "$OUT/$name.notes.csv"
}

render melody -c 1 -r 44100 -b 16
render bass -c 1 -r 22050 -b 16
render chords -c 1 -r 22050 -b 16

ls -l "$OUT"
