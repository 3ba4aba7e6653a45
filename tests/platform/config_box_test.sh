#!/usr/bin/env bash
# The configuration file's problems in a box before the first screen, headless
# (KENPO_CONFIG_FILE names the file, which headless runs read only so): the box
# holds the title and the problems the program names on standard error, waits
# for a key, and then leaves the first screen exactly as a run without a
# configuration file draws it; a good file (a byte-order mark, comments after
# values) and a run after the first of the launcher's (KENPO_CONFIG_SHOWN) show
# no box. Then the launcher: only its first program is left to show the box.
# Usage: config_box_test.sh QM417DEM K38EEND2 KENPO COURSE_DIR LOCALE_DIR
set -u
courseware=$1 ending=$2 kenpo=$3 course=$4 locale_dir=$5
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
fail=0
check() {  # condition text, message
    if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi
}
files=("$course/k38text.dat" "$t/k38text.idx" "$course/k38cntnt.mai" "$course/k38cntnt.apd")
title_en="Problems in the configuration file; the defaults are used:"
title_ja=$(env -i LC_ALL=C.UTF-8 LANGUAGE=ja TEXTDOMAINDIR="$locale_dir" gettext -d kenpo -- "$title_en")
check '[ -n "$title_ja" ] && [ "$title_ja" != "$title_en" ]' "no Japanese title in the catalogue"

# run NAME PROGRAM ENV... -- SCRIPT_TEXT: a headless run in $t/NAME (its snaps, its
# standard error in $t/NAME/err); its status.
run() {
    local name=$1 prog=$2 envs=() a
    shift 2
    while [ "$1" != -- ]; do envs+=("$1"); shift; done
    shift
    mkdir -p "$t/$name"
    printf '%b' "$1" >"$t/$name/script"
    local args=()
    [ "$prog" = "$courseware" ] && args=("${files[@]}")
    rm -f "$t/k38text.idx"
    (cd "$t/$name" && env -i PATH="$PATH" HOME="$t" "${envs[@]}" "$prog" --script script --snap-dir . "${args[@]}" \
        2>err)
}

# The first screen without a configuration file, the reference.
run plain "$courseware" -- 'snap first\n'
check '[ -s "$t/plain/first.png" ]' "no first screen of the plain run: $(cat "$t/plain/err")"

# name | program | environment | configuration text | box shown | the title
while IFS='|' read -r name prog envs text box title; do
    printf '%b' "$text" >"$t/$name.conf"
    # shellcheck disable=SC2206
    e=(KENPO_CONFIG_FILE="$t/$name.conf" $envs)
    if [ "$box" = yes ]; then
        [ "$title" = ja ] && want=$title_ja || want=$title_en
        run "$name" "${!prog}" "${e[@]}" -- "expect 6 3 $want\nsnap box\nkey Return\nsnap first\n"
        status=$?
        # The box's first problem line: the start of the first problem named on
        # standard error, after the program's name.
        problem=$(head -1 "$t/$name/err" | sed 's/^[^:]*: //')
        check '[ -n "$problem" ] && grep -qF -- "│ ${problem:0:40}" "$t/$name/box.txt"' \
            "$name: the box does not hold the first problem '$problem': $(head -12 "$t/$name/box.txt" 2>&1)"
        lines=$(grep -c . "$t/$name/err")
        check '[ "$lines" -ge 1 ]' "$name: no problem on standard error"
    else
        run "$name" "${!prog}" "${e[@]}" -- 'snap first\n'
        status=$?
        # A good file names no problem; one already shown still names them.
        named=$(grep -c -F -- "$t/$name.conf:" "$t/$name/err")
        [ "$name" = shown ] && want=1 || want=0
        check '[ "$named" = $want ]' "$name: $named problems named, not $want: $(cat "$t/$name/err")"
    fi
    check '[ $status = 3 ]' "$name: ended with $status, not 3 (the script over): $(cat "$t/$name/err")"
    if [ "${!prog}" = "$courseware" ]; then
        check 'cmp -s "$t/plain/first.txt" "$t/$name/first.txt" && cmp -s "$t/plain/first.png" "$t/$name/first.png"' \
            "$name: the first screen is not the plain run's: $(head -8 "$t/$name/first.txt" 2>&1)"
    fi
done <<'CASES'
bad|courseware||scale = 30\ncolour = blue\n|yes|en
bad_ja|courseware|LANG=ja_JP.UTF-8|scale = 30\n|yes|ja
bad_language_ja|courseware|LANGUAGE=ja LC_ALL=C.UTF-8|aspect = 16:9\n|yes|ja
bom_and_comments|courseware||\xEF\xBB\xBF# settings\nscale = 3 # three\nprinter = ~/jobs#1.prn\t# the file\n|no|
shown|courseware|KENPO_CONFIG_SHOWN=1|scale = 30\n|no|
ending|ending||fullscreen = maybe\n|yes|en
CASES

# The launcher: the first program of the run is left to show the box, the
# others are told it has been shown. Programs that write down what they were told.
bin=$t/bin
mkdir -p "$bin"
for p in k38open qm417dem k38eend2; do
    printf '#!/bin/sh\necho "%s ${KENPO_CONFIG_SHOWN:-unset}" >>"%s/told"\n' "$p" "$t" >"$bin/$p"
    chmod +x "$bin/$p"
done
while IFS='|' read -r what want; do
    rm -f "$t/told"
    # shellcheck disable=SC2086
    (cd "$t" && env -u KENPO_CONFIG_SHOWN KENPO_BIN_DIR="$bin" KENPO_COURSE_DIR="$course" "$kenpo" $what >/dev/null 2>&1)
    got=$(tr '\n' ',' <"$t/told" 2>/dev/null)
    check '[ "$got" = "$want" ]' "kenpo $what: the programs were told '$got', not '$want'"
done <<'CASES'
|k38open unset,qm417dem 1,k38eend2 1,
course|qm417dem unset,
ending|k38eend2 unset,
CASES

[ $fail = 0 ] && echo "configuration box: shown once, before the first screen, and gone after a key"
exit $fail
