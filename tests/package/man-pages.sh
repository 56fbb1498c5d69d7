#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The manual pages render through man without a warning, and name every command and switch
# that the programs' own --help lists, and every exit status that they document.
# Both carry the program's version in their title line. Without a locale (man then writes
# ASCII) they render without a warning too, the Russian names spelled in Latin letters and
# the page saying so.
# Usage: man-pages.sh BUILT-MAN-DIR KORVALENT KORVALENT-CLI VERSION
set -u
man_dir=$1
korvalent=$2
korvalent_cli=$3
version=$4
export LANG=C.UTF-8 MANWIDTH=80

if ! command -v man >/dev/null 2>&1; then
    echo "SKIP: man (man-db) is not installed"
    exit 77
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0

# PAGE-NAME HELP-TEXT-FILE: renders the page and checks it against the help text.
check_page() {
    local page=$1 help=$2
    local rendered="$work/$page.txt"
    if ! man --warnings -E UTF-8 -l "$man_dir/$page" >"$rendered" 2>"$work/$page.err"; then
        echo "FAIL: man could not render $page"; cat "$work/$page.err"; status=1; return
    fi
    if [ -s "$work/$page.err" ]; then
        echo "FAIL: man warns about $page:"; cat "$work/$page.err"; status=1
    fi
    # man's output joins words with hyphens it may break; search the text unbroken.
    tr -s ' \n' '  ' <"$rendered" | sed 's/‐ //g' >"$work/$page.flat"
    local word
    # Every switch of the help text: --name or -x.
    for word in $(grep -oE '(^|[[:space:][])--?[a-zA-Z][a-zA-Z-]*' "$help" | tr -d ' [' | sort -u); do
        if ! grep -qF -- "$word" "$work/$page.flat"; then
            echo "FAIL: $page does not mention the switch $word"; status=1
        fi
    done
    # Every command of the help text: the first word of an indented line under "Commands:".
    for word in $(sed -n '/^Commands:/,/^$/p' "$help" | grep -oE '^  +[a-z][a-z-]*' | tr -d ' '); do
        if ! grep -qE "(^| )$word( |$)" "$work/$page.flat"; then
            echo "FAIL: $page does not describe the command $word"; status=1
        fi
    done
    for word in "EXIT STATUS" "EXAMPLES"; do
        if ! grep -q "^$word" "$rendered"; then
            echo "FAIL: $page has no $word section"; status=1
        fi
    done
    grep -q "^\.TH .* \"Korvalent $version\" " "$man_dir/$page" || { echo "FAIL: $page's title line does not say Korvalent $version"; status=1; }
    [ $status -eq 0 ] && echo "PASS: $page"
}

DISPLAY= WAYLAND_DISPLAY= QT_QPA_PLATFORM= "$korvalent" --help >"$work/korvalent.help"
"$korvalent_cli" --help >"$work/korvalent-cli.help"
check_page korvalent.1 "$work/korvalent.help"
check_page korvalent-cli.1 "$work/korvalent-cli.help"

# PAGE-NAME CYRILLIC LATIN: without a locale the page renders without a warning, spells
# CYRILLIC as LATIN and says why; in UTF-8 it shows CYRILLIC and says nothing of it.
check_page_without_locale() {
    local page=$1 cyrillic=$2 latin=$3
    local rendered="$work/$page.c.txt"
    if ! env -u LANG -u LC_ALL -u LC_CTYPE -u LC_MESSAGES -u LANGUAGE \
            MANROFFOPT=-rHY=0 man --warnings -l "$man_dir/$page" >"$rendered" 2>"$work/$page.c.err"; then
        echo "FAIL: man could not render $page without a locale"; cat "$work/$page.c.err"; status=1; return
    fi
    if [ -s "$work/$page.c.err" ]; then
        echo "FAIL: man warns about $page without a locale:"; head -5 "$work/$page.c.err"; status=1
    fi
    tr -s ' \n' '  ' <"$rendered" >"$work/$page.c.flat"
    grep -qF -- "$latin" "$work/$page.c.flat" || { echo "FAIL: $page without a locale does not spell \"$latin\""; status=1; }
    grep -qF "in Latin letters" "$work/$page.c.flat" || { echo "FAIL: $page without a locale does not say why it spells in Latin letters"; status=1; }
    if LC_ALL=C grep -q '[^ -~]' "$rendered"; then
        echo "FAIL: $page without a locale is not ASCII"; status=1
    fi
    grep -qF -- "$cyrillic" "$work/$page.flat" || { echo "FAIL: $page in UTF-8 does not show \"$cyrillic\""; status=1; }
    if grep -qF "in Latin letters" "$work/$page.flat"; then
        echo "FAIL: $page in UTF-8 says it spells in Latin letters"; status=1
    fi
}
check_page_without_locale korvalent.1 "Выбрать папку" "Vybrat' papku"
check_page_without_locale korvalent-cli.1 "Оглавление" "Oglavlenie"
[ $status -eq 0 ] && echo "PASS: both pages without a locale"

# The exit statuses the batch tool documents (0, 1, 2) are each in its page.
for code in 0 1 2; do
    if ! sed -n '/^EXIT STATUS/,/^[A-Z]/p' "$work/korvalent-cli.1.txt" | grep -qE "^ +$code( |$)"; then
        echo "FAIL: korvalent-cli.1 does not document exit status $code"; status=1
    fi
done
exit $status
