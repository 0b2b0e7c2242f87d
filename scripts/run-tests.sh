#!/usr/bin/env bash
# Runs the whole test suite of a build directory. Drawing tests need a display; without one an
# Xvfb server is started for the run.
set -euo pipefail
build="${1:-build}"
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    disp=":$((90 + RANDOM % 400))"
    Xvfb "$disp" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY="$disp"
    sleep 1
fi
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "${@:2}"
