# What every window check starts with, sourced by it: the game, a fresh output folder to work in,
# fail() naming the check, the display with_xvfb.sh gave it, play_past() for the window in
# $window, and the game's process ended when the check ends whatever happened.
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
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
