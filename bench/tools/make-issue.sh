#!/bin/sh
# SPDX-License-Identifier: MIT
# Makes the folder DIR (which must not exist) with COUNT empty articles named
# article-0000001.htm, article-0000002.htm and so on: what the issue commands of the
# benchmarks list and link.
#
# Usage: make-issue.sh DIR COUNT
set -eu
dir=${1:?usage: make-issue.sh DIR COUNT}
count=${2:?usage: make-issue.sh DIR COUNT}
mkdir "$dir"
cd "$dir"
seq -f 'article-%07g.htm' 1 "$count" | xargs touch
