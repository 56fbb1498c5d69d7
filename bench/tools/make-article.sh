#!/bin/sh
# SPDX-License-Identifier: MIT
# Writes an article as word processors write them, of about the size asked for, to standard
# output: the head of the page, then paragraphs whose tags run over lines, with entities,
# comments and Windows-1251 text, cycled up to the size.
#
# Usage: make-article.sh BYTES
set -eu
LC_ALL=C awk -v size="${1:?usage: make-article.sh BYTES}" 'BEGIN {
    ORS = "\r\n"
    print "<html>"; print "<head>"
    print "<meta http-equiv=\"Content-Type\" content=\"text/html; charset=windows-1251\">"
    print "<style>"; print "<!--"; print "p.MsoNormal {margin:0cm; font-size:12.0pt}"; print "-->"
    print "</style>"; print "</head>"; print "<body lang=RU>"
    l[0] = "<p class=MsoNormal style=\x27text-indent:35.4pt\x27><span style=\x27font-size:12.0pt\x27>\317\345\360\342\373\351"
    l[1] = "\340\341\347\340\366 \362\345\352\361\362\340 &quot;\352\340\352 \356\341\373\367\355\356&quot;, with&nbsp;words and more words</span></p>"
    l[2] = ""
    l[3] = "<p class=MsoNormal><span"
    l[4] = "style=\x27font-size:12.0pt\x27>More text <b>bold</b> and <i>italic</i> &lt;here&gt; to the end</span></p>"
    l[5] = "<!-- a note --> plain text of a line without a tag: words, words and words again, long"
    total = 0
    for (n = 0; total < size; n++) {
        s = l[n % 6]
        print s
        total += length(s) + 2
    }
    print "</body>"; print "</html>"
}'
