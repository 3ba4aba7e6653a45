#!/usr/bin/env bash
# The programs', the launcher's and the tools' own messages in the learner's
# language: with LANG=ja_JP.UTF-8 (whether this machine has that locale or not)
# and with LANGUAGE=ja under C.UTF-8 each command says the Japanese of its
# message, as the catalogue the build made from po/ja.po gives it; with LANG=C
# the English. The texts of the 1998 system (the usage line) stay as they are.
# Usage: messages_test.sh BUILD_DIR
set -u
build=$1
fail=0
t=$(mktemp -d)
trap 'rm -rf "$t"' EXIT
mo_dir=$build/locale
if [ ! -f "$mo_dir/ja/LC_MESSAGES/kenpo.mo" ]; then
    echo "FAIL: no catalogue $mo_dir/ja/LC_MESSAGES/kenpo.mo"
    exit 1
fi
# The catalogue's word for MSGID, printf'd with ARGS: what the command must say.
catalogue() {
    local f
    f=$(env -i LC_ALL=C.UTF-8 LANGUAGE=ja TEXTDOMAINDIR="$mo_dir" gettext -d kenpo -- "$1")
    shift
    # shellcheck disable=SC2059
    printf -- "$f" "$@"
}
english() {
    local f=$1
    shift
    # shellcheck disable=SC2059
    printf -- "$f" "$@"
}

# command | MSGID | ARGS of the message (separated by ';')
rows=(
    "$build/courseware/qm417dem --scale 99|bad value '%s' for --scale (1 ... 16 or fit)|99"
    "$build/courseware/qm417dem --scale 99|Try '%s --help'.|qm417dem"
    "$build/opening/k38open --bogus|unknown option '%s'|--bogus"
    "$build/opening/k38open -x|unknown option '%s' (options are spelt with two dashes)|-x"
    "$build/ending/k38eend2 stray|unexpected argument '%s': %s takes options only|stray;k38eend2"
    "$build/ending/k38eend2 --aspect 16:9|bad value '%s' for --aspect (square or 4:3)|16:9"
    "$build/ending/k38eend2 --poll-ms 0|bad value '%s' for --poll-ms (1 ... 1000)|0"
    "$build/launcher/kenpo --bogus|unknown option '%s'|--bogus"
    "$build/launcher/kenpo --scale|option '%s' needs a value|--scale"
    "$build/launcher/kenpo --script s|a script drives one program, not the sequence: kenpo opening|course|ending --script FILE|"
    "KENPO_COURSE_DIR=/nonexistent $build/launcher/kenpo|KENPO_COURSE_DIR names '%s', which does not exist|/nonexistent"
    "$build/tools/coursetool frob|unknown command \"%s\"|frob"
    "$build/tools/coursetool build|build needs SRC and OUT|"
    "$build/tools/coursetool build|Try '%s --help'.|coursetool build"
    "$build/ending/k38eend2 --help|The closing scene of the course: a zooming logo and a key to finish.|"
    "$build/ending/k38eend2 --help|Options:|"
    "$build/courseware/qm417dem --help|start in full screen|"
    "$build/opening/k38open --help|run without a window|"
)
envs=("LANG=ja_JP.UTF-8" "LANGUAGE=ja LC_ALL=C.UTF-8" "LANG=C")
for row in "${rows[@]}"; do
    IFS='|' read -r cmd msgid argstr <<<"$row"
    # The message of the script row holds '|' itself.
    if [[ $row == *"kenpo opening|course|ending"* ]]; then
        cmd=${row%%|*}
        msgid=${row#*|}
        msgid=${msgid%|*}
        argstr=
    fi
    IFS=';' read -ra args <<<"$argstr"
    for e in "${envs[@]}"; do
        if [ "$e" = LANG=C ]; then
            want=$(english "$msgid" "${args[@]}")
        else
            want=$(catalogue "$msgid" "${args[@]}")
            if [ "$want" = "$(english "$msgid" "${args[@]}")" ]; then
                echo "FAIL: the catalogue has no Japanese for '$msgid'"
                fail=1
                continue
            fi
        fi
        # The system's message text (strerror) as the command's locale has it.
        got=$(cd "$t" && env -i PATH="$PATH" HOME="$t" $e bash -c "$cmd" 2>&1 </dev/null)
        if ! printf '%s\n' "$got" | grep -qF -- "$want"; then
            echo "FAIL: $e $cmd: no line '$want' in:"
            printf '%s\n' "$got" | sed 's/^/    /'
            fail=1
        fi
    done
done

# kenpo --help in Japanese: the catalogue's text, the configuration file after it;
# the options stay as they are spelt.
want=$(catalogue "$(LANG=C "$build/launcher/kenpo" --help | sed '$d')")
got=$(env -i PATH="$PATH" HOME="$t" LANG=ja_JP.UTF-8 "$build/launcher/kenpo" --help)
if [ "$got" != "$want"$'\n'"  $t/.config/kenpo/kenpo.conf" ] || ! printf '%s' "$got" | grep -q '^使い方'; then
    echo "FAIL: kenpo --help in Japanese is not the catalogue's:"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got") | head -10
    fail=1
fi

# The usage line of the programs' --help is the system's own, in every language.
for p in courseware/qm417dem opening/k38open ending/k38eend2; do
    en=$("$build/$p" --help | head -1)
    ja=$(env -i PATH="$PATH" HOME="$t" LANG=ja_JP.UTF-8 "$build/$p" --help | head -1)
    if [ "$ja" != "$en" ] || [[ $en != "Usage: ${p#*/} [OPTIONS]"* ]]; then
        echo "FAIL: the usage line of ${p#*/} --help is '$ja' in Japanese, '$en' in English"
        fail=1
    fi
done

[ $fail = 0 ] && echo "messages: every command speaks the catalogue's Japanese, and English without it"
exit $fail
