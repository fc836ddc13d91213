#!/usr/bin/env bash
# Key to photon in the window under Xvfb, for run-ahead 0 to 3 in one run (bench/photon/):
#
#   bench/key-to-photon.sh [PRESSES [OPTIONS]]   (default 40 presses each; OPTIONS go to
#                                                 window-key-to-photon: --walk S, --rounds R)
#
# MRVOSK names the game (default build/bench/mrvosk), PHOTON the timing program (default
# build/bench/bench/window-key-to-photon); build both with
#   cmake --preset release -B build/bench -DVOSK_BENCHMARKS=ON
#   cmake --build build/bench --target mrvosk window-key-to-photon
# Needs the Debian packages xvfb and libxtst-dev. The screen is 1280 x 1024, so the window opens
# at its default 960 x 720, as in scripts/window-check.sh.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${MRVOSK:-build/bench/mrvosk}
photon=${PHOTON:-build/bench/bench/window-key-to-photon}
command -v Xvfb >/dev/null || { echo "key-to-photon: Xvfb is missing (apt-get install xvfb)" >&2; exit 2; }
for program in "$game" "$photon"; do
    [ -x "$program" ] || { echo "key-to-photon: no $program; build it first" >&2; exit 2; }
done
display_file=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; rm -f "$display_file"' EXIT
for _ in $(seq 200); do [ -s "$display_file" ] && break; sleep 0.05; done
[ -s "$display_file" ] || { echo "key-to-photon: Xvfb did not start" >&2; exit 1; }
DISPLAY=:$(cat "$display_file") "$photon" --presses "${1:-40}" "${@:2}" "$game"
