#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# What a screen reader gets of the real window, through the accessibility bus (AT-SPI), in a
# virtual X display: korvalent starts with a copy of the sample issue as its folder and Qt's
# accessibility on (QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1, as a desktop with a screen reader
# has it), in a D-Bus session of its own that starts the bus; atspi-reader.py, beside this
# script, walks the window and checks every name of the list, the article's first line in
# the text pane and the events of the text, caret and selection. The program's standard
# error holds no warning of Qt's accessibility.
# Usage: accessibility.sh KORVALENT KORVALENT-CLI SAMPLE-ISSUE
set -u
korvalent=$1
korvalent_cli=$2
sample=$3
here=$(cd "$(dirname "$0")" && pwd)
export LANG=C.UTF-8

work=$(mktemp -d)
# shellcheck source=display.sh
source "$here/display.sh"
trap end_display_test EXIT
require_tools Xvfb xdotool dbus-run-session iconv
# Debian's Python, which has the bus's bindings (python3-gi, gir1.2-atspi-2.0).
python=/usr/bin/python3
if ! "$python" -c 'import gi; gi.require_version("Atspi", "2.0")' 2>/dev/null; then
    echo "SKIP: $python has no AT-SPI bindings (python3-gi, gir1.2-atspi-2.0)"
    exit 77
fi

start_virtual_display

issue=$work/issue
cp -r "$sample" "$issue"
# The list's order is the contents page's; the first article is the one Enter opens.
"$korvalent_cli" contents "$work/issue" >/dev/null || fail "korvalent-cli contents failed"
read_contents_order "$issue"
rm "$issue/index.htm"
first_line=$("$korvalent_cli" text "$issue/${names[0]}" | head -n 1)

mkdir -p "$work/home"
# The session's bus starts the accessibility bus when the program asks for it; both end
# with the session.
dbus-run-session -- bash -c '
    env HOME="$1/home" XDG_CONFIG_HOME="$1/home/.config" QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1 \
        "$2" "$3" >"$1/app.log" 2>&1 &
    app=$!
    shift 3
    "$@"
    status=$?
    kill $app 2>/dev/null
    wait $app 2>/dev/null
    exit $status
' bash "$work" "$korvalent" "$issue" "$python" "$here/atspi-reader.py" "$first_line" "${names[@]}" \
    2> >(grep -v '^dbus-daemon\|^SpiRegistry' >&2)
status=$?
[ $status -eq 0 ] || fail "the reader failed (exit status $status)"

if grep -iE 'accessib|fix my children|invalid child' "$work/app.log"; then
    fail "Qt warned about accessibility on the program's standard error"
fi
echo "PASS: no accessibility warning on standard error"
