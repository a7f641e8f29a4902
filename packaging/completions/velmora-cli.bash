# SPDX-License-Identifier: MIT
# bash completion for velmora-cli. Commands and options come from the program's own
# --help, so they follow it; ports from "velmora-cli ports"; files from the folder.

# The words of the help's command lines at WORD_INDEX (1: commands, 2: their
# subcommands), for the command COMMAND when given.
_velmora_cli_help_words()
{
    local cli=$1 word_index=$2 command=$3
    LANGUAGE=en "$cli" --help 2>/dev/null | awk -v n="$word_index" -v command="$command" '
        /^  [a-z]/ {
            if (n == 1) { split($1, names, "|"); for (i in names) print names[i] }
            else if ($1 == command && $2 ~ /^[a-z][a-z|-]*$/) { split($2, names, "|"); for (i in names) print names[i] }
        }' | sort -u
}

_velmora_cli_options()
{
    LANGUAGE=en "$1" --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]*' | sort -u
}

_velmora_cli_ports()
{
    "$1" ports --json 2>/dev/null | grep -oE '"id": *"[^"]*"' | sed -E 's/^"id": *"(.*)"$/\1/'
    compgen -G '/dev/serial/by-id/*'
}

_velmora_cli()
{
    local cur=${COMP_WORDS[COMP_CWORD]} prev=${COMP_WORDS[COMP_CWORD-1]} cli=${COMP_WORDS[0]}
    local IFS=$'\n'
    COMPREPLY=()
    # --port=PATH: bash splits at the equals sign.
    if [[ $prev == = ]] && ((COMP_CWORD > 1)); then
        prev=${COMP_WORDS[COMP_CWORD-2]}
    elif [[ $cur == = ]]; then
        prev=${COMP_WORDS[COMP_CWORD-1]} cur=
    fi
    case $prev in
        --port)
            COMPREPLY=($(compgen -W "$(_velmora_cli_ports "$cli")" -- "$cur"))
            return ;;
        --dir|--out-dir)
            COMPREPLY=($(compgen -d -- "$cur"))
            return ;;
        --out|--record)
            COMPREPLY=($(compgen -f -- "$cur"))
            return ;;
        --kind)
            COMPREPLY=($(compgen -W $'metr\na\nb' -- "$cur"))
            return ;;
        --lang)
            COMPREPLY=($(compgen -W $'uk\nen\nru' -- "$cur"))
            return ;;
        --theme)
            COMPREPLY=($(compgen -W $'light\ndark' -- "$cur"))
            return ;;
        --count|--size|--model|--release|--confirm-sn|--firmware-server)
            return ;;
    esac
    if [[ $cur == -* ]]; then
        COMPREPLY=($(compgen -W "$(_velmora_cli_options "$cli")" -- "$cur"))
        return
    fi
    # The command and its subcommand are the first words that are not options.
    local words=() i
    for ((i = 1; i < COMP_CWORD; i++)); do
        [[ ${COMP_WORDS[i]} == -* ]] || words+=("${COMP_WORDS[i]}")
    done
    if ((${#words[@]} == 0)); then
        COMPREPLY=($(compgen -W "$(_velmora_cli_help_words "$cli" 1)" -- "$cur"))
        return
    fi
    if ((${#words[@]} == 1)); then
        local subcommands
        subcommands=$(_velmora_cli_help_words "$cli" 2 "${words[0]}")
        if [[ -n $subcommands ]]; then
            COMPREPLY=($(compgen -W "$subcommands" -- "$cur"))
            return
        fi
    fi
    COMPREPLY=($(compgen -f -- "$cur"))
}

complete -o filenames -F _velmora_cli velmora-cli
