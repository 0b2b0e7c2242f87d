#!/usr/bin/env bash
# The module check: a fixture whose includes point down configures; the same fixture with one
# include pointing up fails, naming the file, the include and the modules.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
modules="$here/../../cmake/modules.cmake"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cp -r "$here/fixture" "$work/good"
cmake -S "$work/good" -B "$work/good/build" -DLEANLINE_MODULES_CMAKE="$modules" >/dev/null
cp -r "$here/fixture" "$work/bad"
echo '#include "high/high.h"' >>"$work/bad/src/low/low.h"
if cmake -S "$work/bad" -B "$work/bad/build" -DLEANLINE_MODULES_CMAKE="$modules" \
    >"$work/bad.log" 2>&1; then
    echo "an include from low up to high was accepted" >&2
    exit 1
fi
said="$(tr -s ' \n' ' ' <"$work/bad.log")"
[[ "$said" == *"src/low/low.h includes \"high/high.h\" of module 'high', which module 'low' does not"* ]] ||
    { cat "$work/bad.log" >&2; exit 1; }
echo "module check: down accepted, up refused"
