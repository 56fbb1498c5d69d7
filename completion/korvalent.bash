# SPDX-License-Identifier: MIT
# bash completion for korvalent, the window program: its switches, and .htm files and
# folders for the article to open.

_korvalent()
{
    local cur=${COMP_WORDS[COMP_CWORD]}
    local IFS=$'\n'
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W $'--help\n--version' -- "$cur"))
        return
    fi
    compopt -o filenames 2>/dev/null
    COMPREPLY=($(compgen -d -- "$cur"; compgen -f -X '!*.[hH][tT][mM]' -- "$cur"))
}

complete -F _korvalent korvalent
