#!/usr/bin/env bash
# The soak: the sanitizer build (ASan + UBSan) plays LEVELS levels (default 300) with a bot that
# walks to each exit in ghost mode with random keys mixed in, checking the game's invariants at
# every frame-loop pass; then its recorded key script is replayed through
# `mrvosk --headless --trace` and must give the same trace byte for byte. The 1st, 255th, 256th
# and 257th level screens are saved (the 257th, after the level byte wrapped, must equal the 1st).
#
#   scripts/soak.sh [LEVELS] [SEED]
#   SOAK_BUILD=DIR     the build directory (default build/test, configured as ./test.sh does)
#   SOAK_NO_BUILD=1    use what is built there
#   SOAK_OUT=DIR       where the script, traces and shots go (default build/soak)
set -euo pipefail
cd "$(dirname "$0")/.."
levels=${1:-300}
seed=${2:-1}
build=${SOAK_BUILD:-build/test}
out=${SOAK_OUT:-build/soak}

if [ -z "${SOAK_NO_BUILD:-}" ]; then
    cmake --preset test -B "$build" >/dev/null
    cmake --build "$build" --target soak_player mrvosk >/dev/null
fi
rm -rf "$out"
mkdir -p "$out"

measure() {  # measure LOG COMMAND...: runs it under GNU time, its resource figures go to LOG
    /usr/bin/time -v -o "$1" "${@:2}"
}
figure() {  # figure LOG FIELD
    sed -n "s/^\t$2: //p" "$1"
}

echo "soak: $levels levels, seed $seed"
measure "$out/play.time" "$build/fuzz/soak_player" "$levels" "$seed" "$out/soak.keys" \
    "$out/played.jsonl" "$out" | tee "$out/summary"
calendar=$(sed -n 's/^# A soak: .*args: --time \([0-9]*\)$/\1/p' "$out/soak.keys")
measure "$out/replay.time" "$build/mrvosk" --headless --time "$calendar" \
    --keys "$out/soak.keys" --trace "$out/replayed.jsonl" --max-retraces 100000000 >/dev/null
if ! cmp -s "$out/played.jsonl" "$out/replayed.jsonl"; then
    echo "soak: the replayed trace differs from the played one ($out)" >&2
    exit 1
fi
echo "soak: replay gives the same trace ($(wc -l <"$out/played.jsonl") records)"
for run in play replay; do
    echo "soak: $run took $(figure "$out/$run.time" 'Elapsed (wall clock) time (h:mm:ss or m:ss)')," \
        "peak memory $(($(figure "$out/$run.time" 'Maximum resident set size (kbytes)') / 1024)) MB"
done
