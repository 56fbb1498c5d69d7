# SPDX-License-Identifier: MIT
# bash completion for korvalent-cli: the commands, each command's switches, folders for DIR,
# .htm files and folders for FILE, and the articles of the folder given for NAME.

# The word as the shell will take it, for the usual quoting: '...', "..." or backslashes.
_korvalent_cli_dequote()
{
    local w=$1
    case $w in
        \'*) w=${w#\'}; w=${w%\'} ;;
        \"*) w=${w#\"}; w=${w%\"} ;;
        *) w=${w//\\/} ;;
    esac
    printf '%s' "$w"
}

# The names of DIR's articles (*.htm in any letter case, but not the contents page index.htm)
# that begin with $2, one a line.
_korvalent_cli_articles()
{
    local dir=$1 cur=$2 f name
    [[ $dir == "~"* ]] && dir=$HOME${dir#"~"}
    local restore
    restore=$(shopt -p nocaseglob nullglob)
    shopt -s nocaseglob nullglob
    for f in "$dir"/*.htm; do
        name=${f##*/}
        # The contents page itself is no article.
        [[ -f $f && $name != index.htm && $name == "$cur"* ]] && printf '%s\n' "$name"
    done
    eval "$restore"
}

_korvalent_cli()
{
    local cur
    cur=$(_korvalent_cli_dequote "${COMP_WORDS[COMP_CWORD]}")
    local -a words=("${COMP_WORDS[@]:1:COMP_CWORD-1}")
    local command="" word
    local -a positional=()
    local switches_end=false
    # The set after text's --charset is no FILE (bash may give "=" as a word of its own).
    local charset_value=false
    for word in "${words[@]}"; do
        if $charset_value; then
            charset_value=false
            [[ $word == = ]] && charset_value=true
            continue
        fi
        if [[ -z $command ]]; then
            [[ $word != -* ]] && command=$word
        elif ! $switches_end && [[ $command == text && $word == --charset ]]; then
            charset_value=true
        elif ! $switches_end && [[ $word == -- ]]; then
            switches_end=true
        elif $switches_end || [[ $word != -* ]]; then
            positional+=("$(_korvalent_cli_dequote "$word")")
        fi
    done

    local IFS=$'\n'
    if [[ -z $command ]]; then
        if [[ $cur == -* ]]; then
            COMPREPLY=($(compgen -W $'--help\n--version' -- "$cur"))
        else
            COMPREPLY=($(compgen -W $'text\ncontents\ntitle\nretitle\ntitles\ncheck' -- "$cur"))
        fi
        return
    fi

    # The character sets an issue's articles are likely to be in; any label of the WHATWG
    # Encoding Standard is taken.
    local charsets=$'utf-8\nwindows-1251\nkoi8-r\nkoi8-u\niso-8859-5\nibm866\nx-mac-cyrillic\nwindows-1252\nutf-16le\nutf-16be'
    if $charset_value; then
        COMPREPLY=($(compgen -W "$charsets" -- "$cur"))
        return
    fi
    if [[ $command == text && $cur == --charset=* ]]; then
        COMPREPLY=($(compgen -P --charset= -W "$charsets" -- "${cur#--charset=}"))
        return
    fi

    local switches
    case $command in
        text) switches=$'--raw\n--charset\n--quiet\n--help\n--' ;;
        contents) switches=$'--fresh\n--keep-order\n--quiet\n--no-wait\n--help\n--' ;;
        title) switches=$'--raw\n--help\n--' ;;
        retitle) switches=$'--quiet\n--no-wait\n--help\n--' ;;
        titles) switches=$'--apply\n--force\n--dry-run\n--quiet\n--no-wait\n--help\n--' ;;
        check) switches=$'--json\n--help\n--' ;;
        *) return ;;
    esac
    if ! $switches_end && [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$switches" -- "$cur"))
        return
    fi

    compopt -o filenames 2>/dev/null
    case $command:${#positional[@]} in
        text:0)
            COMPREPLY=($(compgen -d -- "$cur"; compgen -f -X '!*.[hH][tT][mM]' -- "$cur"))
            ;;
        contents:0 | title:0 | retitle:0 | titles:0 | check:0)
            COMPREPLY=($(compgen -d -- "$cur"))
            ;;
        title:1 | retitle:1)
            COMPREPLY=($(_korvalent_cli_articles "${positional[0]}" "$cur"))
            ;;
    esac
}

complete -F _korvalent_cli korvalent-cli
