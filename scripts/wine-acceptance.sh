#!/usr/bin/env bash
# The Windows build's acceptance run: the cross-built TAVOLoginCln.exe under
# wine64 on a virtual screen against a Linux velmora-server on loopback.
#   1. It starts and shows its main window with the notices (a screenshot).
#   2. A second start asks the first copy to come forward and ends; the
#      first copy's window comes up above a window that covered it.
#   3. An older launcher's start-up self-update hands over to UpdateCln.exe,
#      which puts the newer launcher (signed, from the server) in place and
#      starts it.
#
#   scripts/wine-acceptance.sh [windows build] [linux build]
#
# Screenshots go to <windows build>/acceptance/. The checks are what a user
# would see: windows on the screen and their stacking order, processes, exit
# statuses and the files in the program folder (a windowed program's log does
# not reach wine's standard error). Every wine run is under a time limit; any
# failed step ends the script with status 1.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:-build-win}
linux=${2:-${VELMORA_LINUX_BUILD:-build}}
case $build in /*) ;; *) build=$root/$build ;; esac
case $linux in /*) ;; *) linux=$root/$linux ;; esac

source "$root/scripts/wine-env.sh"
wine_env "$build"
old_launcher=$build/tests/update/launcher_0_9.exe
for file in "$build/bin/TAVOLoginCln.exe" "$build/bin/UpdateCln.exe" "$old_launcher" "$linux/bin/velmora-server" \
    "$linux/bin/velmora-signer" "$linux/bin/velmora-fileversion"; do
    if [ ! -f "$file" ]; then
        echo "wine-acceptance: $file is not built" >&2
        exit 1
    fi
done

out=$build/acceptance
rm -rf "$out"
mkdir -p "$out/program" "$out/updates" "$out/server"
started=$(date +%s)

# Real windows on the virtual screen (the windows platform plugin).
unset QT_QPA_PLATFORM
export VELMORA_UPDATER_QUIET=1

# A screen of our own, so the screenshots show only this run.
display=":$((200 + RANDOM % 100))"
Xvfb "$display" -screen 0 1280x1024x24 -nolisten tcp >/dev/null 2>&1 &
xvfb_pid=$!
export DISPLAY=$display
cover_pid=""
source "$root/scripts/wine-server.sh"
cleanup() {
    timeout 30 "$(dirname "$wine")/wineserver" -k >/dev/null 2>&1 || true
    [ -n "$cover_pid" ] && kill "$cover_pid" 2>/dev/null
    wine_server_stop
    kill "$xvfb_pid" 2>/dev/null || true
}
trap cleanup EXIT
for _ in $(seq 1 100); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done

fail() {
    echo "FAIL wine-acceptance: $*" >&2
    import -window root "$out/failed.png" 2>/dev/null || true
    tail -5 "$out/server/server.log" >&2 || true
    exit 1
}
# Waits up to $1 seconds for the command after it to succeed.
wait_for() {
    local limit=$1
    shift
    for _ in $(seq 1 $((limit * 2))); do
        "$@" && return 0
        sleep 0.5
    done
    return 1
}
shot() {
    import -window root "$out/$1.png"
    echo "wine-acceptance: screenshot $out/$1.png"
}
# A wine process shows its Windows command line: the program, with or without its folder.
running() {
    pgrep -f "^([A-Za-z]:\\\\.*\\\\)?$1" >/dev/null
}
main_window() {
    xdotool search --onlyvisible --name 'Velmora' 2>/dev/null | head -n 1
}

if [ ! -f "$WINEPREFIX/system.reg" ]; then
    timeout 300 "$wine" wineboot -u >/dev/null 2>&1
fi

# The server: notices, and an update folder with the current launcher and
# updater, signed by a key of this run.
cat >"$out/notes.txt" <<'NOTES'
【系統公告】Windows 驗收測試
一、本公告由 Linux 伺服器提供。
二、第二次啟動會將本視窗帶到最前面。
NOTES
cp "$build/bin/TAVOLoginCln.exe" "$build/bin/UpdateCln.exe" "$out/updates/"
wine_sign "$linux/bin" "$out/server" "$out/updates"
wine_server_start "$linux/bin" "$out/server" "$out/updates"
"$linux/bin/velmora-server" notes-set --store "$out/server/velmora.db" --file "$out/notes.txt" >/dev/null
export VELMORA_SERVER_URL=$wine_server_url VELMORA_UPDATE_KEY=$wine_update_key
cp "$build/bin/TAVOLoginCln.exe" "$build/bin/UpdateCln.exe" "$out/program/"
cd "$out/program"

# 1. The first copy starts, finds itself current and shows the notices.
timeout --kill-after=10 300 "$wine" TAVOLoginCln.exe >"$out/first.log" 2>&1 &
first_pid=$!
wait_for 120 main_window >/dev/null || fail "no launcher window on the screen"
window=$(main_window)
# The notices scroll in once the first answer is in.
sleep 5
kill -0 "$first_pid" 2>/dev/null || fail "the first copy ended"
shot 1-started
echo "ok   1: started, main window \"$(xdotool getwindowname "$window")\" shown"

# 2. Covered by another window, then brought forward by a second start.
xmessage -geometry 1280x1024+0+0 -center "covering the launcher" &
cover_pid=$!
wait_for 10 xdotool search --onlyvisible --name xmessage >/dev/null || fail "the covering window did not come up"
# What the screen shows at the middle of the launcher window's lower half (its
# notices): white while the covering window is in front, the notices' dark
# blue once the launcher has come forward.
eval "$(xdotool getwindowgeometry --shell "$window")"
probe_x=$((X + WIDTH / 2))
probe_y=$((Y + HEIGHT * 3 / 4))
not_covered() { ! covered; }
covered() {
    [ "$(import -window root png:- | convert png:- -format "%[hex:p{$probe_x,$probe_y}]" info:)" = FFFFFF ]
}
wait_for 10 covered || fail "the covering window is not in front of the launcher"
second_started=$(date +%s)
timeout --kill-after=10 120 "$wine" TAVOLoginCln.exe >"$out/second.log" 2>&1 || fail "the second copy ended with status $?"
[ "$(xdotool search --name 'Velmora' | wc -l)" -ge 1 ] || fail "the launcher window is gone"
wait_for 15 not_covered || fail "the launcher window did not come in front of the covering window"
kill -0 "$first_pid" 2>/dev/null || fail "the first copy ended"
sleep 1
shot 2-brought-forward
echo "ok   2: second start ended after $(($(date +%s) - second_started)) s; the first copy came forward"
kill "$cover_pid" 2>/dev/null || true
cover_pid=""

# 3. The first copy ends; an older launcher takes its place and updates itself.
kill "$first_pid"
wait "$first_pid" 2>/dev/null || true
not_running() { ! running "$1"; }
wait_for 30 not_running 'TAVOLoginCln\.exe' || fail "the first copy did not end"
cp "$old_launcher" TAVOLoginCln.exe
[ "$("$linux/bin/velmora-fileversion" TAVOLoginCln.exe | cut -f2)" = 0.9.0.0 ] || fail "the older launcher is not 0.9.0.0"
current=$("$linux/bin/velmora-fileversion" "$build/bin/TAVOLoginCln.exe" | cut -f2)
timeout --kill-after=10 120 "$wine" TAVOLoginCln.exe >"$out/old.log" 2>&1 || fail "the older launcher ended with status $?"
wait_for 120 cmp -s TAVOLoginCln.exe "$build/bin/TAVOLoginCln.exe" || fail "UpdateCln.exe did not put the newer launcher in place"
[ "$("$linux/bin/velmora-fileversion" TAVOLoginCln.exe | cut -f2)" = "$current" ] || fail "the launcher in place is not $current"
wait_for 60 running 'TAVOLoginCln\.exe' || fail "the newer launcher does not run"
wait_for 60 main_window >/dev/null || fail "the newer launcher shows no window"
wait_for 30 not_running 'UpdateCln\.exe' || fail "UpdateCln.exe did not end"
sleep 2
shot 3-updated
leftovers=$(ls -A | grep -v -x -e TAVOLoginCln.exe -e UpdateCln.exe || true)
[ -z "$leftovers" ] || fail "left in the program folder: $leftovers"
echo "ok   3: the start-up update handed over to UpdateCln.exe; launcher $current runs"
echo "wine-acceptance: passed in $(($(date +%s) - started)) s"
