#!/usr/bin/env bash
# Download throughput of one 50 MB file: through UpdateChunk (the update
# client's way, pieces of 102400 bytes), by a plain HTTP GET from the same
# velmora-server (/files/<name>), and from nginx serving the same folder.
# Prints the best of RUNS runs of each, in MB/s, and the ratios.
#     scripts/bench-update.sh [build dir] [runs]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
bin=$build/bin
fetch=$build/tests/update/bench_update_fetch
for f in "$bin/velmora-server" "$fetch"; do
    [ -x "$f" ] || { echo "missing $f: build velmora-server and bench_update_fetch first" >&2; exit 1; }
done

work=$(mktemp -d)
server_pid=""
nginx_pid=""
cleanup() {
    [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
    [ -n "$nginx_pid" ] && kill "$nginx_pid" 2>/dev/null || true
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/update" "$work/nginx"
# nginx's workers drop to an unprivileged user: they must be able to read the file.
chmod 755 "$work" "$work/update"
head -c 52428800 /dev/urandom >"$work/update/bench.bin"
chmod 644 "$work/update/bench.bin"
size=$(stat -c %s "$work/update/bench.bin")

"$bin/velmora-server" init-store --store "$work/store.db" >/dev/null
"$bin/velmora-server" serve --store "$work/store.db" --listen 127.0.0.1:0 --update-dir "$work/update" \
    >"$work/server.out" 2>"$work/server.err" &
server_pid=$!
for _ in $(seq 100); do
    grep -q "listening on" "$work/server.out" 2>/dev/null && break
    sleep 0.1
done
base=$(grep -o "http://[0-9.]*:[0-9]*" "$work/server.out" | head -1)
[ -n "$base" ] || { echo "velmora-server did not start" >&2; cat "$work/server.err" >&2; exit 1; }

# nginx as our own process, on a free loopback port, serving the same folder.
port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
error_log $work/nginx/error.log;
pid $work/nginx/nginx.pid;
events { worker_connections 64; }
http {
    access_log off;
    sendfile on;
    client_body_temp_path $work/nginx;
    proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx;
    uwsgi_temp_path $work/nginx;
    scgi_temp_path $work/nginx;
    server {
        listen 127.0.0.1:$port;
        location /files/ { alias $work/update/; }
    }
}
CONF
nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" -g "daemon off;" &
nginx_pid=$!
for _ in $(seq 100); do
    curl -sf -o /dev/null "http://127.0.0.1:$port/files/bench.bin" && break
    sleep 0.1
done

best() { sort -n | head -1; }
rate() { python3 -c "print(f'{$size / $1 / 1e6:.1f}')"; }

chunk=$("$fetch" "$base" bench.bin "$runs" | awk '{print $1}' | best)
plain=$("$fetch" "$base" bench.bin "$runs" uncompressed | awk '{print $1}' | best)
get=$(for _ in $(seq "$runs"); do curl -sf -o /dev/null -w '%{time_total}\n' "$base/files/bench.bin"; done | best)
ngx=$(for _ in $(seq "$runs"); do curl -sf -o /dev/null -w '%{time_total}\n' "http://127.0.0.1:$port/files/bench.bin"; done | best)

echo "file: $size bytes, best of $runs runs"
echo "UpdateChunk (velmora-server): ${chunk}s $(rate "$chunk") MB/s"
echo "  the same, answers not gzipped: ${plain}s $(rate "$plain") MB/s"
echo "HTTP GET (velmora-server):    ${get}s $(rate "$get") MB/s"
echo "HTTP GET (nginx):             ${ngx}s $(rate "$ngx") MB/s"
python3 -c "print(f'UpdateChunk / GET same server: {$get / $chunk:.3f} of the throughput ({$chunk / $get:.1f}x the time)')"
python3 -c "print(f'UpdateChunk / nginx:           {$ngx / $chunk:.3f} of the throughput ({$chunk / $ngx:.1f}x the time)')"
