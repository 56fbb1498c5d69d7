# SPDX-License-Identifier: MIT
# What the window tests under a virtual display share; sourced by them. The sourcing script
# sets $work (its scratch folder) and, to have screenshots, $artefacts; it may define its own
# fail MESSAGE after sourcing this, and ends with end_display_test (trap end_display_test EXIT),
# which stops the program ($app_pid) and Xvfb ($xvfb_pid) and removes $work.

xvfb_pid=
app_pid=

# Skips the test (exit 77, CTest's SKIP_RETURN_CODE) when one of the tools is missing.
require_tools() {
    local tool
    for tool in "$@"; do
        if ! command -v "$tool" >/dev/null 2>&1; then
            echo "SKIP: $tool is not installed"
            exit 77
        fi
    done
}

end_display_test() {
    [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
    rm -rf "$work"
}

# A screenshot of the whole display into $artefacts, numbered by step, named by $1.
step=0
shot() {
    [ -n "${artefacts:-}" ] || return 0
    step=$((step + 1))
    import -window root "$artefacts/$(printf '%02d' $step)-$1.png" 2>/dev/null
}

# Says why the test failed, with a screenshot and the program's output, and ends it.
fail() {
    echo "FAIL: $*"
    shot "failure"
    [ -f "$work/app.log" ] && { echo "--- the program's output"; cat "$work/app.log"; }
    exit 1
}

# Polls COMMAND (a shell function or program) until it succeeds, at most LIMIT seconds.
poll() {
    local limit=$1
    shift
    local deadline=$((SECONDS + limit))
    until "$@"; do
        [ $SECONDS -ge $deadline ] && return 1
        sleep 0.05
    done
}

# Starts Xvfb on a display of its own choosing and points DISPLAY at it; Qt then runs on X11.
start_virtual_display() {
    Xvfb -displayfd 3 -nolisten tcp -screen 0 1024x768x24 3>"$work/display" 2>"$work/xvfb.log" &
    xvfb_pid=$!
    display_written() { [ -s "$work/display" ]; }
    poll 10 display_written || { cat "$work/xvfb.log"; fail "Xvfb did not start"; }
    export DISPLAY=":$(cat "$work/display")"
    unset QT_QPA_PLATFORM WAYLAND_DISPLAY
}

# The program's visible windows, sorted.
visible_windows() { xdotool search --onlyvisible --classname korvalent 2>/dev/null | sort; }
# Whether the main window ($main) has the caption $1.
caption_is() { [ "$(xdotool getwindowname "$main" 2>/dev/null)" = "$1" ]; }
# Whether a visible window of the program is not in the list BEFORE; sets $new.
new_window_since() {
    local before=$1
    new=$(comm -13 <(printf '%s\n' "$before") <(visible_windows) | head -n 1)
    [ -n "$new" ]
}

# Sets names to the articles of FOLDER in the order of the links of its index.htm (the order
# of the window's list), in UTF-8.
read_contents_order() {
    mapfile -t names < <(LC_ALL=C grep -o 'href="[^"]*"' "$1/index.htm" | LC_ALL=C sed 's/^href="//; s/"$//' |
                         iconv -f CP1251 -t UTF-8)
}
