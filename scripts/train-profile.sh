#!/usr/bin/env bash
# Makes the counts a profile-guided build is optimised by (see LEANLINE_PROFILE_USE in
# CMakeLists.txt): builds the game counting its branches and calls, in BUILD/profile-train, races
# it headless over the tracks, several modes and field sizes, and leaves the counts in
# BUILD/profile. The counts steer only how the code is laid out and inlined, never what it
# computes. Extra arguments go to CMake, as for the build the counts are for (they must describe
# the same code: a phone build needs its own).
#
#   scripts/train-profile.sh BUILD [CMAKE_ARGS...]
set -euo pipefail
cd "$(dirname "$0")/.."
build="${1:?usage: train-profile.sh BUILD [CMAKE_ARGS...]}"
shift
mkdir -p "$build"
profile="$(cd "$build" && pwd)/profile"
train="$build/profile-train"
rm -rf "$profile"
cmake -S . -B "$train" -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" \
    -DLEANLINE_PROFILE_GENERATE="$profile" -DLEANLINE_PROFILE_USE= >/dev/null
cmake --build "$train" -j"$(nproc)" --target leanline
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The races run side by side; each adds its counts to the same files when it ends. A race is
# its track, then its other options.
races=(
    "Saltmarsh Bay|--mode Circuit --laps 2 --opponents 7 --seed 3"
    "Cragholm Pass|--mode Sprint --laps 1 --opponents 19 --seed 5"
    "Lantern Quarter|--mode Elimination --laps 2 --opponents 7 --seed 7"
    "Saltmarsh Bay|--mode TimeTrial --laps 1 --opponents 0 --seed 11"
    "Cragholm Pass|--mode Drift --laps 1 --opponents 5 --seed 13"
    "Lantern Quarter|--mode Checkpoints --laps 1 --opponents 11 --seed 17"
)
pids=()
for i in "${!races[@]}"; do
    track="${races[$i]%%|*}"
    read -ra options <<<"${races[$i]#*|}"
    "$train/leanline" --headless --race --autopilot --track "$track" "${options[@]}" \
        --prefs "$work/p$i.db" --results "$work/r$i.json" >"$work/log$i.txt" 2>&1 &
    pids+=($!)
done
failed=0
for i in "${!pids[@]}"; do
    if ! wait "${pids[$i]}"; then
        echo "train-profile: race ${races[$i]} failed:" >&2
        tail -5 "$work/log$i.txt" >&2
        failed=1
    fi
done
[ "$failed" = 0 ] || exit 1
rm -rf "$train"  # only the counts are kept
echo "train-profile: counts of ${#races[@]} races in $profile"
