#!/usr/bin/env bash
# The real program in a virtual X display: it starts with an article, its window is found
# by its caption, closed the way a window manager closes it, and the program ends with
# exit status 0.
set -u
korvalent=$1
close_window=$2
article=$3
caption="$(basename "$article") - Korvalent"

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'kill "$xvfb_pid" 2>/dev/null; rm -rf "$work"' EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 50); do
    [ -s "$work/display" ] && break
    sleep 0.1
done
if [ ! -s "$work/display" ]; then
    echo "FAIL: Xvfb did not start"; cat "$work/xvfb.log"; exit 1
fi
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY

"$korvalent" "$article" >"$work/out.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --name "^${caption}\$" | head -n 1)
if [ -z "$window" ]; then
    echo "FAIL: no window captioned \"$caption\" appeared"
    kill "$app_pid" 2>/dev/null
    cat "$work/out.log"
    exit 1
fi
echo "found window $window: $caption"
"$close_window" "$window"
status=124
for _ in $(seq 100); do
    if ! kill -0 "$app_pid" 2>/dev/null; then
        wait "$app_pid"
        status=$?
        break
    fi
    sleep 0.1
done
if [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with exit status $status (124: it did not end)"
    kill "$app_pid" 2>/dev/null
    cat "$work/out.log"
    exit 1
fi
echo "PASS: closed, exit status 0"
