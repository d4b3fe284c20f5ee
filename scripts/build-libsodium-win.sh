#!/usr/bin/env bash
# Cross-builds libsodium (static, x86_64 MinGW-w64) for the Windows build's
# update signature check, from Debian bookworm's own source package.
#
#   scripts/build-libsodium-win.sh PREFIX
#
# The source comes through apt with a private configuration (its own source
# list, lists and cache under PREFIX/apt): apt checks the Sources index
# against the Debian archive key and the .dsc and tarball against the checksums
# the index names; dpkg-source then checks the tarball against the .dsc.
# Nothing is done when PREFIX/lib/libsodium.a is there already.
set -euo pipefail
prefix=${1:?usage: build-libsodium-win.sh PREFIX}
case $prefix in /*) ;; *) prefix=$PWD/$prefix ;; esac
if [ -f "$prefix/lib/libsodium.a" ] && [ -f "$prefix/include/sodium.h" ]; then
    exit 0
fi

work=$prefix/src
apt=$prefix/apt
rm -rf "$work" "$apt"
mkdir -p "$work" "$apt/lists/partial" "$apt/cache/archives/partial" "$apt/etc/preferences.d" \
    "$apt/etc/sources.list.d"
cat >"$apt/etc/sources.list.d/debian-src.sources" <<SOURCES
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
SOURCES
: >"$apt/etc/sources.list"
options=(-o "Dir::Etc::sourcelist=$apt/etc/sources.list" -o "Dir::Etc::sourceparts=$apt/etc/sources.list.d"
    -o "Dir::Etc::preferencesparts=$apt/etc/preferences.d" -o "Dir::State::Lists=$apt/lists"
    -o "Dir::Cache=$apt/cache" -o "Dir::State::status=/var/lib/dpkg/status" -o "APT::Sandbox::User=root"
    -o "Acquire::AllowInsecureRepositories=false" -o "Acquire::AllowDowngradeToInsecureRepositories=false")
apt-get "${options[@]}" -q update
(cd "$work" && apt-get "${options[@]}" -q source --download-only libsodium)
dsc=$(ls "$work"/libsodium_*.dsc)
# dpkg-source checks every file against the .dsc's checksums again; the
# uploader's own key is not needed on top of the archive's signed index.
(cd "$work" && dpkg-source -x "$dsc" libsodium)

host=x86_64-w64-mingw32
(
    cd "$work/libsodium"
    # The source package carries no generated configure script (Debian runs autoreconf too).
    autoreconf -fi >"$work/autoreconf.log" 2>&1
    ./configure --host=$host --prefix="$prefix" --disable-shared --enable-static --enable-minimal \
        --disable-dependency-tracking CC=$host-gcc-posix CFLAGS="-O2" >"$work/configure.log"
    make -j "${VELMORA_JOBS:-$(nproc)}" >"$work/make.log"
    make install >"$work/install.log"
)
echo "build-libsodium-win: $(basename "$dsc" .dsc) built into $prefix"
