#!/usr/bin/env bash
# Seed corpus for fuzz_model_load: truncations of the real model file and small valid images.
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/../.." && pwd)"
exec python3 "$ROOT/tools/make_fuzz_seeds.py" "$1" "$ROOT/resources/mgnn.bin"
