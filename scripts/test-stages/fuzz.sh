#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ and runs each one for
# a bounded time from its seed corpus. Exits non-zero when a build fails or
# any target finds a crash, a sanitizer error, a leak or a time-out.
# FUZZ_SECONDS sets the time per target (default 20).
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${FUZZ_BUILD_DIR:-build-fuzz}
SECONDS_PER_TARGET=${FUZZ_SECONDS:-20}
JOBS=${FUZZ_JOBS:-$(nproc)}

CC=clang CXX=clang++ cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DSOLVANE_BUILD_TESTS=ON \
    -DSOLVANE_BUILD_FUZZ=ON \
    -DSOLVANE_SANITIZE=OFF \
    -DSOLVANE_TSAN=OFF >/dev/null
cmake --build "$BUILD_DIR" --parallel "$JOBS" --target solvane_fuzzers

MANIFEST="$BUILD_DIR/fuzz-targets.txt"
if [ ! -s "$MANIFEST" ]; then
    echo "fuzz: no fuzz targets in $MANIFEST" >&2
    exit 1
fi

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
export QT_QPA_PLATFORM=offscreen

failed=()
while read -r exe seeds; do
    [ -n "$exe" ] || continue
    name=$(basename "$exe")
    # New inputs go to a work folder in the build tree; the seed folder in
    # the source tree is only read.
    work="$BUILD_DIR/fuzz-corpus/$name"
    artifacts="$BUILD_DIR/fuzz-artifacts/$name/"
    mkdir -p "$work" "$artifacts"
    corpora=("$work")
    [ -d "$seeds" ] && corpora+=("$seeds")
    echo "fuzz: $name for ${SECONDS_PER_TARGET}s"
    if ! "$exe" -max_total_time="$SECONDS_PER_TARGET" -timeout=10 -rss_limit_mb=2048 \
            -print_final_stats=1 -artifact_prefix="$artifacts" "${corpora[@]}" \
            >"$BUILD_DIR/fuzz-$name.log" 2>&1; then
        tail -n 60 "$BUILD_DIR/fuzz-$name.log" >&2
        echo "fuzz: $name FAILED (log: $BUILD_DIR/fuzz-$name.log, input in $artifacts)" >&2
        failed+=("$name")
    else
        grep -E '^stat::number_of_executed_units' "$BUILD_DIR/fuzz-$name.log" || true
    fi
done <"$MANIFEST"

if [ ${#failed[@]} -ne 0 ]; then
    echo "fuzz: failing targets: ${failed[*]}" >&2
    exit 1
fi
echo "fuzz: all targets passed"
