#!/usr/bin/env bash
# Runs the scan benchmark in a private network lab: the program namespace
# and SIMULATORS peer namespaces (default 5), one simulator process per peer
# serving 50 / SIMULATORS of the 50 simulated supplies (SIMULATORS divides 50).
#   bench/scan/run.sh <build-dir> [SIMULATORS] [--trace-only]   (e.g. build-bench; needs root)
# --trace-only skips the timed scan and reads and prints only the hop traces.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run.sh <build-dir> [SIMULATORS]}"
simulators="${2:-5}"
[[ "$simulators" =~ ^(1|2|5|10|25|50)$ ]] || { echo "run.sh: SIMULATORS must divide 50" >&2; exit 1; }
exec bash "$here/../../tests/lab/labrun.sh" --timeout 900 --peers "$simulators" --peer-addrs $((50 / simulators)) -- \
    "$build/bench/scan/bench_scan" "${@:3}"
