# Shared by the benchmark scripts (sourced, not run): a temporary folder and
# the processes started, both cleaned up on exit; free loopback ports; a
# velmora-server and an nginx of our own on them.

work=$(mktemp -d)
pids=()
cleanup() {
    for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
    wait 2>/dev/null || true
    rm -rf "$work"
}
trap cleanup EXIT
mkdir -p "$work/nginx"
# nginx's workers drop to an unprivileged user: they must be able to read what it serves.
chmod 755 "$work"

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }
wait_for() { for _ in $(seq 100); do curl -sf -o /dev/null "$1" && return 0; sleep 0.1; done; return 1; }

# start_server <velmora-server> [serve options...]: a new store in the work
# folder, served on a free port; sets server_pid and base (http://host:port).
start_server() {
    local program=$1
    shift
    "$program" init-store --store "$work/store.db" >/dev/null
    "$program" serve --store "$work/store.db" --listen 127.0.0.1:0 "$@" >"$work/server.out" 2>"$work/server.err" &
    server_pid=$!
    pids+=("$server_pid")
    for _ in $(seq 100); do
        grep -q "listening on" "$work/server.out" 2>/dev/null && break
        sleep 0.1
    done
    base=$(grep -o "http://[0-9.]*:[0-9]*" "$work/server.out" | head -1)
    [ -n "$base" ] || { echo "velmora-server did not start" >&2; cat "$work/server.err" >&2; exit 1; }
}

# start_nginx <port> <listen options> <server settings>: nginx as our own
# process on a loopback port, its files in the work folder.
start_nginx() {
    cat >"$work/nginx/nginx.conf" <<CONF
worker_processes 1;
error_log $work/nginx/error.log;
pid $work/nginx/nginx.pid;
events { worker_connections 1024; }
http {
    access_log off;
    sendfile on;
    keepalive_requests 100000;
    client_body_temp_path $work/nginx;
    proxy_temp_path $work/nginx;
    fastcgi_temp_path $work/nginx;
    uwsgi_temp_path $work/nginx;
    scgi_temp_path $work/nginx;
    server {
        listen 127.0.0.1:$1 $2;
        $3
    }
}
CONF
    nginx -c "$work/nginx/nginx.conf" -p "$work/nginx" -g "daemon off;" &
    pids+=($!)
}
