#!/usr/bin/env bash
# Builds the standalone application (and the VST3 plug-in) and starts the application.
# On a machine without a display it runs under a virtual X server (Xvfb).
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh

gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
cmake -S . -B build/release "${gen[@]}" -DCMAKE_BUILD_TYPE=Release
cmake --build build/release -j "$(nproc)" --target MelograMidi_Standalone MelograMidi_VST3

app="build/release/MelograMidi_artefacts/Release/Standalone/MELOGRA MIDI"
if [ -z "${DISPLAY:-}" ]; then
    exec xvfb-run -a -s "-screen 0 1600x1000x24" "$app" "$@"
fi
exec "$app" "$@"
