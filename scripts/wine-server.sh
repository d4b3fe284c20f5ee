# Sourced by the wine runs: a Linux velmora-server from the Linux build on a
# loopback port, and a signed update folder made with the Linux signer.
#
#   wine_server_start BIN DIR UPDATES   starts serving UPDATES with a new store
#                                       in DIR; sets wine_server_url, wine_server_pid
#   wine_server_stop
#   wine_sign BIN DIR FOLDER            signs every file of FOLDER with the key
#                                       in DIR (made once); sets wine_update_key

wine_server_pid=""
wine_server_url=""
wine_update_key=""

wine_server_start() {
    local bin=$1 dir=$2 updates=$3
    mkdir -p "$dir"
    rm -f "$dir/velmora.db"
    "$bin/velmora-server" init-store --store "$dir/velmora.db" >/dev/null
    "$bin/velmora-server" serve --store "$dir/velmora.db" --listen 127.0.0.1:0 --update-dir "$updates" \
        >"$dir/server.out" 2>"$dir/server.log" &
    wine_server_pid=$!
    wine_server_url=""
    for _ in $(seq 1 100); do
        wine_server_url=$(sed -n 's/^listening on \(http:\/\/[^ ]*\).*/\1/p' "$dir/server.out" | head -n 1)
        [ -n "$wine_server_url" ] && return 0
        kill -0 "$wine_server_pid" 2>/dev/null || break
        sleep 0.1
    done
    echo "velmora-server did not start:" >&2
    cat "$dir/server.log" >&2
    return 1
}

wine_server_stop() {
    if [ -n "$wine_server_pid" ]; then
        kill "$wine_server_pid" 2>/dev/null || true
        wait "$wine_server_pid" 2>/dev/null || true
        wine_server_pid=""
    fi
}

wine_sign() {
    local bin=$1 dir=$2 folder=$3
    mkdir -p "$dir"
    if [ ! -f "$dir/update-key.pem" ]; then
        (umask 077 && openssl genpkey -algorithm ed25519 -out "$dir/update-key.pem" 2>/dev/null)
    fi
    "$bin/velmora-signer" --key "$dir/update-key.pem" "$folder" >/dev/null
    wine_update_key=$("$bin/velmora-signer" --key "$dir/update-key.pem" --public-key)
}
