#!/usr/bin/env bash
# A window session under Xvfb, played with X key events, paused twice on the way:
#   - while paused the process uses no CPU to speak of, and the machine stands still (the keys
#     recorded after the pause are a retrace or so after those before it, not seconds later);
#   - the session's --record file replays headless to the same trace, byte for byte;
#   - the window's settings are written when it closes.
#
#   with_xvfb.sh pause_check.sh MRVOSK OUTDIR
set -euo pipefail
source "$(dirname "$0")/window_check.sh" pause_check "$1" "$2"

export XDG_CONFIG_HOME=$out/config
SDL_AUDIODRIVER=dummy "$game" --mute --time 1000 --record window.keys --trace window.jsonl \
    >window.out 2>window.err &
game_pid=$!
find_window window.err
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }
last_retrace() { tail -1 window.keys | cut -d' ' -f1; }

sleep 1.5
tap space # the title screen
sleep 1.5
tap space # the level screen
sleep 1
xdotool keydown --window "$window" d
sleep 1
xdotool keyup --window "$window" d
sleep 0.2
before_pause=$(last_retrace)
tap Pause
sleep 0.5
t0=$(ticks)
sleep 3
t1=$(ticks)
command -v import >/dev/null && import -window root paused.png
# A key pressed during the pause reaches the game when it goes on.
xdotool keydown --window "$window" s
sleep 0.3
tap Pause
sleep 1
xdotool keyup --window "$window" s
after_pause=$(grep -m1 ' down S$' window.keys | cut -d' ' -f1)
sleep 0.5
tap Pause
sleep 1
tap Pause
sleep 0.5
tap Escape
wait "$game_pid" || fail "the window session failed: $(cat window.err)"
game_pid=

hz=$(getconf CLK_TCK)
used=$((t1 - t0))
echo "CPU while paused: $used ticks of 1/$hz s in 3 s"
# One tick in three seconds is a third of a percent of a core: the process is asleep.
[ "$used" -le 1 ] || fail "the paused process used $used ticks in 3 s"
echo "retraces from the last key before the pause to the first after it: $before_pause -> $after_pause"
[ $((after_pause - before_pause)) -lt 70 ] || fail "the machine ran on while paused"

"$game" --headless --time 1000 --keys window.keys --trace headless.jsonl >headless.out
cmp window.jsonl headless.jsonl || fail "the headless replay differs from the window session"
[ "$(wc -l <window.jsonl)" -gt 100 ] || fail "the trace is short"
grep -q '^width = ' config/mrvosk/settings.conf || fail "no settings written"
