#!/usr/bin/env bash
# Installs what is missing, builds the test suite with AddressSanitizer and
# UndefinedBehaviorSanitizer and runs it with CTest, then the extra stages
# (fuzzing, ThreadSanitizer) whatever CTest found. The project's libraries
# are built shared there, which keeps the build to a few gigabytes. Ends
# with one line of counts ("suite: N passed, N failed": the CTest tests and
# each extra stage) and exits non-zero on any failure. Extra arguments go to
# ctest (for example: ./test.sh -R tst_vyrexheader).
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
# A failing test must not stop the script here: the extra stages still run,
# and the exit status comes at the end.
ctest_status=0
ctest --test-dir "$BUILD_DIR" --output-on-failure --parallel "$JOBS" "$@" | tee "$SUMMARY" || ctest_status=$?

# Extra stages (fuzzing, ThreadSanitizer) hook in here; each runs even when
# CTest or a stage before it failed.
stages_passed=0
failed_stages=()
for stage in scripts/test-stages/*.sh; do
    [ -e "$stage" ] || continue
    echo "== $(basename "$stage")"
    if bash "$stage"; then
        stages_passed=$((stages_passed + 1))
    else
        echo "== $(basename "$stage") FAILED" >&2
        failed_stages+=("$(basename "$stage")")
    fi
done

# One closing line for the whole suite: the main CTest run's counts, each
# extra stage counted as one more.
total=$(sed -n 's/.*tests failed out of \([0-9]*\).*/\1/p' "$SUMMARY" 2>/dev/null | tail -n 1 || true)
failed=$(sed -n 's/.*, \([0-9]*\) tests failed out of.*/\1/p' "$SUMMARY" 2>/dev/null | tail -n 1 || true)
if [ -z "$total" ] || [ -z "$failed" ]; then
    # No summary: no test matched (fine), or CTest could not run (a failure).
    total=0
    failed=0
    if [ "$ctest_status" -ne 0 ]; then
        total=1
        failed=1
    fi
fi
if [ ${#failed_stages[@]} -ne 0 ]; then
    echo "failed stages: ${failed_stages[*]}"
fi
echo "suite: $((total - failed + stages_passed)) passed, $((failed + ${#failed_stages[@]})) failed"
if [ "$ctest_status" -ne 0 ] || [ ${#failed_stages[@]} -ne 0 ]; then
    exit 1
fi
