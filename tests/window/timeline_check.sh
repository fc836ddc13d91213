#!/usr/bin/env bash
# The timeline in a window under Xvfb, played with X key events:
#   - a live session quick-saves (F2), plays on, quick-loads (F4), plays, rewinds (Backspace held)
#     and plays on: its --record file replays headless to exactly the trace the window wrote;
#   - that recording watched in a window (--keys): seek to the start (Home), forward (Page Down,
#     ]), back ([), frame advance (F10) in a pause, and a game key that takes over: again the
#     recording written replays headless to the window's trace;
#   - a quick load after a seek back to before the save, and after the start of another
#     session: the trace holds every record up to the state, as the replay does;
#   - another window, started later with another clock, loads that slot and plays: its
#     recording names the slot's clock and replays, by its own replay line, to its trace;
#   - a load during a pause shows the frame of the state's own retrace.
#
#   with_xvfb.sh timeline_check.sh MRVOSK OUTDIR [WINDOW_OPTION...]
#
# The window options go to every window session (--run-ahead 2: the picture runs ahead, and the
# recordings must still replay to the traces).
set -euo pipefail
source "$(dirname "$0")/window_check.sh" timeline_check "$1" "$2"
window_options=("${@:3}")
export XDG_CONFIG_HOME=$out/config XDG_DATA_HOME=$out/data

window=
start() { # NAME ARGS...: a window session writing NAME.keys and NAME.jsonl
    local name=$1
    shift
    SDL_AUDIODRIVER=dummy "$game" --mute --time "${clock:-1000}" --record "$name.keys" \
        --trace "$name.jsonl" "${window_options[@]}" "$@" >"$name.out" 2>"$name.err" &
    game_pid=$!
    find_window "$name.err"
}
# Each session plays on 110 retraces past its last key before it ends (play_more), however slow a
# loaded machine plays, so that its trace has more than 100 lines to compare.
finish() { # NAME [CLOCK]: the session ends and its recording replays headless to its trace
    local name=$1
    wait "$game_pid" || fail "the $name session failed: $(cat "$name.err")"
    game_pid=
    [ -s "$name.keys" ] || fail "no $name recording"
    "$game" --headless --time "${2:-1000}" --keys "$name.keys" --trace "$name.replay.jsonl" >/dev/null
    cmp "$name.jsonl" "$name.replay.jsonl" ||
        fail "the headless replay of $name.keys differs from the window's trace"
    [ "$(wc -l <"$name.jsonl")" -gt 100 ] || fail "the $name trace is short"
}

# --- live: save, load, rewind ---------------------------------------------------------------
start live
sleep 1.5
tap space # the title screen
sleep 1.5
tap space # the level screen
sleep 1.5
hold d 1
tap F2 # quick save into slot 1
sleep 0.3
hold s 1
tap F4 # back to the save
sleep 0.3
hold a 0.7
sleep 0.3
# Back over the A and into the walk before the save (a loaded machine rewinds slower than real
# time, so the key is held well past what the A took).
hold BackSpace 3
sleep 0.3
# A key let go of during a rewind is let go of when play goes on, not lost.
xdotool keydown --window "$window" d
sleep 1.5
xdotool keydown --window "$window" BackSpace
sleep 0.2
xdotool keyup --window "$window" d
sleep 0.3
xdotool keyup --window "$window" BackSpace
sleep 0.3
hold w 0.7
sleep 0.3
play_more live.keys 110
tap Escape
finish live
[ "$(grep -E ' (down|up) D$' live.keys | tail -1 | cut -d' ' -f2)" = up ] ||
    fail "D let go of during the rewind is still held"
[ -s data/mrvosk/states/slot-1.state ] || fail "no state in slot 1"
[ -e data/mrvosk/states/slot-1.keys ] && fail "a keys file beside slot 1: the slot is not one file"
grep -q ' S$' live.keys && fail "the keys after the save were not dropped by the load"
grep -q ' down A$' live.keys && fail "the keys the rewind went back over were not dropped"
grep -q ' down W$' live.keys || fail "the keys after the rewind are missing"

# --- watching the recording, seeking, taking over --------------------------------------------
grep -v 'Esc$' live.keys >watched.keys
start watch --keys watched.keys
sleep 1
tap Next # a minute forward (past the end: to it)
sleep 0.5
tap Home # back to the start
sleep 1
tap bracketright # five seconds forward
sleep 0.5
tap bracketleft # and back
# On into the maze (the recording leaves the level screen near retrace 232, and ends near 500):
# a machine under load plays slower than the wall clock, and the take-over below must still come
# in the level, before the recording's end.
sleep 3
tap Pause
tap F10 # one retrace
tap F10
tap Pause
sleep 1
hold d 0.5 # takes over
sleep 0.3
play_more watch.keys 110
tap Escape
finish watch
# The recording is the watched one up to the key that took over, and that key comes first where
# the two part.
events() { grep -v '^#' "$1" | grep -v '^$'; }
parted=$(cmp <(events watch.keys) <(events watched.keys) 2>/dev/null |
    sed -n 's/.* line \([0-9]*\).*/\1/p' || true)
[ -n "$parted" ] || fail "the recording did not branch from the watched one"
events watch.keys | sed -n "${parted}p" | grep -q ' down D$' ||
    fail "where the recording parts from the watched one it is not the key that took over"

# --- a quick load of a state ahead of the present ------------------------------------------
# Into the maze, a save, a seek back to the level screen and a load of the save: the trace
# holds the level and the passes up to the save, as the replay of the recording does.
rm -rf data/mrvosk/states
start ahead
sleep 1.5
tap space
sleep 1.5
tap space
sleep 2
tap F2
sleep 0.3
tap bracketleft
sleep 0.3
tap F4
sleep 0.3
hold s 0.7
play_more ahead.keys 110
tap Escape
finish ahead
# The start (Home) of another session on its level screen, then the same slot: a state of
# another timeline, ahead of the present.
start home
sleep 1.5
tap space
sleep 1.5
tap space
sleep 0.3
tap Home
sleep 0.3
tap F4
sleep 0.3
hold d 0.7
play_more home.keys 110
tap Escape
finish home

# --- another run's slot --------------------------------------------------------------------
clock=2000 start other
sleep 1.5
tap F4 # the first window's slot 1
sleep 0.5
hold w 0.7
# Enough play after the load for the traces to show it.
play_past other.keys $(($(grep -m1 ' down W$' other.keys | cut -d' ' -f1) + 60))
tap Escape
wait "$game_pid" || fail "the other session failed: $(cat other.err)"
game_pid=
grep -q -- '--time 1000 ' other.keys ||
    fail "the recording after loading another run's slot does not name its clock"
"$game" --headless --time 1000 --keys other.keys --trace other.replay.jsonl >/dev/null
# Before the load the window played a run of its own clock (the title screen: no passes); from
# the slot's retrace on it plays the slot's run, and so does the replay.
from=$(grep -o '"retrace":[0-9]*' other.jsonl | cut -d: -f2 |
    awk 'NR == 1 { from = $1 } NR > 1 && $1 > last + 30 && !jumped { from = $1; jumped = 1 }
         { last = $1 } END { print from }')
[ -n "$from" ] || fail "the other window's trace is empty"
after() { awk -v from="$from" 'match($0, /"retrace":[0-9]+/) {
    r = substr($0, RSTART + 10, RLENGTH - 10) + 0; if (r >= from) on = 1 } on' "$1"; }
[ "$(after other.jsonl | wc -l)" -gt 50 ] || fail "the other trace is short after the load"
cmp <(after other.jsonl) <(after other.replay.jsonl) ||
    fail "the replay of a recording after loading another run's slot differs from the window's trace"
# --- a slot far ahead of its start ------------------------------------------------------------
# Slot 2 made from slot 1 to stand at retrace 5,000,000, checksum and all: its replay would hold
# the window for minutes, so the load is refused naming the file, and play goes on.
python3 - data/mrvosk/states/slot-1.state data/mrvosk/states/slot-2.state <<'PY'
import struct, sys, zlib
data = open(sys.argv[1], 'rb').read()
header = 11 + data[10]
_, packed = struct.unpack('>II', data[header:header + 8])
plain = bytearray(zlib.decompress(data[header + 8:header + 8 + packed]))
plain[8:16] = struct.pack('>Q', 5_000_000)  # the RTRC section's retrace
packed = zlib.compress(bytes(plain))
body = data[:header] + struct.pack('>II', len(plain), len(packed)) + packed
open(sys.argv[2], 'wb').write(body + struct.pack('>I', zlib.crc32(body)))
PY
start far
sleep 1.5
tap F6 # slot 2
tap F4
sleep 0.5
tap space # the title screen still takes keys
sleep 1.5
tap space # the level screen
sleep 1.5
hold d 1
play_more far.keys 110
tap Escape
finish far
grep -q "cannot load state '.*slot-2.state': its replay of " far.err ||
    fail "the far slot was not refused naming its file: $(cat far.err)"
ls data/mrvosk/states | grep -q saving && fail "a temporary left beside the slots"

# --- the frame after a load ----------------------------------------------------------------
# Walking, the picture moves every other retrace. Paused, frame advances (F10) and screenshots
# (F12) until one retrace showed the same as the one before: its next differs. A save there; on,
# paused again, a load and a screenshot: the frame of the state's own retrace, not the next one.
shots() { sed -n 's/^mrvosk: screenshot saved to //p' paused_load.err; }
shot() { # the path of the screenshot F12 saves now
    local before
    before=$(shots | wc -l)
    tap F12
    for _ in $(seq 600); do [ "$(shots | wc -l)" -gt "$before" ] && break; sleep 0.1; done
    shots | tail -1
}
start paused_load
sleep 1.5
tap space
sleep 1.5
tap space
sleep 2
xdotool keydown --window "$window" d
sleep 1
tap Pause
saved=$(shot)
for _ in 1 2 3 4; do
    tap F10
    next=$(shot)
    cmp -s "$saved" "$next" && break
    saved=$next
done
saved=$next
tap F2
tap Pause
sleep 0.7
tap Pause
tap F4
sleep 0.3
loaded=$(shot)
tap F10
after=$(shot)
xdotool keyup --window "$window" d
tap Pause
sleep 0.3
play_more paused_load.keys 110
tap Escape
finish paused_load
cmp -s "$saved" "$loaded" ||
    fail "the frame shown after the load is not the frame of the state's retrace"
cmp -s "$loaded" "$after" && fail "the retrace after the state's shows the same: the check shows nothing"
echo "timeline_check: every session replays headless to the window's trace"
