#!/usr/bin/env bash
# F11 in a window under Xvfb records a clip of what the window shows, a pause included, into the
# data folder (no videos folder is named): the file plays, at the display's exact rate and 4:3,
# its length is the time the recording ran, it has sound, and the window's REC mark is not in it.
# Prints the CPU share of the recording stretch.
#
#   with_xvfb.sh clip_check.sh MRVOSK OUTDIR
set -euo pipefail
source "$(dirname "$0")/window_check.sh" clip_check "$1" "$2"

export XDG_CONFIG_HOME=$out/config XDG_DATA_HOME=$out/data
SDL_AUDIODRIVER=dummy "$game" --time 1000 --record window.keys >window.out 2>window.err &
game_pid=$!
find_window window.err
ticks() { awk '{print $14 + $15}' "/proc/$game_pid/stat"; }

sleep 1.5
tap space # the title screen
sleep 1.5
tap space # the level screen
sleep 0.5
tap F11
started=$(date +%s.%N)
t0=$(ticks)
xdotool keydown --window "$window" d
sleep 2
xdotool keyup --window "$window" d
t1=$(ticks)
paused=$(date +%s.%N)
tap Pause
sleep 1.5
resumed=$(date +%s.%N)
tap Pause
xdotool keydown --window "$window" s
sleep 1
xdotool keyup --window "$window" s
tap F11
stopped=$(date +%s.%N)
sleep 0.5
tap Escape
wait "$game_pid" || fail "the window session failed: $(cat window.err)"
game_pid=

clip=$(sed -n 's/^mrvosk: clip saved to //p' window.err)
[ -n "$clip" ] || fail "no clip saved: $(cat window.err)"
case $clip in "$out"/data/mrvosk/mrvosk-*.mp4) ;; *) fail "the clip went to $clip" ;; esac
grep -q "^mrvosk: recording a clip to $clip" window.err || fail "the start did not name the file"
! ls "$out"/data/mrvosk/*.recording-* 2>/dev/null || fail "a temporary was left behind"

hz=$(getconf CLK_TCK)
echo "CPU while walking and recording: $((t1 - t0)) ticks of 1/$hz s in 2 s"

probe() { ffprobe -v error -select_streams "$1" -count_frames -show_entries "stream=$2" -of csv=p=0 "$clip"; }
frames=$(probe v nb_read_frames)
[ "$(probe v r_frame_rate)" = "125875/1796" ] || fail "rate $(probe v r_frame_rate)"
[ "$(probe v width,height,sample_aspect_ratio)" = "640,400,5:6" ] ||
    fail "picture $(probe v width,height,sample_aspect_ratio)"
[ "$(probe a codec_name,sample_rate)" = "aac,48000" ] || fail "sound $(probe a codec_name,sample_rate)"
# Every retrace the window played while it recorded is a frame, and so is every retrace time of
# the pause. The played ones are counted by the recording (from D pressed to S let go, the
# F11 taps' few on either side aside); a machine under load plays fewer than the wall clock's
# (the clip holds on over a stall), so the wall's count bounds the whole from above.
played=$(($(grep -m1 ' down D$' window.keys | cut -d' ' -f1) - 0))
played=$(($(grep ' up S$' window.keys | tail -1 | cut -d' ' -f1) - played))
paused_frames=$(echo "($resumed - $paused) * 125875 / 1796" | bc)
wanted=$((played + paused_frames))
wall=$(echo "($stopped - $started) * 125875 / 1796" | bc)
echo "frames: $frames for $played retraces played and $paused_frames paused ($wall retrace times in $(echo "$stopped - $started" | bc) s)"
[ "$frames" -ge $((wanted * 9 / 10)) ] ||
    fail "$frames frames for $played retraces played and $paused_frames paused"
[ "$frames" -le $((wall * 11 / 10)) ] || fail "$frames frames for $wall retrace times"
# The mark is red in the top right corner; the clip's corner has none of it.
red=$(ffmpeg -v error -i "$clip" -vf "crop=80:32:560:0,format=rgb24" -f rawvideo - |
    od -An -v -tu1 -w3 | awk '$1 > 160 && $2 < 90 && $3 < 90 { n++ } END { print n + 0 }')
[ "$red" -eq 0 ] || fail "$red red pixels of the mark in the clip"
