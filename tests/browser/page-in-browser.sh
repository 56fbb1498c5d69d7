#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The contents page in a real browser (Debian's headless Chromium), as a reader sees it: an
# issue with a Cyrillic article name, a name written with a decomposed letter and every kind
# of name that a browser would read as another file unless the page writes it safely ("&",
# an entity, "\", ":", "#", "?", "%", a double quote, a tag, a leading space) gets its page
# from korvalent-cli contents and one title corrected by retitle (with a character that
# Windows-1251 lacks). Checked from the browser's own view of the page:
# the heading "Оглавление" is red and centred (its computed style, and the red pixels of a
# screenshot sit in the middle of the window), there is one list item per article with the
# name decoded right, the corrected title is its link's text, and every link resolves to the
# article's file on disk.
# The screenshot is kept in ARTEFACT-DIR.
# Usage: page-in-browser.sh KORVALENT-CLI PROBE-PAGE ARTEFACT-DIR
set -u
korvalent_cli=$1
probe=$2
artefacts=$3
export LANG=C.UTF-8

browser=
for candidate in chromium chromium-headless-shell /usr/lib/chromium/chromium-headless-shell; do
    if command -v "$candidate" >/dev/null 2>&1; then
        browser=$(command -v "$candidate")
        break
    fi
done
if [ -z "$browser" ]; then
    echo "SKIP: no Chromium is installed (Debian package chromium or chromium-headless-shell)"
    exit 77
fi
for tool in convert iconv timeout; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
fail() { echo "FAIL: $*"; status=1; }

# The issue: names as they are on disk, the third with its й written as и and a combining
# breve (U+0306), as some systems store it.
issue=$work/issue
mkdir "$issue"
decomposed=$(printf 'Зимнии\xcc\x86 вечер.htm')
composed='Зимний вечер.htm'
names=("editorial.htm" "Q&A.htm" "$decomposed" "Новости.htm" "R&amp;D.htm" "cut&copy.htm" "x&lt;y.htm"
    'a\b.htm' "colon:.htm" "mailto:x.htm" "Issue #5.htm" "why?.htm" "50%.htm" "a%41.htm" 'say "hi".htm'
    "<b>x.htm" " lead.htm")
for name in "${names[@]}"; do
    printf '<html><head><title>%s</title></head><body><p>%s</p></body></html>\n' "$name" "$name" |
        iconv -f UTF-8 -t CP1251//TRANSLIT >"$issue/$name"
done
corrected_name="Новости.htm"
corrected_title='Новости & события — цена 5 €'
"$korvalent_cli" contents "$issue" || fail "korvalent-cli contents failed"
"$korvalent_cli" retitle "$issue" "$corrected_name" "$corrected_title" || fail "korvalent-cli retitle failed"
# check resolves the links as the browser does below: none reaches no file.
check_out=$("$korvalent_cli" check "$issue") || fail "korvalent-cli check finds the page unsound: $check_out"
case "$check_out" in
*"Links whose article is missing"*) fail "korvalent-cli check lists a link as broken: $check_out" ;;
esac
cp "$probe" "$work/probe.html"

sandbox=()
[ "$(id -u)" -eq 0 ] && sandbox=(--no-sandbox)
run_browser() {
    timeout 120 "$browser" --headless "${sandbox[@]}" --disable-gpu --no-first-run \
        --disable-background-networking --disable-component-update --disable-sync \
        --disable-dev-shm-usage --user-data-dir="$work/profile-$1" "${@:2}" 2>>"$work/browser.log"
}

# What the browser made of the page.
if ! run_browser dom --allow-file-access-from-files --dump-dom "file://$work/probe.html" >"$work/dom.html"; then
    cat "$work/browser.log"; fail "Chromium could not load the page"; exit 1
fi
sed -n '/<pre id="seen">/,/<\/pre>/p' "$work/dom.html" | sed 's/<pre id="seen">//; s/<\/pre>.*//' |
    sed 's/&lt;/</g; s/&gt;/>/g; s/&amp;/\&/g' >"$work/seen"
echo "--- what the browser sees"
cat "$work/seen"
seen() { awk -F'\t' -v k="$1" '$1 == k { print $2 }' "$work/seen"; }
grep -q '^error' "$work/seen" && fail "the probe could not read the page"
[ "$(seen heading)" = "Оглавление" ] || fail "the heading is \"$(seen heading)\""
[ "$(seen colour)" = "rgb(255, 0, 0)" ] || fail "the heading's colour is $(seen colour), not red"
case "$(seen align)" in
center | -webkit-center) ;;
*) fail "the heading is aligned \"$(seen align)\", not centred" ;;
esac
[ "$(seen charset)" = "windows-1251" ] || fail "the page is read as $(seen charset)"

# One item per article: its link text is the name (composed, as it is listed) or the
# corrected title, and its link reaches the article's file, byte for byte its name on disk.
# A file URL's path as bytes: each "%" and two hexadecimal digits is the byte they give.
url_path() {
    local rest=$1 out=
    while [ -n "$rest" ]; do
        if [[ $rest =~ ^%([0-9A-Fa-f]{2}) ]]; then
            out+=$(printf "\\x${BASH_REMATCH[1]}")
            rest=${rest:3}
        else
            out+=${rest:0:1}
            rest=${rest:1}
        fi
    done
    printf '%s' "$out"
}
declare -A expected_text
for name in "${names[@]}"; do expected_text[$name]=$name; done
expected_text[$decomposed]=$composed
expected_text[$corrected_name]=$corrected_title
declare -A reached
items=0
while IFS=$'\t' read -r kind links text href; do
    [ "$kind" = item ] || continue
    items=$((items + 1))
    [ "$links" = 1 ] || fail "an item holds $links links"
    path=$(url_path "${href#file://}")
    if [ "$(dirname "$path")" != "$issue" ] || [ ! -f "$path" ]; then
        fail "the link \"$text\" goes to $href, which is no article of the issue"
        continue
    fi
    name=$(basename "$path")
    reached[$name]=1
    [ "$text" = "${expected_text[$name]:-}" ] || fail "the link to $name reads \"$text\", not \"${expected_text[$name]:-}\""
done <"$work/seen"
[ $items -eq ${#names[@]} ] || fail "the page lists $items items for ${#names[@]} articles"
for name in "${names[@]}"; do
    [ -n "${reached[$name]:-}" ] || fail "no link reaches $name"
done

# The screenshot: the heading's red pixels lie in the middle of the window's width.
width=800
if run_browser shot --window-size=$width,600 --screenshot="$work/page.png" "file://$issue/index.htm" >/dev/null &&
        [ -s "$work/page.png" ]; then
    read -r left right < <(convert "$work/page.png" -depth 8 txt:- |
        awk -F'[ ,:()]+' 'NR > 1 && $3 > 200 && $4 < 80 && $5 < 80 { if (l == "" || $1 < l) l = $1; if ($1 > r) r = $1 }
                          END { if (l != "") print l, r }')
    if [ -z "${left:-}" ]; then
        fail "the screenshot shows no red heading"
    else
        middle=$(((left + right) / 2))
        echo "red heading from x=$left to x=$right, its middle at $middle of $width"
        [ $((middle - width / 2)) -le 20 ] && [ $((width / 2 - middle)) -le 20 ] ||
            fail "the red heading's middle is at x=$middle, not near $((width / 2))"
    fi
else
    cat "$work/browser.log"; fail "Chromium made no screenshot"
fi
mkdir -p "$artefacts"
[ -f "$work/page.png" ] && cp "$work/page.png" "$artefacts/contents-page.png"
[ $status -eq 0 ] && echo "PASS: the page as a reader sees it"
exit $status
