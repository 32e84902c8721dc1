#!/usr/bin/env bash
# The program quit by a signal while USB jobs run: solvane_usbjobs (the whole
# program over an emulated DMX widget with many RDM responders) starts a USB
# fixture discovery and a USB fixture write; once it says both run, SIGTERM
# (SIGINT) must end it with 0 within a bound, with nothing reported by the
# sanitizers, and the program's own checks (the jobs were cut short, the
# widget got only whole messages) must hold.
#   smoke_solvane_usbjobs.sh <path to solvane_usbjobs> [TERM|INT]
set -uo pipefail
program=$1
signal=${2:-TERM}
# How long the USB jobs may take to start (the USB device discovery holds
# the widget's fixed configuration waits first).
start_bound_s=30
# How long the program may take to end after the signal. Unaborted, the
# write alone would hold the widget for longer (40 fixtures, half a second
# of fixed waits each), and the fixture discovery longer still.
end_bound_s=15
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export HOME=$work/home XDG_CONFIG_HOME=$work/config XDG_DATA_HOME=$work/data QT_QPA_PLATFORM=offscreen
mkdir -p "$HOME" "$XDG_CONFIG_HOME/Kestrune" "$XDG_DATA_HOME"
printf '[startup_behavior]\nquery_startup_behavor=false\n' > "$XDG_CONFIG_HOME/Kestrune/Solvane.conf"

fail() { echo "FAIL: $*"; [ -n "${pid:-}" ] && kill -KILL "$pid" 2>/dev/null; exit 1; }

"$program" > "$work/out.txt" 2> "$work/err.txt" &
pid=$!
for _ in $(seq 1 $((start_bound_s * 10))); do
    grep -qx 'USB jobs running' "$work/out.txt" && break
    kill -0 "$pid" 2>/dev/null || fail "the program ended early: $(cat "$work/out.txt" "$work/err.txt" | tail -n 20)"
    sleep 0.1
done
grep -qx "USB jobs running" "$work/out.txt" || fail "the USB jobs did not start within ${start_bound_s} s: $(tail -n 20 "$work/err.txt")"

signalled=$(date +%s%N)
kill -"$signal" "$pid"
for _ in $(seq 1 $((end_bound_s * 20))); do
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.05
done
kill -0 "$pid" 2>/dev/null && fail "still running ${end_bound_s} s after SIG$signal during USB jobs"
wait "$pid"
status=$?
ended_ms=$((($(date +%s%N) - signalled) / 1000000))
cat "$work/out.txt"
grep -E 'ERROR: (AddressSanitizer|LeakSanitizer)|runtime error:' "$work/err.txt" \
    && fail "sanitizer report after SIG$signal: $(grep -A 30 -E 'ERROR: |runtime error:' "$work/err.txt" | head -n 60)"
[ "$status" -eq 0 ] || fail "exit status $status after SIG$signal: $(tail -n 20 "$work/err.txt")"
echo "PASS: SIG$signal during a USB fixture discovery and a USB write ended the program with 0 in ${ended_ms} ms"
