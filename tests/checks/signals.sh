#!/usr/bin/env bash
# SIGINT, SIGTERM and SIGHUP end a run the way closing the window does: exit 128 + the signal's
# number, one line naming it, and every output whole. For each signal:
#   - the WAV's header sizes are the file's, the trace ends on a whole line;
#   - the run replays headless with --max-retraces at the retrace the line names, to the same
#     trace and the same sound byte for byte (a window run: its --record file, whose last line
#     says so);
#   - a window run writes its settings back, unless the file was not read cleanly: then it is
#     left exactly as it was; a saved size larger than the screen is fitted to it;
#   - F12 in a window saves in the pictures folder user-dirs.dirs names, else in the data folder,
#     and the line names the file.
#
#   signals.sh headless MRVOSK OUTDIR
#   with_xvfb.sh signals.sh window MRVOSK OUTDIR
set -euo pipefail
set -m # background runs get SIGINT as from a terminal, not ignored as a script's jobs are
mode=$1
game=$(realpath "$2")
out=$3
rm -rf "$out" && mkdir -p "$out" && cd "$out"
fail() {
    echo "signals ($mode, ${signal:-}): $*" >&2
    exit 1
}

game_pid=
cleanup() {
    [ -n "$game_pid" ] && kill -KILL "$game_pid" 2>/dev/null
    wait 2>/dev/null || true
}
trap cleanup EXIT

# A window run has a display of its own: tests/window/with_xvfb.sh.
[ "$mode" != window ] || [ -n "${DISPLAY:-}" ] || fail "no display (run under with_xvfb.sh)"

# Leaves the title and level screens and walks east for ever.
printf '150 down Space\n153 up Space\n300 down Space\n303 up Space\n400 down D\n' >walk.keys

le32() { od -An -t u4 -j "$2" -N 4 "$1" | tr -d ' '; }
check_wav() {
    local size
    size=$(stat -c %s "$1")
    [ "$size" -gt 44 ] || fail "$1 has no sound"
    [ "$(le32 "$1" 4)" -eq $((size - 8)) ] || fail "$1: the RIFF size is not the file's"
    [ "$(le32 "$1" 40)" -eq $((size - 44)) ] || fail "$1: the data size is not the file's"
}
check_trace() {
    [ "$(tail -c 1 "$1" | od -An -c | tr -d ' ')" = '\n' ] || fail "$1 ends inside a line"
    ! grep -qv '^{"type":".*}$' "$1" || fail "$1 has a line that is not a whole record"
    [ "$(wc -l <"$1")" -gt 10 ] || fail "$1 is short"
}

# Starts the run in $dir; the window run plays its way into the maze with X key events.
start_run() {
    if [ "$mode" = headless ]; then
        "$game" --headless --time 1000 --keys ../walk.keys --trace run.jsonl --wav run.wav \
            >run.out 2>run.err &
        game_pid=$!
        # Until the run is well under way (its trace has reached the file), however long a
        # loaded machine takes to start it.
        for _ in $(seq 600); do [ "$(wc -l <run.jsonl 2>/dev/null || echo 0)" -gt 10 ] && break; sleep 0.1; done
        return
    fi
    HOME=$PWD XDG_CONFIG_HOME=$PWD/config SDL_AUDIODRIVER=dummy "$game" --mute --time 1000 \
        --record run.keys --trace run.jsonl --wav run.wav >run.out 2>run.err &
    game_pid=$!
    local window=
    for _ in $(seq 1200); do
        window=$(xdotool search --name "Mr. Vosk" 2>/dev/null | head -1) && [ -n "$window" ] && break
        kill -0 "$game_pid" 2>/dev/null || fail "the game ended before its window opened: $(cat run.err)"
        sleep 0.1
    done
    [ -n "$window" ] || fail "no window"
    sleep 1
    xdotool key --window "$window" --delay 200 space
    sleep 1
    xdotool key --window "$window" --delay 200 space
    sleep 0.5
    xdotool keydown --window "$window" d
    sleep 1
    xdotool keyup --window "$window" d
    xdotool key --window "$window" F12
    sleep 0.3
    # One run is stopped while paused, when the process sleeps.
    if [ "$signal" = INT ]; then
        xdotool key --window "$window" Pause
        sleep 0.5
    fi
}

for signal in INT TERM HUP; do
    dir=$signal
    mkdir -p "$dir/config/mrvosk"
    cd "$dir"
    # The hangup run starts from a hand-edited file with a typo, which must survive.
    [ "$signal" = HUP ] && printf 'width = 1280\nheight = 96O\n' >config/mrvosk/settings.conf
    # Another from a size for a far larger screen, and with a pictures folder.
    pictures=$PWD/.local/share/mrvosk
    if [ "$signal" = TERM ]; then
        printf 'width = 16384\nheight = 12288\n' >config/mrvosk/settings.conf
        printf 'XDG_PICTURES_DIR="$HOME/Pictures"\n' >config/user-dirs.dirs
        pictures=$PWD/Pictures
        mkdir -p "$pictures"
    fi
    start_run
    kill -s "$signal" "$game_pid"
    status=0
    wait "$game_pid" || status=$?
    game_pid=
    number=$(kill -l "$signal")
    [ "$status" -eq $((128 + number)) ] || fail "exit code $status, not $((128 + number)): $(cat run.err)"
    line=$(tail -1 run.err)
    [[ "$line" =~ ^"mrvosk: stopped by SIG$signal at retrace "([0-9]+)"; every output is complete"$ ]] ||
        fail "the message: $(cat run.err)"
    retrace=${BASH_REMATCH[1]}
    check_wav run.wav
    check_trace run.jsonl
    keys=../walk.keys
    if [ "$mode" = window ]; then
        keys=run.keys
        [ "$(tail -1 run.keys)" = "# The session was stopped by SIG$signal at retrace $retrace; replay it with --max-retraces $retrace" ] ||
            fail "the recording's last line: $(tail -1 run.keys)"
        if [ "$signal" = HUP ]; then
            [ "$(cat config/mrvosk/settings.conf)" = "$(printf 'width = 1280\nheight = 96O')" ] ||
                fail "the hand-edited settings were written over"
            grep -q "leaving the file as it is" run.err || fail "no word that the file was kept"
        else
            width=$(sed -n 's/^width = //p' config/mrvosk/settings.conf)
            [ -n "$width" ] || fail "no settings written"
            [ "$width" -le 1024 ] || fail "a window $width wide on a screen 1024 wide"
        fi
        shot=$(sed -n 's/^mrvosk: screenshot saved to //p' run.err)
        [[ "$shot" == "$pictures"/mrvosk-*.png ]] || fail "the screenshot's line: $(cat run.err)"
        [ "$(head -c 4 "$shot" | od -An -c | tr -d ' ')" = '211PNG' ] || fail "no PNG in $shot"
    fi
    replay_status=0
    "$game" --headless --time 1000 --keys "$keys" --max-retraces "$retrace" --trace replay.jsonl \
        --wav replay.wav >replay.out 2>replay.err || replay_status=$?
    [ "$replay_status" -eq 1 ] || fail "the replay: $replay_status $(cat replay.err)"
    cmp run.jsonl replay.jsonl || fail "the replay's trace differs"
    cmp run.wav replay.wav || fail "the replay's sound differs"
    echo "SIG$signal: exit $status at retrace $retrace, $(wc -l <run.jsonl) trace lines, $(stat -c %s run.wav) bytes of WAV, replayed the same"
    cd ..
done
