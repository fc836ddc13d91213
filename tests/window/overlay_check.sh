#!/usr/bin/env bash
# The frame counter and the keys held in a window under Xvfb: not there by default, there once
# Insert shows them (a key held lights its cap), kept in the settings when the window closes, and
# there from the start of the next window until Insert hides them again.
#
#   with_xvfb.sh overlay_check.sh MRVOSK OUTDIR
set -euo pipefail
source "$(dirname "$0")/window_check.sh" overlay_check "$1" "$2"

export XDG_CONFIG_HOME=$out/config XDG_DATA_HOME=$out/data
window=
open_window() {
    SDL_AUDIODRIVER=dummy "$game" --time 1000 >window.out 2>window.err &
    game_pid=$!
    for _ in $(seq 300); do xdotool search --name "Mr. Vosk" >/dev/null 2>&1 && break; sleep 0.1; done
    window=$(xdotool search --name "Mr. Vosk" | head -1)
    [ -n "$window" ] || fail "no window"
}
# The pixels of the window in the colour of a lit key cap, with D held down in the game. Shown
# ("on"), they come as soon as the window has drawn a frame with D down: it is looked at again
# until then, for ten seconds at most. Not shown ("off"), one look after a second.
lit_with_d_held() {
    local picture=$1 expected=$2 lit=0
    xdotool keydown --window "$window" d
    for _ in $(seq 40); do
        sleep 0.25
        [ "$expected" = off ] && sleep 0.75
        import -window "$window" "$picture"
        lit=$(convert "$picture" rgb:- | od -An -v -tu1 -w3 |
            awk '$1 == 230 && $2 == 190 && $3 == 60 { n++ } END { print n + 0 }')
        [ "$expected" = off ] || [ "$lit" -gt 40 ] && break
    done
    xdotool keyup --window "$window" d
    echo "$lit"
}
close_window() {
    kill -TERM "$game_pid"
    wait "$game_pid" || true
    game_pid=
}

open_window
sleep 1.5
tap space # the title screen
sleep 1.5
tap space # the level screen
sleep 1
off=$(lit_with_d_held off.png off)
[ "$off" -eq 0 ] || fail "$off pixels of a lit cap before Insert (off.png)"
tap Insert
sleep 0.3
on=$(lit_with_d_held on.png on)
[ "$on" -gt 40 ] || fail "only $on pixels of a lit cap after Insert (on.png)"
close_window
grep -qx "overlay = yes" config/mrvosk/settings.conf || fail "the settings: $(cat config/mrvosk/settings.conf)"

# The next window starts with it, and Insert hides it again for the one after.
open_window
sleep 1.5
kept=$(lit_with_d_held kept.png on)
[ "$kept" -gt 40 ] || fail "only $kept pixels of a lit cap in the next window (kept.png)"
tap Insert
sleep 0.3
close_window
grep -qx "overlay = no" config/mrvosk/settings.conf || fail "the settings: $(cat config/mrvosk/settings.conf)"
echo "lit cap pixels: $off before Insert, $on after, $kept in the next window"
