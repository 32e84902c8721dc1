#!/usr/bin/env bash
# The real program inside the lab: started offscreen with the start-up
# question off, its log header appears, it holds the keypad's UDP ports 6041
# and 6045, SIGTERM ends it with 0 and the preferences hold the broadcast
# mode it stored on quitting.
#   smoke_solvane.sh <path to Solvane> [TERM|INT]
set -uo pipefail
program=$1
signal=${2:-TERM}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Kestrune" "$XDG_DATA_HOME"
printf '[startup_behavior]\nquery_startup_behavor=false\n' > "$XDG_CONFIG_HOME/Kestrune/Solvane.conf"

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

kill -"$signal" "$pid"
wait "$pid"
status=$?
[ "$status" -eq 0 ] || fail "exit status $status after SIG$signal: $(tail -n 20 "$work/out.txt")"
grep -qx 'limited_broadcast_mode=true' "$XDG_CONFIG_HOME/Kestrune/Solvane.conf" \
    || fail "preferences: $(cat "$XDG_CONFIG_HOME/Kestrune/Solvane.conf")"
echo "PASS: started, logged, bound 6041 and 6045, ended with 0 on SIG$signal"
