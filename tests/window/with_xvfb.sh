#!/usr/bin/env bash
# Runs a command with a display of its own: an Xvfb that picks a free number, gone afterwards.
#
#   with_xvfb.sh COMMAND [ARG...]
set -euo pipefail
display_file=$(mktemp)
# -noreset: the server stays as it is when its last client goes, so a check's next window never
# meets it in the middle of a reset (which, on a loaded machine, refused one outright).
Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp -noreset 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 1200); do [ -s "$display_file" ] && break; sleep 0.05; done
[ -s "$display_file" ] || { echo "with_xvfb: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$display_file") "$@"
