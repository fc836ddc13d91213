#!/usr/bin/env bash
# Installs what is missing, builds the libretro core and starts RetroArch with it, straight from
# the build folder. Options go to RetroArch (./play-retroarch.sh --verbose).
#
# RetroArch reads a core's info file only from its info folder, and without the info file it
# offers no save states, rewind or run-ahead. So the player's own configuration is read as always
# and a small one appended to it names the build folder for cores and infos. It also keeps
# RetroArch from saving its configuration on the way out, which would write the build folder into
# the player's own file for good.
#
# MRVOSK_BUILD=DIR plays the core of a build folder that is already there (no install, no build).
set -euo pipefail
cd "$(dirname "$0")"
if [ -z "${MRVOSK_BUILD:-}" ]; then
    scripts/install-deps.sh
    cmake --preset release >/dev/null
    cmake --build --preset release --target mrvosk_libretro
fi
build=$(realpath "${MRVOSK_BUILD:-build/release}")
core=$build/mrvosk_libretro.so
for file in "$core" "$build/mrvosk_libretro.info"; do
    [ -f "$file" ] || { echo "play-retroarch.sh: $file is missing" >&2; exit 2; }
done

folders=$build/retroarch-folders.cfg
cat >"$folders.tmp" <<CONFIG
libretro_directory = "$build"
libretro_info_path = "$build"
config_save_on_exit = "false"
CONFIG
mv -f "$folders.tmp" "$folders"

# RetroArch asks GameMode for a governor over the session bus before it reads any
# configuration, and aborts inside libdbus where GameMode's library is installed and no session
# bus runs (a console, ssh, CI): there it gets a bus of its own.
bus=()
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && [ ! -S "${XDG_RUNTIME_DIR:-/nonexistent}/bus" ]; then
    bus=(dbus-run-session --)
fi
exec "${bus[@]}" retroarch --appendconfig="$folders" -L "$core" "$@"
