#!/usr/bin/env bash
# Installs what is missing, builds the test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it with CTest. The project's libraries
# are built shared there, which keeps the build to a few gigabytes. Exits
# non-zero on any failure. Extra arguments go to ctest (for example:
# ./test.sh -R tst_vyrexheader).
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh

JOBS=$(nproc)
BUILD_DIR=${BUILD_DIR:-build-tests}

cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DSOLVANE_BUILD_TESTS=ON \
    -DSOLVANE_SANITIZE=ON \
    -DSOLVANE_SHARED_LIBS=ON
cmake --build "$BUILD_DIR" --parallel "$JOBS"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}
SUMMARY="$BUILD_DIR/ctest-summary.txt"
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" "$@" | tee "$SUMMARY"

# Extra stages (fuzzing, ThreadSanitizer) hook in here.
for stage in scripts/test-stages/*.sh; do
    [ -e "$stage" ] || continue
    echo "== $(basename "$stage")"
    bash "$stage"
done

# One closing line for the whole suite: the main CTest run's counts.
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$SUMMARY" | tail -n 1)
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$SUMMARY" | tail -n 1)
if [ -n "$total" ] && [ -n "$failed" ]; then
    echo "suite: $((total - failed)) passed, $failed failed"
fi
