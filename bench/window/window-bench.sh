#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window's times, in the real program under a virtual X display: from the double-click on
# an article's name to its text painted in the pane, for articles of 1 MB and 50 MB, with the
# program's memory then, beside the time of the batch tool's text of the same article; on the
# large one, Ctrl+End and Ctrl+A in the text until the screen shows them; and in a folder of
# 100,000 names, how the list follows a new article while the window answers the keys. The
# folder is chosen through the window's own folder dialog.
#
# Usage: window-bench.sh BUILD_DIR WORK_DIR [KORVALENT...]   (the programs to compare; the
# build's own by default)
set -euo pipefail

build=${1:?usage: window-bench.sh BUILD_DIR WORK_DIR [KORVALENT...]}
work=${2:?usage: window-bench.sh BUILD_DIR WORK_DIR [KORVALENT...]}
shift 2
programs=("$@")
[ ${#programs[@]} -gt 0 ] || programs=("$build/app/korvalent")
here=$(cd "$(dirname "$0")/.." && pwd)
watch=$build/bench/window/window_watch
run=$build/bench/tools/bench_run
cli=${BENCH_CLI:-$build/cli/korvalent-cli}

for tool in Xvfb xdotool; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "window: $tool is not installed, skipped"
        exit 0
    fi
done
if [ ! -x "$watch" ]; then
    echo "window: no window_watch (the XTEST headers, libxtst-dev, were missing at build time), skipped"
    exit 0
fi

pids=()
cleanup() {
    local pid
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
}
trap cleanup EXIT
Xvfb -displayfd 3 -nolisten tcp -screen 0 1280x1024x24 3>"$work/display" 2>"$work/xvfb.log" &
pids+=($!)
for _ in $(seq 100); do
    [ -s "$work/display" ] && break
    sleep 0.05
done
export DISPLAY=":$(cat "$work/display")"
unset QT_QPA_PLATFORM WAYLAND_DISPLAY
mkdir -p "$work/home"

# Polls until the command succeeds, for at most 30 s.
until_ok() {
    local i
    for ((i = 0; i < 600; i++)); do
        "$@" >/dev/null 2>&1 && return 0
        sleep 0.05
    done
    return 1
}

# Starts PROGRAM and chooses FOLDER through its folder dialog; sets pid and window, or says
# what went wrong and returns 1.
start_with_folder() {
    local program=$1 folder=$2 dialog i
    HOME=$work/home "$program" >"$work/program.log" 2>&1 &
    pid=$!
    pids+=("$pid")
    window=$(timeout 30 xdotool search --sync --onlyvisible --pid "$pid" --name ' - Korvalent$' | head -n 1 || true)
    if [ -z "$window" ]; then
        echo "  $program: no window appeared"
        return 1
    fi
    xdotool windowsize "$window" 1000 800 windowactivate --sync "$window" 2>/dev/null || true
    sleep 0.3
    xdotool key --window "$window" ctrl+o
    # The folder dialog: the program's other visible window.
    dialog=
    for ((i = 0; i < 600; i++)); do
        dialog=$(xdotool search --onlyvisible --pid "$pid" --name '.' 2>/dev/null | grep -vx "$window" | head -n 1 || true)
        [ -n "$dialog" ] && break
        sleep 0.05
    done
    if [ -z "$dialog" ]; then
        echo "  $program: no folder dialog appeared"
        kill "$pid" 2>/dev/null || true
        return 1
    fi
    sleep 0.3
    xdotool type --delay 2 "$folder"
    xdotool key Return
    until_ok bash -c "! xdotool search --onlyvisible --pid $pid --name '.' | grep -qx '$dialog'" || true
    sleep 0.5
}

stop_program() {
    kill "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
}

one_window() {
    local program=$1 folder=$2 bytes=$3 batch_ms=$4 opened ends
    start_with_folder "$program" "$folder" || return 0
    if opened=$("$watch" open "$window" "$pid"); then
        read -r ms rss hwm <<<"$opened"
        printf '  %-40s %9s ms   memory %7.1f MiB, peak %7.1f MiB (%.2f x the article)\n' \
            "double-click to text" "$ms" \
            "$(awk -v k="$rss" 'BEGIN { print k / 1024 }')" "$(awk -v k="$hwm" 'BEGIN { print k / 1024 }')" \
            "$(awk -v k="$hwm" -v b="$bytes" 'BEGIN { print k * 1024 / b }')"
        if [ -n "$batch_ms" ]; then
            printf '  %-40s %9s ms   the window %.2f x that\n' "  korvalent-cli text --raw, same article" \
                "$batch_ms" "$(awk -v a="$ms" -v b="$batch_ms" 'BEGIN { print (b > 0 ? a / b : 0) }')"
        fi
        if [ "$bytes" -gt 10000000 ] && ends=$("$watch" end "$window"); then
            read -r ms_end ms_all <<<"$ends"
            printf '  %-40s %9s ms\n' "  Ctrl+End to the end painted" "$ms_end" "  Ctrl+A to all selected painted" "$ms_all"
        fi
    else
        echo "  $program: the text did not appear"
    fi
    stop_program
}

# The list following a folder of many names: an article is added while the arrow keys are
# pressed in the list; how long until the status bar says the new count, and how long the
# window took to answer each key before and meanwhile, up to 1.5 s after the count (a scan on
# the interface thread would hold every key for as long as it lasts, and so would the list's
# laying out its names again once they have changed).
follow_window() {
    local program=$1 folder=$2 followed
    start_with_folder "$program" "$folder" || return 0
    if followed=$("$watch" follow "$window" "$folder/zzzz-new.htm"); then
        read -r ms_shown ms_worst ms_median ms_before keys <<<"$followed"
        printf '  %-40s %9s ms\n' "new article to the status bar's count" "$ms_shown"
        printf '  %-40s %9s ms   (median %s ms of %s keys; %s ms before the change)\n' \
            "worst key to paint meanwhile" "$ms_worst" "$ms_median" "$keys" "$ms_before"
    else
        echo "  $program: the list did not follow the folder"
    fi
    rm -f "$folder/zzzz-new.htm"
    stop_program
}

for bytes in 1048576 52428800; do
    folder=$work/window-$bytes
    mkdir -p "$folder"
    "$here/tools/make-article.sh" "$bytes" >"$folder/article.htm"
    # The batch tool's time for the same article (best of five, into /dev/null).
    batch_ms=
    if [ -x "$run" ] && measured=$("$run" 5 null "$cli" text --raw "$folder/article.htm" 2>/dev/null); then
        batch_ms=${measured% *}
    fi
    for program in "${programs[@]}"; do
        echo "window ($program), article of $(wc -c <"$folder/article.htm") bytes (goals: 60 ms at 1 MB; the text within 3 x the batch tool's time and memory within 2 x the article at 50 MB)"
        one_window "$program" "$folder" "$(wc -c <"$folder/article.htm")" "$batch_ms"
        echo
    done
    rm -rf "$folder"
done

folder=$work/window-names
"$here/tools/make-issue.sh" "$folder" 100000
for program in "${programs[@]}"; do
    echo "window ($program), a folder of 100,000 names that changes (goal: no key held past 50 ms while it is scanned again)"
    follow_window "$program" "$folder"
    echo
done
rm -rf "$folder"
