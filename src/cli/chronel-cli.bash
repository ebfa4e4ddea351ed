# Bash completion for chronel-cli: its commands, each command's options, the groupings and formats
# of report, and the names of the timer file's lists (through 'chronel-cli list') after --customer,
# --item, --person and --class.

_chronel_cli() {
    local cur prev words cword
    if declare -F _init_completion >/dev/null; then
        _init_completion -n : || return
    else
        words=("${COMP_WORDS[@]}")
        cword=$COMP_CWORD
        cur=${COMP_WORDS[COMP_CWORD]}
        prev=${COMP_WORDS[COMP_CWORD - 1]}
    fi
    local cli=${words[0]}
    COMPREPLY=()

    if ((cword == 1)); then
        mapfile -t COMPREPLY < <(compgen -W "$("$cli" --help 2>/dev/null | awk '/^  [a-z]/ {print $1}')" -- "$cur")
        return
    fi
    local command=${words[1]} timerfile="" i
    for ((i = 2; i < cword; i++)); do
        case ${words[i]} in
        --*) ;;
        *.tdb | *.TDB)
            timerfile=${words[i]}
            break
            ;;
        esac
    done

    local list=""
    case $prev in
    --customer) list=customers ;;
    --item) list=items ;;
    --person) list=people ;;
    --class) list=classes ;;
    --by)
        mapfile -t COMPREPLY < <(compgen -W "customer item person class day week month" -- "$cur")
        return
        ;;
    --format)
        # Only report writes csv; status, import and export write text or json.
        if [[ $command == report ]]; then
            mapfile -t COMPREPLY < <(compgen -W "text csv json" -- "$cur")
        else
            mapfile -t COMPREPLY < <(compgen -W "text json" -- "$cur")
        fi
        return
        ;;
    --from | --to | --date | --through | --duration | --note) return ;;
    esac

    if [[ -n $list ]]; then
        [[ -n $timerfile ]] || return
        local plain=${cur//\\/} name
        while IFS= read -r name; do
            [[ $name == "$plain"* ]] && COMPREPLY+=("$(printf '%q' "$name")")
        done < <("$cli" list "$timerfile" "$list" 2>/dev/null)
        # Bash splits words at ":", so only what follows the last ":" of the word is replaced.
        if [[ $plain == *:* && $COMP_WORDBREAKS == *:* ]]; then
            local typed
            typed=$(printf '%q' "${plain%"${plain##*:}"}")
            COMPREPLY=("${COMPREPLY[@]#"$typed"}")
        fi
        return
    fi
    if [[ $command == list && -n $timerfile && $prev == "$timerfile" ]]; then
        mapfile -t COMPREPLY < <(compgen -W "customers items people classes" -- "$cur")
        return
    fi
    if [[ $cur == -* ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$("$cli" "$command" --help 2>/dev/null | grep -oE -- '--[a-z][a-z-]*' | sort -u)" -- "$cur")
        return
    fi
    compopt -o filenames 2>/dev/null
    mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _chronel_cli chronel-cli
