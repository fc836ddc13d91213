#!/usr/bin/env bash
# Builds everything with the address and undefined-behaviour sanitizers and runs every test.
# Options go to ctest: ./test.sh -L unit (one label), ./test.sh -R GoldenRuns (by name).
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
cmake --preset test >/dev/null
cmake --build --preset test
ctest --preset test -j "$(nproc)" "$@"
