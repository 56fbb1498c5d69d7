#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# The bash completion of both programs, asked as bash asks it: COMP_WORDS and COMP_CWORD set,
# the completion function called, COMPREPLY compared (sorted) with what it must offer.
#
# Usage: completion-test.sh COMPLETION_DIR

set -uo pipefail
dir=${1:?usage: completion-test.sh COMPLETION_DIR}
source "$dir/korvalent-cli.bash"
source "$dir/korvalent.bash"

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/issue one/sub" "$work/other"
touch "$work/issue one/a.htm" "$work/issue one/B.HTM" "$work/issue one/two words.htm" \
      "$work/issue one/notes.txt" "$work/issue one/index.htm" "$work/issue one/Index.htm" \
      "$work/top.htm" "$work/readme.txt"
mkdir "$work/issue one/folder.htm"
cd "$work"

failures=0
passes=0
# expect FUNCTION "WORD WORD ... CURRENT" EXPECTED... : the last word is the one completed
# (an empty one where the line ends in a space); words are split at spaces, "_" stands
# for a space inside a word.
expect() {
    local fn=$1 line=$2
    shift 2
    local -a COMP_WORDS=()
    local w
    for w in $line; do COMP_WORDS+=("${w//_/ }"); done
    [[ $line == *" " ]] && COMP_WORDS+=("")
    local COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
    COMPREPLY=()
    "$fn"
    local got want
    got=$(printf '%s\n' "${COMPREPLY[@]}" | sort -u)
    want=$(printf '%s\n' "$@" | sort -u)
    if [[ $got == "$want" ]]; then
        echo "PASS: '$line'"
        passes=$((passes + 1))
    else
        echo "FAIL: '$line': offered [${got//$'\n'/, }], expected [${want//$'\n'/, }]"
        failures=$((failures + 1))
    fi
}

expect _korvalent_cli "korvalent-cli " text contents title retitle titles check
expect _korvalent_cli "korvalent-cli ti" title titles
expect _korvalent_cli "korvalent-cli --" --help --version
expect _korvalent_cli "korvalent-cli titles --" --apply --force --dry-run --quiet --no-wait --help --
expect _korvalent_cli "korvalent-cli check --apply --j" --json
expect _korvalent_cli "korvalent-cli contents --" --fresh --keep-order --quiet --no-wait --help --
expect _korvalent_cli "korvalent-cli contents --fresh " "issue one" other
expect _korvalent_cli "korvalent-cli check o" other
expect _korvalent_cli "korvalent-cli text " "issue one" other top.htm
expect _korvalent_cli "korvalent-cli title issue\\_one " a.htm B.HTM Index.htm "two words.htm"
expect _korvalent_cli "korvalent-cli retitle 'issue_one' t" "two words.htm"
expect _korvalent_cli "korvalent-cli title --raw issue\\_one b" ""
expect _korvalent_cli "korvalent-cli title issue\\_one a.htm " ""
expect _korvalent_cli "korvalent-cli text -- -" ""
expect _korvalent_cli "korvalent-cli text --" --raw --charset --quiet --help --
expect _korvalent_cli "korvalent-cli text --charset koi" koi8-r koi8-u
expect _korvalent_cli "korvalent-cli text --charset = iso" iso-8859-5
expect _korvalent_cli "korvalent-cli text --charset=utf-1" --charset=utf-16le --charset=utf-16be
expect _korvalent_cli "korvalent-cli text --charset koi8-r " "issue one" other top.htm
expect _korvalent_cli "korvalent-cli text --charset = koi8-r --raw " "issue one" other top.htm
expect _korvalent_cli "korvalent-cli text --charset=koi8-r top.htm " ""
expect _korvalent "korvalent --" --help --version
expect _korvalent "korvalent " "issue one" other top.htm

echo "$passes passed, $failures failed"
[ "$failures" -eq 0 ]
