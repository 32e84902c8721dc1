#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need, only those that
# are missing. Safe to run again: it does nothing when all are present.
set -euo pipefail
# Nothing of the set-up belongs on standard output: run.sh's caller may be
# collecting a program's records there.
exec 1>&2

PACKAGES=(
    build-essential cmake ninja-build ccache pkg-config
    qt6-base-dev qt6-serialport-dev qt6-scxml-dev qt6-5compat-dev qt6-svg-dev
    libgl-dev
    libftdi1-dev
    libssl-dev
    clang libclang-rt-14-dev
    python3 iproute2 tshark openssl libxml2-utils
    fonts-dejavu-core fonts-open-sans fonts-league-spartan fonts-liberation2
    xvfb openbox
    srecord
    valgrind
)

missing=()
for pkg in "${PACKAGES[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$pkg")
    fi
done

if [ ${#missing[@]} -eq 0 ]; then
    exit 0
fi

if [ "$(id -u)" -ne 0 ]; then
    SUDO=sudo
else
    SUDO=
fi
echo "Installing missing packages: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
