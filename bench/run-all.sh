#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every figure of the benchmarks in one run, each beside its floor and its goal, with the peak
# memory of each command: the article text of korvalent-cli against cat (into /dev/null and
# into a pipe), with one filtering thread and all on one thread beside the threads it chooses,
# and against the text-mode browsers that are installed; the titles of deep and large articles
# against cat and the title finder against the HTML parser's own speed; contents against ls
# for folders of 10,000 and 100,000 names; the title correction against the floor of a
# durable rewrite; the window's times in the real program under a virtual display, beside the
# batch tool's for the same article.
#
# Usage: run-all.sh BUILD_DIR     (scripts/bench builds and calls it)
# BENCH_RUNS (default 7) runs are made of each command and the best is shown; BENCH_LARGE=1
# adds an article of 500 MB. BENCH_CLI and BENCH_KORVALENT name other programs to measure
# (an older build, say) in place of the build's own.
set -euo pipefail

build=${1:?usage: run-all.sh BUILD_DIR}
here=$(cd "$(dirname "$0")" && pwd)
cli=${BENCH_CLI:-$build/cli/korvalent-cli}
run=$build/bench/tools/bench_run
floor=$build/bench/tools/durable_rewrite
threads=$build/bench/tools/text_threads
runs=${BENCH_RUNS:-7}
export LC_ALL=C

work=$(mktemp -d "${TMPDIR:-/tmp}/korvalent-bench-XXXXXX")
trap 'rm -rf "$work"' EXIT

# "MS KIB" of the best of $runs runs; "failed" when the command fails.
measure() {
    local mode=$1
    shift
    "$run" "$runs" "$mode" "$@" 2>/dev/null || echo failed
}
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", (b > 0 ? a / b : 0) }'; }
mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

# One row: NAME, "MS KIB" and the floor's "MS KIB", a note.
row() {
    local name=$1 m=$2 f=$3 note=${4:-}
    if [ "$m" = failed ]; then
        printf '  %-34s %10s\n' "$name" failed
        return
    fi
    printf '  %-34s %10s %8s x %9s MiB  %s\n' "$name" "${m% *}" "$(ratio "${m% *}" "${f% *}")" "$(mib "${m#* }")" "$note"
}

cpu=$(grep -m1 'model name' /proc/cpuinfo | cut -d: -f2 | sed 's/^ //' || true)
echo "Korvalent benchmarks: best of $runs runs; ${cpu:-unknown processor}, AVX2 $(grep -qw avx2 /proc/cpuinfo && echo yes || echo no)"
echo

# The article text. The goals: 50 MB within 3 x cat into /dev/null and 1.5 x into a pipe on
# one filtering thread; 1 MB within 2 x cat, start-up included; UTF-8 within 1.1 x the raw
# text; below 8 MB a peak of 3 MiB.
sizes=(10240 1048576 52428800)
[ "${BENCH_LARGE:-0}" = 1 ] && sizes+=(524288000)
for bytes in "${sizes[@]}"; do
    article=$work/article-$bytes.htm
    "$here/tools/make-article.sh" "$bytes" > "$article"
    size=$(wc -c < "$article")
    case $bytes in
    10240) goal_null="goal: within 1.5 x cat" goal_pipe="" ;;
    1048576) goal_null="goal: within 2 x cat" goal_pipe="" ;;
    *) goal_null="threads it chooses" goal_pipe="threads it chooses" ;;
    esac
    echo "korvalent-cli text, article of $size bytes          ms    x floor      peak"
    cat_null=$(measure null cat "$article")
    cat_pipe=$(measure pipe cat "$article")
    raw_null=$(measure null "$cli" text --raw "$article")
    raw_pipe=$(measure pipe "$cli" text --raw "$article")
    utf_null=$(measure null "$cli" text "$article")
    utf_pipe=$(measure pipe "$cli" text "$article")
    row "cat > /dev/null (floor)" "$cat_null" "$cat_null"
    row "text --raw > /dev/null" "$raw_null" "$cat_null" "$goal_null"
    if [ "$bytes" -ge 8388608 ] && [ -x "$threads" ]; then
        # The same text through the same code, with the threads given: one filtering thread
        # (a reader and a writer beside it), and everything on the one thread.
        one_null=$(measure null "$threads" 1 1 raw "$article")
        alone_null=$(measure null "$threads" 1 0 raw "$article")
        row "  one filtering thread" "$one_null" "$cat_null" "goal: within 3 x cat"
        row "  all on one thread" "$alone_null" "$cat_null"
    fi
    row "cat | reader (floor)" "$cat_pipe" "$cat_pipe"
    row "text --raw | reader" "$raw_pipe" "$cat_pipe" "$goal_pipe"
    if [ "$bytes" -ge 8388608 ] && [ -x "$threads" ]; then
        one_pipe=$(measure pipe "$threads" 1 1 raw "$article")
        alone_pipe=$(measure pipe "$threads" 1 0 raw "$article")
        row "  one filtering thread" "$one_pipe" "$cat_pipe" "goal: within 1.5 x cat"
        row "  all on one thread" "$alone_pipe" "$cat_pipe"
    fi
    row "text (UTF-8) > /dev/null" "$utf_null" "$raw_null" "x text --raw; goal: within 1.1 x"
    row "text (UTF-8) | reader" "$utf_pipe" "$raw_pipe" "x text --raw"
    if [ "$raw_null" != failed ] && [ "$utf_null" != failed ]; then
        printf '  %-34s %10s %8s x               %s\n' "peak memory, UTF-8 against raw" "" \
            "$(ratio "${utf_null#* }" "${raw_null#* }")" "goal: within 1.5 x"
    fi
    # The browsers' dumps, where installed, against the tool's raw text (their own floor).
    for browser in "lynx -dump -force_html" "w3m -dump -T text/html" "links2 -dump" "html2text"; do
        set -- $browser
        if command -v "$1" >/dev/null 2>&1 && [ "$bytes" -le 52428800 ]; then
            row "$browser" "$(BENCH_RUNS=3 measure null "$@" "$article")" "$raw_null" "x text --raw"
        fi
    done
    echo
    rm -f "$article"
done

# The articles' titles where no parse into a tree reads them in bounds: nested tags, many
# tags, 100 MB of dense markup, each beside an ordinary article, against cat of the same.
echo "korvalent-cli titles, one article of each shape beside an ordinary one      ms    x floor      peak"
for shape in "<span> 5242880 <h1>T</h1>" "<div> 5242880 <h1>T</h1>" "<x> 921600 <h1>T</h1>" \
    "<p>x</p> 104857600 <title>T</title>"; do
    set -- $shape
    issue=$(mktemp -d "$work/titles-XXXXXX")
    printf '<title>Ordinary</title><p>text</p>\n' > "$issue/a.htm"
    { head -c "$2" < <(yes "$1" | tr -d '\n'); printf '%s' "$3"; } > "$issue/b.htm"
    floor_titles=$(measure null sh -c 'cat "$1"/*.htm' sh "$issue")
    titles=$(measure null "$cli" titles "$issue")
    row "cat, $1 x $(($2 / ${#1}))" "$floor_titles" "$floor_titles"
    row "titles" "$titles" "$floor_titles" "goal: linear; 5 MB well under a second"
    rm -rf "$issue"
done
echo
if [ -x "$build/bench/issue/title_bench" ]; then
    "$build/bench/issue/title_bench" --benchmark_min_time=0.5
    echo
fi

# The folder commands, under $TMPDIR and, where it is another file system, in memory (on a
# disk most of the page's write is the sync, which ls and cat do not pay): contents of 10,000
# and 100,000 names against ls (goal at 10,000: within 1.5 x), and the title correction of a
# page of 10,000 entries against the floor of a durable rewrite of the same page (goal: within
# 1.5 x, the lock included).
bases=("${TMPDIR:-/tmp}")
if [ -d /dev/shm ] && [ -w /dev/shm ] && [ "$(stat -f -c %T /dev/shm)" != "$(stat -f -c %T "${bases[0]}")" ]; then
    bases+=(/dev/shm)
fi
for base in "${bases[@]}"; do
    folder=$(mktemp -d "$base/korvalent-bench-issue-XXXXXX")
    for names in 10000 100000; do
        issue=$folder/issue-$names
        "$here/tools/make-issue.sh" "$issue" "$names"
        echo "korvalent-cli contents, folder of $names names on $(stat -f -c %T "$issue")"
        ls_folder=$(LC_ALL=C measure null ls "$issue")
        contents=$(measure null "$cli" contents --quiet "$issue")
        row "ls (floor)" "$ls_folder" "$ls_folder"
        row "contents" "$contents" "$ls_folder" "$([ "$names" = 10000 ] && echo "goal: within 1.5 x ls")"
        if [ "$names" = 10000 ]; then
            page=$issue/index.htm
            echo "korvalent-cli retitle, page of 10,000 entries ($(wc -c < "$page") bytes)"
            cat_page=$(measure null cat "$page")
            floor_page=$(measure null "$floor" "$page")
            # Each run writes the same title again: the correction still rewrites the whole page.
            retitle=$(measure null "$cli" retitle --quiet "$issue" article-0005000.htm "Новости спорта")
            row "cat of the page" "$cat_page" "$cat_page"
            row "durable rewrite (floor)" "$floor_page" "$floor_page"
            row "retitle" "$retitle" "$floor_page" "goal: within 1.5 x the floor"
        fi
        echo
        rm -rf "$issue"
    done
    rm -rf "$folder"
done

# The window, when a virtual display can be had.
if [ -x "$here/window/window-bench.sh" ]; then
    "$here/window/window-bench.sh" "$build" "$work" "${BENCH_KORVALENT:-$build/app/korvalent}"
fi
