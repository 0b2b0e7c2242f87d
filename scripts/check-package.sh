#!/usr/bin/env bash
# Builds the Debian package of a build folder and runs the game from the unpacked package, far
# from the source tree: scripts/check-package.sh [BUILD_DIR].
set -euo pipefail
build="$(cd "${1:-build}" && pwd)"
(cd "$build" && cpack -G DEB >/dev/null)
deb="$(ls -t "$build"/leanline_*.deb | head -n 1)"
echo "package: $deb"
dpkg-deb --field "$deb" Depends
dir="$(mktemp -d)"
trap 'rm -rf "$dir"' EXIT
dpkg -x "$deb" "$dir/unpacked"
game="$dir/unpacked/usr/games/leanline"
cd "$dir"
"$game" --list-tracks | tee tracks.txt
[ "$(wc -l < tracks.txt)" -ge 1 ] || { echo "no tracks listed" >&2; exit 1; }
"$game" --headless --race --autopilot --opponents 2 --seed 1 --seconds 20 --prefs "$dir/p.db" \
    --results "$dir/results.json" > race.log 2>&1 || { tail -n 20 race.log >&2; exit 1; }
grep -q '"racers"' results.json && grep -q '"position": 3' results.json || {
    echo "the unpacked game wrote no results for three racers" >&2
    cat results.json >&2
    exit 1
}
echo "the unpacked game runs: $(grep -c '"position"' results.json) racers in its results"
