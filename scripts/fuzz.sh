#!/usr/bin/env bash
# Fuzzes the readers of outside files with libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer, each for a bounded time: scripts/fuzz.sh [SECONDS] [BUILD_DIR]
# [TARGET...]. SECONDS is each target's time; the targets are track_loader, ghost_reader,
# replay_reader and font_loader (all by default). Needs clang (Debian's clang package carries
# libFuzzer). Each starts from its corpus in tests/fuzz; a crash leaves its input in the build
# folder and fails the run. Each run's closing figures (executions, time) are printed.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${2:-build-fuzz}"
shift $(($# > 2 ? 2 : $#))
targets=("$@")
[ ${#targets[@]} -gt 0 ] || targets=(track_loader ghost_reader replay_reader font_loader)
jobs="${JOBS:-8}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DLEANLINE_FUZZ=ON >/dev/null
cmake --build "$build" -j"$jobs" --target "${targets[@]/#/fuzz_}"
for target in "${targets[@]}"; do
    corpus="$build/corpus-$target"
    mkdir -p "$corpus"
    # Inputs kept small so that each run checks many shapes: a track's text is at most 1 MB, a
    # ghost or replay of a few frames shows every field, a font of a few glyphs every table.
    case "$target" in
        track_loader) cp tests/fuzz/track_corpus/*.json "$corpus/"; extra=(-max_len=8192 -dict=tests/fuzz/track.dict) ;;
        ghost_reader) cp tests/fuzz/ghost_corpus/* "$corpus/"; extra=(-max_len=4096) ;;
        replay_reader) cp tests/fuzz/replay_corpus/* "$corpus/"; extra=(-max_len=8192) ;;
        font_loader) cp tests/fuzz/font_corpus/* "$corpus/"; extra=(-max_len=4096) ;;
        *) echo "no fuzz target $target" >&2; exit 2 ;;
    esac
    echo "== fuzzing $target for $seconds s"
    "$build/tests/fuzz/fuzz_$target" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
        -print_final_stats=1 -artifact_prefix="$build/$target-" "${extra[@]}" "$corpus"
done
