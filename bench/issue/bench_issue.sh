#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Times the issue commands of korvalent-cli against the plain tools that read the same data:
#   korvalent-cli contents DIR          against  ls DIR            (a folder of N articles)
#   korvalent-cli retitle DIR NAME T    against  cat DIR/index.htm (the page of N entries)
# with cp of the page beside them: the bare reading and writing that a rewrite cannot avoid.
# for folders of 1,000, 10,000 and 100,000 articles (or the counts given), in one run. Each
# figure is the best of several runs, so that it shows the work rather than the noise; the
# time per name shows whether the cost grows linearly.
#
# The folders go under $TMPDIR (else /tmp) and, when it is another file system, under
# /dev/shm as well: on a disk the page's sync and rename cost what a memory file system
# shows to be free, and cat and ls pay for neither.
#
# Usage: bench_issue.sh KORVALENT_CLI [COUNT...]

set -euo pipefail

cli=${1:?usage: bench_issue.sh KORVALENT_CLI [COUNT...]}
shift
counts=("$@")
[ ${#counts[@]} -gt 0 ] || counts=(1000 10000 100000)
runs=${BENCH_RUNS:-7}
tools=$(cd "$(dirname "$0")/../tools" && pwd)

bases=("${TMPDIR:-/tmp}")
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" != "$(stat -f -c %T "${bases[0]}")" ]; then
    bases+=(/dev/shm)
fi
works=()
trap 'rm -rf "${works[@]}"' EXIT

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
per_name_us() { awk -v t="$1" -v n="$2" 'BEGIN { printf "%.3f", t * 1000 / n }'; }

# One table for the folders under one base folder.
run_on() {
    local work dir name n t_ls t_contents t_cat t_cp t_retitle
    work=$(mktemp -d "$1/korvalent-bench-XXXXXX")
    works+=("$work")
    echo
    echo "folder: $work ($(stat -f -c %T "$work"))"
    printf '%8s | %9s %10s %6s %9s | %9s %9s %10s %6s %9s\n' \
        names "ls ms" "contents" ratio "us/name" "cat ms" "cp ms" "retitle" ratio "us/name"
    for n in "${counts[@]}"; do
        dir="$work/issue-$n"
        "$tools/make-issue.sh" "$dir" "$n"
        name=$(printf 'article-%07d.htm' $((n / 2)))

        t_ls=$(LC_ALL=C best_ms ls "$dir")
        t_contents=$(best_ms "$cli" contents "$dir")
        t_cat=$(LC_ALL=C best_ms cat "$dir/index.htm")
        t_cp=$(LC_ALL=C best_ms cp "$dir/index.htm" "$work/copy.htm")
        t_retitle=$(best_ms "$cli" retitle "$dir" "$name" "Новости спорта")

        printf '%8d | %9s %10s %6s %9s | %9s %9s %10s %6s %9s\n' "$n" \
            "$t_ls" "$t_contents" "$(ratio "$t_contents" "$t_ls")" "$(per_name_us "$t_contents" "$n")" \
            "$t_cat" "$t_cp" "$t_retitle" "$(ratio "$t_retitle" "$t_cat")" "$(per_name_us "$t_retitle" "$n")"
        rm -rf "$dir" "$work/copy.htm"
    done
}

echo "korvalent-cli issue commands; best of $runs runs; ls and cat with LC_ALL=C"
for base in "${bases[@]}"; do
    run_on "$base"
done
