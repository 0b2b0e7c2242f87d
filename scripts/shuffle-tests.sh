#!/usr/bin/env bash
# Runs every test program of a build folder (the whole-race ones, labelled long, aside) with its
# tests in a shuffled order, once per seed: scripts/shuffle-tests.sh BUILD_DIR [SEEDS...]. A test
# that passes only after (or before) another shows as a failure here, with the seed that made
# the order. Drawing tests need a display; without one an Xvfb server is started for the run.
set -euo pipefail
build="${1:-build}"
shift || true
seeds=("$@")
[ ${#seeds[@]} -gt 0 ] || seeds=(1 2 3)
source "$(dirname "$0")/display.sh"
logs=$(mktemp -d)
trap 'rm -rf "$logs"; kill ${xvfb_pid:-} 2>/dev/null || true' EXIT
# A program with a single test has no order to shuffle (the whole game played is one test).
programs=()
for p in "$build"/tests/test_*; do
    [ -x "$p" ] && [ -f "$p" ] || continue
    case "$p" in *_long) continue ;; esac
    n=$("$p" --gtest_list_tests | grep -c '^  ' || true)
    [ "$n" -gt 1 ] && programs+=("$p")
done
run() {
    local program="$1" seed="$2" log="$3/$(basename "$1").$2.log"
    if "$program" --gtest_shuffle --gtest_random_seed="$seed" --gtest_brief=1 >"$log" 2>&1; then
        rm -f "$log"
    else
        echo "FAILED: $program --gtest_shuffle --gtest_random_seed=$seed"
        grep -E '^\[  FAILED  \]' "$log" | sort -u | head -20
    fi
}
export -f run
jobs="${JOBS:-$(nproc)}"
for seed in "${seeds[@]}"; do
    for p in "${programs[@]}"; do
        printf '%s\0%s\0%s\0' "$p" "$seed" "$logs"
    done
done | xargs -0 -n3 -P"$jobs" bash -c 'run "$0" "$1" "$2"' >"$logs/summary.txt"
failed=$(grep -c '^FAILED' "$logs/summary.txt" || true)
cat "$logs/summary.txt"
total=$((${#programs[@]} * ${#seeds[@]}))
echo "shuffled: $((total - failed)) passed, $failed failed"
rm -rf "$logs"
[ "$failed" -eq 0 ]
