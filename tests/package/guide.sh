#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The user's guide: its pages are UTF-8 and valid HTML (tidy reports nothing), every link
# and picture of a page reaches a file or an anchor that is there, the CHM's table of
# contents is the pages' own, and Korvalent.chm (where chmcmd made one) holds the pages and
# the screenshot byte for byte. Where a tool of a check is not installed (identify, chmcmd,
# extract_chmLib), the other checks still run; if they pass, the test ends with 77 (skipped),
# so that what was not checked is not reported as passed.
# Usage: guide.sh HELP-SOURCE-DIR BUILT-GUIDE-DIR (the folder beside the program)
set -u
source_dir=$1
built=$2
export LANG=C.UTF-8

for tool in tidy iconv; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
skipped=()
fail() { echo "FAIL: $*"; status=1; }
command -v identify >/dev/null 2>&1 ||
    skipped+=("identify (imagemagick) is not installed: the pictures' sizes are not compared")

pages=()
for page in "$built"/help/*.html; do pages+=("$page"); done
[ ${#pages[@]} -gt 0 ] || { echo "FAIL: no pages in $built/help"; exit 1; }
for page in "${pages[@]}"; do
    name=$(basename "$page")
    cmp -s "$page" "$source_dir/$name" || fail "$name beside the program is not the source's"
    iconv -f UTF-8 -t UTF-8 "$page" >/dev/null 2>&1 || fail "$name is not UTF-8"
    # The http-equiv form: CHM viewers read the character set from it, not from <meta charset>.
    grep -q '<meta http-equiv="Content-Type" content="text/html; charset=utf-8">' "$page" ||
        fail "$name does not say it is UTF-8"
    if ! tidy -q -e --show-warnings yes --gnu-emacs yes "$page" >"$work/tidy" 2>&1; then
        fail "tidy finds faults in $name:"; cat "$work/tidy"
    fi
    # A picture's width and height are its own (the screenshot may be made again).
    while read -r src width height; do
        if command -v identify >/dev/null 2>&1 && [ -f "$built/help/$src" ]; then
            got=$(identify -format '%w %h' "$built/help/$src")
            [ "$got" = "$width $height" ] || fail "$name shows $src at $width x $height, but it is $got"
        fi
    done < <(grep -oE '<img src="[^"]*" width="[0-9]+" height="[0-9]+"' "$page" |
             sed -E 's/<img src="([^"]*)" width="([0-9]+)" height="([0-9]+)"/\1 \2 \3/')
    # Links and pictures: a file beside the page, an anchor of this page or of another one.
    for target in $(grep -oE '(href|src)="[^"]*"' "$page" | sed -E 's/^(href|src)="//; s/"$//'); do
        case "$target" in
        http:* | https:* | mailto:*) continue ;;
        esac
        file=${target%%#*}
        anchor=${target#"$file"}
        anchor=${anchor#\#}
        [ -n "$file" ] || file=$name
        if [ ! -f "$built/help/$file" ]; then
            fail "$name links to $target: no file $file"
        elif [ -n "$anchor" ] && ! grep -q "id=\"$anchor\"" "$built/help/$file"; then
            fail "$name links to $target: no anchor $anchor in $file"
        fi
    done
done

# The CHM's table of contents names the pages' sections, in the order of the page's own.
grep -oE '<li><a href="#[a-z]+">[^<]+' "$source_dir/index.html" | sed -E 's/<li><a href="#([a-z]+)">(.*)/index.html#\1 \2/' >"$work/nav"
awk '/param name="Name"/ { sub(/.*value="/, ""); sub(/">.*/, ""); n = $0 }
     /param name="Local" value="index.html#/ { sub(/.*value="/, ""); sub(/">.*/, ""); print $0, n }' \
    "$source_dir/Korvalent.hhc" >"$work/toc"
cmp -s "$work/nav" "$work/toc" || { fail "the CHM's contents differ from the page's:"; diff "$work/nav" "$work/toc"; }

if [ -f "$built/Korvalent.chm" ]; then
    if command -v extract_chmLib >/dev/null 2>&1; then
        extract_chmLib "$built/Korvalent.chm" "$work/chm" >/dev/null
        for file in "$source_dir"/*.html "$built"/help/*.png; do
            cmp -s "$file" "$work/chm/$(basename "$file")" || fail "Korvalent.chm does not hold $(basename "$file") as it is"
        done
        # Its table of contents in Windows-1251, the code page of the guide's language.
        iconv -f CP1251 -t UTF-8 "$work/chm/Korvalent.hhc" | cmp -s - "$source_dir/Korvalent.hhc" ||
            fail "Korvalent.chm's table of contents is not the source's in Windows-1251"
    else
        skipped+=("extract_chmLib (libchm-bin) is not installed: Korvalent.chm is not looked into")
    fi
elif command -v chmcmd >/dev/null 2>&1; then
    fail "chmcmd is installed, but no Korvalent.chm was made"
else
    skipped+=("chmcmd is not installed: no Korvalent.chm was made to look into")
fi
[ $status -eq 0 ] || exit $status
if [ ${#skipped[@]} -gt 0 ]; then
    printf 'SKIP: %s\n' "${skipped[@]}"
    echo "every other check of the user's guide passed"
    exit 77
fi
echo "PASS: the user's guide"
