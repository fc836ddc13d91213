#!/usr/bin/env bash
# Debian's RetroArch plays the core under Xvfb, started as a player starts it (play-retroarch.sh,
# which names the build folder for cores and infos and gives RetroArch a session bus where there is
# none), with a configuration of our own (OpenGL on the X server, no sound device, no menu, nothing
# written to the user's files):
#
#   retroarch_check.sh BUILD_DIR MRVOSK OUT_DIR
#
#   0. the machine's session bus plays no part: each run has none to begin with;
#   1. it starts the core with no content, and with a key script as content, and runs it for
#      --max-frames; the screenshot it saves at the end is the headless --shot of that retrace
#      (with the same keys), pixel for pixel;
#   2. with rewind and a run-ahead of one frame (in a second instance of the core) switched on,
#      it runs and ends cleanly, and shows the same picture;
#   3. with that run-ahead, the shortest tap of a key (xdotool's) leaves the title: RetroArch
#      hears it by the second instance's keyboard callback alone, and its polled keyboard never
#      shows it;
#   4. with RetroArch's default binds and no Game Focus, holding W walks as in the window, a
#      pixel a frame (W is also bound to the RetroPad's R, the speed key, which port 1's default
#      type ignores), measured through RetroArch's memory command and the core's memory map.
set -euo pipefail
build=$1
mrvosk=$2
out=$3
core=$build/mrvosk_libretro.so
play_retroarch=$(dirname "$0")/../../play-retroarch.sh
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
core_info_cache_enable = "false"
screenshot_directory = "$out"
savestate_directory = "$out"
savefile_directory = "$out"
system_directory = "$out"
cache_directory = "$out"
playlist_directory = "$out"
CONFIG
}

# The keys of a short play: both screens, a walk east with the speed key, a look north, Esc.
printf '%s\n' '150 down Space' '153 up Space' '300 down Space' '303 up Space' '330 down D' \
    '331 down LShift' '420 up LShift' '430 up D' '440 down Up' '470 up Up' '560 down Esc' \
    '563 up Esc' >"$out/play.keys"

# retroarch_run NAME FRAMES CONTENT [CONFIG LINE...]: runs the core for FRAMES frames, saving
# NAME.png; CONTENT is a key script or "" for none. $beside, when set, is a command run beside
# RetroArch on its X display (a player's hands).
beside=""
retroarch_run() {
    local name=$1 frames=$2 content=$3
    shift 3
    { config; printf '%s\n' "$@"; } >"$out/$name.cfg"
    # RetroArch copies the core for its second instance to $TMPDIR/retroarch_temp/, one path for
    # every RetroArch on the machine: a copy written over one another process has loaded crashes
    # it. Each run gets a folder of its own.
    mkdir -p "$out/tmp-$name"
    if ! env -u DBUS_SESSION_BUS_ADDRESS -u XDG_RUNTIME_DIR TMPDIR="$out/tmp-$name" HOME="$out" \
        MRVOSK_TIME=1000 MRVOSK_BUILD="$build" "${preload[@]}" timeout 120 \
        xvfb-run -a -s '-screen 0 1024x768x24' \
        bash -c '[ -z "$1" ] || bash -c "$1" & shift; exec "$@"' beside "$beside" \
        "$play_retroarch" --config="$out/$name.cfg" ${content:+"$content"} --max-frames="$frames" \
        --max-frames-ss --max-frames-ss-path="$out/$name.png" -v >"$out/$name.log" 2>&1; then
        tail -20 "$out/$name.log" >&2
        fail "$name: RetroArch did not end cleanly"
    fi
    grep -q 'Hello world!' "$out/$name.log" || fail "$name: the game's start line is missing"
    ! grep -q 'ERROR: AddressSanitizer\|runtime error:' "$out/$name.log" || fail "$name: sanitizer"
    [ -f "$out/$name.png" ] || fail "$name: no screenshot"
}

# native_shot R [KEYS]: the headless program's shot of retrace R.
native_shot() {
    local keys=()
    [ $# -gt 1 ] && keys=(--keys "$2")
    "$mrvosk" --headless --time 1000 "${keys[@]}" --max-retraces "$(($1 + 1))" \
        --shot "$1:$out/native_$1.png" >/dev/null 2>&1 || true
    [ -f "$out/native_$1.png" ] || fail "no native shot at $1"
}

same_pixels() {
    [ "$(compare -metric AE "$1" "$2" null: 2>&1)" = 0 ]
}

# With no content: the first retrace shows a black screen, the second the title.
for frames in 1 2; do
    native_shot "$frames"
    retroarch_run "frames_$frames" "$frames" ""
    same_pixels "$out/frames_$frames.png" "$out/native_$frames.png" ||
        fail "the screenshot after $frames frames is not the native shot of retrace $frames"
done
same_pixels "$out/native_1.png" "$out/native_2.png" && fail "retraces 1 and 2 look alike"

# With the key script as content, in the walk: the picture changes from 341 to 342.
for frames in 341 342; do
    native_shot "$frames" "$out/play.keys"
    retroarch_run "play_$frames" "$frames" "$out/play.keys"
    same_pixels "$out/play_$frames.png" "$out/native_$frames.png" ||
        fail "the screenshot after $frames frames of the walk is not the native shot of retrace $frames"
done
same_pixels "$out/native_341.png" "$out/native_342.png" && fail "retraces 341 and 342 look alike"

# Paced at the core's rate, so that the run lasts long enough to look into it: the second
# instance is a second copy of the core, loaded from a path of its own.
core_copies() {
    local most=0 count pid=""
    # RetroArch started with this run's configuration (not the timeout and xvfb-run around it).
    for _ in $(seq 600); do
        [ -n "$pid" ] && break
        sleep 0.1
        for p in $(pgrep -f -- "--config=$out/rewind_run_ahead.cfg"); do
            [ "$(cat /proc/"$p"/comm 2>/dev/null)" = retroarch ] && pid=$p
        done
    done
    for _ in $(seq 40); do
        count=$(awk '$6 ~ /mrvosk_libretro[^\/]*$/ { print $6 }' /proc/"$pid"/maps 2>/dev/null |
            sort -u | wc -l)
        [ "$count" -gt "$most" ] && most=$count
        sleep 0.1
    done
    echo "$most" >"$out/core_copies"
}
core_copies &
retroarch_run rewind_run_ahead 400 "$out/play.keys" 'vrr_runloop_enable = "true"' \
    'rewind_enable = "true"' 'rewind_granularity = "1"' 'run_ahead_enabled = "true"' \
    'run_ahead_frames = "1"' 'run_ahead_secondary_instance = "true"'
wait
grep -q 'Initializing rewind buffer' "$out/rewind_run_ahead.log" || fail "rewind is not on"
! grep -q 'unavailable' "$out/rewind_run_ahead.log" || fail "$(grep unavailable "$out/rewind_run_ahead.log")"
[ "$(cat "$out/core_copies")" = 2 ] || fail "$(cat "$out/core_copies") copies of the core loaded, not two"
native_shot 400 "$out/play.keys"
same_pixels "$out/rewind_run_ahead.png" "$out/native_400.png" ||
    fail "with rewind and run-ahead the picture is not the native one"

# A tap a second after the game has started, in the title (which waits for a key). What is shown
# comes from the second instance, which plays the keys it hears too, so the game itself (the first
# instance) is looked at in its state, which RetroArch saves on the way out: its file holds the
# core's buffer as the block "MEM " (a 4-byte length after the name), and the core's buffer holds
# the state file from its first byte, its length at the start of the 69-byte trailer.
printf '# nothing but the game\n' >"$out/tap.keys"
beside="for _ in \$(seq 600); do grep -q 'Hello world!' '$out/tap_run_ahead.log' && break; sleep 0.1; done
sleep 1; xdotool search --sync --class retroarch windowfocus --sync key v"
retroarch_run tap_run_ahead 700 "$out/tap.keys" 'vrr_runloop_enable = "true"' \
    'run_ahead_enabled = "true"' 'run_ahead_frames = "1"' 'run_ahead_secondary_instance = "true"' \
    'savestate_auto_save = "true"' 'savestate_file_compression = "false"'
beside=""
[ -f "$out/tap.state.auto" ] || fail "RetroArch saved no state on the way out"
python3 -c 'import sys
saved = open(sys.argv[1], "rb").read()
at = saved.index(b"MEM ")
buffer = saved[at + 8:at + 8 + int.from_bytes(saved[at + 4:at + 8], "little")]
length = int.from_bytes(buffer[-69:-65], "little")
open(sys.argv[2], "wb").write(buffer[:length])' "$out/tap.state.auto" "$out/tap.state"
native_shot 800
"$mrvosk" --headless --load-state "$out/tap.state" --max-retraces 801 \
    --shot "800:$out/tap_800.png" >/dev/null 2>&1 || true
[ -f "$out/tap_800.png" ] || fail "the state RetroArch saved does not play on"
same_pixels "$out/tap_800.png" "$out/native_800.png" &&
    fail "a tap with run-ahead in a second instance did not leave the title"
# The walk: the window (and any headless run) moves the player 8 pixels in 8 frames. RetroArch's
# commands come on a UDP port free now, not its default, which every RetroArch on the machine
# would listen on.
command_port=$(python3 -c 'import socket
probe = socket.socket(socket.AF_INET, socket.SOCK_DGRAM)
probe.bind(("", 0))
print(probe.getsockname()[1])')
beside="'$(dirname "$0")/walk_in_retroarch.py' $command_port '$(dirname "$0")/../../docs/memory-map.md' \
    '$out/walk.log' '$out/walk.result' 2>'$out/walk.error'"
retroarch_run walk 2100 "" 'vrr_runloop_enable = "true"' 'network_cmd_enable = "true"' \
    "network_cmd_port = \"$command_port\""
beside=""
[ -s "$out/walk.result" ] || fail "the walk was not measured: $(cat "$out/walk.error")"
read -r pixels frames <"$out/walk.result"
echo "retroarch_check: holding W walked $pixels px in $frames frames"
[ "$frames" -gt 8 ] && [ $((pixels * 8)) -ge $((frames * 7)) ] && [ $((pixels * 8)) -le $((frames * 9)) ] ||
    fail "holding W walked $pixels px in $frames frames, not 8 in 8 as in the window"
echo "retroarch_check: all good"
