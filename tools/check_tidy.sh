#!/usr/bin/env bash
# Runs clang-tidy (.clang-tidy; findings are errors) on our own sources in a build's compile
# database, in parallel, and fails listing the findings. Run it after that build: the
# generated headers must be there.
#   tools/check_tidy.sh build/release
set -euo pipefail
ROOT="$(cd "$(dirname "$0")/.." && pwd)"
BUILD=$(cd "${1:?usage: check_tidy.sh BUILD_DIR}" && pwd)
CLANG_TIDY=${CLANG_TIDY:-clang-tidy-14}
JOBS=${JOBS:-$(nproc)}
OUT=$(mktemp -d)
trap 'rm -rf "$OUT"' EXIT

# Our folders only: not JUCE's sources, not the code the build generates.
OURS="engine|transcription|processor|ui|tests|bench|tools"
/usr/bin/python3 - "$BUILD/compile_commands.json" "$ROOT" "$OURS" > "$OUT/files.txt" <<'PY'
import json, re, sys
database, root, ours = sys.argv[1:]
pattern = re.compile("^" + re.escape(root) + "/(" + ours + ")/")
for f in sorted({entry["file"] for entry in json.load(open(database))}):
    if pattern.match(f):
        print(f)
PY

export CLANG_TIDY BUILD OUT
export HEADER_FILTER="^$ROOT/($OURS)/"
# GCC's warning options that clang does not know are left aside; the compiler checks those.
xargs -P "$JOBS" -n 1 sh -c '
    log="$OUT/$(echo "$1" | tr / _).log"
    "$CLANG_TIDY" --quiet -p "$BUILD" --header-filter="$HEADER_FILTER" \
        --extra-arg=-Wno-unknown-warning-option "$1" > "$log" 2>&1 || echo "$1" >> "$OUT/failed.txt"
' check_tidy < "$OUT/files.txt"

if [ -s "$OUT/failed.txt" ]; then
    # One finding in a header shows in every file that includes it: each is listed once.
    cat "$OUT"/*.log | grep -E "(warning|error): " | sort -u | sed "s|^$ROOT/||"
    echo "check_tidy: findings in $(sort -u "$OUT/failed.txt" | wc -l) of $(wc -l < "$OUT/files.txt") files"
    exit 1
fi
echo "check_tidy: $(wc -l < "$OUT/files.txt") files without findings"
