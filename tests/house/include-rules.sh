#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The rules of the house's folders, read off the sources' #include lines:
#  - the Qt-free folders include no Qt header and nothing of the window folders;
#  - framework/ includes only framework/ (framework/qt/ counts as framework/ here);
#  - no two folders include each other, directly or around a longer loop.
# Usage: include-rules.sh TOP
set -uo pipefail
top=$1
cd "$top" || exit 2

qt_free=(framework document issue res cli platform)
window=(window app)
status=0

sources() { find "$@" -name '*.h' -o -name '*.cpp' 2>/dev/null; }

# Every "folder/" include of a source file, as "from to".
edges() {
    local f from to
    while IFS= read -r f; do
        from=${f%/*}
        while IFS= read -r to; do
            to=${to%/*}
            [ "$from" != "$to" ] && echo "$from $to"
        done < <(sed -nE 's@^#include "([^"]+)".*@\1@p' "$f" | grep / )
    done < <(sources framework document issue res cli platform window app)
}

for d in "${qt_free[@]}"; do
    [ -d "$d" ] || continue
    while IFS= read -r f; do
        case $f in framework/qt/*) continue ;; esac
        if grep -nE '^#include <Q|^#include "(window|app)/' "$f"; then
            echo "$f: a Qt-free folder includes Qt or a window folder" >&2
            status=1
        fi
    done < <(sources "$d")
done

e=$(edges | sort -u)
if bad=$(grep -E '^framework' <<<"$e" | grep -vE '^framework(/qt)? framework(/qt)?$'); then
    echo "framework/ includes a folder above it:" >&2
    echo "$bad" >&2
    status=1
fi
if ! loop=$(tsort <<<"$e" 2>&1 >/dev/null); then
    echo "the folders include each other in a loop:" >&2
    echo "$loop" >&2
    status=1
fi
exit $status
