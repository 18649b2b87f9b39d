#!/usr/bin/env bash
# Runs every fuzz target built in BUILD_DIR for SECONDS each, on a fresh seed corpus.
set -euo pipefail
BUILD=$1
SECONDS_EACH=${2:-45}
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
export LSAN_OPTIONS="suppressions=$ROOT/tests/fuzz/lsan.supp${LSAN_OPTIONS:+:$LSAN_OPTIONS}"
shopt -s nullglob
status=0
for fuzzer in "$BUILD"/tests/fuzz/fuzz_*; do
    [ -x "$fuzzer" ] || continue
    name=$(basename "$fuzzer")
    corpus="$BUILD/fuzz-corpus/$name"
    rm -rf "$corpus"; mkdir -p "$corpus"
    if [ -x "$ROOT/tools/fuzz-seeds/$name.sh" ]; then
        "$ROOT/tools/fuzz-seeds/$name.sh" "$corpus"
    fi
    echo "-- $name (${SECONDS_EACH}s, $(ls "$corpus" | wc -l) seeds)"
    # A fixed seed keeps the bounded run repeatable from one CI run to the next.
    if ! "$fuzzer" -seed=1 -max_total_time="$SECONDS_EACH" -timeout=25 -rss_limit_mb=2048 -print_final_stats=1 \
        -artifact_prefix="$BUILD/fuzz-corpus/$name-" "$corpus" > "$BUILD/fuzz-corpus/$name.log" 2>&1; then
        tail -50 "$BUILD/fuzz-corpus/$name.log"
        status=1
    else
        grep -E 'stat::number_of_executed_units|Done' "$BUILD/fuzz-corpus/$name.log" | tail -2
    fi
done
exit $status
