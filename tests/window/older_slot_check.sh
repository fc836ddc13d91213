#!/usr/bin/env bash
# Another version's slot in a window under Xvfb: a slot saved in the maze, then renamed as another
# version's, is offered by F4 and replayed by F4 again; the window goes on from the slot's
# retrace, its recording (the slot's keys from power-on included) replays headless to the trace
# it wrote, and the slot's file is never touched.
#
#   with_xvfb.sh older_slot_check.sh MRVOSK OUTDIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/window_check.sh" older_slot_check "$1" "$2"
export XDG_CONFIG_HOME=$out/config XDG_DATA_HOME=$out/data

window=
start() { # NAME: a window session writing NAME.keys and NAME.jsonl
    SDL_AUDIODRIVER=dummy "$game" --mute --time 1000 --record "$1.keys" --trace "$1.jsonl" \
        >"$1.out" 2>"$1.err" &
    game_pid=$!
    window=
    for _ in $(seq 300); do
        window=$(xdotool search --pid "$game_pid" --name "Mr. Vosk" 2>/dev/null | head -1) || true
        [ -n "$window" ] && break
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window"
}

# --- a slot saved in the maze --------------------------------------------------------------------
start saved
sleep 1.5
tap space
sleep 1.5
tap space
sleep 2
hold d 0.8
tap F2
sleep 0.3
tap Escape
wait "$game_pid" || fail "the saving session failed: $(cat saved.err)"
game_pid=
slot=data/mrvosk/states/slot-1.state
[ -s "$slot" ] || fail "F2 kept no slot"

# The same sections under the name of another version, as that build would have written them.
python3 - "$slot" <<'PY'
import sys, zlib
path = sys.argv[1]
state = open(path, "rb").read()
older = state[:10] + bytes([5]) + b"0.9.0" + state[11 + state[10]:-4]
open(path, "wb").write(older + zlib.crc32(older).to_bytes(4, "big"))
PY
cp "$slot" older.state

# --- the next window: offered, replayed, and goes on there -----------------------------------------
start replayed
sleep 1.5
tap space
sleep 1
tap F4
sleep 0.5
grep -q 'replayed to retrace' replayed.err && fail "the first F4 replayed without an offer"
tap F4
for _ in $(seq 1200); do
    grep -q 'replayed to retrace' replayed.err && break
    sleep 0.1
done
grep -q "^mrvosk: STATE 1, saved by mrvosk 0.9.0: replayed to retrace [0-9]* in [0-9.]* s: the same state as the file's" replayed.err ||
    fail "F4 again did not replay the slot: $(cat replayed.err)"
hold s 0.6
tap Escape
wait "$game_pid" || fail "the replaying session failed: $(cat replayed.err)"
game_pid=
cmp -s older.state "$slot" || fail "the other version's slot was changed"
grep -q ' down D$' replayed.keys || fail "the recording lacks the slot's keys from power-on"
"$game" --headless --time 1000 --keys replayed.keys --trace replayed.replay.jsonl >/dev/null
[ "$(wc -l <replayed.jsonl)" -gt 50 ] || fail "the replaying window's trace is short"
cmp replayed.jsonl replayed.replay.jsonl ||
    fail "the headless replay of the window's recording differs from its trace"
echo "older_slot_check: the window replayed another version's slot and went on from it"
