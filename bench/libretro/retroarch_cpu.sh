#!/usr/bin/env bash
# Debian's RetroArch playing the core for a minute of the walk (bench/data/long_walk.keys as
# content), paced to the core's 70.086 frames a second (vrr_runloop_enable) with no picture, sound
# or input drivers, so that what the process spends is the core's and RetroArch's own loop: the
# frames a second it held and the share of one core the whole process used, without and with a
# run-ahead of one frame (in a second instance of the core, and in the same one).
#
#   bench/libretro/retroarch_cpu.sh CORE [FRAMES]      (default 4200 frames, a minute)
set -euo pipefail
core=$(realpath "$1")
frames=${2:-4200}
keys=$(realpath "$(dirname "$0")/../data/long_walk.keys")
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT

measure() {
    local what=$1
    shift
    {
        printf '%s\n' 'video_driver = "null"' 'audio_driver = "null"' 'input_driver = "null"' \
            'input_joypad_driver = "null"' 'vrr_runloop_enable = "true"' \
            'menu_show_start_screen = "false"' 'config_save_on_exit = "false"' 'core_info_cache_enable = "false"' \
            "libretro_info_path = \"$(dirname "$core")\"" "libretro_directory = \"$(dirname "$core")\"" \
            "savestate_directory = \"$work\"" \
            "savefile_directory = \"$work\"" "system_directory = \"$work\"" \
            "cache_directory = \"$work\"" "playlist_directory = \"$work\""
        printf '%s\n' "$@"
    } >"$work/$what.cfg"
    # The second instance's copy of the core goes to $TMPDIR/retroarch_temp/: one of our own, as
    # another RetroArch's copy written over a loaded one crashes it.
    mkdir -p "$work/tmp"
    TMPDIR=$work/tmp HOME=$work MRVOSK_TIME=1000 /usr/bin/time -f '%e %U %S' -o "$work/$what.time" \
        retroarch --config="$work/$what.cfg" -L "$core" "$keys" --max-frames="$frames" \
        -v >"$work/$what.log" 2>&1 || true
    # A run that did not end cleanly says so (the figures are still its own).
    grep -v '^[0-9]' "$work/$what.time" >&2 || true
    read -r wall user sys < <(tail -1 "$work/$what.time")
    awk -v what="$what" -v f="$frames" -v w="$wall" -v u="$user" -v s="$sys" 'BEGIN {
        printf "%-28s %7.2f frames/s  %5.2f %% of a core (user %.2f s, system %.2f s, %.1f s)\n",
               what, f / w, 100 * (u + s) / w, u, s, w }'
}

measure "no run-ahead"
measure "run-ahead 1, second instance" 'run_ahead_enabled = "true"' 'run_ahead_frames = "1"' \
    'run_ahead_secondary_instance = "true"'
measure "run-ahead 1, one instance" 'run_ahead_enabled = "true"' 'run_ahead_frames = "1"' \
    'run_ahead_secondary_instance = "false"'
