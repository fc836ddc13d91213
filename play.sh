#!/usr/bin/env bash
# Installs what is missing, builds the game and starts it in a window. Options go to mrvosk.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DVOSK_TESTS=OFF -DVOSK_BENCHMARKS=OFF >/dev/null
cmake --build build/release --target mrvosk
exec build/release/mrvosk "$@"
