# What every window check starts with, sourced by it: the game, a fresh output folder to work in,
# fail() naming the check, the display with_xvfb.sh gave it, and the game's process ended when
# the check ends whatever happened.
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
cleanup() {
    [ -n "$game_pid" ] && kill "$game_pid" 2>/dev/null
    wait 2>/dev/null
}
trap cleanup EXIT
