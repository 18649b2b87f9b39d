#!/usr/bin/env bash
# Builds and runs the whole test suite: the format check, the normal build (our warnings are
# errors in every build) with clang-tidy and the quiet start-up check, then the same tests
# under AddressSanitizer and UndefinedBehaviorSanitizer (clang) with bounded fuzzing runs,
# the concurrency tests under ThreadSanitizer; the release test run comes last.
set -euo pipefail
cd "$(dirname "$0")/.."
ROOT=$PWD
JOBS=${JOBS:-$(nproc)}

tools/setup.sh

echo "== format"
tools/check_format.sh

gen=()
command -v ninja >/dev/null && gen=(-G Ninja)

echo "== build (release)"
cmake -S . -B build/release "${gen[@]}" -DCMAKE_BUILD_TYPE=Release -DMELOGRA_BENCH=ON -DMELOGRA_WERROR=ON
cmake --build build/release -j "$JOBS"
ln -sf build/release/compile_commands.json compile_commands.json

echo "== clang-tidy"
JOBS=$JOBS tools/check_tidy.sh build/release

echo "== quiet start-up (the standalone writes nothing to standard error)"
tools/check_quiet_startup.sh "build/release/MelograMidi_artefacts/Release/Standalone/MELOGRA MIDI"

echo "== build (clang, address + undefined sanitizers, fuzz targets)"
cmake -S . -B build/sanitize "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DMELOGRA_SANITIZE=ON -DMELOGRA_FUZZ=ON -DMELOGRA_BENCH=OFF -DMELOGRA_WERROR=ON
cmake --build build/sanitize -j "$JOBS"

echo "== build (clang, thread sanitizer: the concurrency tests only)"
cmake -S . -B build/tsan "${gen[@]}" -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DMELOGRA_TSAN=ON -DMELOGRA_BENCH=OFF -DMELOGRA_WERROR=ON
cmake --build build/tsan -j "$JOBS" --target test_processor_concurrency test_host_concurrency test_host_editing

echo "== fuzzing (bounded)"
"$ROOT/tools/run_fuzzers.sh" "$ROOT/build/sanitize" "${FUZZ_SECONDS:-45}"

echo "== tests (thread sanitizer)"
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    xvfb-run -a build/tsan/tests/processor/test_processor_concurrency
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    xvfb-run -a build/tsan/tests/host/test_host_concurrency
TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    xvfb-run -a build/tsan/tests/host/test_host_editing --gtest_filter='Vst3HostPlaying.*'

echo "== tests (sanitizers)"
(
    export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
    export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
    export LSAN_OPTIONS=suppressions="$ROOT/tests/fuzz/lsan.supp"
    cd build/sanitize && xvfb-run -a ctest --output-on-failure -j "$JOBS"
)

echo "== tests (release)"
(cd build/release && xvfb-run -a ctest --output-on-failure -j "$JOBS")
