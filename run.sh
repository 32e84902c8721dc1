#!/usr/bin/env bash
# Installs what is missing, makes an optimised build and starts the main
# program with the given arguments. Everything but the program's own output
# (set-up, build, this script's notes) goes to standard error, so
# `./run.sh <command> > file` holds only the program's records.
set -euo pipefail
cd "$(dirname "$0")"

./scripts/setup.sh >&2

BUILD_DIR=${BUILD_DIR:-build}
cmake -S . -B "$BUILD_DIR" -G Ninja -DCMAKE_BUILD_TYPE=Release -DSOLVANE_BUILD_TESTS=OFF >&2
cmake --build "$BUILD_DIR" --parallel "$(nproc)" >&2

# Solvane reads no arguments: any argument is a VyrexCli command line.
if [ $# -gt 0 ] || [ ! -x "$BUILD_DIR/app/Solvane" ]; then
    if [ -x "$BUILD_DIR/cli/VyrexCli" ]; then
        exec "$BUILD_DIR/cli/VyrexCli" "$@"
    fi
    echo "Built the device library ($BUILD_DIR/devicelib/libdevicelib.a); no program exists yet." >&2
    exit 0
fi
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: run Solvane under Xvfb with the openbox window manager inside the network lab, with simulated devices in a peer (the command is in docs/desktop.md, \"Trying Solvane against simulated devices\"), or use VyrexCli (./run.sh <command> ...)." >&2
    exit 0
fi
exec "$BUILD_DIR/app/Solvane"
