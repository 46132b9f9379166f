#!/usr/bin/env bash
# Builds the libFuzzer targets (the fuzz preset: clang-14, AddressSanitizer, UndefinedBehavior-
# Sanitizer) and runs each for a bounded time, both at once, on a scratch copy of its seed corpus
# and its regressions. Fails on any crash, leak, timeout, memory blow-up or sanitizer report,
# and names the input that caused it: copy that file into fuzz/regressions/<target>/ so that the
# ordinary test suite replays it from then on.
#
# Usage: fuzz/run.sh [SECONDS]    seconds per target, default 60 (or $TAMO_FUZZ_SECONDS)
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-${TAMO_FUZZ_SECONDS:-60}}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz

build=build/fuzz
targets=(fuzz_polygon_ops fuzz_plan_reader fuzz_svg_text fuzz_dxf_reader fuzz_regions)
export ASAN_OPTIONS=detect_leaks=1:detect_stack_use_after_return=1:check_initialization_order=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1

run_target() {
    local target=$1
    local work=$build/fuzz-work/$target
    rm -rf "$work"
    mkdir -p "$work/corpus" "$work/artifacts"
    cp fuzz/corpus/"$target"/* "$work/corpus/"
    if [ -d fuzz/regressions/"$target" ]; then
        cp fuzz/regressions/"$target"/* "$work/corpus/" 2>/dev/null || true
    fi
    # The reader takes files of any size, and a deep nesting needs room: 1 MiB for it.
    local max_len=4096 options=() seeds=()
    if [ "$target" = fuzz_plan_reader ] || [ "$target" = fuzz_dxf_reader ]; then
        max_len=1048576
    fi
    if [ -f fuzz/"${target#fuzz_}".dict ]; then
        options+=(-dict=fuzz/"${target#fuzz_}".dict)
    fi
    # The tool's examples seed the reader too; new inputs go into the first folder only.
    if [ "$target" = fuzz_plan_reader ]; then
        seeds+=(examples)
    fi
    if [ "$target" = fuzz_dxf_reader ]; then
        seeds+=(tools/tamo-polygon/tests/dxf/drawings)
    fi
    "$build/bin/$target" "${options[@]}" \
        -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -max_len="$max_len" \
        -print_final_stats=1 -artifact_prefix="$work/artifacts/" \
        "$work/corpus" "${seeds[@]}" >"$work/log" 2>&1
}

pids=()
for target in "${targets[@]}"; do
    run_target "$target" &
    pids+=($!)
done
status=0
for i in "${!targets[@]}"; do
    target=${targets[$i]}
    work=$build/fuzz-work/$target
    if wait "${pids[$i]}"; then
        runs=$(grep -m1 -o 'stat::number_of_executed_units: [0-9]*' "$work/log" | grep -o '[0-9]*$' || echo '?')
        echo "fuzz: $target: no crash in ${seconds}s ($runs inputs run)"
    else
        status=1
        echo "fuzz: $target FAILED; the end of its log ($work/log):" >&2
        tail -n 60 "$work/log" >&2
        for artifact in "$work"/artifacts/*; do
            [ -e "$artifact" ] || continue
            echo "fuzz: $target: input kept as $artifact (copy it to fuzz/regressions/$target/)" >&2
        done
    fi
done
exit $status
