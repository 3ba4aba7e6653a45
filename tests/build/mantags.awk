# The tags of the tagged paragraphs (.TP) of a manual page's OPTIONS section, as
# the reader sees them, one a line: "--poll-ms N, --start-time SECONDS".
function render(line,    macro, rest, args, n, i, c, arg, quoted, started, out) {
    macro = line
    sub(/[ \t].*/, "", macro)
    rest = substr(line, length(macro) + 1)
    n = 0
    arg = ""
    quoted = 0
    for (i = 1; i <= length(rest); i++) {
        c = substr(rest, i, 1)
        if (c == "\"") {
            if (quoted) { args[++n] = arg; arg = ""; started = 0 }
            else started = 1
            quoted = !quoted
        } else if ((c == " " || c == "\t") && !quoted) {
            if (started) { args[++n] = arg; arg = ""; started = 0 }
        } else {
            arg = arg c
            started = 1
        }
    }
    if (started) args[++n] = arg
    out = ""
    for (i = 1; i <= n; i++) {
        # .B and .I part their words with spaces; .BI, .BR, ... alternate fonts without.
        if (i > 1 && (macro == ".B" || macro == ".I")) out = out " "
        out = out args[i]
    }
    gsub(/\\f[BIRP]/, "", out)
    gsub(/\\-/, "-", out)
    gsub(/\\\(aq/, "'", out)
    return out
}
/^\.SH/ { options = ($0 ~ /^\.SH +"?OPTIONS"?$/); next }
options && tag { print render($0); tag = 0; next }
options && /^\.TP/ { tag = 1 }
