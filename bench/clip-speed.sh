#!/usr/bin/env bash
# How fast a headless run writes a clip: the 60,003-retrace walk (856.1 s of play) to each
# container, on one core, each timed RUNS times, against the play's own time:
#
#   bench/clip-speed.sh [RUNS] [EXTENSION...]     (default 3 runs of mkv mp4 webm)
#
# MRVOSK names the game (default build/release/mrvosk, with mrvosk-clip.so beside it); build it
# with
#   cmake --preset release && cmake --build build/release --target mrvosk mrvosk_clip
# CORE is the processor the run is held to (default the last one). CLIP_RETRACES stops the walk
# sooner (the speed is then against that much play). The clips go to a temporary folder, removed
# at the end. Each line gives the machine's load, which the other jobs on it make.
set -euo pipefail
cd "$(dirname "$0")/.."
game=${MRVOSK:-build/release/mrvosk}
core=${CORE:-$(($(nproc) - 1))}
runs=${1:-3}
shift || true
extensions=("$@")
[ ${#extensions[@]} -gt 0 ] || extensions=(mkv mp4 webm)
[ -x "$game" ] || { echo "clip-speed: no $game; build it first" >&2; exit 2; }
command -v taskset >/dev/null || { echo "clip-speed: taskset is missing (util-linux)" >&2; exit 2; }
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT

# Retrace R starts at dot 412 * 800 + (R - 1) * 359,200 of the 25,175,000 a second.
retraces=${CLIP_RETRACES:-60003}
limit=()
[ -n "${CLIP_RETRACES:-}" ] && limit=(--max-retraces "$CLIP_RETRACES")
play=$(awk -v r="$retraces" 'BEGIN { printf "%.1f", r * 359200 / 25175000 }')
echo "$retraces retraces, $play s of play, on processor $core"
for extension in "${extensions[@]}"; do
    for run in $(seq "$runs"); do
        clip="$folder/walk.$extension"
        load=$(cut -d' ' -f1 /proc/loadavg)
        start=$(date +%s.%N)
        # A run stopped at --max-retraces exits 1 with its clip whole.
        taskset -c "$core" "$game" --headless --time 1000 --keys bench/data/long_walk.keys \
            "${limit[@]}" --video "$clip" >/dev/null 2>"$folder/err" || [ -n "${CLIP_RETRACES:-}" ]
        end=$(date +%s.%N)
        [ -s "$clip" ] || { cat "$folder/err" >&2; exit 1; }
        bytes=$(stat -c %s "$clip")
        awk -v e="$extension" -v n="$run" -v s="$start" -v t="$end" -v p="$play" -v b="$bytes" \
            -v l="$load" 'BEGIN {
                w = t - s
                printf "%-5s run %d: %6.2f s, %5.1f x real time, %6.1f MB, %5.1f MB a minute (load %s)\n",
                    e, n, w, p / w, b / 1e6, b / 1e6 / (p / 60), l
            }'
        rm -f "$clip"
    done
done
