#!/usr/bin/env bash
# Runs a command with an X server of its own: xserver.sh WIDTHxHEIGHTxDEPTH COMMAND [ARG...]
# Xvfb picks a free display number itself (-displayfd), so that tests running at
# the same time never share or steal one another's server (xvfb-run -a can pick
# the same number twice); -noreset keeps it from starting over whenever its last
# client goes, when a program connecting at that moment is refused (the opening
# closing as the courseware opens, xdotool ending as a program starts). The
# command's status is the script's. The learner's state of the programs goes to
# a scratch XDG_STATE_HOME, removed at the end.
set -u
screen=$1
shift
fifo=$(mktemp -u)
log=$(mktemp)
mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 "$screen" -nolisten tcp -noreset 3>"$fifo" 2>"$log" & server=$!
display=$(timeout 30 head -n1 "$fifo")
rm -f "$fifo"
if [ -z "$display" ]; then
    echo "xserver.sh: Xvfb did not start: $(tail -5 "$log")" >&2
    rm -f "$log"
    kill $server 2>/dev/null
    exit 1
fi
export DISPLAY=:$display
# Programs in a window keep the learner's state under XDG_STATE_HOME: a scratch
# folder here, so that no test reads or writes the tester's own.
state_home=$(mktemp -d)
export XDG_STATE_HOME=$state_home
"$@"
status=$?
rm -rf "$state_home"
if ! kill -0 $server 2>/dev/null; then
    echo "xserver.sh: Xvfb on $DISPLAY ended before the command did:" >&2
    tail -20 "$log" >&2
fi
rm -f "$log"
kill $server 2>/dev/null
wait $server 2>/dev/null
exit $status
