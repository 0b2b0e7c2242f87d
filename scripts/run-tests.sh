#!/usr/bin/env bash
# Runs the whole test suite of a build directory. Drawing tests need a display; without one an
# Xvfb server is started for the run.
set -euo pipefail
build="${1:-build}"
source "$(dirname "$0")/display.sh"
ctest --test-dir "$build" --output-on-failure -j"$(nproc)" "${@:2}"
