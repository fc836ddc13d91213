#!/usr/bin/env bash
# A second launch's state file under Xvfb: `mrvosk --load-state FILE` while a window runs opens
# the file in that window (the launch ends at once, no second window), which goes on from it with
# a recording that replays headless to its trace; with no window running the same launch starts
# a window of its own.
#
#   with_xvfb.sh second_launch_check.sh MRVOSK OUTDIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/window_check.sh" second_launch_check "$1" "$2"
export XDG_CONFIG_HOME=$out/config XDG_DATA_HOME=$out/data XDG_RUNTIME_DIR=$out/run
export SDL_AUDIODRIVER=dummy
mkdir -m 700 run

window=
find_window() { # PID
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --pid "$1" --name "Mr. Vosk" 2>/dev/null | head -1) || true
        [ -n "$window" ] && return
        sleep 0.1
    done
    fail "no window"
}

"$game" --mute --time 1000 --record first.keys --trace first.jsonl >first.out 2>first.err &
game_pid=$!
find_window "$game_pid"
sleep 1.5
tap space
sleep 1.5
tap space
sleep 2
hold d 0.8
tap F2
for _ in $(seq 1200); do
    [ -s data/mrvosk/states/slot-1.state ] && break
    sleep 0.1
done
cp data/mrvosk/states/slot-1.state saved.state || fail "F2 kept no slot"
hold s 0.6

# --- the second launch hands the file to the window and ends ------------------------------------
timeout 120 "$game" --load-state saved.state >second.out 2>second.err ||
    fail "the second launch failed: $(cat second.err)"
grep -qx "mrvosk: 'saved.state' opened in the running window" second.err ||
    fail "the second launch did not say where the file went: $(cat second.err)"
# The window takes the file at its next retrace; its recording then goes back to the slot's.
for _ in $(seq 1200); do
    grep -q ' down S$' first.keys || break
    sleep 0.1
done
hold a 0.4
tap Escape
wait "$game_pid" || fail "the first window failed: $(cat first.err)"
game_pid=
grep -q ' down S$' first.keys && fail "the window did not go back to the state the launch gave"
"$game" --headless --time 1000 --keys first.keys --trace first.replay.jsonl >/dev/null
cmp first.jsonl first.replay.jsonl ||
    fail "the headless replay of the window's recording differs from its trace"
[ -e run/mrvosk.socket ] && fail "the window left its socket behind"

# --- with no window running, the same launch is a window of its own ------------------------------
"$game" --load-state saved.state >alone.out 2>alone.err &
game_pid=$!
find_window "$game_pid"
python3 "$here/close_window.py" "$window"
wait "$game_pid" || fail "the window of its own failed: $(cat alone.err)"
game_pid=
echo "second_launch_check: the second launch's state opened in the running window"
