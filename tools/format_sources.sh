#!/usr/bin/env bash
# Lists our own C++ sources, the ones .clang-format describes (JUCE's and generated code
# are not ours), one per line, relative to the source tree.
set -euo pipefail
cd "$(dirname "$0")/.."
git ls-files -- 'engine/*.cpp' 'engine/*.h' 'transcription/*.cpp' 'transcription/*.h' \
    'processor/*.cpp' 'processor/*.h' 'ui/*.cpp' 'ui/*.h' 'tests/*.cpp' 'tests/*.h' \
    'tools/*.cpp' 'tools/*.h' 'bench/*.cpp' 'bench/*.h'
