#!/usr/bin/env bash
# The whole system on one machine: installs what is needed, builds, prepares a
# demo server store, a signed update folder and a software citizen card, starts
# velmora-server on loopback and the launcher from its program folder, and
# stops the server when the launcher ends.
#
#   ./scripts/demo.sh            build and run
#   VELMORA_DEMO_DIR=DIR ...     where the demo's files go (default build/demo)
#   VELMORA_DEMO_NO_BUILD=1 ...  use the existing build
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
cd "$root"

if [ "${VELMORA_DEMO_NO_BUILD:-0}" != "1" ]; then
    ./scripts/install-deps.sh
    cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
    cmake --build build -j "$(nproc)"
fi
bin="${VELMORA_DEMO_BIN:-$root/build/bin}"
demo="${VELMORA_DEMO_DIR:-$root/build/demo}"
server="$bin/velmora-server"

rm -rf "$demo"
mkdir -p "$demo/program" "$demo/updates" "$demo/keys"
chmod 700 "$demo/keys"

# The workstation's program folder: launcher, updater and card libraries. The
# client programs are not there yet: the first press of a button fetches them.
for f in TAVOLoginCln.exe UpdateCln.exe HiSecure.dll HiCOSPKCS11.dll; do
    cp "$bin/$f" "$demo/program/"
done
# The server's update folder: everything the workstation may fetch, signed
# once the files have their final names (a signature holds for one name).
for f in TAVOLoginCln.exe UpdateCln.exe HiSecure.dll HiCOSPKCS11.dll \
         TAVOSafeCln.exe TAVOCAMCln.EXE TAVOCDMCln.EXE TAVOCBMCln.EXE; do
    cp "$bin/$f" "$demo/updates/"
done
openssl genpkey -algorithm ed25519 -out "$demo/keys/update-key.pem" 2>/dev/null
"$bin/velmora-signer" --key "$demo/keys/update-key.pem" "$demo/updates" >/dev/null
update_key="$("$bin/velmora-signer" --key "$demo/keys/update-key.pem" --public-key)"

# The server's store: two users with different rights, long notices.
store="$demo/velmora.db"
"$server" init-store --store "$store" >/dev/null
"$server" user-add --store "$store" --card 1234 --name "王大明" --dep-name "火災預防科" \
    --rights "Safe=1,CAM=1,CDM=1,CBM=1" >/dev/null
"$server" user-add --store "$store" --card 5678 --name "李小華" --dep-name "救災救護科" \
    --rights "CAM=1" >/dev/null
cat >"$demo/notes.txt" <<'NOTES'
【系統公告】本系統為消防安全管理資訊系統示範環境，
所有資料均為測試資料，請勿輸入真實個人資料。
一、登入請插入自然人憑證並輸入密碼，
　　密碼連續錯誤三次將會鎖卡，請參考憑證鎖卡解碼說明。
二、各子系統之使用權限依核定之職務設定，
　　如需調整權限請填具申請單送資訊室辦理。
三、本週六上午八時至十時進行伺服器例行維護，
　　維護期間暫停服務，請同仁提前完成資料存檔。
四、安全管理子系統新增場所檢查紀錄匯出功能，
　　操作說明請參閱系統首頁之使用手冊。
五、救護管理子系統已更新派遣紀錄查詢畫面。
六、請定期更新防毒軟體，勿安裝來路不明之程式。
七、系統操作問題請洽資訊室分機一二三四。
八、公告每十分鐘自動更新，超過十一行時向上捲動，
　　滑鼠移入公告區即停止捲動。
NOTES
"$server" notes-set --store "$store" --file "$demo/notes.txt" >/dev/null

# The software citizen card: a SoftHSM2 token holding 王大明's certificate.
pin="${VELMORA_DEMO_PIN:-246810}"
./scripts/make-test-token.sh --dir "$demo/card" --label "Velmora Demo" --pin "$pin" \
    --subject "/C=TW/CN=王大明/serialNumber=0000001234" --subject-type 2.16.886.1.100.3.1.1 \
    --citizen-tail 1234

# The server, on a loopback port the system chooses.
"$server" serve --store "$store" --listen 127.0.0.1:0 --update-dir "$demo/updates" \
    >"$demo/server.out" 2>"$demo/server.log" &
server_pid=$!
trap 'kill "$server_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
url=""
for _ in $(seq 1 100); do
    url="$(sed -n 's/^listening on \(http:\/\/[^ ]*\).*/\1/p' "$demo/server.out" | head -n 1)"
    [ -n "$url" ] && break
    kill -0 "$server_pid" 2>/dev/null || { cat "$demo/server.log" >&2; exit 1; }
    sleep 0.1
done
[ -n "$url" ] || { echo "velmora-server did not start" >&2; exit 1; }

cat <<INFO
Velmora demo
  server:        $url (store $store, update folder $demo/updates, log $demo/server.log)
  program folder $demo/program
  citizen card:  王大明 (card 1234, rights to all four sub-systems); PIN $pin
  second user:   李小華 (card 5678, CAM only; no card made for this user)
INFO

export VELMORA_SERVER_URL="$url"
export VELMORA_UPDATE_KEY="$update_key"
export SOFTHSM2_CONF="$demo/card/softhsm2.conf"
export VELMORA_PKCS11_MODULE="/usr/lib/softhsm/libsofthsm2.so"
cd "$demo/program"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    # No screen here: a virtual one, reachable only from this machine.
    Xvfb :99 -screen 0 1280x800x24 -nolisten tcp >/dev/null 2>&1 &
    xvfb_pid=$!
    trap 'kill "$server_pid" "$xvfb_pid" 2>/dev/null; wait "$server_pid" 2>/dev/null || true' EXIT
    export DISPLAY=:99
    echo "No display: the launcher runs on a virtual screen :99 (look: DISPLAY=:99 import -window root shot.png)"
    for _ in $(seq 1 50); do xdpyinfo >/dev/null 2>&1 && break; sleep 0.1; done
fi
./TAVOLoginCln.exe "$@"
