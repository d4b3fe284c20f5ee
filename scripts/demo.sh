#!/usr/bin/env bash
# Installs what is needed, builds, and starts the launcher from its program folder.
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/install-deps.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
cmake --build build -j "$(nproc)"

cd build/bin
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display: starting the launcher under Xvfb on :99 (look with: DISPLAY=:99 import -window root shot.png)"
    exec xvfb-run -n 99 -s "-screen 0 1280x800x24" ./TAVOLoginCln.exe "$@"
fi
exec ./TAVOLoginCln.exe "$@"
