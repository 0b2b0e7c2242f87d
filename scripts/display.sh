# Sourced by the test scripts: without a display (CI, a terminal), starts an Xvfb server for the
# rest of the script and points DISPLAY at it; drawing tests need one.
if [ -z "${DISPLAY:-}" ] && command -v Xvfb >/dev/null 2>&1; then
    disp=":$((90 + RANDOM % 400))"
    Xvfb "$disp" -screen 0 1280x720x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill $xvfb_pid 2>/dev/null || true' EXIT
    export DISPLAY="$disp"
    sleep 1
fi
