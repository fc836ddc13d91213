#!/usr/bin/env bash
# Builds the game for the browser and serves it on this machine; open the address it prints.
#   ./play-web.sh [PORT]
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh
scripts/build-web.sh build/web >/dev/null
exec python3 scripts/serve-web.py build/web "$@"
