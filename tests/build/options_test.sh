#!/usr/bin/env bash
# The programs' common options against their one table, platform/options.txt:
# README's table of options, the OPTIONS of the manual pages of the launcher and
# the three programs, kenpo --help and the command line's fuzz dictionary name
# every option of the table, with its value's name where they show one, and no
# other; and the launcher passes each one on to the program it plays.
# Usage: options_test.sh SOURCE_DIR KENPO
set -u
src=$1 kenpo=$(realpath "$2")
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
fail=0
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT

# The table: each option's name, and the name of its value ("" for none).
declare -A value=()
names=()
while read -r name val; do
    names+=("$name")
    value[$name]=$val
done < <(grep -E '^--' "$src/platform/options.txt")
if [ ${#names[@]} -lt 9 ]; then
    echo "FAIL: the table holds ${#names[@]} options: $(grep -E '^--' "$src/platform/options.txt")"
    exit 1
fi
everyones=" -h --help --version "

# compare WHERE [names]: the options that WHERE shows, one "NAME [VALUE]" a line
# on standard input, against the table; with "names", their names alone.
compare() {
    local where=$1 only=${2:-} item name val seen=" "
    while IFS= read -r item; do
        [ -n "$item" ] || continue
        name=${item%% *}
        val=${item#"$name"}
        val=${val# }
        seen+="$name "
        if [ -n "${value[$name]+x}" ]; then
            if [ -z "$only" ] && [ "$val" != "${value[$name]}" ]; then
                echo "FAIL: $where shows '$item', the table '$name${value[$name]:+ ${value[$name]}}'"
                fail=1
            fi
        elif [[ $everyones != *" $name "* ]]; then
            echo "FAIL: $where names $name, which the table does not hold"
            fail=1
        fi
    done
    for name in "${names[@]}"; do
        if [[ $seen != *" $name "* ]]; then
            echo "FAIL: $where does not name $name"
            fail=1
        fi
    done
}

# README: the first column of the table under "## Options of the programs", each
# `...` in it one option.
awk '/^#+ /{on = ($0 == "## Options of the programs")} on && /^\| `/' "$src/README.md" |
    while IFS= read -r row; do
        cell=${row#| }
        cell=${cell%% | *}
        grep -o '`[^`]*`' <<<"$cell" | tr -d '`' | sed 's/\\|/|/g'
    done >"$t/readme"
compare "README's table of options" <"$t/readme"

# The manual pages: the tags of the OPTIONS, parted at ", ".
for page in kenpo qm417dem k38open k38eend2; do
    awk -f "$here/mantags.awk" "$src/man/$page.1" | sed 's/, /\n/g' >"$t/$page"
    compare "man/$page.1" <"$t/$page"
done

# kenpo --help: every option, each value option with its value's name.
help=$(XDG_CONFIG_HOME=/cfg "$kenpo" --help 2>&1)
grep -o -- '--[a-z][a-z-]*' <<<"$help" | sort -u >"$t/help"
compare "kenpo --help" names <"$t/help"
for name in "${names[@]}"; do
    if [ -n "${value[$name]}" ] && ! grep -qF -- "$name ${value[$name]}" <<<"$help"; then
        echo "FAIL: kenpo --help does not show '$name ${value[$name]}'"
        fail=1
    fi
done

# The fuzz dictionary: "--name" for each option, and "--name=..." for each that
# takes a value; no other option.
dict=$src/fuzz/cmdline.dict
for name in "${names[@]}"; do
    if ! grep -qx "\"$name\"" "$dict"; then
        echo "FAIL: fuzz/cmdline.dict has no \"$name\""
        fail=1
    fi
    if [ -n "${value[$name]}" ] && ! grep -q "^\"$name=" "$dict"; then
        echo "FAIL: fuzz/cmdline.dict has no \"$name=...\""
        fail=1
    fi
done
grep -o '^"--[a-z][a-z-]*' "$dict" | tr -d '"' | sort -u >"$t/dict"
compare "fuzz/cmdline.dict" names <"$t/dict"

# The launcher passes each option, and its value, on to the program: a stand-in
# for the opening writes what it gets.
mkdir "$t/bin" "$t/course" "$t/user"
printf '#!/bin/sh\nprintf "%%s\\n" "$@" >"%s/args"\n' "$t" >"$t/bin/k38open"
chmod +x "$t/bin/k38open"
for f in k38text.dat k38text.idx k38cntnt.mai k38cntnt.apd CONSTTN.DAT; do : >"$t/course/$f"; done
for name in "${names[@]}"; do
    args=("$name")
    [ -n "${value[$name]}" ] && args+=(v1)
    rm -f "$t/args"
    out=$(cd "$t/user" && KENPO_BIN_DIR=$t/bin KENPO_COURSE_DIR=$t/course "$kenpo" opening "${args[@]}" 2>&1)
    status=$?
    got=$(head -2 "$t/args" 2>/dev/null | tr '\n' ' ')
    if [ $status != 0 ]; then
        echo "FAIL: kenpo opening ${args[*]}: status $status: $out"
        fail=1
    elif [ -z "${value[$name]}" ] && [ "$(head -1 "$t/args")" != "$name" ]; then
        echo "FAIL: kenpo opening $name gave the opening: $got"
        fail=1
    elif [ -n "${value[$name]}" ] && [[ $got != "$name "*v1" " ]]; then
        echo "FAIL: kenpo opening $name v1 gave the opening: $got"
        fail=1
    fi
done

[ $fail = 0 ] && echo "options: README, the manual pages, the launcher and the fuzz dictionary agree with the table"
exit $fail
