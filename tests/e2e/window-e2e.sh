#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The real program in a virtual X display: it starts with an article, its window is found
# by its caption, closed the way a window manager closes it, and the program ends with
# exit status 0; started with an article that does not exist, it shows only the message
# and ends with exit status 1; killed after its folder chooser was used, it leaves nothing in
# its private directory's base.
set -u
korvalent=$1
close_window=$2
article=$3
caption="$(basename "$article") - Korvalent"

work=$(mktemp -d)
# shellcheck source=display.sh
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
trap end_display_test EXIT
require_tools Xvfb xdotool

start_virtual_display

# Waits for the program to end; its exit status, or 124 when it goes on. The limit only ends
# a hang: a sanitized build under a full test run may take seconds to exit.
wait_for_exit() {
    local pid=$1
    for _ in $(seq 600); do
        if ! kill -0 "$pid" 2>/dev/null; then
            wait "$pid"
            return $?
        fi
        sleep 0.1
    done
    kill "$pid" 2>/dev/null
    return 124
}

# 1. An article: its window is found by its caption and closed; exit status 0. The switch
# before it is one the program does not know, so it is ignored (Qt would take the article
# for the value of its own "-style").
"$korvalent" -style "$article" >"$work/out.log" 2>&1 &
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
wait_for_exit "$app_pid"
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with exit status $status (124: it did not end)"
    cat "$work/out.log"
    exit 1
fi
echo "PASS: closed, exit status 0"

# 2. An article that does not exist: the framework's message (captioned with the
# application title), no main window ever, and exit status 1 once the message is closed.
"$korvalent" "$work/missing.htm" >"$work/out2.log" 2>&1 &
app_pid=$!
box=$(timeout 20 xdotool search --sync --name "^Korvalent\$" | head -n 1)
if [ -z "$box" ]; then
    echo "FAIL: no message box captioned \"Korvalent\" appeared"
    kill "$app_pid" 2>/dev/null
    cat "$work/out2.log"
    exit 1
fi
if xdotool search --name " - Korvalent\$" >/dev/null 2>&1; then
    echo "FAIL: a main window was shown for an article that cannot be opened"
    kill "$app_pid" 2>/dev/null
    exit 1
fi
"$close_window" "$box"
wait_for_exit "$app_pid"
status=$?
if [ "$status" -ne 1 ]; then
    echo "FAIL: a start that failed ended with exit status $status, not 1"
    cat "$work/out2.log"
    exit 1
fi
echo "PASS: missing article refused, exit status 1"

# 3. Killed after the folder chooser was used: Qt has put its settings file in the private
# directory, and SIGTERM or SIGHUP still leaves nothing behind.
for signal in TERM HUP; do
    run_dir="$work/run-$signal"
    mkdir -m 0700 "$run_dir"
    XDG_RUNTIME_DIR="$run_dir" "$korvalent" "$article" >"$work/out3.log" 2>&1 &
    app_pid=$!
    window=$(timeout 20 xdotool search --sync --name "^${caption}\$" | head -n 1)
    if [ -z "$window" ]; then
        echo "FAIL: no window captioned \"$caption\" appeared"; kill "$app_pid" 2>/dev/null; exit 1
    fi
    xdotool windowfocus --sync "$window" key ctrl+o
    chooser=$(timeout 20 xdotool search --sync --onlyvisible --name '^Выберите главную папку с журналами$' | head -n 1)
    if [ -z "$chooser" ]; then
        echo "FAIL: Ctrl+O showed no folder chooser"; kill "$app_pid" 2>/dev/null; exit 1
    fi
    xdotool windowfocus --sync "$chooser" key Escape
    settings=
    for _ in $(seq 100); do
        settings=$(find "$run_dir" -name 'QtProject.conf' 2>/dev/null | head -n 1)
        [ -n "$settings" ] && break
        sleep 0.1
    done
    if [ -z "$settings" ]; then
        echo "FAIL: the folder chooser left no settings in the private directory"; kill "$app_pid"; exit 1
    fi
    kill -"$signal" "$app_pid"
    wait_for_exit "$app_pid"
    status=$?
    left=$(find "$run_dir" -mindepth 1 | head -n 5)
    if [ -n "$left" ]; then
        echo "FAIL: SIG$signal left behind: $left"; exit 1
    fi
    echo "PASS: SIG$signal (exit status $status) left nothing in the private directory's base"
done
