#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times korvalent-cli titles and check against cat of all the articles, in one run:
#   korvalent-cli titles DIR    against  cat DIR/*.htm    (every article read)
#   korvalent-cli check DIR     (the page of DIR's articles, written by contents first)
# for issues of 2,500, 5,000 and 10,000 articles of 10 KB each (or the counts given), so the
# time per article shows whether the cost grows linearly. Each figure is the best of several
# runs, so that it shows the work rather than the noise.
#
# The articles are Windows-1251 pages as word processors write them: a head with a <title>
# and a style block, a heading, then paragraphs. Two tables follow: articles with a heading
# and no <title>, and, ten times fewer, articles whose only heading is their last line, which
# the HTML parser must read whole (the slow case).
#
# The folders go under /dev/shm where it is writable (else $TMPDIR, else /tmp): the figures
# are of the work, not of the disk.
#
# Usage: bench_titles_check.sh KORVALENT_CLI [COUNT...]

set -euo pipefail

cli=${1:?usage: bench_titles_check.sh KORVALENT_CLI [COUNT...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(2500 5000 10000)
runs=${BENCH_RUNS:-5}

base=${TMPDIR:-/tmp}
if [ -d /dev/shm ] && [ -w /dev/shm ]; then base=/dev/shm; fi
work=$(mktemp -d "$base/korvalent-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# Best wall time of $runs runs of a command, in milliseconds with two decimals.
best_ms() {
    local best="" start end us
    for ((i = 0; i < runs; i++)); do
        start=$EPOCHREALTIME
        "$@" >/dev/null
        end=$EPOCHREALTIME
        us=$(( (${end/./} - ${start/./}) ))
        if [ -z "$best" ] || [ "$us" -lt "$best" ]; then best=$us; fi
    done
    printf '%d.%02d' $((best / 1000)) $(((best % 1000) / 10))
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
per_article_us() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.1f", t * 1000 / n }'; }

# Writes N articles of about 10 KB into DIR, of the kind: title, heading or late.
make_issue() {
    local dir=$1 n=$2 kind=$3
    mkdir "$dir"
    LC_ALL=C awk -v n="$n" -v dir="$dir" -v kind="$kind" 'BEGIN {
        # "Новости спорта и культуры, " in Windows-1251, twelve times a paragraph.
        words = "\315\356\342\356\361\362\350 \361\357\356\360\362\340 \350 \352\363\353\374\362\363\360\373, "
        para = "<p class=MsoNormal>"
        for (i = 0; i < 12; i++) para = para words
        para = para "</p>\n"
        for (k = 1; k <= n; k++) {
            f = sprintf("%s/article-%06d.htm", dir, k)
            head = "<html>\n<head>\n<meta http-equiv=Content-Type content=\"text/html; charset=windows-1251\">\n"
            if (kind == "title")
                head = head sprintf("<title>\321\362\340\362\374\377 %d &laquo;\301\345\360\345\343\340&raquo;</title>\n", k)
            head = head "<style>\n<!--\np.MsoNormal {margin:0cm; font-size:12.0pt}\n-->\n</style>\n</head>\n<body>\n"
            if (kind != "late")
                head = head sprintf("<h1>\307\340\343\356\353\356\342\356\352 %d</h1>\n", k)
            printf "%s", head > f
            size = length(head)
            while (size < 10240 - 16 - length(para)) { printf "%s", para > f; size += length(para) }
            if (kind == "late")
                printf "<h2>\307\340\343\356\353\356\342\356\352 %d</h2>\n", k > f
            printf "</body>\n</html>\n" > f
            close(f)
        }
    }'
}

# One table: for each count, cat against titles, and check.
table() {
    local kind=$1 dir n t_cat t_titles t_check
    shift
    echo
    case $kind in
    title) echo "articles with a <title>" ;;
    heading) echo "articles with a heading and no <title>" ;;
    late) echo "articles whose only heading is their last line (parsed whole)" ;;
    esac
    printf '%9s | %9s | %10s %6s %11s | %9s %6s %11s\n' \
        articles "cat ms" "titles ms" ratio "us/article" "check ms" ratio "us/article"
    for n in "$@"; do
        dir="$work/issue-$kind-$n"
        make_issue "$dir" "$n" "$kind"
        "$cli" contents "$dir"
        t_cat=$(LC_ALL=C best_ms sh -c 'cat "$1"/*.htm' sh "$dir")
        t_titles=$(best_ms "$cli" titles "$dir")
        t_check=$(best_ms "$cli" check "$dir")
        printf '%9d | %9s | %10s %6s %11s | %9s %6s %11s\n' "$n" "$t_cat" \
            "$t_titles" "$(ratio "$t_titles" "$t_cat")" "$(per_article_us "$t_titles" "$n")" \
            "$t_check" "$(ratio "$t_check" "$t_cat")" "$(per_article_us "$t_check" "$n")"
        rm -rf "$dir"
    done
}

echo "korvalent-cli titles and check against cat; best of $runs runs; in $work ($(stat -f -c %T "$work"))"
table title "${counts[@]}"
small=()
for n in "${counts[@]}"; do small+=($((n / 10))); done
table heading "${counts[@]}"
table late "${small[@]}"
