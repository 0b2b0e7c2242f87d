#!/usr/bin/env bash
# Whole-process benchmark of the headless quick race on Saltmarsh Bay, 2 laps, seed 3, every
# racer on the AI, with 8 and with 20 racers, and of the start-up alone (one frame). Prints the
# median wall seconds, the race seconds simulated per wall second and the peak memory, each
# over several runs (farm-bench when it is on the PATH, else single runs under GNU time). The
# whole race runs twice: as shipped, and with LEANLINE_WORKERS=0 (no worker threads).
#
#   bench/quick_race_bench.sh [BUILD_DIR] [RUNS]      (default build, 3 runs)
set -euo pipefail
build="${1:-build}"
runs="${2:-3}"
game="$(cd "$(dirname "$build/leanline")" && pwd)/leanline"
[ -x "$game" ] || { echo "quick_race_bench: no game binary at $build/leanline" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

race() {  # race <racers> <extra args...>: the command line of one run
    local racers="$1"
    shift
    echo "$game --headless --race --autopilot --opponents $((racers - 1)) --laps 2 --seed 3 \
--prefs $work/p$racers.db $*"
}

measure() {  # measure <label> <command>: median wall s and peak MiB
    local label="$1" cmd="$2"
    if command -v farm-bench >/dev/null; then
        farm-bench -n "$runs" --timeout 1200 -- sh -c "rm -f $work/p*.db; exec $cmd >/dev/null 2>&1" \
            >"$work/fb.txt" 2>&1 || true
        python3 - "$label" "$work/fb.txt" <<'PY'
import re, sys
label, path = sys.argv[1:3]
text = open(path).read()
def median(name):
    m = re.search(rf"^A {name}\s+([0-9.]+)\s+([0-9.]+)\s+([0-9.]+)", text, re.M)
    return float(m.group(2)) if m else float("nan")
print(f"{label}: wall {median('wall s'):.2f} s, cpu {median('cpu s'):.2f} s, "
      f"peak {median('peak MiB'):.0f} MiB (median of runs)")
PY
    else
        rm -f "$work"/p*.db
        /usr/bin/time -f "%e %M" -o "$work/t.txt" sh -c "exec $cmd >/dev/null 2>&1"
        read -r wall peak <"$work/t.txt"
        echo "$label: wall $wall s, peak $((peak / 1024)) MiB (one run)"
    fi
}

for racers in 8 20; do
    rm -f "$work"/p*.db
    $(race "$racers" --results "$work/r.json") >/dev/null 2>&1
    simulated=$(python3 -c "import json; print(max(r['totalTime'] for r in \
json.load(open('$work/r.json'))['racers']))")
    echo "$racers racers: $simulated race seconds"
    measure "  start-up, $racers racers" "$(race "$racers" --frames 1)"
    measure "  whole race, $racers racers" "$(race "$racers" --results $work/r.json)"
    # The same with no worker threads: what the game thread alone does.
    measure "  whole race, $racers racers, no workers" \
        "env LEANLINE_WORKERS=0 $(race "$racers" --results $work/r.json)"
done
echo "race seconds per wall second = race seconds / whole-race wall seconds"
