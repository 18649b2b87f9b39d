#!/usr/bin/env bash
# Installs everything the build and the tests need on a fresh Debian 12 machine, and the
# Debian packages named as arguments (tools that only some scripts need). Idempotent.
set -euo pipefail
cd "$(dirname "$0")/.."

# What building and testing need, and nothing else (the fixture renderer installs its own
# synthesiser: tools/render_transcription_fixtures.sh).
APT_PACKAGES=(
    # Compilers and build tools; clang for the sanitizer and fuzz builds; git lists the
    # sources that the format check reads; ca-certificates for npm.
    build-essential cmake ninja-build pkg-config git ca-certificates clang libclang-rt-14-dev
    # The style checks of tools/test.sh.
    clang-format-14 clang-tidy-14
    # JUCE and the libraries its modules and our MP3 reader compile against.
    juce-modules-source libflac-dev libvorbis-dev libogg-dev libasound2-dev libmpg123-dev
    libfreetype-dev libfontconfig1-dev libx11-dev libxrandr-dev libxinerama-dev libxcursor-dev libxext-dev libgl-dev
    # The window tests: XTest moves the pointer; Mesa's software OpenGL under Xvfb; xwininfo
    # (x11-utils) tells the quiet start-up check that the application's window is up.
    libxtst-dev libgl1-mesa-dri xvfb xauth x11-utils
    libgtest-dev libbenchmark-dev
    # The model converter's test (onnx) and the independent MIDI reader (mido).
    python3 python3-onnx python3-mido
    # The encoders that write the sample-format and hostile-file test inputs (sox: WAV, AIFF).
    sox flac vorbis-tools lame
)
APT_PACKAGES+=("$@")

missing=()
for p in "${APT_PACKAGES[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

# Node.js may come from elsewhere on a developer machine; Debian's is used only when none is there.
command -v npm >/dev/null 2>&1 || missing+=(nodejs npm)

if [ ${#missing[@]} -gt 0 ]; then
    SUDO=""
    [ "$(id -u)" -ne 0 ] && SUDO="sudo"
    export DEBIAN_FRONTEND=noninteractive
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi

# Fonts and the test reference runtime, pinned in package.json / package-lock.json.
# Install scripts are not run: nothing is downloaded beyond the registry's packages.
if [ ! -d node_modules ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
    npm ci --ignore-scripts --no-audit --no-fund
fi
