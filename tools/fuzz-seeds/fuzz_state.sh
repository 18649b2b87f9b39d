#!/usr/bin/env bash
# Seed corpus for fuzz_state: processor state blocks (JUCE's binary XML wrapping) with
# typical, edge-case and damaged contents.
set -euo pipefail
OUT=$1
mkdir -p "$OUT"
python3 - "$OUT" <<'PY'
import os
import struct
import sys

out = sys.argv[1]

def block(xml):
    text = xml.encode("utf-8")
    return struct.pack("<II", 0x21324356, len(text)) + text + b"\0"

HEADER = '<?xml version="1.0" encoding="UTF-8"?>'
PARAMS = ('<PARAM id="mode" value="1.0"/><PARAM id="sens" value="55.0"/><PARAM id="quant" value="2.0"/>'
          '<PARAM id="minnote" value="28.0"/><PARAM id="human" value="30.0"/><PARAM id="clean" value="1.0"/>'
          '<PARAM id="prev" value="-6.0"/>')

def state(ui, params=PARAMS, tag="MELOGRAPARAMS"):
    return block(HEADER + "<%s>%s<UI %s/></%s>" % (tag, params, ui, tag))

seeds = {
    "default": state('theme="0" listen="1" loop="1" bpm="0.0" decoded="0" edits=""'),
    "edited": state('theme="1" scale="1.25" listen="2" loop="0" bpm="120.5" decoded="1" '
                    'edits="60,1.2500,1.7500,0.800;64,2.0000,2.5000,1.000;" file="/nonexistent/sample.wav"'),
    "lowercase": state('listen="0"', tag="melograparams"),
    "no-ui": block(HEADER + "<MELOGRAPARAMS>" + PARAMS + "</MELOGRAPARAMS>"),
    "hostile-values": state('listen="nan" loop="x" bpm="inf" decoded="yes" theme="-9" scale="-nan" '
                            'edits="61,abc,2,0.5;128,1,2,3;60,1e400,2,0.5;"',
                            params='<PARAM id="prev" value="nan"/><PARAM id="sens" value="1e39"/>'),
    "paths": state('file="relative.wav" decoded="1"'),
    "device": state('file="/dev/zero" decoded="1"'),
    "foreign": block(HEADER + "<OTHER><UI listen=\"0\"/></OTHER>"),
    "nested": block("<MELOGRAPARAMS>" + "<a>" * 200 + "</a>" * 200 + "</MELOGRAPARAMS>"),
}
for name, data in seeds.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)

# Damaged wrappings of the edited state.
good = seeds["edited"]
damaged = {
    "short": good[:8],
    "cut": good[: len(good) // 2],
    "length-zero": good[:4] + b"\0\0\0\0" + good[8:],
    "length-huge": good[:4] + struct.pack("<I", 0x7FFFFFFF) + good[8:],
    "bad-magic": b"XXXX" + good[4:],
}
for name, data in damaged.items():
    with open(os.path.join(out, name), "wb") as f:
        f.write(data)
PY
