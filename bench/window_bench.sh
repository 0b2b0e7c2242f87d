#!/usr/bin/env bash
# Whole-process window benchmark: the 8-racer quick race on Saltmarsh Bay drawn in a 1280x720
# window on the display in $DISPLAY (e.g. Xvfb with Mesa's software renderer), on both GL paths.
# Frames a second are counted over the racing only: a run of one frame gives the start-up time,
# a run of FRAMES frames the rest, and the difference is the cost of FRAMES - 1 frames.
#
#   DISPLAY=:NN bench/window_bench.sh [BUILD_DIR] [FRAMES]     (default build, 1500 frames)
set -euo pipefail
build="${1:-build}"
frames="${2:-1500}"
game="$build/leanline"
[ -x "$game" ] || { echo "window_bench: no game binary at $game (build first)" >&2; exit 2; }
[ -n "${DISPLAY:-}" ] || { echo "window_bench: needs a display (DISPLAY=:NN)" >&2; exit 2; }
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

wall() {  # wall seconds and peak KiB of one run: wall <frames> <extra args...>
    local n="$1"
    shift
    rm -f "$work/p.db"
    /usr/bin/time -f "%e %M" -o "$work/t.txt" "$game" --race --autopilot --opponents 7 \
        --laps 2 --seed 3 --frames "$n" --prefs "$work/p.db" "$@" >"$work/log.txt" 2>&1 ||
        { echo "window_bench: the game failed:" >&2; tail -5 "$work/log.txt" >&2; exit 1; }
    cat "$work/t.txt"
}

printf '%-8s %12s %10s %10s\n' path "start-up s" "fps" "peak MiB"
for path in GL33 GLES3; do
    extra=()
    [ "$path" = GLES3 ] && extra=(--gles)
    read -r first _ < <(wall 1 "${extra[@]}")
    read -r all peak < <(wall "$frames" "${extra[@]}")
    python3 -c "import sys; f, a, n, p = map(float, sys.argv[1:5]); \
print(f'{sys.argv[5]:<8} {f:>12.2f} {(n - 1) / max(a - f, 1e-6):>10.1f} {p / 1024:>10.0f}')" \
        "$first" "$all" "$frames" "$peak" "$path"
done
