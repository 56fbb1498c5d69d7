#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# A user's whole journey through the real window in a virtual X display, with the keyboard
# and the mouse as a user has them (xdotool):
#   start korvalent without arguments; Ctrl+O opens the folder chooser; the path of a copy
#   of the sample issue is typed and confirmed; the list holds the articles in the order of
#   the contents page (each row double-clicked opens that article: the caption names it);
#   the second article is opened and its text shown; a phrase of it is selected with the
#   mouse and copied through the text's context menu (the clipboard is read with xclip);
#   "Режим работы" -> "Автоматически" writes index.htm, and the list, which follows the
#   folder, shows it as its second row; the article is opened again (the
#   correction works on the article opened last) and "Режим работы" -> "Корректировать"
#   opens the title dialog, where the phrase is pasted with Ctrl+V and confirmed with Enter;
#   "Как HTML" hands index.htm to the opener and "Помощь" -> "Инструкция" the guide; the
#   window is closed and the program ends with exit status 0.
# The page then has the same bytes as korvalent-cli's contents and retitle give for the same
# steps. The opener is a stand-in for xdg-open on PATH that records what it is given; a
# stand-in for xdg-mime says that no program is registered for CHM files, so the guide is
# the HTML one. Nothing waits by sleeping: every step polls for the window, the caption, the
# file or the clipboard that it expects, with a time limit. A screenshot of every step is
# kept in ARTEFACT-DIR.
# Usage: journey.sh KORVALENT KORVALENT-CLI CLOSE-WINDOW SAMPLE-ISSUE ARTEFACT-DIR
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
require_tools Xvfb xdotool xclip import convert iconv
trap end_display_test EXIT
rm -rf "$artefacts"
mkdir -p "$artefacts"

# --- The display, the stand-ins and the issue folder.
start_virtual_display

mkdir -p "$work/bin" "$work/home"
opened=$work/opened.log
: >"$opened"
cat >"$work/bin/xdg-open" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$opened"
EOF
cat >"$work/bin/xdg-mime" <<EOF
#!/bin/sh
printf '%s\n' "\$*" >>"$work/xdg-mime.log"
EOF
chmod +x "$work/bin/xdg-open" "$work/bin/xdg-mime"

issue=$work/issue
cp -r "$sample" "$issue"
cli_issue=$work/cli-issue
cp -r "$sample" "$cli_issue"
# The order of the list is the order of the contents page's links.
"$korvalent_cli" contents "$cli_issue" || fail "korvalent-cli contents failed"
read_contents_order "$cli_issue"
[ ${#names[@]} -ge 2 ] || fail "the sample issue has fewer than two articles"
second=${names[1]}

# --- Helpers over the window.
# The geometry of window $1 as X, Y, WIDTH, HEIGHT.
geometry() {
    eval "$(xdotool getwindowgeometry --shell "$1")"
    gx=$X gy=$Y gw=$WIDTH gh=$HEIGHT
}

# Clicks item N of the popup window $1 that holds COUNT items.
click_popup_item() {
    local popup=$1 n=$2 count=$3
    geometry "$popup"
    xdotool mousemove $((gx + gw / 2)) $((gy + gh * (2 * n - 1) / (2 * count))) click 1
}

# Opens the menu-bar item at x $1 and clicks item N of COUNT in its popup. A click that
# opens nothing (one that came while a modal loop was ending) is repeated, a few times.
menu_command() {
    local x=$1 n=$2 count=$3 before attempt
    for attempt in 1 2 3; do
        before=$(visible_windows)
        xdotool mousemove "$x" $((main_y + menu_mid)) click 1
        poll 3 new_window_since "$before" && break
        [ $attempt -eq 3 ] && fail "the menu at x=$x did not open"
    done
    click_popup_item "$new" "$n" "$count"
}

# The list's rows: top of the first and height of one, found from the highlight that a click
# on the first row paints (a blue band across the pane). The names must show first: a click
# that comes while the chooser's modal loop is still ending is not the list's. A click that
# paints nothing is repeated, a few times.
find_rows() {
    local file=$work/rows.png
    list_filled() {
        import -window "$main" "$file" 2>/dev/null
        convert "$file" -crop 40x$((main_h - list_top - 30))+2+"$list_top" -colorspace Gray -threshold 50% txt:- |
            grep -q 'black\|#000000'
    }
    poll 10 list_filled || fail "the list shows no names"
    band() {
        import -window "$main" "$file" 2>/dev/null
        read -r row_top row_bottom < <(convert "$file" -crop 1x$((main_h - list_top))+95+"$list_top" -depth 8 txt:- |
            awk -F'[ ,:()]+' 'NR > 1 { r = $3; g = $4; b = $5; if (b > r + 100 && b > 150) { if (top == "") top = $2; bottom = $2 } }
                             END { if (top != "") print top, bottom }')
        [ -n "${row_top:-}" ]
    }
    local attempt
    for attempt in 1 2 3 4 5; do
        xdotool mousemove $((main_x + 30)) $((main_y + list_top + 4)) click 1
        poll 2 band && break
        [ $attempt -eq 5 ] && fail "no selected row shows in the list"
    done
    row_h=$((row_bottom - row_top + 1))
    row_top=$((list_top + row_top))
}

double_click_row() {
    xdotool mousemove $((main_x + 30)) $((main_y + row_top + row_h * ($1 - 1) + row_h / 2)) click --repeat 2 --delay 60 1
}

# Double-clicks row N until the caption names NAME (a double-click lost to a modal loop that
# was ending is repeated, a few times).
open_row() {
    local n=$1 name=$2 attempt
    for attempt in 1 2 3; do
        double_click_row "$n"
        poll 3 caption_is "$name - Korvalent" && return 0
    done
    fail "row $n opened \"$(xdotool getwindowname "$main")\", not $name"
}

# --- 1. The program starts without arguments.
(cd "$work/home" && exec env HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" \
    PATH="$work/bin:$PATH" "$korvalent" >"$work/app.log" 2>&1) &
app_pid=$!
main_window() { main=$(xdotool search --onlyvisible --name ' - Korvalent$' 2>/dev/null | head -n 1); [ -n "$main" ]; }
poll 20 main_window || fail "no main window appeared"
caption_is "Untitled - Korvalent" || fail "the caption is \"$(xdotool getwindowname "$main")\""
geometry "$main"
main_x=$gx main_y=$gy main_w=$gw main_h=$gh
shot start
echo "PASS: the window is shown: $(xdotool getwindowname "$main")"

# The layout as drawn: the menu bar's items, found as runs of dark pixels on its first
# line, and the top of the list, the first long white run below the toolbar at x = 50.
import -window "$main" "$work/start.png" 2>/dev/null
mapfile -t menu_items < <(convert "$work/start.png" -crop "${main_w}x14+0+2" -colorspace Gray -threshold 50% txt:- |
    awk -F'[ ,:]+' 'NR > 1 && /black|#000000/ { dark[$1] = 1 }
        END { gap = 99; for (x = 0; x < '"$main_w"'; x++) { if (dark[x]) { if (gap >= 10) { if (n) print int((s + e) / 2); s = x; n++ } e = x; gap = 0 } else gap++ }
              if (n) print int((s + e) / 2) }')
[ ${#menu_items[@]} -eq 3 ] || fail "the menu bar shows ${#menu_items[@]} items, not 3"
menu_mid=9
list_top=$(convert "$work/start.png" -crop "1x${main_h}+50+0" txt:- |
    awk -F'[ ,:]+' 'NR > 1 { if ($0 ~ /#FFFFFF/) { if (run == 0) start = $2; run++; if (run == 20) { print start; exit } } else run = 0 }')
[ -n "$list_top" ] || fail "no list is drawn"

# --- 2. Ctrl+O opens the folder chooser; the issue's path is typed and confirmed.
xdotool windowfocus --sync "$main"
xdotool key ctrl+o
chooser_shown() { chooser=$(xdotool search --onlyvisible --name '^Выберите главную папку с журналами$' 2>/dev/null | head -n 1); [ -n "$chooser" ]; }
poll 10 chooser_shown || fail "Ctrl+O did not open the folder chooser"
xdotool windowfocus --sync "$chooser"
xdotool type --delay 2 "$issue"
shot folder-typed
xdotool key Return
chooser_gone() { ! xdotool search --onlyvisible --name '^Выберите главную папку с журналами$' >/dev/null 2>&1; }
poll 10 chooser_gone || fail "the folder chooser did not take the typed path"
shot folder-chosen
echo "PASS: the folder chooser took $issue"

# --- 3. The list holds the articles in the page's order: each row opens its article.
find_rows
for i in "${!names[@]}"; do
    open_row $((i + 1)) "${names[$i]}"
done
echo "PASS: the list shows ${names[*]}"

# --- 4. The second article is opened; its text shows.
open_row 1 "${names[0]}"
open_row 2 "$second"
# Its text shows: dark pixels in the right pane's first lines.
text_shown() {
    import -window "$main" "$work/text.png" 2>/dev/null
    convert "$work/text.png" -crop 300x$((row_h * 3))+110+$((list_top + 2)) -colorspace Gray -threshold 50% txt:- |
        grep -q 'black\|#000000'
}
poll 10 text_shown || fail "the article's text does not show"
shot article-opened
import -window "$main" "$artefacts/main-window.png" 2>/dev/null

# --- 5. A phrase of the third line is selected with the mouse and copied through the
# context menu.
text_x=$((main_x + 106))
line_y=$((main_y + list_top + 4 + row_h * 5 / 2))
xdotool mousemove "$text_x" "$line_y" mousedown 1 mousemove $((text_x + 80)) "$line_y" \
    mousemove $((text_x + 200)) "$line_y" mouseup 1
before=$(visible_windows)
xdotool click 3
poll 10 new_window_since "$before" || fail "the text's context menu did not open"
shot context-menu
click_popup_item "$new" 1 1
clipboard() { phrase=$(xclip -o -selection clipboard -t UTF8_STRING 2>/dev/null); [ -n "$phrase" ]; }
poll 10 clipboard || fail "nothing reached the clipboard"
"$korvalent_cli" text "$issue/$second" >"$work/article.txt"
grep -qF -- "$phrase" "$work/article.txt" || fail "the clipboard holds \"$phrase\", which is not in the article's text"
echo "PASS: copied \"$phrase\""

# --- 6. "Режим работы" -> "Автоматически" writes the contents page.
menu_command "${menu_items[0]}" 1 2
page_written() { [ -s "$issue/index.htm" ]; }
poll 10 page_written || fail "\"Автоматически\" wrote no index.htm"
shot contents-written
cmp -s "$issue/index.htm" "$cli_issue/index.htm" || fail "the window's page differs from korvalent-cli contents'"
cp "$issue/index.htm" "$work/generated.htm"
echo "PASS: index.htm written, the same as korvalent-cli contents writes"

# --- 7. The list follows the folder: the new page stands second, before the second article
# (open_row tries until the caption names it). The article is opened again (after another
# one, so that the caption shows the double-click took), and its title corrected to the
# copied phrase.
open_row 2 index.htm
echo "PASS: the list follows the folder: index.htm is listed"
open_row 1 "${names[0]}"
open_row 3 "$second"
menu_command "${menu_items[0]}" 2 2
dialog_shown() { dialog=$(xdotool search --onlyvisible --name '^Название статьи$' 2>/dev/null | head -n 1); [ -n "$dialog" ]; }
poll 10 dialog_shown || fail "\"Корректировать\" opened no title dialog"
xdotool windowfocus --sync "$dialog"
xdotool key ctrl+v
shot title-pasted
xdotool key Return
page_changed() { ! cmp -s "$issue/index.htm" "$work/generated.htm"; }
poll 10 page_changed || fail "confirming the title changed nothing in index.htm"
dialog_gone() { ! xdotool search --onlyvisible --name '^Название статьи$' >/dev/null 2>&1; }
poll 10 dialog_gone || fail "the title dialog stayed open"
shot title-corrected
"$korvalent_cli" retitle "$cli_issue" "$second" "$phrase" || fail "korvalent-cli retitle failed"
if ! cmp "$issue/index.htm" "$cli_issue/index.htm"; then
    diff <(iconv -f CP1251 "$issue/index.htm") <(iconv -f CP1251 "$cli_issue/index.htm")
    fail "the corrected page differs from what korvalent-cli contents and retitle give"
fi
echo "PASS: the corrected page is byte for byte korvalent-cli's"

# --- 8. "Как HTML" hands the page to the opener; "Инструкция" the guide.
recorded() { [ "$(wc -l <"$opened")" -ge "$1" ]; }
for attempt in 1 2 3; do
    xdotool mousemove "${menu_items[1]}" $((main_y + menu_mid)) click 1
    poll 3 recorded 1 && break
    [ $attempt -eq 3 ] && fail "\"Как HTML\" handed nothing to the opener"
done
got=$(sed -n 1p "$opened")
[ "$got" = "file://$issue/index.htm" ] || fail "\"Как HTML\" handed \"$got\" to the opener"
echo "PASS: \"Как HTML\" opened $got"
menu_command "${menu_items[2]}" 1 2
# The guide is the line after the last page: a click above that was repeated may have handed
# the page twice.
guide_recorded() { got=$(grep -v "^file://$issue/index.htm\$" "$opened" | head -n 1); [ -n "$got" ]; }
poll 10 guide_recorded || fail "\"Инструкция\" handed nothing to the opener"
guide=${got#file://}
case "$guide" in
*/help/index.html) [ -f "$guide" ] || fail "\"Инструкция\" opened \"$got\", which is not there" ;;
*) fail "\"Инструкция\" opened \"$got\", not the HTML guide (no CHM viewer is registered)" ;;
esac
program_dir=$(dirname "$korvalent")
if [ -f "$program_dir/Korvalent.chm" ] || [ -f "$program_dir/../share/korvalent/Korvalent.chm" ]; then
    grep -q 'query default application/vnd.ms-htmlhelp' "$work/xdg-mime.log" 2>/dev/null ||
        fail "Korvalent.chm is there, but the desktop was not asked for its viewer"
fi
shot guide-opened
echo "PASS: \"Инструкция\" opened $got"

# --- 9. The window is closed; the program ends with exit status 0.
"$close_window" "$main"
ended() { ! kill -0 "$app_pid" 2>/dev/null; }
poll 20 ended || fail "the program did not end when its window was closed"
wait "$app_pid"
status=$?
app_pid=
[ $status -eq 0 ] || fail "the program ended with exit status $status"
echo "PASS: closed, exit status 0; screenshots in $artefacts"
