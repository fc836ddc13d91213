#!/usr/bin/env bash
# Builds every fuzz target (clang's libFuzzer with ASan and UBSan) and runs each for SECONDS
# (default 60), starting from the seed corpus in fuzz/corpus. Prints executions, coverage and
# findings per target; exits non-zero if any target found anything (the inputs are kept under
# build/fuzz/findings/TARGET).
#
#   scripts/fuzz.sh [SECONDS] [TARGET...]
#   FUZZ_WORKERS=N   run N processes per target (libFuzzer -jobs/-workers), default 1
#   FUZZ_BUILD=DIR   the build directory, default build/fuzz
#   FUZZ_NO_BUILD=1  run what is built there (for several runs at once)
#   FUZZ_PARALLEL=1  run the targets at the same time, one process each
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
seconds=${1:-60}
shift || true
workers=${FUZZ_WORKERS:-1}
build=$(realpath -m "${FUZZ_BUILD:-build/fuzz}")
# The targets, each with its longest input and the slowest one that is not a hang.
targets=()
declare -A max_len timeout
while read -r name longest slowest; do
    targets+=("$name")
    max_len[$name]=$longest
    timeout[$name]=$slowest
done < <(grep -v '^#' fuzz/targets.txt)
if [ $# -gt 0 ]; then
    for target in "$@"; do
        [ -n "${max_len[$target]:-}" ] || { echo "fuzz.sh: no fuzz target '$target'" >&2; exit 2; }
    done
    targets=("$@")
fi

if [ -z "${FUZZ_NO_BUILD:-}" ]; then
    cmake --preset fuzz -B "$build" >/dev/null
    cmake --build "$build" --target fuzz_targets -j "${FUZZ_BUILD_JOBS:-8}" >/dev/null
fi

# Runs one target; its figures go to build/runs/TARGET/result as "executions coverage findings".
run_target() {
    local target=$1 work=$build/runs/$1 findings=$build/findings/$1 before status found
    rm -rf "$work"
    mkdir -p "$work/corpus" "$findings"
    cp "$root/fuzz/corpus/$target/"* "$work/corpus/"
    before=$(find "$findings" -type f | wc -l)
    local flags=(-max_total_time="$seconds" -max_len="${max_len[$target]}"
                 -timeout="${timeout[$target]}" -dict="$root/fuzz/dict/$target.dict"
                 -artifact_prefix="$findings/" -print_final_stats=1)
    status=0
    if [ "$workers" -gt 1 ]; then
        (cd "$work" && "$build/fuzz/fuzz_$target" "${flags[@]}" -jobs="$workers" \
            -workers="$workers" corpus >/dev/null 2>&1) || status=$?
        cat "$work"/fuzz-*.log >"$work/log"
    else
        (cd "$work" && "$build/fuzz/fuzz_$target" "${flags[@]}" corpus >"$work/log" 2>&1) ||
            status=$?
    fi
    found=$(($(find "$findings" -type f | wc -l) - before))
    if [ "$status" -ne 0 ] && [ "$found" -eq 0 ]; then found=1; fi
    echo "$(awk '/^stat::number_of_executed_units/ {n += $NF} END {print n + 0}' "$work/log")" \
        "$( (grep -o 'cov: [0-9]*' "$work/log" || true) | awk '{if ($2 > c) c = $2} END {print c + 0}')" \
        "$found" >"$work/result"
}

# FUZZ_PARALLEL=1 runs the targets side by side (the test run does, to keep it short).
for target in "${targets[@]}"; do
    if [ -n "${FUZZ_PARALLEL:-}" ]; then run_target "$target" & else run_target "$target"; fi
done
wait

failed=0
printf '%-11s %12s %9s %9s %9s\n' target executions exec/s coverage findings
for target in "${targets[@]}"; do
    read -r executions coverage found <"$build/runs/$target/result"
    printf '%-11s %12s %9s %9s %9s\n' "$target" "$executions" \
        "$((executions / (seconds > 0 ? seconds : 1)))" "$coverage" "$found"
    if [ "$found" -ne 0 ]; then
        failed=1
        # A target reports what it found as "finding: ..."; a crash has the sanitizer's lines
        # and libFuzzer's note of the kept input at the end of the log.
        grep -m 5 'finding:' "$build/runs/$target/log" >&2 || tail -n 8 "$build/runs/$target/log" >&2
    fi
done
exit "$failed"
