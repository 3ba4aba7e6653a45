# Shared by the install and package tests: checks on an installed tree.
fail=0
check() {  # condition text, message
    if ! eval "$1"; then echo "FAIL: $2"; fail=1; fi
}

# Runs a command as a user who cannot write the installed files: as root, the
# user nobody; otherwise the caller, with the course made read-only. The files
# that user must read (the script, the sanitizers' suppressions) are copied to
# LEARNER_DIR first, since the source tree may be closed to others.
as_learner() {
    if [ "$(id -u)" = 0 ]; then
        local lsan=${LSAN_OPTIONS:-}
        if [[ $lsan =~ suppressions=([^:]*) ]] && [ -f "${BASH_REMATCH[1]}" ]; then
            cp "${BASH_REMATCH[1]}" "$LEARNER_DIR/lsan.supp"
            lsan=${lsan/${BASH_REMATCH[1]}/$LEARNER_DIR/lsan.supp}
        fi
        chmod -R a+rX "$LEARNER_DIR"
        setpriv --reuid=65534 --regid=65534 --clear-groups \
            env HOME=/nonexistent LSAN_OPTIONS="$lsan" "$@"
    else
        "$@"
    fi
}

# The width and height of a PNG, from its header.
png_size() {
    local w h
    w=$(od -An -tu1 -j16 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    h=$(od -An -tu1 -j20 -N4 "$1" | awk '{print $1*16777216 + $2*65536 + $3*256 + $4}')
    echo "${w}x$h"
}

# The project's version, as the build tree BUILD_DIR was configured with it.
project_version() {
    sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$1/CMakeCache.txt"
}

# copyright_licence FILE PATTERN: the licence of the Files paragraph of the
# machine-readable copyright file FILE whose Files field holds PATTERN (the
# first line of its License field); nothing when there is none.
copyright_licence() {
    awk -v want="$2" '
        /^[^ \t]/ { field = $1 }
        /^$/ { files = ""; field = "" }
        field == "Files:" { for (i = (/^Files:/ ? 2 : 1); i <= NF; i++) files = files " " $i " " }
        /^License:/ && index(files, " " want " ") { sub(/^License: */, ""); print; exit }
    ' "$1"
}

# copyright_errors FILE: what makes FILE no copyright file of the copyright
# format 1.0: the Format line, a Files paragraph without Copyright or License,
# a licence named in one without its text there or in a License paragraph.
copyright_errors() {
    awk '
        NR == 1 && $0 != "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" {
            print "the first line is not the Format line: " $0 }
        function close_paragraph() {
            if (kind == "files") {
                if (!copyright) print "no Copyright for Files:" files
                if (licence == "") print "no License for Files:" files
                else if (!text) needed[licence] = needed[licence] " Files:" files
            } else if (kind == "licence") {
                if (!text) print "no text for the License paragraph " licence
                else given[licence] = 1
            }
            kind = ""; files = ""; copyright = 0; licence = ""; text = 0; field = ""
        }
        /^$/ { close_paragraph(); next }
        /^[^ \t]/ {
            field = $1
            if (field == "Files:") { kind = "files"; files = substr($0, 7) }
            if (field == "Copyright:") copyright = 1
            if (field == "License:") {
                licence = substr($0, 9); sub(/^ */, "", licence)
                if (kind == "") kind = "licence"
            }
            next
        }
        field == "License:" { text = 1 }
        END {
            close_paragraph()
            for (l in needed) if (!(l in given)) print "no text of the licence " l " (for" needed[l] ")"
        }
    ' "$1"
}

# check_tree ROOT PREFIX SCRIPT VERSION: the installed files under ROOT/PREFIX,
# the course played from its read-only folder by the installed launcher, the
# version, the man pages, the desktop entry and the icons.
check_tree() {
    local root=$1 prefix=$2 script=$3 version=$4
    local top=$root$prefix
    local p page out
    for p in kenpo qm417dem k38open k38eend2 coursetool prn2pdf kenpo-history; do
        check '[ -x "$top/bin/$p" ] && [ -f "$top/bin/$p" ]' "bin/$p is not installed"
    done
    for f in k38text.dat k38text.idx k38cntnt.mai k38cntnt.apd CONSTTN.DAT; do
        check '[ -f "$top/share/kenpo/course/$f" ]' "share/kenpo/course/$f is not installed"
    done

    # The course from its read-only folder, by a learner who cannot write it; the
    # current folder stays empty and the course files as they were.
    local course=$top/share/kenpo/course sums
    sums=$(cd "$course" && md5sum -- *)
    chmod -R a-w "$course"
    chmod a+rx "$root"
    local here status
    here=$(mktemp -d)
    chmod 777 "$here"
    LEARNER_DIR=$(mktemp -d)
    cp "$script" "$LEARNER_DIR/course.script"
    (cd "$here" && as_learner "$top/bin/kenpo" course --script "$LEARNER_DIR/course.script") >"$here.out" 2>&1
    status=$?
    check '[ $status = 0 ]' "the installed course did not play to its end: $(cat "$here.out")"
    check '[ -z "$(ls -A "$here")" ]' "the current folder was written: $(ls -A "$here")"
    check '[ "$(cd "$course" && md5sum -- *)" = "$sums" ]' "the course files changed"
    # The opening, headless without a script, plays to its end by itself.
    (cd "$here" && as_learner "$top/bin/kenpo" opening --headless) >"$here.out" 2>&1
    status=$?
    check '[ $status = 0 ]' "the installed opening did not play to its end headless: $(cat "$here.out")"
    check '[ -z "$(ls -A "$here")" ]' "the opening wrote into the current folder: $(ls -A "$here")"
    chmod -R u+w "$course"
    rm -rf "$here" "$here.out" "$LEARNER_DIR"

    # Every program, the tools and the launcher give the one version, as do the
    # heads of the man pages and the changelog.
    local head
    check '[ -n "$version" ]' "no version to check against"
    for p in kenpo qm417dem k38open k38eend2 coursetool prn2pdf kenpo-history; do
        out=$("$top/bin/$p" --version 2>&1)
        check '[ "$out" = "$p $version" ]' "$p --version says '$out', not '$p $version'"
        head=$(gzip -dc "$top/share/man/man1/$p.1.gz" 2>/dev/null | grep -m1 '^\.TH ')
        check '[[ $head == *" \"kenpo $version\" "* ]]' "the head of the man page $p.1 is not of kenpo $version: $head"
    done
    head=$(gzip -dc "$top/share/doc/kenpo/changelog.gz" 2>/dev/null | head -1)
    check '[[ $head == "kenpo ($version) "* ]]' "the changelog's first entry is not of $version: $head"

    # Each man page shows without a warning and names every option of the
    # program's --help.
    for p in kenpo qm417dem k38open k38eend2 coursetool prn2pdf kenpo-history; do
        page=$top/share/man/man1/$p.1.gz
        check '[ -f "$page" ]' "no man page for $p"
        [ -f "$page" ] || continue
        out=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        check '[ -z "$out" ]' "man -l $p.1: $out"
        out=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
        check 'printf "%s\n" "$out" | grep -q "^NAME" && printf "%s\n" "$out" | grep -q "^ *$p - "' \
            "man -l $p.1 has no NAME line for $p"
        local opt
        for opt in $("$top/bin/$p" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u); do
            check 'printf "%s\n" "$out" | grep -q -- "$opt"' "$p --help has $opt, its man page does not"
        done
    done

    # The Japanese pages: each shows without a warning, with its 名前 line, and
    # names every option of the program's --help.
    local ja
    for ja in kenpo.1 qm417dem.1 k38open.1 k38eend2.1 coursetool.1 prn2pdf.1 kenpo.conf.5; do
        p=${ja%.*}
        page=$top/share/man/ja/man${ja##*.}/$ja.gz
        check '[ -f "$page" ]' "no Japanese man page $ja"
        [ -f "$page" ] || continue
        out=$(LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        check '[ -z "$out" ]' "man -l ja/$ja: $out"
        out=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
        check 'printf "%s\n" "$out" | grep -q "^名前" && printf "%s\n" "$out" | grep -q "^ *$p - "' \
            "man -l ja/$ja has no 名前 line for $p"
        head=$(gzip -dc "$page" | grep -m1 '^\.TH ')
        check '[[ $head == *" \"kenpo $version\" "* ]]' "the head of ja/$ja is not of kenpo $version: $head"
        [ "$p" = kenpo.conf ] && continue
        local opt
        for opt in $("$top/bin/$p" --help 2>&1 | grep -o -- '--[a-z][a-z-]*' | sort -u); do
            check 'printf "%s\n" "$out" | grep -q -- "$opt"' "$p --help has $opt, its Japanese man page does not"
        done
    done

    # Every program's --help names the configuration file.
    for p in kenpo qm417dem k38open k38eend2; do
        out=$(XDG_CONFIG_HOME=/cfg "$top/bin/$p" --help 2>&1)
        check 'printf "%s\n" "$out" | grep -q "/cfg/kenpo/kenpo.conf"' "$p --help does not name the configuration file"
    done

    # The desktop entry is valid, starts the installed launcher, and its icon is
    # there at every size.
    local entry=$top/share/applications/kenpo.desktop
    out=$(desktop-file-validate "$entry" 2>&1)
    status=$?
    check '[ $status = 0 ] && [ -z "$out" ]' "desktop-file-validate: $out"
    check 'grep -qx "Exec=kenpo" "$entry" && grep -qx "Icon=kenpo" "$entry"' "the entry's Exec or Icon"
    local size
    for size in 16 32 48 64 128 256; do
        local icon=$top/share/icons/hicolor/${size}x$size/apps/kenpo.png
        check '[ -f "$icon" ] && [ "$(png_size "$icon")" = "${size}x$size" ]' "no ${size}x$size icon"
    done
    check '[ -f "$top/share/doc/kenpo/keys.html" ]' "no key map in share/doc/kenpo"
    check '[ -f "$top/share/doc/kenpo/state.md" ]' "no form of the learner's state in share/doc/kenpo"
    # The installed launcher reaches the history tool.
    local state
    state=$(mktemp -d)
    out=$("$top/bin/kenpo" history --state-dir "$state" 2>&1)
    check '[[ $out == "No history yet in $state."* ]]' "the installed 'kenpo history' says: $out"
    rm -rf "$state"

    # The Japanese catalogue is installed, and the installed launcher and
    # programs find it from their folder.
    local mo=$top/share/locale/ja/LC_MESSAGES/kenpo.mo want
    check '[ -f "$mo" ]' "no Japanese catalogue share/locale/ja/LC_MESSAGES/kenpo.mo"
    for p in kenpo qm417dem coursetool; do
        want=$(env -i LC_ALL=C.UTF-8 LANGUAGE=ja TEXTDOMAINDIR="$top/share/locale" gettext -d kenpo -- "Try '%s --help'.")
        want=${want//%s/$p}
        out=$(env -i PATH="$PATH" LANG=ja_JP.UTF-8 "$top/bin/$p" --no-such-option 2>&1)
        check '[ "$want" != "Try '"'"'$p --help'"'"'." ] && printf "%s\n" "$out" | grep -qxF -- "$want"' \
            "the installed $p does not speak Japanese: $out"
    done

    # The configuration file's manual page, section 5.
    page=$top/share/man/man5/kenpo.conf.5.gz
    check '[ -f "$page" ]' "no man page kenpo.conf(5)"
    if [ -f "$page" ]; then
        out=$(LC_ALL=C.UTF-8 MANWIDTH=200 man --warnings -E UTF-8 -l -Tutf8 -Z "$page" 2>&1 >/dev/null)
        check '[ -z "$out" ]' "man -l kenpo.conf.5: $out"
        out=$(LC_ALL=C.UTF-8 MANWIDTH=200 man -l "$page" 2>/dev/null | col -b)
        check 'printf "%s\n" "$out" | grep -q "^ *kenpo.conf - "' "kenpo.conf(5) has no NAME line"
        check 'printf "%s\n" "$out" | grep -q "^KENPO\.CONF(5)[[:space:]]"' "kenpo.conf(5) is not of section 5"
        head=$(gzip -dc "$page" | grep -m1 '^\.TH ')
        check '[[ $head == *" \"kenpo $version\" "* ]]' "the head of kenpo.conf.5 is not of kenpo $version: $head"
    fi

    # The AppStream metainfo validates, is named for its id, launches the
    # desktop entry, and its screenshot is a picture in the package at the
    # path its address ends with.
    local metainfo id shot
    metainfo=$(ls "$top"/share/metainfo/*.metainfo.xml 2>/dev/null | head -1)
    check '[ -n "$metainfo" ]' "no AppStream metainfo in share/metainfo"
    if [ -n "$metainfo" ]; then
        out=$(AS_VALIDATE_NONET=1 appstreamcli validate --pedantic --no-net "$metainfo" 2>&1)
        status=$?
        check '[ $status = 0 ]' "appstreamcli validate: $out"
        id=$(sed -n 's:.*<id>\(.*\)</id>.*:\1:p' "$metainfo")
        check '[ "$(basename "$metainfo")" = "$id.metainfo.xml" ]' "the metainfo's name is not its id $id"
        check 'grep -q "<launchable type=\"desktop-id\">kenpo.desktop</launchable>" "$metainfo"' "the metainfo does not launch kenpo.desktop"
        check 'grep -q "<summary xml:lang=\"ja\">" "$metainfo" && grep -q "<p xml:lang=\"ja\">" "$metainfo"' "no Japanese summary or description"
        check 'grep -q "<content_rating type=\"oars-1.1\"" "$metainfo"' "no content rating"
        check 'grep -q "<release version=\"$version\"" "$metainfo"' "the metainfo's release is not $version"
        shot=$(sed -n 's:.*<image[^>]*>https\?\://[^/]*/\(.*\)</image>.*:\1:p' "$metainfo" | head -1)
        check '[ -n "$shot" ] && [ -f "$top/share/$shot" ] && [ "$(png_size "$top/share/$shot")" = 640x400 ]' \
            "the screenshot $shot is no 640 x 400 picture in share/"
    fi

    # The copyright file is machine-readable and names each part's licence.
    local copyright=$top/share/doc/kenpo/copyright
    out=$(copyright_errors "$copyright")
    check '[ -z "$out" ]' "share/doc/kenpo/copyright: $out"
    local row pattern licence
    for row in "*|GPL-2+" "course/*.crs|CC-BY-SA-4.0" "*/platform/glyphs.cpp|GPL-2+ with Font exception" "dist/icon.cpp|GPL-2+"; do
        pattern=${row%%|*} licence=${row#*|}
        out=$(copyright_licence "$copyright" "$pattern")
        check '[ "$out" = "$licence" ]' "copyright: the licence of $pattern is '$out', not $licence"
    done
}
