#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The window starts without Qt's translations (qt6-translations-l10n is only a Recommends of
# the package): in a mount namespace of its own, Qt's translations folder is an empty one,
# and there the program, in a virtual X display, shows its window with the article, which
# closes as a window manager closes it, exit status 0. Needs root and unshare for the
# namespace, Xvfb and xdotool for the window; skips (77) otherwise.
# Usage: without-qt-translations.sh KORVALENT CLOSE-WINDOW ARTICLE
set -u
korvalent=$1
close_window=$2
article=$3
caption="$(basename "$article") - Korvalent"

work=$(mktemp -d)
# shellcheck source=../e2e/display.sh
source "$(dirname "${BASH_SOURCE[0]}")/../e2e/display.sh"
trap end_display_test EXIT
require_tools Xvfb xdotool unshare
if [ "$(id -u)" -ne 0 ]; then
    echo "SKIP: hiding Qt's translations in a mount namespace needs root"
    exit 77
fi
# Where Qt's Russian translation is installed; without the package there is nothing to hide.
translations=$(dpkg-query -L qt6-translations-l10n 2>/dev/null | sed -n 's|/qtbase_ru\.qm$||p' | head -n 1)
translations=${translations:-/usr/share/qt6/translations}

start_virtual_display

# The program's namespace: Qt's translations folder empty, nothing else changed.
unshare --mount --propagation private -- bash -c '
    if [ -d "$1" ]; then
        mount -t tmpfs -o ro,mode=0755 none "$1" || exit 90
    fi
    [ ! -e "$1/qtbase_ru.qm" ] || exit 91
    exec "$2" "$3"' hide "$translations" "$korvalent" "$article" >"$work/out.log" 2>&1 &
app_pid=$!
window=$(timeout 20 xdotool search --sync --name "^${caption}\$" | head -n 1)
if [ -z "$window" ]; then
    kill "$app_pid" 2>/dev/null
    wait "$app_pid"
    case $? in
    90) echo "FAIL: $translations could not be hidden" ;;
    91) echo "FAIL: $translations/qtbase_ru.qm is still there" ;;
    *) echo "FAIL: without Qt's translations no window captioned \"$caption\" appeared" ;;
    esac
    cat "$work/out.log"
    exit 1
fi
echo "found window $window without $translations/qtbase_ru.qm: $caption"
"$close_window" "$window"
# The limit only ends a hang: a sanitized build under a full test run may take seconds.
for _ in $(seq 600); do
    kill -0 "$app_pid" 2>/dev/null || break
    sleep 0.1
done
if kill "$app_pid" 2>/dev/null; then
    echo "FAIL: the window was closed, but the program did not end"; exit 1
fi
wait "$app_pid"
status=$?
if [ "$status" -ne 0 ]; then
    echo "FAIL: the program ended with exit status $status"; cat "$work/out.log"; exit 1
fi
echo "PASS: the window starts and closes without Qt's translations"
