#!/usr/bin/env bash
# Plays the game in a real window under Xvfb with X key events for about half a minute, then
# reports the frame rate the game measured and the CPU the process used while walking and
# standing. Needs the Debian packages xvfb and xdotool; build the game first (./play.sh or
# cmake --build build/release --target mrvosk).
set -euo pipefail
cd "$(dirname "$0")/.."
game=${MRVOSK:-build/release/mrvosk}
for tool in Xvfb xdotool; do
    command -v "$tool" >/dev/null || { echo "window-check: $tool is missing (apt-get install xvfb xdotool)" >&2; exit 2; }
done
[ -x "$game" ] || { echo "window-check: no $game; build it first" >&2; exit 2; }

display=:${WINDOW_CHECK_DISPLAY:-93}
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null; wait $xvfb 2>/dev/null' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && break; sleep 0.1; done
out=$(mktemp)
"$game" --mute >"$out" 2>/dev/null &
game_pid=$!
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
tap() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; }

sleep 3
tap space      # the title screen
sleep 1.5
tap space      # the level screen
sleep 1
t0=$(ticks)
for key in d s a w d s; do xdotool keydown $key; sleep 3; xdotool keyup $key; done
t1=$(ticks)
sleep 6
t2=$(ticks)
tap Escape
wait $game_pid
hz=$(getconf CLK_TCK)
echo "$(grep 'Last FPS' "$out")"
awk -v a="$t0" -v b="$t1" -v c="$t2" -v hz="$hz" 'BEGIN {
    printf "CPU walking (18 s): %.1f %% of one core\n", (b - a) * 100 / hz / 18
    printf "CPU standing (6 s): %.1f %% of one core\n", (c - b) * 100 / hz / 6 }'
rm -f "$out"
