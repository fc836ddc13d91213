#!/usr/bin/env bash
# Makes the README's pictures in docs/ from headless runs of the current build, so they always
# show the game as it is: the title, the LEVEL screen, a maze with a wanderer and disks, the
# level-clear fade, and a few seconds of play as an animated GIF, cut from the run's lossless
# clip (--video). Needs ImageMagick and ffmpeg.
#
#   scripts/readme-pictures.sh [OUT_DIR]    (default docs; MRVOSK=path/to/mrvosk for another build)
set -euo pipefail
cd "$(dirname "$0")/.."
game=${MRVOSK:-build/release/mrvosk}
out=${1:-docs}
command -v convert >/dev/null ||
    { echo "readme-pictures: ImageMagick is missing (apt-get install imagemagick)" >&2; exit 2; }
command -v ffmpeg >/dev/null ||
    { echo "readme-pictures: ffmpeg is missing (apt-get install ffmpeg)" >&2; exit 2; }
if [ -z "${MRVOSK:-}" ]; then
    cmake --preset release >/dev/null
    cmake --build --preset release >/dev/null
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# Stills at these retraces; the GIF from every second retrace of the clip (2/70 s a frame, which
# a GIF shows as 3/100 s).
stills=(10:title 40:level 200:maze 294:fade)
clip_first=180
clip_last=400
shots=()
for still in "${stills[@]}"; do shots+=(--shot "${still%%:*}:$work/${still#*:}.png"); done
"$game" --headless --time 1228 --keys scripts/readme-pictures.keys "${shots[@]}" \
    --video "$work/clip.mkv" >/dev/null
# Frame n of the clip is retrace n + 1, exactly as --shot saves it.
ffmpeg -v error -i "$work/clip.mkv" -an -start_number "$clip_first" -vsync passthrough \
    -vf "select='between(n+1,$clip_first,$clip_last)*not(mod(n+1-$clip_first,2))'" \
    "$work/clip-%04d.png"

# The 320 x 200 frame is shown on a 4:3 screen: 640 x 480, each pixel 2 wide and 2.4 tall.
mkdir -p "$out"
for still in "${stills[@]}"; do
    name=${still#*:}
    convert "$work/$name.png" -sample 640x480! -strip "$out/$name.png"
done
convert -delay 3 -loop 0 "$work"/clip-*.png -sample 640x480! -layers Optimize "$out/play.gif"
ls -l "$out"/*.png "$out/play.gif"
