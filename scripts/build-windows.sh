#!/usr/bin/env bash
# Cross-builds the Windows (x86_64, MinGW-w64) form of the workstation side
# with the Qt 6 for MinGW prefix, into build-win/ (or the folder given).
#
#   scripts/build-windows.sh [build folder] [target...]
#
# The Qt prefix comes as a tarball from outside the repository: the file
# VELMORA_WIN_QT_TARBALL names, else ../shared/toolchains/ beside the checkout,
# else /work/shared/toolchains/. It is unpacked inside the build folder.
# Header-only host libraries (nlohmann-json, p11-kit's PKCS#11 header) are offered to the cross build
# through a folder of their own, never the whole of /usr/include.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-win}
shift || true
case $build in /*) ;; *) build=$root/$build ;; esac

tarball=""
for candidate in "${VELMORA_WIN_QT_TARBALL:-}" "$root/../shared/toolchains/qt6.4.2-mingw64.tar.xz" \
    /work/shared/toolchains/qt6.4.2-mingw64.tar.xz; do
    if [ -n "$candidate" ] && [ -f "$candidate" ]; then
        tarball=$candidate
        break
    fi
done
if [ -z "$tarball" ]; then
    echo "build-windows: no Qt for MinGW tarball (set VELMORA_WIN_QT_TARBALL)" >&2
    exit 1
fi

qt=$build/qt/qt6-mingw64
stamp=$build/qt/.unpacked
if [ ! -f "$stamp" ] || [ "$tarball" -nt "$stamp" ]; then
    rm -rf "$build/qt"
    mkdir -p "$build/qt"
    tar -xJf "$tarball" -C "$build/qt"
    touch "$stamp"
fi

host=$build/host-headers
mkdir -p "$host/include" "$host/cmake"
ln -sfn /usr/include/nlohmann "$host/include/nlohmann"
ln -sfn /usr/include/p11-kit-1/p11-kit "$host/include/p11-kit"
cat >"$host/cmake/nlohmann_jsonConfig.cmake" <<CONFIG
if(NOT TARGET nlohmann_json::nlohmann_json)
    add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
    set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "$host/include")
endif()
CONFIG

# libsodium for the update signatures (no OpenSSL is built for MinGW here),
# from Debian's source package; built once per build folder.
"$root/scripts/build-libsodium-win.sh" "$build/libsodium"

launcher=()
if command -v ccache >/dev/null; then
    launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache)
fi
# Release: the programs are what workstations download at update time (without
# debug information a tenth of the size), and they compile faster.
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$qt/lib/cmake/Qt6/qt.toolchain.cmake" -DQT_HOST_PATH=/usr \
    -Dnlohmann_json_DIR="$host/cmake" -DVELMORA_PKCS11_INCLUDE_DIR="$host/include" \
    -DVELMORA_SODIUM_ROOT="$build/libsodium" "${launcher[@]}"
targets=()
if [ $# -gt 0 ]; then targets=(--target "$@"); fi
cmake --build "$build" -j "${VELMORA_JOBS:-$(nproc)}" "${targets[@]}"
