# What every window check starts with, sourced by it: the game, a fresh output folder to work in,
# fail() naming the check, the display with_xvfb.sh gave it, find_window(), hold(), tap() and
# play_past() for the game in $game_pid, and the game's process ended when the check ends whatever
# happened.
#
#   source window_check.sh CHECK_NAME MRVOSK OUTDIR
check_name=$1
game=$(realpath "$2")
mkdir -p "$3" && out=$(realpath "$3")
rm -rf "$out" && mkdir -p "$out" && cd "$out"
fail() {
    echo "$check_name: $*" >&2
    exit 1
}

[ -n "${DISPLAY:-}" ] || fail "no display (run under with_xvfb.sh)"
game_pid=
# find_window [STDERR_FILE]: sets $window to the window of the game in $game_pid once it is
# there; fails when the game ends first (saying what it said), or two minutes on (a loaded
# machine takes its time to start a window, and a lost one is still told apart).
find_window() {
    window=
    for _ in $(seq 1200); do
        window=$(xdotool search --pid "$game_pid" --name "Mr. Vosk" 2>/dev/null | head -1) || true
        [ -n "$window" ] && return
        kill -0 "$game_pid" 2>/dev/null ||
            fail "the game ended before its window opened: $(cat "${1:-/dev/null}")"
        sleep 0.1
    done
    fail "no window"
}
# hold KEY SECONDS, tap KEY: a key held in the window, as a player would.
hold() {
    xdotool keydown --window "$window" "$1"
    sleep "$2"
    xdotool keyup --window "$window" "$1"
}
tap() { hold "$1" 0.15; }
# play_past RECORDING RETRACE: taps X, which the game has no use for, until the session's
# recording (written at every key) shows it played past RETRACE. A loaded machine plays slower
# than the wall clock (the time it loses is dropped), so a check that needs so much play waits
# for the play, not for a time; two minutes at most.
play_past() {
    local last
    for _ in $(seq 400); do
        xdotool key --window "$window" x
        last=$(grep -v '^#' "$1" | grep . | tail -1 | cut -d' ' -f1)
        [ -n "$last" ] && [ "$last" -gt "$2" ] && return
        sleep 0.3
    done
    fail "$1: no key recorded past retrace $2"
}
# play_more RECORDING RETRACES: plays on RETRACES past the last key the recording shows.
play_more() {
    play_past "$1" $(($(grep -v '^#' "$1" | grep . | tail -1 | cut -d' ' -f1) + $2))
}
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
