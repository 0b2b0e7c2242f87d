#!/usr/bin/env bash
# Whole-process race benchmark: a headless three-lap circuit race with 8 and with 20 racers on
# every shipped track, every racer on the AI. Prints, per race, the wall-clock time of the whole
# process (start-up, scene building and the race), the race seconds simulated (until the last
# racer is through the line, the countdown not counted), their ratio and the peak memory.
#
#   bench/race_bench.sh [BUILD_DIR] [SEED]      (default build, seed 1)
#
# Races run one after another so that each has the machine to itself; run it on a quiet machine.
set -euo pipefail
build="${1:-build}"
seed="${2:-1}"
game="$build/leanline"
[ -x "$game" ] || { echo "race_bench: no game binary at $game (build first)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "race_bench: needs GNU time at /usr/bin/time" >&2; exit 2; }
command -v python3 >/dev/null || { echo "race_bench: needs python3 to read the results" >&2; exit 2; }

work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

printf '%-18s %7s %9s %10s %12s %11s\n' track racers "wall s" "race s" "race s/wall s" "peak MiB"
"$game" --list-tracks | cut -f1 | while IFS= read -r track; do
    for racers in 8 20; do
        rm -f "$work/p.db" "$work/r.json"
        /usr/bin/time -v -o "$work/time.txt" "$game" --headless --race --track "$track" \
            --mode Circuit --laps 3 --opponents $((racers - 1)) --autopilot --seed "$seed" \
            --seconds 3000 --prefs "$work/p.db" --results "$work/r.json" >"$work/log.txt" 2>&1 ||
            { echo "race_bench: $track with $racers racers failed:" >&2; tail -5 "$work/log.txt" >&2; exit 1; }
        python3 - "$track" "$racers" "$work/time.txt" "$work/r.json" <<'PY'
import json, re, sys
track, racers, time_file, results = sys.argv[1:5]
text = open(time_file).read()
clock = re.search(r"Elapsed \(wall clock\) time \(h:mm:ss or m:ss\): (\S+)", text).group(1)
wall = 0.0
for part in clock.split(":"):
    wall = wall * 60 + float(part)
peak_kib = int(re.search(r"Maximum resident set size \(kbytes\): (\d+)", text).group(1))
race = json.load(open(results))["racers"]
simulated = max(r["totalTime"] for r in race)
unfinished = sum(1 for r in race if not r["finished"])
note = f"  ({unfinished} did not finish)" if unfinished else ""
print(f"{track:<18} {racers:>7} {wall:>9.1f} {simulated:>10.1f} {simulated / wall:>12.1f} "
      f"{peak_kib / 1024:>11.0f}{note}")
PY
    done
done
