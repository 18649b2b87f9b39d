#!/usr/bin/env bash
# Seed corpus for fuzz_sample_loading: short files of every format (written by sox, flac,
# oggenc and lame), whole, truncated and with bits flipped. The first byte of each seed is
# the index of the format that reads it: 0 WAV, 1 AIFF, 2 FLAC, 3 Ogg Vorbis, 4 MP3.
set -euo pipefail
OUT=$1
mkdir -p "$OUT"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT

have() { command -v "$1" >/dev/null 2>&1; }

# name, format index, file
seed()
{
    python3 - "$OUT" "$1" "$2" "$3" <<'PY'
import random, sys
out, name, index, path = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4]
data = open(path, "rb").read()
rng = random.Random(name)
def write(suffix, body):
    with open(f"{out}/{name}-{suffix}", "wb") as f:
        f.write(bytes([index]) + body)
write("whole", data)
for cut in (1, 2, 3):
    write(f"cut{cut}", data[: len(data) * cut // 4])
for k in range(4):
    body = bytearray(data)
    span = min(len(body), 256) if k % 2 == 0 else len(body)  # the header, then anywhere
    for _ in range(1 + k * 3):
        body[rng.randrange(span)] ^= 1 << rng.randrange(8)
    write(f"flip{k}", bytes(body))
PY
}

if have sox; then
    sox -n -r 8000 -c 1 -b 16 "$WORK/mono.wav" synth 0.3 sine 440
    sox -n -r 22050 -c 2 -b 24 "$WORK/stereo24.wav" synth 0.25 sine 330 sine 550
    sox -n -r 11025 -c 1 -e floating-point -b 32 "$WORK/float.wav" synth 0.25 sine 440
    sox -n -r 8000 -c 3 -b 8 "$WORK/three.wav" synth 0.25 sine 220
    sox -n -r 8000 -c 1 -b 16 "$WORK/mono.aiff" synth 0.3 sine 440
    sox -n -r 22050 -c 2 -b 16 "$WORK/stereo.aif" synth 0.25 sine 330
    seed wav-mono 0 "$WORK/mono.wav"
    seed wav-stereo24 0 "$WORK/stereo24.wav"
    seed wav-float 0 "$WORK/float.wav"
    seed wav-three 0 "$WORK/three.wav"
    seed aiff-mono 1 "$WORK/mono.aiff"
    seed aiff-stereo 1 "$WORK/stereo.aif"
    if have flac; then
        flac -s -f -o "$WORK/mono.flac" "$WORK/mono.wav" 2>/dev/null
        flac -s -f -o "$WORK/stereo.flac" "$WORK/stereo24.wav" 2>/dev/null
        seed flac-mono 2 "$WORK/mono.flac"
        seed flac-stereo 2 "$WORK/stereo.flac"
    fi
    if have oggenc; then
        oggenc -Q -o "$WORK/mono.ogg" "$WORK/mono.wav"
        sox -n -r 22050 -c 2 -b 16 "$WORK/stereo16.wav" synth 0.25 sine 330 sine 550
        oggenc -Q -o "$WORK/stereo.ogg" "$WORK/stereo16.wav"
        seed ogg-mono 3 "$WORK/mono.ogg"
        seed ogg-stereo 3 "$WORK/stereo.ogg"
    fi
    if have lame; then
        sox -n -r 44100 -c 2 -b 16 "$WORK/cd.wav" synth 0.2 sine 440
        lame --quiet -b 128 "$WORK/cd.wav" "$WORK/mpeg1.mp3"
        lame --quiet -b 32 "$WORK/stereo24.wav" "$WORK/mpeg2.mp3"
        lame --quiet -b 8 "$WORK/mono.wav" "$WORK/mpeg25.mp3"
        lame --quiet -t -b 64 "$WORK/mono.wav" "$WORK/noinfo.mp3"
        seed mp3-mpeg1 4 "$WORK/mpeg1.mp3"
        seed mp3-mpeg2 4 "$WORK/mpeg2.mp3"
        seed mp3-mpeg25 4 "$WORK/mpeg25.mp3"
        seed mp3-noinfo 4 "$WORK/noinfo.mp3"
    fi
fi
