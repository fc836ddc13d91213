#!/usr/bin/env bash
# Builds the game for the browser into build/web/: index.html and its modules, mrvosk.js and
# mrvosk.wasm, the LICENSE.txt the page links to, and the manifest, icons and service worker that
# make it an app to install and play offline; all a static web server needs. The build is CMake's,
# with Debian's emscripten as the toolchain (`emcmake cmake --preset web`; scripts/install-deps.sh
# installs emscripten) and no SDL port: the page talks to the browser through host/web/. The
# programs that run while it builds come from a native build: build/web-tools
# (`cmake --preset web-tools`), or the build folder VOSK_NATIVE_TOOLS names.
#
#   scripts/build-web.sh [OUT_DIR]     (default build/web; the page's build folder is OUT_DIR-obj)
set -euo pipefail
cd "$(dirname "$0")/.."
out=$(realpath -m "${1:-build/web}")
tools=${VOSK_NATIVE_TOOLS:-}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
quietly() {  # quietly COMMAND...: its output only when it fails
    "$@" >"$log" 2>&1 || { cat "$log" >&2; return 1; }
}
if [ -z "$tools" ]; then
    tools=$PWD/build/web-tools
    quietly cmake --preset web-tools
fi
quietly emcmake cmake --preset web -B "$out-obj" -DVOSK_PAGE_DIR="$out" -DVOSK_NATIVE_TOOLS="$tools"
cmake --build "$out-obj" -j "${WEB_JOBS:-8}"
ls -l "$out"
