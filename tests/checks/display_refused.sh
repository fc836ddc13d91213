#!/usr/bin/env bash
# An X server that refuses us (we have no cookie for it): Xlib prints its own line on standard
# error, which mrvosk must take into its one line rather than print beside it; exit 1, and no
# output left behind.
#   display_refused.sh MRVOSK WORKDIR
set -euo pipefail
game=$1
work=$2
rm -rf "$work"
mkdir -p "$work/home"
echo "add :0 . $(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')" | xauth -q -f "$work/cookies" 2>/dev/null
Xvfb -displayfd 3 -auth "$work/cookies" -screen 0 800x600x24 -nolisten tcp 3>"$work/display" \
    >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
status=0
HOME=$work/home XAUTHORITY=$work/none DISPLAY=:$(cat "$work/display") "$game" --mute \
    --trace "$work/t.jsonl" >"$work/out" 2>"$work/err" || status=$?
fail() { echo "display_refused: $*" >&2; cat "$work/err" >&2; exit 1; }
[ "$status" -eq 1 ] || fail "exit code $status, not 1"
[ "$(cat "$work/err")" = "mrvosk: cannot open a window (x11 not available: Authorization required, but no authorization protocol specified); without a display, use --headless" ] ||
    fail "not our one line"
[ ! -e "$work/t.jsonl" ] || fail "a trace was left behind"
