#!/usr/bin/env bash
# Plays the game with sound for some minutes (default 10) in a window under Xvfb, into a private
# PulseAudio server's null sink, which takes the sound at the pace of a real sound card. Ghost
# mode walks the maze all the while and the number keys play the sound sequences. Then it reports
# what the game's sound output counted: the latency up to the device and the underruns.
# Needs the Debian packages xvfb, xdotool and pulseaudio; build the game first.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${MRVOSK:-build/release/mrvosk}
minutes=${1:-10}
for tool in Xvfb xdotool pulseaudio; do
    command -v "$tool" >/dev/null || { echo "sound-check: $tool is missing (apt-get install xvfb xdotool pulseaudio)" >&2; exit 2; }
done
[ -x "$game" ] || { echo "sound-check: no $game; build it first" >&2; exit 2; }

runtime=$(mktemp -d)
display=:${SOUND_CHECK_DISPLAY:-94}
Xvfb "$display" -screen 0 1280x1024x24 >/dev/null 2>&1 &
xvfb=$!
HOME=$runtime XDG_RUNTIME_DIR=$runtime pulseaudio --daemonize=no -n --exit-idle-time=-1 \
    --load="module-null-sink sink_name=check" --load="module-native-protocol-unix" \
    >/dev/null 2>&1 &
pulse=$!
trap 'kill $xvfb $pulse 2>/dev/null; wait $xvfb $pulse 2>/dev/null; rm -rf "$runtime"' EXIT
export DISPLAY=$display
for _ in $(seq 50); do xdotool getdisplaygeometry >/dev/null 2>&1 && [ -S "$runtime/pulse/native" ] && break; sleep 0.1; done
err=$(mktemp)
# A settings file of its own: the window opens at its default size, and the user's is left alone.
export XDG_CONFIG_HOME=$(mktemp -d)
XDG_RUNTIME_DIR=$runtime SDL_AUDIODRIVER=pulseaudio MRVOSK_SOUND_STATS=1 "$game" >/dev/null 2>"$err" &
game_pid=$!
tap() { xdotool keydown "$1"; sleep 0.2; xdotool keyup "$1"; }

sleep 3
tap space
sleep 1.5
tap space
sleep 1
tap n
end=$((SECONDS + minutes * 60))
while [ $SECONDS -lt $end ]; do
    for key in d s a w; do
        xdotool keydown $key; sleep 2; tap $((RANDOM % 5 + 1)); sleep 2; xdotool keyup $key
    done
done
tap Escape
wait $game_pid
grep '^mrvosk: sound' "$err" || echo "sound-check: the game reported nothing about its sound" >&2
rm -rf "$err" "$XDG_CONFIG_HOME"
