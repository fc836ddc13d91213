#!/usr/bin/env bash
# Debian's RetroArch plays the core under Xvfb, with a configuration of our own (OpenGL on the
# X server, no sound device, no menu, nothing written to the user's files):
#
#   retroarch_check.sh CORE INFO_DIR MRVOSK OUT_DIR
#
#   1. it starts the core with no content and runs it for --max-frames; the screenshot it saves
#      at the end is the headless --shot of that retrace, pixel for pixel;
#   2. with rewind and a run-ahead of one frame (in a second instance of the core) switched on,
#      it runs and ends cleanly, and shows the same picture.
set -euo pipefail
core=$1
info_dir=$2
mrvosk=$3
out=$4
rm -rf "$out" && mkdir -p "$out"
fail() {
    echo "retroarch_check: $*" >&2
    exit 1
}

# A sanitizer build of the core needs the sanitizer runtimes loaded first.
preload=()
if ldd "$core" | grep libasan >/dev/null; then
    preload=(env "LD_PRELOAD=$(gcc -print-file-name=libasan.so) $(gcc -print-file-name=libubsan.so)"
             ASAN_OPTIONS=detect_leaks=0)
fi

config() {
    cat <<CONFIG
video_driver = "gl"
video_vsync = "false"
video_gpu_screenshot = "false"
audio_driver = "null"
audio_sync = "false"
input_driver = "x"
input_joypad_driver = "null"
menu_show_start_screen = "false"
pause_nonactive = "false"
config_save_on_exit = "false"
libretro_info_path = "$info_dir"
libretro_directory = "$(dirname "$core")"
screenshot_directory = "$out"
savestate_directory = "$out"
savefile_directory = "$out"
system_directory = "$out"
cache_directory = "$out"
playlist_directory = "$out"
CONFIG
}

# retroarch_run NAME FRAMES [CONFIG LINE...]: runs the core for FRAMES frames, saving NAME.png.
retroarch_run() {
    local name=$1 frames=$2
    shift 2
    { config; printf '%s\n' "$@"; } >"$out/$name.cfg"
    if ! HOME=$out MRVOSK_TIME=1000 "${preload[@]}" timeout 120 xvfb-run -a -s '-screen 0 1024x768x24' \
        retroarch --config="$out/$name.cfg" -L "$core" --max-frames="$frames" --max-frames-ss \
        --max-frames-ss-path="$out/$name.png" -v >"$out/$name.log" 2>&1; then
        tail -20 "$out/$name.log" >&2
        fail "$name: RetroArch did not end cleanly"
    fi
    grep -q 'mrvosk\|Hello world!' "$out/$name.log" || fail "$name: the core's start line is missing"
    ! grep -q 'ERROR: AddressSanitizer\|runtime error:' "$out/$name.log" || fail "$name: sanitizer"
    [ -f "$out/$name.png" ] || fail "$name: no screenshot"
}

native_shot() {
    "$mrvosk" --headless --time 1000 --max-retraces "$(($1 + 1))" --shot "$1:$out/native_$1.png" \
        >/dev/null 2>&1 || true
    [ -f "$out/native_$1.png" ] || fail "no native shot at $1"
}

same_pixels() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}

# The first retrace shows a black screen, the second the title: a screenshot one frame off
# would not match.
for frames in 1 2 140; do
    native_shot "$frames"
    retroarch_run "frames_$frames" "$frames"
    same_pixels "$out/frames_$frames.png" "$out/native_$frames.png" ||
        fail "the screenshot after $frames frames is not the native shot of retrace $frames"
done
same_pixels "$out/native_1.png" "$out/native_2.png" && fail "retraces 1 and 2 look alike"

retroarch_run rewind_run_ahead 300 'rewind_enable = "true"' 'rewind_granularity = "1"' \
    'run_ahead_enabled = "true"' 'run_ahead_frames = "1"' 'run_ahead_secondary_instance = "true"'
native_shot 300
same_pixels "$out/rewind_run_ahead.png" "$out/native_300.png" ||
    fail "with rewind and run-ahead the picture is not the native one"
echo "retroarch_check: all good"
