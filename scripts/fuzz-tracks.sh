#!/usr/bin/env bash
# Fuzzes the track loader with libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer
# for a bounded time: scripts/fuzz-tracks.sh [SECONDS] [BUILD_DIR]. Needs clang (Debian's clang
# package carries libFuzzer). Starts from the shipped tracks; a crash leaves its input in the
# build folder and fails the run.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds="${1:-60}"
build="${2:-build-fuzz}"
jobs="${JOBS:-8}"
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_C_COMPILER=clang \
    -DCMAKE_CXX_COMPILER=clang++ -DLEANLINE_FUZZ=ON >/dev/null
cmake --build "$build" --target fuzz_track_loader -j"$jobs"
corpus="$build/track-corpus"
mkdir -p "$corpus"
cp tests/fuzz/track_corpus/*.json "$corpus/"
# A track's text is at most 1 MB; keep inputs small so that each run checks many shapes.
"$build/tests/fuzz/fuzz_track_loader" -max_total_time="$seconds" -max_len=8192 -timeout=10 \
    -rss_limit_mb=2048 -print_final_stats=1 -artifact_prefix="$build/" \
    -dict=tests/fuzz/track.dict "$corpus"
