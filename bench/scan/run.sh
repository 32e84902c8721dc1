#!/usr/bin/env bash
# Runs the scan benchmark in a private network lab: the program namespace
# and one peer namespace holding the 50 simulated supplies' addresses.
#   bench/scan/run.sh <build-dir>     (e.g. build-bench; needs root)
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="${1:?usage: run.sh <build-dir>}"
exec bash "$here/../../tests/lab/labrun.sh" --timeout 900 --peers 1 --peer-addrs 50 -- \
    "$build/bench/scan/bench_scan"
