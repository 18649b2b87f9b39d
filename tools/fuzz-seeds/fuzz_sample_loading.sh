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

# WAV and AIFF files whose metadata chunks surround the audio: labels (some of length 0), a
# cue list and an odd-sized chunk in a WAV; markers, comments and empty chunks in an AIFF.
python3 - "$WORK" <<'PY'
import struct, sys
work = sys.argv[1]
def chunk(cid, body, big=False):
    size = struct.pack(">I" if big else "<I", len(body))
    return cid + size + body + (b"\0" if len(body) % 2 else b"")
samples = b"".join(struct.pack("<h", (i * 97) % 20000 - 10000) for i in range(2400))
fmt = struct.pack("<HHIIHH", 1, 1, 8000, 16000, 2, 16)
adtl = b"adtl" + chunk(b"labl", struct.pack("<I", 1) + b"one\0") + b"labl\0\0\0\0" * 4 + chunk(b"note", struct.pack("<I", 2) + b"n\0")
cue = struct.pack("<I", 1) + struct.pack("<II4sIII", 1, 0, b"data", 0, 0, 0)
wav = b"WAVE" + chunk(b"fmt ", fmt) + chunk(b"LIST", adtl) + chunk(b"cue ", cue) + chunk(b"JUNK", b"abc") + chunk(b"data", samples)
open(f"{work}/metadata.wav", "wb").write(b"RIFF" + struct.pack("<I", len(wav)) + wav)
big = b"".join(struct.pack(">h", (i * 97) % 20000 - 10000) for i in range(2400))
comm = struct.pack(">hIh", 1, 2400, 16) + bytes([0x40, 0x0b, 0xfa, 0, 0, 0, 0, 0, 0, 0])
mark = struct.pack(">H", 1) + struct.pack(">HIB", 1, 100, 3) + b"abc"
comt = struct.pack(">H", 1) + struct.pack(">IHH", 0, 1, 4) + b"note"
aiff = (b"AIFF" + chunk(b"MARK", mark, True) + chunk(b"COMT", comt, True) + b"FILL\0\0\0\0" * 8
        + chunk(b"COMM", comm, True) + chunk(b"SSND", struct.pack(">II", 0, 0) + big, True))
open(f"{work}/metadata.aiff", "wb").write(b"FORM" + struct.pack(">I", len(aiff)) + aiff)
PY
seed wav-metadata 0 "$WORK/metadata.wav"
seed aiff-metadata 1 "$WORK/metadata.aiff"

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
