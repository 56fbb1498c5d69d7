# SPDX-License-Identifier: MIT
# What the window tests under a virtual display share; sourced by them. The sourcing script
# sets $work (its scratch folder), defines fail MESSAGE, and kills $xvfb_pid when it ends.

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
