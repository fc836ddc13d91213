#!/usr/bin/env bash
# Builds the Debian package: a release build of the program alone, with Debian's hardening flags,
# turned into a .deb by CPack (dependencies computed by dpkg-shlibdeps). Prints the package's path.
#
#   scripts/make-deb.sh [BUILD_DIR]      (default build/package)
#   sudo apt install ./build/package/mrvosk_*.deb
set -euo pipefail
source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir=${1:-$source_dir/build/package}

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$source_dir" --preset package -B "$build_dir" \
    -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
    -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" \
    -DCMAKE_MODULE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build_dir" --parallel 8 >/dev/null
rm -f "$build_dir"/mrvosk_*.deb "$build_dir"/libretro-mrvosk_*.deb
(cd "$build_dir" && cpack -G DEB >/dev/null)
ls "$build_dir"/*mrvosk_*.deb
