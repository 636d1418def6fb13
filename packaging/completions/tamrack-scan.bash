# Tab completion of tamrack-scan for bash: its options, the values of --color, and files.
# Options come before DIGITS; every word after DIGITS is a file.

_tamrack_scan() {
    local cur=${COMP_WORDS[COMP_CWORD]}
    local prev=${COMP_WORDS[COMP_CWORD - 1]}
    local before=""
    if ((COMP_CWORD >= 2)); then
        before=${COMP_WORDS[COMP_CWORD - 2]}
    fi
    COMPREPLY=()

    # bash splits "--color=WHEN" at "=" into "--color", "=" and WHEN.
    local colors="auto always never"
    if [[ $cur == "=" && ($prev == --color || $prev == --colour) ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$colors")
        return
    fi
    if [[ $prev == "=" && ($before == --color || $before == --colour) ]]; then
        mapfile -t COMPREPLY < <(compgen -W "$colors" -- "$cur")
        return
    fi

    # An option whose number follows as the next word, short ones also at the end of a bundle.
    local takes_number='^(--jobs|--context|--after-context|--before-context|-[rLl0]*[jCAB])$'
    # Where the words before this one leave it: among the options, at DIGITS, or among files.
    local i word place=options
    for ((i = 1; i < COMP_CWORD; i++)); do
        word=${COMP_WORDS[i]}
        if [[ $place == files ]]; then
            break
        elif [[ $place == digits ]]; then
            place=files
        elif [[ $word == "--" ]]; then
            place=digits
        elif [[ $word == "=" ]]; then
            ((i++)) # the value of "--jobs=N" or "--color=WHEN"
        elif [[ $word =~ $takes_number ]]; then
            [[ ${COMP_WORDS[i + 1]} == "=" ]] || ((i++)) # the number
        elif [[ $word != -* || $word == - ]]; then
            place=files # that word was DIGITS
        fi
    done

    case $place in
    options)
        if [[ $prev =~ $takes_number ]]; then
            return # a number
        fi
        if [[ $cur == -* ]]; then
            mapfile -t COMPREPLY < <(compgen -W "--high --whole -r --recursive -L --follow
                -j --jobs -l --files-with-matches --files-without-match -0 --null --count
                -C --context -A --after-context -B --before-context --color= --colour= --json
                --no-progress --help --version --" -- "$cur")
            # "--color=" goes on with its value, not a space.
            [[ ${COMPREPLY[*]} == *= ]] && compopt -o nospace 2>/dev/null
        fi
        ;;
    files)
        compopt -o filenames 2>/dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        ;;
    esac
    # DIGITS: nothing to offer.
}
complete -F _tamrack_scan tamrack-scan
