#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The whole job from the keyboard, in the real window in a virtual X display (xdotool keys,
# no mouse but for one middle click):
#   start korvalent; Ctrl+O opens the chooser, the issue's path is typed and confirmed; the
#   keys are then in the list, its first name current: Down and Enter open the second
#   article; F6 goes to the text, Shift+End selects its first line, which becomes the X
#   primary selection; the Menu key opens the text's menu at the caret, Down and Enter copy
#   the line; F10 opens "Режим работы", Enter runs "Автоматически" and index.htm is written;
#   the list takes in index.htm, its second row, which F6, Home, Down and Enter open; Up and
#   Enter open the first article, Down, Down and Enter the second again; F10, Down,
#   Enter open the title dialog, where the edit is emptied with Delete and a middle click
#   pastes the primary selection, and Enter confirms it; F10, Right and Enter run "Как HTML";
#   the window is closed and the program ends with exit status 0.
# The page then has the same bytes as korvalent-cli's contents and retitle give for the same
# steps. Every step polls for what it expects, with a time limit; a screenshot of every step
# is kept in ARTEFACT-DIR.
# Usage: keyboard-journey.sh KORVALENT KORVALENT-CLI CLOSE-WINDOW SAMPLE-ISSUE ARTEFACT-DIR
set -u
korvalent=$1
korvalent_cli=$2
close_window=$3
sample=$4
artefacts=$5
export LANG=C.UTF-8

work=$(mktemp -d)
# shellcheck source=display.sh
source "$(dirname "${BASH_SOURCE[0]}")/display.sh"
require_tools Xvfb xdotool xclip import iconv
trap end_display_test EXIT
rm -rf "$artefacts"
mkdir -p "$artefacts"

start_virtual_display

mkdir -p "$work/bin" "$work/home"
opened=$work/opened.log
: >"$opened"
cat >"$work/bin/xdg-open" <<OPENER
#!/bin/sh
printf '%s\n' "\$*" >>"$opened"
OPENER
chmod +x "$work/bin/xdg-open"

issue=$work/issue
cp -r "$sample" "$issue"
cli_issue=$work/cli-issue
cp -r "$sample" "$cli_issue"
"$korvalent_cli" contents "$cli_issue" || fail "korvalent-cli contents failed"
read_contents_order "$cli_issue"
[ ${#names[@]} -ge 2 ] || fail "the sample issue has fewer than two articles"
first=${names[0]}
second=${names[1]}
line=$("$korvalent_cli" text "$issue/$second" | head -n 1)

# Presses the keys and waits for a new window (a menu, a dialog); sets $new.
keys_open_window() {
    local before
    before=$(visible_windows)
    xdotool key --delay 80 "$@"
    poll 10 new_window_since "$before"
}
keys() { xdotool key --delay 80 "$@"; }
opens() {
    keys "$@"
    poll 10 caption_is "$name - Korvalent" || fail "$* opened \"$(xdotool getwindowname "$main")\", not $name"
}

# --- 1. The program starts; Ctrl+O, the path typed, Enter.
(cd "$work/home" && exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    PATH="$work/bin:$PATH" "$korvalent" >"$work/app.log" 2>&1) &
app_pid=$!
main_window() { main=$(xdotool search --onlyvisible --name ' - Korvalent$' 2>/dev/null | head -n 1); [ -n "$main" ]; }
poll 20 main_window || fail "no main window appeared"
xdotool windowfocus --sync "$main"
keys ctrl+o
chooser_shown() { chooser=$(xdotool search --onlyvisible --name '^Выберите главную папку с журналами$' 2>/dev/null | head -n 1); [ -n "$chooser" ]; }
poll 10 chooser_shown || fail "Ctrl+O did not open the folder chooser"
xdotool windowfocus --sync "$chooser"
xdotool type --delay 2 "$issue"
keys Return
chooser_gone() { ! xdotool search --onlyvisible --name '^Выберите главную папку с журналами$' >/dev/null 2>&1; }
poll 10 chooser_gone || fail "the folder chooser did not take the typed path"
xdotool windowfocus --sync "$main"
shot folder-chosen
echo "PASS: the folder chooser took $issue"

# --- 2. The keys are in the list: Down and Enter open the second article.
name=$second opens Down Return
shot second-opened
echo "PASS: Down and Enter opened $second"

# --- 3. F6, Shift+End: the first line is selected, and is the primary selection.
keys F6 ctrl+Home shift+End
primary() { got=$(xclip -o -selection primary -t UTF8_STRING 2>/dev/null); [ "$got" = "$line" ]; }
poll 10 primary || fail "the primary selection holds \"$got\", not the first line \"$line\""
echo "PASS: Shift+End selected \"$line\", the primary selection"

# --- 4. The Menu key opens the text's menu; Down and Enter copy the line.
keys_open_window Menu || fail "the Menu key opened no menu"
shot context-menu
keys Down Return
clipboard() { got=$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null); [ "$got" = "$line" ]; }
poll 10 clipboard || fail "the clipboard holds \"$got\", not \"$line\""
echo "PASS: the Menu key's menu copied the line"

# --- 5. F10 opens "Режим работы"; Enter runs "Автоматически".
keys_open_window F10 || fail "F10 opened no menu"
shot f10-menu
keys Return
page_written() { [ -s "$issue/index.htm" ]; }
poll 10 page_written || fail "F10 and Enter wrote no index.htm"
cmp -s "$issue/index.htm" "$cli_issue/index.htm" || fail "the window's page differs from korvalent-cli contents'"
cp "$issue/index.htm" "$work/generated.htm"
echo "PASS: F10 and Enter wrote index.htm"

# --- 6. The list follows the folder: the new page comes in as its second row (Home, Down
# and Enter are tried until they open it). The second article, now the third row, is opened
# again from the list, then its title corrected with the primary selection pasted by a
# middle click.
keys F6
page_listed() { keys Home Down Return; caption_is "index.htm - Korvalent"; }
poll 10 page_listed || fail "the list did not take in index.htm: Home, Down, Enter opened \"$(xdotool getwindowname "$main")\""
echo "PASS: the list follows the folder: index.htm is listed"
name=$first opens Up Return
name=$second opens Down Down Return
keys_open_window F10 || fail "F10 opened no menu"
keys Down
keys_open_window Return || fail "\"Корректировать\" opened no title dialog"
dialog=$new
xdotool windowfocus --sync "$dialog"
keys Delete
# The middle of the edit: the dialog is 186 by 58 dialog units, the edit's middle at 93, 24.
eval "$(xdotool getwindowgeometry --shell "$dialog")"
xdotool mousemove $((X + WIDTH / 2)) $((Y + HEIGHT * 24 / 58)) click 2
shot title-pasted
keys Return
page_changed() { ! cmp -s "$issue/index.htm" "$work/generated.htm"; }
poll 10 page_changed || fail "confirming the title changed nothing in index.htm"
"$korvalent_cli" retitle "$cli_issue" "$second" "$line" || fail "korvalent-cli retitle failed"
if ! cmp "$issue/index.htm" "$cli_issue/index.htm"; then
    diff <(iconv -f CP1251 "$issue/index.htm") <(iconv -f CP1251 "$cli_issue/index.htm")
    fail "the corrected page differs from what korvalent-cli contents and retitle give"
fi
shot title-corrected
echo "PASS: the middle click pasted \"$line\" as the title; the page is korvalent-cli's"

# --- 7. F10, Right, Enter: "Как HTML" hands the page to the opener.
xdotool windowfocus --sync "$main"
keys_open_window F10 || fail "F10 opened no menu"
keys Right Return
recorded() { [ -s "$opened" ]; }
poll 10 recorded || fail "\"Как HTML\" handed nothing to the opener"
got=$(sed -n 1p "$opened")
[ "$got" = "file://$issue/index.htm" ] || fail "\"Как HTML\" handed \"$got\" to the opener"
echo "PASS: F10, Right and Enter ran \"Как HTML\": $got"

# --- 8. The window is closed; the program ends with exit status 0.
"$close_window" "$main"
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
poll 20 ended || fail "the program did not end when its window was closed"
wait "$app_pid"
status=$?
app_pid=
[ $status -eq 0 ] || fail "the program ended with exit status $status"
echo "PASS: closed, exit status 0; screenshots in $artefacts"
