#!/usr/bin/env bash
# ThreadSanitizer stage: builds the tests labelled "tsan" (threaded components:
# protocol sockets, network manager, ...) in build-tsan and runs them. Lab
# tests run inside their own network lab as usual. Bounded in time; exits
# non-zero on any failure or data race.
set -euo pipefail
cd "$(dirname "$0")/../.."

BUILD_DIR=${TSAN_BUILD_DIR:-build-tsan}
BUILD_TIMEOUT_S=${TSAN_BUILD_TIMEOUT_S:-1500}
TEST_TIMEOUT_S=${TSAN_TEST_TIMEOUT_S:-900}

timeout "$BUILD_TIMEOUT_S" cmake -S . -B "$BUILD_DIR" -G Ninja \
    -DCMAKE_BUILD_TYPE=Debug \
    -DSOLVANE_BUILD_TESTS=ON \
    -DSOLVANE_SANITIZE=OFF \
    -DSOLVANE_TSAN=ON >/dev/null
timeout "$BUILD_TIMEOUT_S" cmake --build "$BUILD_DIR" --parallel "$(nproc)" --target solvane_tsan_tests

# Qt's own library is not instrumented; the suppressions cover its internals
# only, never our code.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 die_after_fork=0 suppressions=$PWD/scripts/tsan.supp ${TSAN_OPTIONS:-}"
timeout "$TEST_TIMEOUT_S" ctest --test-dir "$BUILD_DIR" -L tsan --output-on-failure --parallel "$(nproc)" \
    --no-tests=error
