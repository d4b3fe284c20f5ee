#!/usr/bin/env bash
# The server under load: ApacheBench posting a GetNotes message with 50 and
# with 200 keep-alive clients to velmora-server, and the same ab run (GET)
# against nginx serving a static file as large as the GetNotes answer, in the
# same run. Prints calls/s, p50/p99/max in ms and failures of each, the ratio
#   ratio getnotes-vs-nginx: Z
# per client count, and the server's resident memory over the 200-client run.
#     scripts/bench-server.sh [build dir] [seconds for 50 clients] [seconds for 200 clients]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
secs50=${2:-10}
secs200=${3:-60}
bin=$build/bin
[ -x "$bin/velmora-server" ] || { echo "missing $bin/velmora-server: build it first" >&2; exit 1; }
command -v ab >/dev/null || { echo "ab missing (apache2-utils)" >&2; exit 1; }

source scripts/bench-lib.sh

mkdir -p "$work/www"
chmod 755 "$work/www"
printf '今日公告：第%d則。\n' $(seq 20) >"$work/notes.txt"
start_server "$bin/velmora-server"
"$bin/velmora-server" notes-set --store "$work/store.db" --file "$work/notes.txt" >/dev/null
url=$base/TAVOLoginSvrISAPI.dll/bin

# The GetNotes request: one CBOR map as the launcher sends it (no parameters).
python3 - "$work/getnotes.bin" <<'PY'
import sys, uuid
def head(major, n):
    if n < 24: return bytes([major << 5 | n])
    for info, size in ((24, 1), (25, 2), (26, 4), (27, 8)):
        if n < 1 << (8 * size): return bytes([major << 5 | info]) + n.to_bytes(size, "big")
def text(s): b = s.encode(); return head(3, len(b)) + b
def item(k, v): return text(k) + v
msg = head(5, 7) + item("v", head(0, 1)) + item("kind", text("request")) \
    + item("clientId", head(2, 16) + uuid.uuid4().bytes) + item("library", text("StdLoginLibrary")) \
    + item("service", text("StdLoginPubService")) + item("method", text("GetNotes")) + item("params", head(4, 0))
open(sys.argv[1], "wb").write(msg)
PY
curl -sf -o "$work/www/notes.bin" --data-binary @"$work/getnotes.bin" -H 'Content-Type: application/octet-stream' "$url"
chmod 644 "$work/www/notes.bin"
answer_size=$(stat -c %s "$work/www/notes.bin")

port=$(free_port)
start_nginx "$port" backlog=4096 "location / { root $work/www; default_type application/octet-stream; }"
wait_for "http://127.0.0.1:$port/notes.bin"

rss() { awk '/VmRSS/ {print $2}' "/proc/$server_pid/status"; }
# "calls/s p50 p99 max failures" of one ab run's output.
summary() {
    awk '/^Requests per second/ {r = $4} /^Failed requests/ {f = $3} /^Non-2xx responses/ {n = $3}
         /^  50%/ {p50 = $2} /^  99%/ {p99 = $2} /^ 100%/ {mx = $2}
         END {printf "%s %s %s %s %d\n", r, p50, p99, mx, f + n}' "$1"
}
run() { # clients seconds name url [post file]
    local out=$work/ab-$3-$1.txt
    if [ -n "${5:-}" ]; then
        ab -q -k -c "$1" -t "$2" -n 100000000 -p "$5" -T application/octet-stream "$4" >"$out" 2>&1 || true
    else
        ab -q -k -c "$1" -t "$2" -n 100000000 "$4" >"$out" 2>&1 || true
    fi
    summary "$out"
}

echo "GetNotes answer: $answer_size bytes; nginx serves a static file of the same size"
printf '%-28s %10s %8s %8s %8s %9s\n' "" "calls/s" "p50 ms" "p99 ms" "max ms" "failures"
for clients in 50 200; do
    secs=$secs50
    [ "$clients" = 200 ] && secs=$secs200
    samples=$work/rss-$clients.txt
    : >"$samples"
    if [ "$clients" = 200 ]; then
        (while kill -0 "$server_pid" 2>/dev/null; do rss >>"$samples"; sleep 5; done) &
        sampler=$!
    fi
    read -r v_rate v_p50 v_p99 v_max v_fail < <(run "$clients" "$secs" getnotes "$url" "$work/getnotes.bin")
    [ "$clients" = 200 ] && kill "$sampler" 2>/dev/null || true
    read -r n_rate n_p50 n_p99 n_max n_fail < <(run "$clients" "$secs" nginx "http://127.0.0.1:$port/notes.bin")
    printf '%-28s %10s %8s %8s %8s %9s\n' "GetNotes, $clients clients" "$v_rate" "$v_p50" "$v_p99" "$v_max" "$v_fail"
    printf '%-28s %10s %8s %8s %8s %9s\n' "nginx, $clients clients" "$n_rate" "$n_p50" "$n_p99" "$n_max" "$n_fail"
    python3 -c "print(f'ratio getnotes-vs-nginx: {$v_rate / $n_rate:.3f} ($clients clients)')"
    if [ "$clients" = 200 ]; then
        echo "server memory over the ${secs} s run (kB, every 5 s): $(tr '\n' ' ' <"$samples")"
    fi
done
