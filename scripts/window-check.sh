#!/usr/bin/env bash
# Plays the game in a real window under Xvfb with X key events, then reports the frame rate the
# game measured and the CPU the process used while walking and while standing.
#
# The walk is in ghost mode (N), so that no wall stops the player: first diagonally up-left into
# the map's corner and back to its middle, whatever the level, then 18 s measured, east, south,
# west and north, with the camera scrolling after the player all the time. Then 10 s standing.
#
# WINDOW_CHECK_AUDIO=DRIVER plays with sound through that SDL audio driver (under Xvfb there is
# usually no sound card: "dummy" consumes the sound at the device's pace and drops it) and reports
# the audio thread on its own; without it the game runs with --mute.
# Needs the Debian packages xvfb and xdotool; build the game first (./play.sh or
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
# A settings file of its own: the window opens at its default size, and the user's is left alone.
export XDG_CONFIG_HOME=$(mktemp -d)
err=$(mktemp)
if [ -n "${WINDOW_CHECK_AUDIO:-}" ]; then
    SDL_AUDIODRIVER=$WINDOW_CHECK_AUDIO MRVOSK_SOUND_STATS=1 "$game" >"$out" 2>"$err" &
else
    "$game" --mute >"$out" 2>"$err" &
fi
game_pid=$!

# CPU time in milliseconds: of the whole process (its threads that ended too), from the kernel's
# tick count, and of SDL's audio thread, from the scheduler's exact count where there is one.
cpu_ms() {
    local hz task ms=0
    hz=$(getconf CLK_TCK)
    for task in /proc/$game_pid/task/*; do
        case $(cat "$task/comm" 2>/dev/null) in
            SDLAudio*)
                if [ -r "$task/sched" ]; then
                    ms=$(awk '/se.sum_exec_runtime/ {print $3}' "$task/sched")
                else
                    ms=$(awk -v hz="$hz" '{sub(/^.*\) /, ""); print ($12 + $13) * 1000 / hz}' "$task/stat")
                fi ;;
        esac
    done
    awk -v hz="$hz" -v audio="$ms" '{sub(/^.*\) /, ""); printf "%.3f %.3f\n", ($12 + $13) * 1000 / hz - audio, audio}' \
        "/proc/$game_pid/stat"
}
tap() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; }

sleep 3
tap space      # the title screen
sleep 1.5
tap space      # the level screen
sleep 1
tap n          # ghost mode
xdotool keydown Shift_L a w; sleep 8; xdotool keyup a w
xdotool keydown d s; sleep 3.5; xdotool keyup d s Shift_L
walk_seconds=18
stand_seconds=10
read -r g0 a0 < <(cpu_ms)
for key in d s a w; do xdotool keydown $key; sleep 4.5; xdotool keyup $key; done
read -r g1 a1 < <(cpu_ms)
sleep $stand_seconds
read -r g2 a2 < <(cpu_ms)
tap Escape
wait $game_pid
grep 'Last FPS' "$out"
awk -v g0="$g0" -v g1="$g1" -v g2="$g2" -v a0="$a0" -v a1="$a1" -v a2="$a2" \
    -v ws="$walk_seconds" -v ss="$stand_seconds" -v audio="${WINDOW_CHECK_AUDIO:-}" 'BEGIN {
    report("walking", ws, g1 - g0, a1 - a0)
    report("standing", ss, g2 - g1, a2 - a1) }
    function report(what, s, game, sound) {
        printf "CPU %s (%d s): %.2f %% of one core", what, s, (game + sound) / 10 / s
        if (audio != "") printf " (audio thread %.2f %%)", sound / 10 / s
        printf "\n" }'
grep '^mrvosk: sound' "$err" || true
rm -rf "$out" "$err" "$XDG_CONFIG_HOME"
