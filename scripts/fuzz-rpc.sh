#!/usr/bin/env bash
# Fuzzes the RPC message decoder (client proxies and server dispatcher) with
# libFuzzer under AddressSanitizer and UndefinedBehaviorSanitizer, for a
# bounded time. Usage: scripts/fuzz-rpc.sh [seconds, default 120]
# Exits non-zero on a crash or sanitizer report; findings land in build-fuzz/findings.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-120}
build=build-fuzz

CC=clang CXX=clang++ cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DVELMORA_BUILD_GUI=OFF -DVELMORA_FUZZ=ON \
    -DCMAKE_C_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined" \
    -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" >/dev/null
cmake --build "$build" --target fuzz_rpc_message -j "$(nproc)"

corpus="$build/corpus"
mkdir -p "$corpus" "$build/findings"
# Seeds: well-formed requests and answers, so the fuzzer starts inside the format.
if [ -z "$(ls -A "$corpus")" ]; then
    python3 - "$corpus" <<'PY'
import sys, struct, os
def text(s):
    b = s.encode()
    return bytes([0x60 + len(b)]) + b if len(b) < 24 else bytes([0x78, len(b)]) + b
def byts(b):
    return bytes([0x40 + len(b)]) + b if len(b) < 24 else bytes([0x58, len(b)]) + b
def msg(kind, lib, svc, meth, params, extra=b""):
    keys = 9 if extra else 7
    out = bytes([0xA0 + keys]) + text("v") + b"\x01" + text("kind") + text(kind)
    out += text("clientId") + byts(bytes(range(16)))
    out += text("library") + text(lib) + text("service") + text(svc) + text("method") + text(meth)
    out += text("params") + bytes([0x80 + len(params)]) + b"".join(params) + extra
    return out
pair = lambda n, v: b"\x82" + text(n) + v
seeds = {
  "login": msg("request", "StdLoginLibrary", "StdLoginService", "LoginByCDC",
               [pair("UserID", byts(b"A1")), pair("UserName", byts(b"B"))]),
  "chunk": msg("request", "UpdateLibrary", "UpdateService", "UpdateChunk",
               [pair("FileName", byts(b"a.exe")), pair("StartPos", b"\x00"), pair("Count", b"\x19\x01\x00")]),
  "islogin-answer": msg("response", "StdLoginLibrary", "StdLoginService", "IsLogIn",
               [pair("Result", b"\xf5"), pair("Info", b"\x82" + text("StdUserInfo") + b"\x81" + pair("CAM", b"\x01"))]),
  "exception": msg("exception", "StdLoginLibrary", "StdLoginService", "IsLogIn", [],
               text("class") + text("ENotLogin") + text("message") + text("gone")),
}
for name, data in seeds.items():
    open(os.path.join(sys.argv[1], name), "wb").write(data)
PY
fi
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
    "$build/bin/fuzz_rpc_message" -max_total_time="$seconds" -max_len=65536 -timeout=10 \
    -artifact_prefix="$build/findings/" "$corpus"
