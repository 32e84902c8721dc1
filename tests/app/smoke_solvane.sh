#!/usr/bin/env bash
# The real program inside the lab: started offscreen, its log header
# appears, it holds the keypad's UDP ports 6041 and 6045, SIGTERM (SIGINT)
# ends it with 0 within a bound and the preferences hold the broadcast mode
# it stored on quitting. With "question" it starts in a fresh home folder, as
# a new user does, and the signal comes while the start-up question shows
# (inside the window's constructor, before the main event loop); otherwise
# the question is off.
#   smoke_solvane.sh <path to Solvane> [TERM|INT] [question]
set -uo pipefail
program=$1
signal=${2:-TERM}
question=${3:-}
# How long the program may take to end after the signal.
end_bound_s=30
# The question follows the log header within milliseconds; this leaves it
# time to show.
question_settle_s=2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME" "$XDG_DATA_HOME"
if [ "$question" != question ]; then
    mkdir -p "$XDG_CONFIG_HOME/Kestrune"
    printf '[startup_behavior]\nquery_startup_behavor=false\n' > "$XDG_CONFIG_HOME/Kestrune/Solvane.conf"
fi

fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; exit 1; }

"$program" > "$work/out.txt" 2>&1 &
pid=$!
log=
for _ in $(seq 1 600); do
    log=$(ls "$HOME"/Solvane_logs/*_log.txt 2>/dev/null | head -n 1)
    [ -n "$log" ] && grep -q '^Started: ' "$log" && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/out.txt")"
    sleep 0.1
done
[ -n "$log" ] || fail "no log file under $HOME/Solvane_logs"
head -n 1 "$log" | grep -qx 'Solvane v.2.2.0 20260122-a604c2d ' || fail "log header: $(head -n 1 "$log")"
[[ $(basename "$log") =~ ^[0-9]{8}_[0-9]{6}_log\.txt$ ]] || fail "log name $(basename "$log")"

ports=$(ss -uanpH 2>/dev/null | grep "pid=$pid,")
for port in 6041 6045; do
    echo "$ports" | grep -q ":$port " || fail "UDP $port not bound by the program: $ports"
done

if [ "$question" = question ]; then
    sleep "$question_settle_s"
    kill -0 "$pid" 2>/dev/null || fail "the program ended before the question was answered"
fi

kill -"$signal" "$pid"
for _ in $(seq 1 $((end_bound_s * 10))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
done
kill -0 "$pid" 2>/dev/null && fail "still running ${end_bound_s} s after SIG$signal"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIG$signal: $(tail -n 20 "$work/out.txt")"
conf=$XDG_CONFIG_HOME/Kestrune/Solvane.conf
grep -qx 'limited_broadcast_mode=true' "$conf" 2>/dev/null || fail "preferences: $(cat "$conf" 2>&1)"
if [ "$question" = question ]; then
    # Unanswered, the question stays on for the next start.
    grep -q 'query_startup_behavor=false' "$conf" && fail "the unanswered question was stored as answered"
fi
echo "PASS: started, logged, bound 6041 and 6045, ended with 0 on SIG$signal${question:+ during the start-up question}"
