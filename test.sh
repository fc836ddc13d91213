#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake -S . -B build/test -G Ninja -DCMAKE_BUILD_TYPE=Debug -DVOSK_SANITIZE=ON -DVOSK_WERROR=ON >/dev/null
cmake --build build/test
cd build/test && ctest --output-on-failure -j "$(nproc)"
