#!/usr/bin/env bash
# Runs the Windows build's tests under wine64: makes the wine prefix (its
# first-run set-up is part of the run), puts the Qt and MinGW run-time DLLs on
# wine's PATH, and runs each test under a time limit with a virtual screen.
#
#   scripts/wine-tests.sh [build folder]     (default build-win)
#
# A Linux velmora-server for the tests that need one comes from the Linux
# build (VELMORA_LINUX_BUILD, default build/).
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-win}
case $build in /*) ;; *) build=$root/$build ;; esac

source "$root/scripts/wine-env.sh"
wine_env "$build" "$build/bin"
export QT_QPA_PLATFORM=offscreen

started=$(date +%s)
# One virtual screen for the whole run: wine's own windows (and any test
# that opens one) need a display, and without one wine may not end.
xvfb_pid=""
if [ -z "${DISPLAY:-}" ]; then
    display=":$((90 + RANDOM % 100))"
    Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    export DISPLAY=$display
fi
cleanup() {
    wine_server_stop
    timeout 30 "$(dirname "$wine")/wineserver" -k >/dev/null 2>&1 || true
    if [ -n "$xvfb_pid" ]; then kill "$xvfb_pid" 2>/dev/null || true; fi
}
source "$root/scripts/wine-server.sh"
trap cleanup EXIT

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 "$wine" wineboot -u >/dev/null 2>&1
fi
echo "wine-tests: prefix ready after $(($(date +%s) - started)) s"

# tst_RemoteUpdate's server: a signed update folder (see the test for what
# each file is) served by the Linux build's velmora-server.
linux=${VELMORA_LINUX_BUILD:-$root/build}
case $linux in /*) ;; *) linux=$root/$linux ;; esac
served=$build/wine-server/updates
rm -rf "$served"
mkdir -p "$served"
head -c 3000 /dev/urandom >"$served/small.dll"
head -c 450000 /dev/urandom >"$served/large.dll"
head -c 5000 /dev/urandom >"$served/changed.dll"
head -c 5000 /dev/urandom >"$served/unsigned.dll"
cp "$served/small.dll" "$served/renamed.dll"
wine_sign "$linux/bin" "$build/wine-server" "$served"
python3 -c 'import sys; b = bytearray(open(sys.argv[1], "rb").read()); b[2500] ^= 1; open(sys.argv[1], "wb").write(b)' \
    "$served/changed.dll"
rm "$served/unsigned.dll.sig"
cp "$served/small.dll.sig" "$served/renamed.dll.sig"
wine_server_start "$linux/bin" "$build/wine-server" "$served"
export VELMORA_TEST_SERVER_URL=$wine_server_url VELMORA_TEST_UPDATE_DIR="Z:$served" VELMORA_TEST_UPDATE_KEY=$wine_update_key

failed=()
results=$build/wine-results
rm -rf "$results"
mkdir -p "$results"
# Run from the build folder: wine maps it to Z:, so the build's absolute
# paths compiled into the tests name the same files.
cd "$build"
for test in tests/bin/tst_*.exe; do
    name=$(basename "$test" .exe)
    out=$results/$name.txt
    status=0
    timeout --kill-after=10 "${VELMORA_WINE_TEST_TIMEOUT:-300}" "$wine" "$test" -o "$out,txt" >"$results/$name.log" 2>&1 ||
        status=$?
    if [ "$status" -eq 0 ]; then
        echo "PASS $name ($(grep -o 'Totals: .*' "$out" || true))"
    else
        echo "FAIL $name (exit $status)"
        grep -E '^(FAIL|XPASS|QWARN|QFATAL)|Loc:' "$out" 2>/dev/null | head -40 || true
        cat "$results/$name.log" | tail -20
        failed+=("$name")
    fi
done
echo "wine-tests: $(($(date +%s) - started)) s in all"
if [ ${#failed[@]} -gt 0 ]; then
    echo "wine-tests: failed: ${failed[*]}" >&2
    exit 1
fi
