#!/usr/bin/env bash
# Builds the benchmarks in the release build and runs them all, then times ONNX Runtime
# on the same network for comparison.
set -euo pipefail
cd "$(dirname "$0")/.."
tools/setup.sh
gen=()
command -v ninja >/dev/null && gen=(-G Ninja)
cmake -S . -B build/release "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DMELOGRA_BENCH=ON
cmake --build build/release -j "$(nproc)"
# The editor's benchmarks open a real window: without a display they run under Xvfb.
run=()
[ -n "${DISPLAY:-}" ] || run=(xvfb-run -a)
shopt -s nullglob
for b in build/release/bench/bench_*; do
    [ -x "$b" ] || continue
    echo "== $(basename "$b")"
    "${run[@]}" "$b" "$@"
done

# ONNX Runtime on the same network and machine, to read beside bench_engine.
echo "== onnxruntime (bench_ort.mjs)"
node tools/bench_ort.mjs
