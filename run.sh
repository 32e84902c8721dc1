#!/usr/bin/env bash
# Installs what is missing, makes an optimised build and starts the main
# program with the given arguments.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLVANE_BUILD_TESTS=OFF
cmake --build "$BUILD_DIR" --parallel "$(nproc)"

if [ -x "$BUILD_DIR/app/Solvane" ]; then
    exec "$BUILD_DIR/app/Solvane" "$@"
elif [ -x "$BUILD_DIR/cli/VyrexCli" ]; then
    exec "$BUILD_DIR/cli/VyrexCli" "$@"
else
    echo "Built the device library ($BUILD_DIR/devicelib/libdevicelib.a); no program exists yet."
fi
