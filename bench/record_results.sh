#!/usr/bin/env bash
# Records the results files of a fixed set of seeded headless races (every shipped track, several
# modes, 8 and 20 racers) into a folder, so that two builds can be compared byte for byte:
#
#   bench/record_results.sh BUILD_DIR OUT_DIR          record
#   diff -r OUT_DIR_BEFORE OUT_DIR_AFTER               compare
#
# An optimisation must leave every file unchanged. Races run four at a time.
set -euo pipefail
build="${1:?usage: record_results.sh BUILD_DIR OUT_DIR}"
out="${2:?usage: record_results.sh BUILD_DIR OUT_DIR}"
game="$build/leanline"
[ -x "$game" ] || { echo "record_results: no game binary at $game (build first)" >&2; exit 2; }
mkdir -p "$out"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

jobs=()
while IFS= read -r track; do
    for mode in Circuit Sprint LapKnockout Elimination Checkpoints; do
        for racers in 8 20; do
            jobs+=("$mode $racers $track")
        done
    done
done < <("$game" --list-tracks | cut -f1)

run() {
    read -r mode racers track <<<"$1"
    name="${track// /_}-$mode-$racers"
    "$game" --headless --race --track "$track" --mode "$mode" --laps 2 \
        --opponents $((racers - 1)) --autopilot --seed 3 --seconds 1500 \
        --prefs "$work/$name.db" --results "$out/$name.json" >"$work/$name.log" 2>&1 ||
        { echo "record_results: $name failed" >&2; tail -5 "$work/$name.log" >&2; return 1; }
}
export -f run
export game work out
printf '%s\n' "${jobs[@]}" | xargs -P 4 -I{} bash -c 'run "$@"' _ {}
ls "$out" | wc -l
