#!/usr/bin/env bash
# Resume in a window under Xvfb: a window closed by its close button (no Esc) keeps where the
# player was beside the slots, never in them; the next window, paused, goes on from there (End)
# and shows the very frame the first one was closed on, one retrace on shows the next, and its
# recording (keys from power-on included) replays headless to the trace it wrote; with
# resume = no in the settings a closed window keeps nothing; a window begun at a bare state keeps
# its state bare, and the window that goes on from it records that its keys do not replay.
#
#   with_xvfb.sh resume_check.sh MRVOSK OUTDIR
set -euo pipefail
here=$(dirname "$(realpath "$0")")
source "$here/window_check.sh" resume_check "$1" "$2"
export XDG_CONFIG_HOME=$out/config XDG_DATA_HOME=$out/data

window=
start() { # NAME [ARGS...]: a window session writing NAME.keys and NAME.jsonl
    SDL_AUDIODRIVER=dummy "$game" --mute --time 1000 --record "$1.keys" --trace "$1.jsonl" \
        "${@:2}" >"$1.out" 2>"$1.err" &
    game_pid=$!
    find_window "$1.err"
}
shot() { # NAME: the path of the screenshot F12 saves now in session NAME
    local before
    before=$(grep -c '^mrvosk: screenshot saved to ' "$1.err" || true)
    tap F12
    for _ in $(seq 600); do
        [ "$(grep -c '^mrvosk: screenshot saved to ' "$1.err" || true)" -gt "$before" ] && break
        sleep 0.1
    done
    sed -n 's/^mrvosk: screenshot saved to //p' "$1.err" | tail -1
}

# --- the window closed in the maze, paused on a retrace whose next frame differs ------------
start closed
sleep 1.5
tap space
sleep 1.5
tap space
sleep 2
xdotool keydown --window "$window" d
sleep 1
tap Pause
last=$(shot closed)
for _ in 1 2 3 4; do
    tap F10
    now=$(shot closed)
    cmp -s "$last" "$now" && break
    last=$now
done
xdotool keyup --window "$window" d
python3 "$here/close_window.py" "$window"
wait "$game_pid" || fail "the closed session failed: $(cat closed.err)"
game_pid=
[ -s data/mrvosk/resume.state ] || fail "closing the window kept no state"
[ -e data/mrvosk/states ] && fail "closing the window wrote among the slots: $(ls data/mrvosk/states)"

# --- the next window goes on from there ------------------------------------------------------
start opened
sleep 1.5
tap Pause
tap End
sleep 0.5
resumed=$(shot opened)
tap F10
after=$(shot opened)
tap Pause
hold w 0.7
sleep 0.3
tap Escape
wait "$game_pid" || fail "the opened session failed: $(cat opened.err)"
game_pid=
cmp -s "$now" "$resumed" || fail "the window did not go on at the retrace the last was closed at"
cmp -s "$resumed" "$after" && fail "the retrace after shows the same: the check shows nothing"
grep -q ' down D$' opened.keys || fail "the recording lacks the keys that led to the kept state"
"$game" --headless --time 1000 --keys opened.keys --trace opened.replay.jsonl >/dev/null
[ "$(wc -l <opened.jsonl)" -gt 50 ] || fail "the opened window's trace is short"
cmp opened.jsonl opened.replay.jsonl ||
    fail "the headless replay of the resumed window's recording differs from its trace"

# --- resume = no: a window closed keeps nothing, and the state kept before stays as it was ------
cp data/mrvosk/resume.state kept.state
mkdir -p config/mrvosk
echo "resume = no" >config/mrvosk/settings.conf
start unkept
sleep 1.5
tap space
sleep 1
python3 "$here/close_window.py" "$window"
wait "$game_pid" || fail "the unkept session failed: $(cat unkept.err)"
game_pid=
cmp -s kept.state data/mrvosk/resume.state || fail "a window with resume = no kept a state"
grep -q '^resume = no$' config/mrvosk/settings.conf || fail "resume = no was not written back"

# --- a window begun at a bare state: the keys it played do not lead there from power-on --------
rm config/mrvosk/settings.conf data/mrvosk/resume.state
"$game" --headless --time 1000 --keys "$here/../data/golden/walk_and_pan.keys" \
    --save-state 300:bare.state >/dev/null
start from_bare --load-state bare.state
sleep 1
hold d 0.7
python3 "$here/close_window.py" "$window"
wait "$game_pid" || fail "the session begun at a bare state failed: $(cat from_bare.err)"
game_pid=
[ -s data/mrvosk/resume.state ] || fail "closing the window begun at a bare state kept none"
start after_bare
sleep 1
tap End
sleep 0.5
hold a 0.5
tap Escape
wait "$game_pid" || fail "the session after the bare one failed: $(cat after_bare.err)"
game_pid=
grep -q '^# .*do not replay' after_bare.keys ||
    fail "going on from a state kept without its past, the recording claims to replay: $(head -3 after_bare.keys)"
echo "resume_check: the next window went on from the closed one's retrace"
