#!/usr/bin/env bash
# The X server goes away under a window session that records its keys: mrvosk must say so in its
# own voice on one line, exit with 1, and leave the recording complete up to the last key.
#   display_lost.sh MRVOSK WORKDIR
set -euo pipefail
game=$1
work=$2
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "display_lost: $tool missing (scripts/install-deps.sh)" >&2; exit 1; }
done
rm -rf "$work"
mkdir -p "$work/home"
# -displayfd picks a free display and names it once it is ready.
Xvfb -displayfd 3 -screen 0 800x600x24 3>"$work/display" >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
export DISPLAY=:$(cat "$work/display")
HOME=$work/home XDG_CONFIG_HOME=$work/home "$game" --mute --record "$work/rec.keys" \
    >"$work/out" 2>"$work/err" &
game_pid=$!
for _ in $(seq 100); do xdotool search --name "Mr. Vosk" >/dev/null 2>&1 && break; sleep 0.1; done
xdotool key --delay 150 space b d
sleep 0.5
kill "$xvfb"
status=0
wait "$game_pid" || status=$?
fail() { echo "display_lost: $*" >&2; cat "$work/err" >&2; exit 1; }
[ "$status" -eq 1 ] || fail "exit code $status, not 1"
[ "$(cat "$work/err")" = "mrvosk: lost the display: the X server went away" ] || fail "message"
tail -1 "$work/rec.keys" | grep -q ' up D$' || fail "the recording lost its last key"
[ "$(grep -c ' down \| up ' "$work/rec.keys")" -eq 6 ] || fail "the recording is not all keys"
