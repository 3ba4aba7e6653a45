#!/bin/sh
# Damages the titles of a built test course, as no course source can: a control
# byte or a lead byte alone in a title of a content file.
# Usage: damage.sh LIST COURSE_DIR. Each line of LIST: FILE ENTRY BYTE HEX...,
# the bytes put into the title of entry ENTRY (from 1) of the content file FILE
# from its byte BYTE (from 1) on; "#" begins a comment.
set -eu
list=$1 dir=$2
while read -r file entry byte hex; do
    case $file in "" | "#"*) continue ;; esac
    hex=${hex%%#*}
    # A count of two bytes, then records of a 4-byte key and a 40-byte title.
    offset=$((2 + 44 * (entry - 1) + 4 + byte - 1))
    octal=
    for h in $hex; do octal="$octal\\$(printf '%03o' "0x$h")"; done
    # shellcheck disable=SC2059
    printf "$octal" | dd of="$dir/$file" bs=1 seek="$offset" conv=notrunc status=none
done <"$list"
