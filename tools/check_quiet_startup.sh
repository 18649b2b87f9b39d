#!/usr/bin/env bash
# Fails if the standalone application writes anything to standard error while it starts,
# shows its window and quits (on SIGINT, which JUCE's application answers with a normal quit).
# Runs it under Xvfb with a fresh home folder, so that no earlier settings change its start.
#   tools/check_quiet_startup.sh "build/release/MelograMidi_artefacts/Release/Standalone/MELOGRA MIDI"
set -euo pipefail

APP=$1
WINDOW_NAME=${WINDOW_NAME:-MELOGRA MIDI}
DEADLINE_SECONDS=${DEADLINE_SECONDS:-60}

if [ "${2:-}" != "--inside-display" ]; then
    [ -x "$APP" ] || { echo "check_quiet_startup: no application at $APP" >&2; exit 1; }
    WORK=$(mktemp -d)
    trap 'rm -rf "$WORK"' EXIT
    export HOME="$WORK/home" WORK
    mkdir -p "$HOME"
    xvfb-run -a "$0" "$APP" --inside-display
    exit
fi

# Polls a command until it succeeds or the deadline passes.
wait_for() # seconds, command...
{
    local until=$((SECONDS + $1)); shift
    until "$@"; do
        [ $SECONDS -lt $until ] || return 1
        sleep 0.1
    done
}

window_shown() { xwininfo -root -tree 2>/dev/null | grep -qF "\"$WINDOW_NAME\""; }
app_ended() { ! kill -0 "$pid" 2>/dev/null; }

"$APP" > "$WORK/stdout.txt" 2> "$WORK/stderr.txt" &
pid=$!

status=0
if ! wait_for "$DEADLINE_SECONDS" window_shown; then
    echo "check_quiet_startup: no window \"$WINDOW_NAME\" within ${DEADLINE_SECONDS}s"
    status=1
fi
kill -INT "$pid" 2>/dev/null || true
if ! wait_for "$DEADLINE_SECONDS" app_ended; then
    echo "check_quiet_startup: the application did not quit on SIGINT"
    kill -KILL "$pid" 2>/dev/null || true
    status=1
fi
wait "$pid" || { echo "check_quiet_startup: the application ended with status $?"; status=1; }

if [ -s "$WORK/stderr.txt" ]; then
    echo "check_quiet_startup: the application wrote to standard error:"
    head -c 4000 "$WORK/stderr.txt"
    status=1
fi
[ $status -eq 0 ] && echo "check_quiet_startup: started, showed its window and quit without a word on standard error"
exit $status
