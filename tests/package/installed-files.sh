#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs the build into a scratch folder (cmake --install) and checks what the desktop
# reads there: the desktop entry and the AppStream metadata validate, the metadata gives the
# licences and names a home page and a remote screenshot only where the build was given them,
# the icon the entry names is in the hicolor theme at 16, 32, 48 and 128 pixels, and the
# manual pages are there. No installed file names a placeholder host (.example).
# Usage: installed-files.sh BUILD-DIR
set -u
build=$1

for tool in desktop-file-validate appstreamcli identify; do
    if ! command -v "$tool" >/dev/null 2>&1; then
        echo "SKIP: $tool is not installed"
        exit 77
    fi
done

root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
if ! DESTDIR="$root" cmake --install "$build" --prefix /usr >"$root/install.log" 2>&1; then
    echo "FAIL: cmake --install failed"; cat "$root/install.log"; exit 1
fi
status=0
share=$root/usr/share

desktop=$share/applications/korvalent.desktop
if desktop-file-validate "$desktop"; then
    echo "PASS: desktop-file-validate"
else
    echo "FAIL: desktop-file-validate $desktop"; status=1
fi
metainfo=$(ls "$share"/metainfo/*.metainfo.xml)
if appstreamcli validate --no-net --explain "$metainfo"; then
    echo "PASS: appstreamcli validate --no-net"
else
    echo "FAIL: appstreamcli validate --no-net"; status=1
fi
for want in '<release version="1.0.0.1"' '<launchable type="desktop-id">korvalent.desktop</launchable>' \
        '<project_license>MIT</project_license>' '<metadata_license>MIT</metadata_license>'; do
    if ! grep -qF "$want" "$metainfo"; then
        echo "FAIL: the metainfo has no $want"; status=1
    fi
done
# VARIABLE ELEMENT: the metadata holds ELEMENT exactly where the build's VARIABLE is set, with
# its value.
cached() { sed -n "s/^$1:[A-Z]*=//p" "$build/CMakeCache.txt"; }
given_only_where_set() {
    local value
    value=$(cached "$1")
    if [ -z "$value" ] && grep -qF "$2" "$metainfo"; then
        echo "FAIL: the metainfo has $2 though $1 is empty"; status=1
    elif [ -n "$value" ] && ! grep -qF ">$value<" "$metainfo"; then
        echo "FAIL: the metainfo does not give $1 ($value)"; status=1
    fi
}
given_only_where_set KORVALENT_HOMEPAGE '<url type="homepage">'
given_only_where_set KORVALENT_SCREENSHOT_URL '<screenshots>'
if grep -rIlE '[a-z0-9]\.example([/>"]|$)' "$root/usr" >"$root/placeholders"; then
    echo "FAIL: installed files name a placeholder host: $(tr '\n' ' ' <"$root/placeholders")"; status=1
fi

icon=$(sed -n 's/^Icon=//p' "$desktop")
for size in 16 32 48 128; do
    png=$share/icons/hicolor/${size}x${size}/apps/$icon.png
    if [ ! -f "$png" ]; then
        echo "FAIL: no icon $icon at ${size}x${size}"; status=1; continue
    fi
    got=$(identify -format '%m %wx%h' "$png")
    if [ "$got" != "PNG ${size}x${size}" ]; then
        echo "FAIL: the ${size}-pixel icon is $got"; status=1
    fi
done

for page in korvalent.1.gz korvalent-cli.1.gz; do
    [ -f "$share/man/man1/$page" ] || { echo "FAIL: no manual page $page"; status=1; }
done
[ $status -eq 0 ] && echo "PASS: the installed files"
exit $status
