#!/usr/bin/env bash
# The headless program built for another CPU plays exactly as the native one: the same standard
# output, trace, WAV, saved state and shot pixels, byte for byte, for a long walk, random play and
# a key change on nearly every retrace; and each plays on from the other's state the same way.
# s390x is big-endian, so any byte order that leaks into the machine, the game or the output files
# shows; i386 has 32-bit words and longs, and an x87 that the synthesis must not use.
#
#   cross_check.sh SOURCE TOOLCHAIN BUILD NATIVE_MRVOSK OUT [RUNNER]
#
# builds SOURCE's headless-only mrvosk with the cross TOOLCHAIN file (cmake/cross/) in BUILD, runs
# it through RUNNER (qemu-user; none where the kernel runs the program itself) beside
# NATIVE_MRVOSK, and keeps both runs' files in OUT. The compiler, qemu and the target's libraries
# come from scripts/install-deps.sh: nothing here installs or downloads anything.
set -euo pipefail

source_dir=$1 toolchain=$2 build=$3 native=$4 out=$5 runner=${6:-}
triple=$(basename "$toolchain" .cmake)
name="cross check ($triple)"
fail() {
    echo "$name: $*" >&2
    exit 1
}

command -v "$triple-g++" > /dev/null || fail "$triple-g++ not found: run scripts/install-deps.sh"
[ -z "$runner" ] || command -v "$runner" > /dev/null || fail "$runner not found: run scripts/install-deps.sh"
sysroot=${VOSK_CROSS_SYSROOTS:-/var/cache/mrvosk-cross}/$triple
[ -f "$sysroot/.complete" ] ||
    fail "no $triple libpng and zlib in $sysroot: run scripts/install-deps.sh"

mkdir -p "$out"
if [ ! -f "$build/CMakeCache.txt" ]; then
    cmake -S "$source_dir" -B "$build" -G Ninja -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
        -DCMAKE_BUILD_TYPE=Release -DVOSK_WINDOW=OFF -DVOSK_TESTS=OFF -DVOSK_BENCHMARKS=OFF \
        > "$out/configure.log" 2>&1 || { tail -20 "$out/configure.log" >&2; fail "the configure failed"; }
fi
cmake --build "$build" --target mrvosk -j 8 > "$out/build.log" 2>&1 ||
    { grep -A5 -m3 'error' "$out/build.log" >&2; fail "the build failed (see $out/build.log)"; }

# --- the key scripts --------------------------------------------------------------------------
# A small generator of our own, so that both runs read the same file on any machine.
seed=20241224
next() { # next N: a number in 0..N-1
    seed=$(((seed * 1103515245 + 12345) % 2147483648))
    reply=$((seed / 65536 % $1))
}
keys=(W A S D LShift Up Down Left Right Space N 1 2 3 4 5)
leave_title="20 down Space
23 up Space
60 down Space
63 up Space"

# Random play: a random key pressed or let go every 1 to 12 retraces, several held at once.
random_play() {
    local -A held=()
    echo "$leave_title"
    for ((t = 100; t < 6000; )); do
        next 12
        t=$((t + 1 + reply))
        next ${#keys[@]}
        local key=${keys[reply]}
        if [ -n "${held[$key]:-}" ]; then
            echo "$t up $key"
            unset "held[$key]"
        else
            echo "$t down $key"
            held[$key]=1
        fi
    done
    echo "6100 down Esc"
    echo "6103 up Esc"
}

# Dense keys: one walking key held at a time, changing every 40 retraces, and a look or sound
# key pressed and let go on the retraces between, so keyboard interrupts land in every part of
# the frame loop.
dense_keys() {
    local walk=(D S A W) others=(Up Right Down Left LShift Space 1 2 3 4 5)
    echo "$leave_title"
    echo "80 down N"
    echo "82 up N"
    for ((t = 100; t < 2500; t += 40)); do
        local step=$(((t - 100) / 40))
        echo "$t down ${walk[step % 4]}"
        for ((k = 1; k < 39; k += 2)); do
            local other=${others[(step + k) % ${#others[@]}]}
            echo "$((t + k)) down $other"
            echo "$((t + k + 1)) up $other"
        done
        echo "$((t + 39)) up ${walk[step % 4]}"
    done
    echo "2600 down Esc"
    echo "2603 up Esc"
}

random_play > "$out/random.keys"
dense_keys > "$out/dense.keys"
cp "$source_dir/bench/data/long_walk.keys" "$out/walk.keys"

# --- the runs ---------------------------------------------------------------------------------
# play SCRIPT SIDE LAST_RETRACE SHOT_EVERY: one run's stdout, trace, WAV and shots in OUT/SIDE/.
play() {
    local script=$1 side=$2 last=$3 every=$4
    local dir=$out/$side
    local program=("$native")
    [ "$side" = native ] || program=(${runner:+"$runner"} "$build/mrvosk")
    mkdir -p "$dir"
    rm -f "$dir/$script".*
    local args=(--headless --time 1000 --keys "$out/$script.keys" --trace "$dir/$script.jsonl"
                --wav "$dir/$script.wav")
    for ((r = every; r <= last; r += every)); do
        args+=(--shot "$r:$dir/$script.$r.png")
    done
    # A saved state halfway, inside a frame-loop pass like any retrace.
    args+=(--save-state "$((last / 2 + 7)):$dir/$script.state")
    "${program[@]}" "${args[@]}" > "$dir/$script.out" 2> "$dir/$script.err" ||
        fail "the $side run of $script failed: $(head -1 "$dir/$script.err")"
}

# load_other SCRIPT: each side starts from the other side's state and must write the straight
# run's trace from there on.
load_other() {
    local script=$1 side from program
    for side in native "$triple"; do
        from=$triple
        program=("$native")
        if [ "$side" != native ]; then
            from=native
            program=(${runner:+"$runner"} "$build/mrvosk")
        fi
        "${program[@]}" --headless --load-state "$out/$from/$script.state" \
            --keys "$out/$script.keys" --trace "$out/$side/$script.loaded.jsonl" \
            > /dev/null 2> "$out/$side/$script.loaded.err" ||
            fail "$script: the $side run from the $from state failed: $(head -1 "$out/$side/$script.loaded.err")"
        local whole loaded
        whole=$(stat -c %s "$out/native/$script.jsonl")
        loaded=$(stat -c %s "$out/$side/$script.loaded.jsonl")
        [ "$loaded" -gt 0 ] && [ "$loaded" -lt "$whole" ] &&
            cmp -s <(tail -c "$loaded" "$out/native/$script.jsonl") "$out/$side/$script.loaded.jsonl" ||
            fail "$script: the $side run from the $from state went another way (files in $out)"
    done
}

pixels() {
    convert "$1" rgba:- | sha256sum
}

compare() {
    local script=$1 last=$2 every=$3
    for kind in out jsonl wav state; do
        cmp -s "$out/native/$script.$kind" "$out/$triple/$script.$kind" ||
            fail "$script: the $kind differs from the native run's (files in $out)"
    done
    [ -s "$out/native/$script.jsonl" ] || fail "$script: the native run wrote no trace"
    for ((r = every; r <= last; r += every)); do
        [ "$(pixels "$out/native/$script.$r.png")" = "$(pixels "$out/$triple/$script.$r.png")" ] ||
            fail "$script: the pixels of the shot at retrace $r differ (files in $out)"
    done
    echo "$script: stdout, trace ($(wc -l < "$out/native/$script.jsonl") lines), WAV, a saved state and $((last / every)) shots the same"
}

scripts=("walk 60000 5000" "random 6000 300" "dense 2600 130")
pids=()
for entry in "${scripts[@]}"; do
    read -r script last every <<< "$entry"
    for side in native "$triple"; do
        play "$script" "$side" "$last" "$every" &
        pids+=($!)
    done
done
for pid in "${pids[@]}"; do
    wait "$pid" || exit 1
done
for entry in "${scripts[@]}"; do
    read -r script last every <<< "$entry"
    compare "$script" "$last" "$every"
done
load_other random
echo "random: each side plays on from the other side's state to the same trace"
