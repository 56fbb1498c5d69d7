#!/bin/sh
# SPDX-License-Identifier: MIT
# Times `korvalent-cli text --raw` on a 50 MB article as word processors write them, against
# cat of the same file and against the text-mode browsers that happen to be installed, and
# measures the tool's peak memory against the article's size.
#
# Usage: text-vs-peers.sh PATH-OF-KORVALENT-CLI [MEGABYTES]
set -eu

cli=${1:?usage: text-vs-peers.sh PATH-OF-KORVALENT-CLI [MEGABYTES]}
megabytes=${2:-50}
export LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/korvalent-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 1' HUP INT PIPE TERM
article=$work/article.htm

"$(dirname "$0")/../tools/make-article.sh" $((megabytes * 1024 * 1024)) > "$article"
bytes=$(wc -c < "$article")

now() { date +%s%N; }

# Best wall-clock time of three runs, in milliseconds; the command's output is discarded.
best_ms() {
    best=
    for _ in 1 2 3; do
        start=$(now)
        "$@" > /dev/null 2>&1 || return 1
        end=$(now)
        t=$(( (end - start) / 1000000 ))
        if [ -z "$best" ] || [ "$t" -lt "$best" ]; then best=$t; fi
    done
    echo "$best"
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { if (b == 0) b = 1; printf "%.1f", a / b }'; }

echo "article: $article, $bytes bytes"
cat_ms=$(best_ms cat "$article")
cli_ms=$(best_ms "$cli" text --raw "$article")
printf '%-24s %8s ms\n' "cat" "$cat_ms"
printf '%-24s %8s ms   %s x cat\n' "korvalent-cli text --raw" "$cli_ms" "$(ratio "$cli_ms" "$cat_ms")"

peer() {
    name=$1
    shift
    if ! command -v "$1" > /dev/null 2>&1; then
        printf '%-24s not installed, skipped\n' "$name"
        return
    fi
    if peer_ms=$(best_ms "$@"); then
        printf '%-24s %8s ms   korvalent-cli is %s x faster\n' "$name" "$peer_ms" "$(ratio "$peer_ms" "$cli_ms")"
    else
        printf '%-24s failed\n' "$name"
    fi
}
peer html2text html2text "$article"
peer "lynx -dump" lynx -dump -force_html "$article"
peer "w3m -dump" w3m -dump -T text/html "$article"

# Peak memory: the largest resident set of the tool's process.
if [ -x /usr/bin/time ] && /usr/bin/time -v true > /dev/null 2>&1; then
    peak_kb=$(/usr/bin/time -v "$cli" text --raw "$article" 2>&1 > /dev/null |
              awk -F': ' '/Maximum resident set size/ { print $2 }')
elif command -v python3 > /dev/null 2>&1; then
    peak_kb=$(python3 -c 'import resource, subprocess, sys
subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL, check=True)
print(resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss)' "$cli" text --raw "$article")
else
    peak_kb=
fi
if [ -n "$peak_kb" ]; then
    printf 'peak memory: %s KB, %s x the article (goal: at most 3 x)\n' "$peak_kb" \
        "$(awk -v k="$peak_kb" -v b="$bytes" 'BEGIN { printf "%.2f", k * 1024 / b }')"
else
    echo "peak memory: no way to measure it here"
fi
