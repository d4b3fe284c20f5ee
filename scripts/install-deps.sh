#!/usr/bin/env bash
# Installs every Debian 12 package the build, the tests and the demo need.
# Run as root (or through sudo); safe to run again.
set -euo pipefail

packages=(
    build-essential cmake ninja-build pkg-config git
    qt6-base-dev qt6-base-dev-tools qt6-charts-dev libqt6sql6-sqlite libqt6opengl6-dev
    libcurl4-openssl-dev libssl-dev openssl zlib1g-dev libbrotli-dev
    nlohmann-json3-dev libcpp-httplib-dev libsqlite3-dev sqlite3
    softhsm2 opensc libengine-pkcs11-openssl libp11-kit-dev
    fonts-arphic-ukai fonts-arphic-uming
    xvfb xdotool x11-utils imagemagick xauth
    libgtest-dev libbenchmark-dev
    g++-mingw-w64-x86-64 binutils-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix wine64 libimage-exiftool-perl
    autoconf automake libtool dpkg-dev
    clang clang-format libclang-rt-14-dev libfuzzer-14-dev
    nginx-light
    postgresql libqt6sql6-psql
    poppler-utils python3-xlrd libfreexl-dev python3-xlwt
    apache2-utils linux-perf
)

SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi

export DEBIAN_FRONTEND=noninteractive
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    $SUDO apt-get update
    $SUDO apt-get install -y --no-install-recommends "${missing[@]}"
fi
