#!/usr/bin/env bash
# Download throughput through UpdateChunk (the update client's way: pieces of
# 102400 bytes, several in flight, streamed to a temporary file), against a
# plain HTTP GET from the same velmora-server (/files/<name>) and nginx serving
# the same folder:
#   - on loopback, a 50 MB file;
#   - over an emulated link (a user-space TCP relay in this script adding a
#     one-way delay and a rate cap in each direction; the kernel here has no
#     traffic shaper), a smaller file, UpdateChunk against a GET over the same
#     relay;
#   - the peak memory of the downloading process for a signed 200 MB file
#     (signature checked, as a workstation with a trusted key does), above the
#     same program fetching one signed byte.
# Prints the best of RUNS runs of each, in MB/s, and
#   ratio loopback-vs-nginx: X   ratio link-vs-get: Y   peak memory ...
#     scripts/bench-update.sh [build dir] [runs]
# Settings: DELAY_MS (one way, default 5), RATE_MBIT (default 100),
# LINK_MB (file over the link, default 20), BIG_MB (memory case, default 200).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${2:-5}
delay_ms=${DELAY_MS:-5}
rate_mbit=${RATE_MBIT:-100}
link_mb=${LINK_MB:-20}
big_mb=${BIG_MB:-200}
bin=$build/bin
fetch=$build/tests/update/bench_update_fetch
for f in "$bin/velmora-server" "$bin/velmora-signer" "$fetch"; do
    [ -x "$f" ] || { echo "missing $f: build velmora-server, velmora-signer and bench_update_fetch first" >&2; exit 1; }
done

source scripts/bench-lib.sh

mkdir -p "$work/update"
chmod 755 "$work/update"
head -c 52428800 /dev/urandom >"$work/update/bench.bin"
head -c $((link_mb * 1048576)) /dev/urandom >"$work/update/link.bin"
head -c $((big_mb * 1048576)) /dev/urandom >"$work/update/big.bin"
head -c 1 /dev/urandom >"$work/update/one.bin"
# The memory case checks signatures; the rest is timed unsigned, as before.
openssl genpkey -algorithm ed25519 -out "$work/update-key.pem" 2>/dev/null
"$bin/velmora-signer" --key "$work/update-key.pem" "$work/update" >/dev/null
update_key=$("$bin/velmora-signer" --key "$work/update-key.pem" --public-key)
chmod 644 "$work"/update/*
size=$(stat -c %s "$work/update/bench.bin")
link_size=$(stat -c %s "$work/update/link.bin")

start_server "$bin/velmora-server" --update-dir "$work/update"

# nginx serving the same folder.
port=$(free_port)
start_nginx "$port" "" "location /files/ { alias $work/update/; }"
wait_for "http://127.0.0.1:$port/files/one.bin"

# The emulated link: every connection to the relay's port goes on to the
# server; each direction is one shared link with a rate cap, and every piece
# arrives the delay after it left the link. A queue of 1 MB per connection keeps
# TCP's back pressure, as a router's buffer would.
relay_port=$(free_port)
cat >"$work/relay.py" <<'PY'
import asyncio, sys, time
listen_port, target_port, delay, rate = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]) / 1000, float(sys.argv[4]) * 1e6 / 8

class Link:
    def __init__(self): self.busy_until = 0.0
    def schedule(self, n):
        start = max(time.monotonic(), self.busy_until)
        self.busy_until = start + n / rate
        return self.busy_until + delay

up, down = Link(), Link()

async def pump(reader, writer, link):
    queue = asyncio.Queue(maxsize=64)
    async def read():
        while True:
            data = await reader.read(16384)
            await queue.put((link.schedule(len(data)) if data else 0, data))
            if not data: return
    async def write():
        while True:
            due, data = await queue.get()
            if not data:
                if writer.can_write_eof(): writer.write_eof()
                return
            wait = due - time.monotonic()
            if wait > 0: await asyncio.sleep(wait)
            writer.write(data)
            await writer.drain()
    await asyncio.gather(read(), write(), return_exceptions=True)

async def serve(client_reader, client_writer):
    try:
        server_reader, server_writer = await asyncio.open_connection("127.0.0.1", target_port)
    except OSError:
        client_writer.close(); return
    await asyncio.gather(pump(client_reader, server_writer, up), pump(server_reader, client_writer, down),
                         return_exceptions=True)
    server_writer.close(); client_writer.close()

async def main():
    server = await asyncio.start_server(serve, "127.0.0.1", listen_port)
    async with server: await server.serve_forever()

asyncio.run(main())
PY
python3 "$work/relay.py" "$relay_port" "${base##*:}" "$delay_ms" "$rate_mbit" &
pids+=($!)
link=http://127.0.0.1:$relay_port
wait_for "$link/files/one.bin"

best() { sort -n | head -1; }
rate() { python3 -c "print(f'{$1 / $2 / 1e6:.1f}')"; }
gets() { for _ in $(seq "$runs"); do curl -sf -o /dev/null -w '%{time_total}\n' "$1"; done | best; }
# Peak resident memory (kB) of one download of the file, its signature checked.
peak() { VELMORA_UPDATE_KEY=$update_key /usr/bin/time -f %M "$fetch" "$base" "$1" 1 2>&1 >/dev/null | tail -1; }

chunk=$("$fetch" "$base" bench.bin "$runs" | awk '{print $1}' | best)
plain=$("$fetch" "$base" bench.bin "$runs" uncompressed | awk '{print $1}' | best)
get=$(gets "$base/files/bench.bin")
ngx=$(gets "http://127.0.0.1:$port/files/bench.bin")
link_chunk=$("$fetch" "$link" link.bin "$runs" | awk '{print $1}' | best)
link_get=$(gets "$link/files/link.bin")
idle_kb=$(peak one.bin)
big_kb=$(peak big.bin)

echo "loopback: $size bytes, best of $runs runs"
echo "UpdateChunk (velmora-server): ${chunk}s $(rate "$size" "$chunk") MB/s"
echo "  the same, answers not gzipped: ${plain}s $(rate "$size" "$plain") MB/s"
echo "HTTP GET (velmora-server):    ${get}s $(rate "$size" "$get") MB/s"
echo "HTTP GET (nginx):             ${ngx}s $(rate "$size" "$ngx") MB/s"
echo "link: ${delay_ms} ms each way, ${rate_mbit} Mbit/s, $link_size bytes"
echo "UpdateChunk over the link:    ${link_chunk}s $(rate "$link_size" "$link_chunk") MB/s"
echo "HTTP GET over the link:       ${link_get}s $(rate "$link_size" "$link_get") MB/s"
python3 -c "print(f'ratio loopback-vs-get: {$get / $chunk:.3f}')"
python3 -c "print(f'ratio loopback-vs-nginx: {$ngx / $chunk:.3f}')"
python3 -c "print(f'ratio link-vs-get: {$link_get / $link_chunk:.3f}')"
echo "peak memory: ${big_kb} kB downloading ${big_mb} MB signed, ${idle_kb} kB downloading 1 byte:" \
    "$(((big_kb - idle_kb) / 1024)) MB above"
[ $((big_kb - idle_kb)) -le 16384 ] || { echo "peak memory above 16 MB over the idle download" >&2; exit 1; }
